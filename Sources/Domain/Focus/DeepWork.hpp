#pragma once

#include "Domain/TimeRange.hpp"

#include "Platform/Foundation/JsonFwd.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Domain {

// One confirmed piece of deep work.
struct DeepWork {
    // Arguments of the constructor; an absent `sessionID` becomes `id`.
    struct Parameters {
        std::string id{};
        TimeRange range{};
        std::vector<std::string> taskIDs{};
        std::optional<std::string> sessionID{};
    };

    // The name under which a confirmed piece is published as a workflow event.
    static constexpr std::string_view label = "deep_work_session";

    std::string id;
    // The deep-work session the piece belongs to: the attempt's id.
    std::string sessionID;
    TimeRange range;
    // Without repeats, ascending.
    std::vector<std::string> taskIDs;

    DeepWork() = default;
    explicit DeepWork(Parameters parameters);

    // Texts compare by canonical equivalence.
    bool operator==(const DeepWork& other) const;

    // {"id", "sessionID", "range", "taskIDs"}, all required when reading.
    nlohmann::json toJson() const;
    static DeepWork fromJson(const nlohmann::json& json);
};

}  // namespace Domain
