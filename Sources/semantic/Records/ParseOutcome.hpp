#pragma once

#include <utility>
#include <vector>

#include "semantic/Records/SemanticItem.hpp"

namespace semantic {

// A parser's own answer: it recognised the window and extracted items (handled), recognised it and
// found nothing (empty), or does not read this window (notHandled).
class ParseOutcome {
public:
    enum class Case { handled, empty, notHandled };

    static ParseOutcome handled(std::vector<SemanticItem> items) {
        return ParseOutcome(Case::handled, std::move(items));
    }
    static ParseOutcome empty() { return ParseOutcome(Case::empty, {}); }
    static ParseOutcome notHandled() { return ParseOutcome(Case::notHandled, {}); }

    Case outcomeCase() const { return case_; }
    // The items of `handled`; empty for the other cases.
    const std::vector<SemanticItem>& items() const { return items_; }
    std::vector<SemanticItem> takeItems() { return std::move(items_); }

    bool operator==(const ParseOutcome&) const = default;

private:
    ParseOutcome(Case c, std::vector<SemanticItem> items) : case_(c), items_(std::move(items)) {}

    Case case_;
    std::vector<SemanticItem> items_;
};

}  // namespace semantic
