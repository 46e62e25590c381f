#pragma once

#include <optional>
#include <utility>

#include "semantic/Parsing/ValidatedProjection.hpp"

namespace semantic {

// A parser's outcome after validation: handled with a ValidatedProjection, empty or notHandled.
class ValidatedParseOutcome {
public:
    enum class Case { handled, empty, notHandled };

    static ValidatedParseOutcome handled(ValidatedProjection projection) {
        return ValidatedParseOutcome(Case::handled, std::move(projection));
    }
    static ValidatedParseOutcome empty() { return ValidatedParseOutcome(Case::empty, std::nullopt); }
    static ValidatedParseOutcome notHandled() { return ValidatedParseOutcome(Case::notHandled, std::nullopt); }

    Case outcomeCase() const { return case_; }
    // Present exactly for `handled`.
    const std::optional<ValidatedProjection>& projection() const { return projection_; }

    bool operator==(const ValidatedParseOutcome&) const = default;

private:
    ValidatedParseOutcome(Case c, std::optional<ValidatedProjection> projection)
        : case_(c), projection_(std::move(projection)) {}

    Case case_;
    std::optional<ValidatedProjection> projection_;
};

}  // namespace semantic
