#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "semantic/Parsing/ProjectionError.hpp"
#include "semantic/Parsing/ValidatedParseOutcome.hpp"

namespace semantic {

// One parser of a chain that threw.
struct ParserFailure {
    std::string parserID;
    ProjectionError error;

    bool operator==(const ParserFailure&) const = default;
};

// The outcome of running the parser chain over one frame.
struct ParserChainResult {
    std::optional<std::string> selectedParserID;  // absent when no parser's answer was taken
    ValidatedParseOutcome outcome = ValidatedParseOutcome::notHandled();
    std::int64_t attempts = 0;               // how many parsers were run
    std::vector<ParserFailure> failures;     // one per parser that threw, in run order

    bool operator==(const ParserChainResult&) const = default;
};

}  // namespace semantic
