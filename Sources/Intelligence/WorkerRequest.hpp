#pragma once

#include "Domain/Focus/FocusInput.hpp"
#include "Localization/Language.hpp"
#include "Platform/Foundation/JsonFwd.hpp"

#include <variant>

namespace Intelligence {

// The one request a model worker process answers, read from all of its standard input:
// {"language": "<code>", "operation": {"cognition": {"_0": <FocusInput>}}} or
// {"language": "<code>", "operation": {"relation": {"_0": <anchor context>, "_1": <current context>}}}.
struct WorkerRequest {
    // How demanding the material of these contexts is.
    struct Cognition {
        Domain::FocusInput input;
        bool operator==(const Cognition&) const = default;
    };
    // Whether `current` continues the work of `anchor`.
    struct Relation {
        Domain::FocusInput::Context anchor;
        Domain::FocusInput::Context current;
        bool operator==(const Relation&) const = default;
    };
    using Operation = std::variant<Cognition, Relation>;

    // The interface language of the application when it made the request; the worker adopts it.
    Localization::Language language = Localization::Language::english;
    Operation operation;

    bool operator==(const WorkerRequest&) const = default;

    // Reading requires exactly one known case key in "operation" (other keys are ignored, here and
    // at the top) and fails with Platform::DecodingError.
    nlohmann::json toJson() const;
    static WorkerRequest fromJson(const nlohmann::json& json);
};

}  // namespace Intelligence
