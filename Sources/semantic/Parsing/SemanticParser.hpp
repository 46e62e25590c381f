#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "semantic/Activity/ActivityInput.hpp"
#include "semantic/Activity/ActivityKind.hpp"
#include "semantic/Activity/ActivityPolicy.hpp"
#include "semantic/Parsing/OutputBudget.hpp"
#include "semantic/Parsing/ParserManifest.hpp"
#include "semantic/Parsing/ValidatedParseOutcome.hpp"
#include "semantic/Records/ParseContext.hpp"
#include "semantic/Records/ParseOutcome.hpp"
#include "semantic/Tree/SemanticTree.hpp"

namespace semantic {

// A parser for one application, a family of applications or a website. A parser is immutable once
// built (its manifest never changes) and may be called from several threads at once.
class SemanticParser {
public:
    virtual ~SemanticParser() = default;

    virtual const ParserManifest& manifest() const = 0;

    // The parser's own answer; it may throw an error of its own choosing.
    virtual ParseOutcome parse(const ParseContext& context, const SemanticTree& tree) const = 0;

    // How a frame of this parser's application counts as activity. No answer by default.
    virtual std::optional<ActivityPolicy> activity(const ActivityInput&) const { return std::nullopt; }

    // What kind of object a recorded task of this application stands for. No answer by default.
    virtual std::optional<ActivityKind> activityKind(const AppIdentity&, std::string_view /*identity*/,
                                                     const std::vector<SemanticItem>&) const {
        return std::nullopt;
    }

    // parse, then the kind check against the manifest (ProjectionError::unsupportedKind for the first
    // item of an unlisted kind), then the output rules of ValidatedProjection. Errors of parse and of
    // validation are thrown unchanged.
    ValidatedParseOutcome parseValidated(const ParseContext& context, const SemanticTree& tree,
                                         const OutputBudget& budget) const;
};

}  // namespace semantic
