#pragma once

#include "Platform/Foundation/Instant.hpp"

#include "Platform/Foundation/JsonFwd.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Domain {

// One request to the on-device language model: the material of the last minutes.
struct FocusInput {
    // One moment of the user's material as the model sees it.
    struct Context {
        // Arguments of the constructor, named so that texts can't be swapped silently.
        struct Parameters {
            std::int64_t frameID = 0;
            Platform::Instant at{};
            std::string app{};
            std::string title{};
            std::string excerpt{};
            std::vector<std::string> interactions{};
            std::optional<std::string> taskID{};
            std::optional<std::string> gap{};
            std::int64_t revision = 0;
            std::string materialID{};
            // When absent, `validThrough` is `at`.
            std::optional<Platform::Instant> validThrough{};
        };

        std::int64_t frameID = 0;
        Platform::Instant at;
        std::string app;
        std::string title;
        std::string excerpt;
        // The most recent interaction is the last one.
        std::vector<std::string> interactions;
        std::optional<std::string> taskID;
        std::optional<std::string> gap;
        std::int64_t revision = 0;
        std::string materialID;
        Platform::Instant validThrough;

        Context() = default;
        explicit Context(Parameters parameters);

        // The bounded form kept in an assessment's checks and departure: the excerpt cut to 80
        // characters plus " [truncated]" when longer, and only the last interaction, cut to 80
        // characters. Characters are grapheme clusters.
        Context recorded() const;

        // Texts compare by canonical equivalence.
        bool operator==(const Context& other) const;

        nlohmann::json toJson() const;
        static Context fromJson(const nlohmann::json& json);
    };

    Platform::Instant cutoff{};
    std::int64_t generation = 0;
    std::vector<Context> contexts{};

    bool operator==(const FocusInput&) const = default;

    nlohmann::json toJson() const;
    static FocusInput fromJson(const nlohmann::json& json);
};

}  // namespace Domain
