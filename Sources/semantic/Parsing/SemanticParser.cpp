#include "semantic/Parsing/SemanticParser.hpp"

#include <algorithm>

#include "semantic/Parsing/ProjectionError.hpp"

namespace semantic {

ValidatedParseOutcome SemanticParser::parseValidated(const ParseContext& context, const SemanticTree& tree,
                                                     const OutputBudget& budget) const {
    ParseOutcome outcome = parse(context, tree);
    switch (outcome.outcomeCase()) {
    case ParseOutcome::Case::empty: return ValidatedParseOutcome::empty();
    case ParseOutcome::Case::notHandled: return ValidatedParseOutcome::notHandled();
    case ParseOutcome::Case::handled: break;
    }
    const ParserManifest& description = manifest();
    const auto& kinds = description.supportedKinds;
    for (const SemanticItem& item : outcome.items()) {
        if (std::find(kinds.begin(), kinds.end(), item.kind) == kinds.end()) {
            throw ProjectionError::unsupportedKind(description.id, item.kind);
        }
    }
    return ValidatedParseOutcome::handled(ValidatedProjection(outcome.takeItems(), tree, budget));
}

}  // namespace semantic
