#pragma once

#include "semantic/Records/SemanticKind.hpp"

namespace semantic {

// The kind of a recorded task's object, as a parser answers it. Not the recorder's activity kind.
// An absent answer (std::nullopt) differs from `hidden`: it lets the store apply its own rule.
class ActivityKind {
public:
    enum class Case { object, hidden };

    static ActivityKind object(SemanticKind kind) { return ActivityKind(Case::object, kind); }
    static ActivityKind hidden() { return ActivityKind(Case::hidden, SemanticKind::conversation); }

    Case kindCase() const { return case_; }
    // Meaningful only for `object`.
    SemanticKind kind() const { return kind_; }

    bool operator==(const ActivityKind& other) const {
        return case_ == other.case_ && (case_ == Case::hidden || kind_ == other.kind_);
    }

private:
    ActivityKind(Case c, SemanticKind kind) : case_(c), kind_(kind) {}

    Case case_;
    SemanticKind kind_;
};

}  // namespace semantic
