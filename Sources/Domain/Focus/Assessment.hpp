#pragma once

#include "Domain/Focus/Cognition.hpp"
#include "Domain/Focus/FocusInput.hpp"
#include "Platform/Foundation/Instant.hpp"

#include "Platform/Foundation/JsonFwd.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Domain {

// One deep-work attempt: the anchor material it opened on, the material admitted to it since, and
// how and when it closed, qualified or was invalidated.
struct Assessment {
    // One piece of material admitted to the attempt, with the confidence of the judgement that
    // admitted it.
    struct Check {
        FocusInput::Context context;
        double confidence = 0;

        bool operator==(const Check&) const = default;

        nlohmann::json toJson() const;
        static Check fromJson(const nlohmann::json& json);
    };

    enum class Closure {
        unrelated,  // the material moved to something unrelated to the anchor
        gap,        // a gap in the record ended the attempt
        shallow,    // the material was judged shallow
    };

    // Arguments of the constructor.
    struct Parameters {
        std::string id{};
        FocusInput::Context anchor{};
        Cognition cognition{};
        Platform::Instant startedAt{};
    };

    std::string id;
    Platform::Instant startedAt;
    FocusInput::Context anchor;
    Cognition cognition;
    std::vector<Check> checks;
    std::optional<Platform::Instant> closedAt;
    std::optional<Closure> closure;
    std::optional<FocusInput::Context> departure;
    std::optional<Platform::Instant> qualifiedAt;
    std::optional<double> departureConfidence;
    std::optional<Platform::Instant> invalidatedAt;
    std::int64_t policyVersion = 1;

    Assessment() = default;
    // An open attempt whose only check is the anchor, with the cognition's confidence.
    explicit Assessment(Parameters parameters);

    // The weakest confidence: the smallest of the cognition's and the checks' confidences
    // (a NaN check is passed over; a NaN cognition confidence gives NaN).
    double confidence() const;
    // The latest instant among the checks' contexts; the anchor's when there are no checks.
    Platform::Instant lastCheckedAt() const;
    // The confidence of the first check that shows this material.
    std::optional<double> confidence(std::string_view materialID) const;
    // The task identities of the checks' contexts, without repeats, ascending by canonical order.
    std::vector<std::string> tasks() const;
    // Whether the context's material, or else its task, is already part of the attempt.
    bool covers(const FocusInput::Context& context) const;

    // All twelve fields; texts by canonical equivalence, NaN confidences never equal.
    bool operator==(const Assessment& other) const;

    nlohmann::json toJson() const;
    static Assessment fromJson(const nlohmann::json& json);
};

std::string_view rawValue(Assessment::Closure closure);
std::optional<Assessment::Closure> assessmentClosure(std::string_view rawValue);

}  // namespace Domain

template <>
struct Platform::Json::EnumText<Domain::Assessment::Closure> {
    static constexpr std::array cases{
        std::pair{Domain::Assessment::Closure::unrelated, std::string_view("unrelated")},
        std::pair{Domain::Assessment::Closure::gap, std::string_view("gap")},
        std::pair{Domain::Assessment::Closure::shallow, std::string_view("shallow")},
    };
};
