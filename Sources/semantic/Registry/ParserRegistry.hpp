#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Regex.hpp"
#include "semantic/Activity/ActivityInput.hpp"
#include "semantic/Activity/ActivityKind.hpp"
#include "semantic/Activity/ActivityPolicy.hpp"
#include "semantic/Parsing/OutputBudget.hpp"
#include "semantic/Parsing/SemanticCapturePlan.hpp"
#include "semantic/Parsing/SemanticParser.hpp"
#include "semantic/Records/AppIdentity.hpp"
#include "semantic/Records/ParseContext.hpp"
#include "semantic/Registry/ParserChainResult.hpp"
#include "semantic/Tree/SemanticTree.hpp"

namespace semantic {

// Every parser of the system in one fixed ranking. Decides which parsers may read a window and runs
// them as a chain: at most four are tried, the first that recognises the window wins, and those that
// fail are recorded and passed over.
//
// A registry is filled once at start-up and then only read. It is a value: copies share the
// (immutable) parsers and compiled patterns, and may be read from several threads at once.
class ParserRegistry {
public:
    using Parser = std::shared_ptr<const SemanticParser>;

    // The most parsers `matching` returns and the chain tries.
    static constexpr std::size_t maxParserCandidates = 4;

    ParserRegistry() = default;

    // The registry of every built-in parser (builtinParserRegistry), built on first use, thread-safe,
    // and kept for the life of the process.
    static const ParserRegistry& builtins();

    // Adds a parser; throws RegistryError (invalid manifest, duplicate id, URL pattern that does not
    // compile, checked in that order) and is then unchanged.
    void registerParser(Parser parser);

    std::size_t count() const { return entries_.size(); }
    bool isEmpty() const { return entries_.empty(); }
    // Every registered parser, in rank order.
    std::vector<Parser> parsers() const;

    // The parsers that may read this application, best first, at most four.
    std::vector<Parser> matching(const AppIdentity& app) const;
    // The first of `matching`, or null.
    Parser select(const AppIdentity& app) const;
    // The parser whose manifest id equals `id` exactly, or null.
    Parser parser(std::string_view id) const;
    // Absent when no parser matches.
    std::optional<SemanticCapturePlan> capturePlan(const AppIdentity& app) const;

    // Runs the chain; never throws.
    ParserChainResult parse(const ParseContext& context, const SemanticTree& tree, const OutputBudget& budget) const;

    // The first policy that a matching parser gives, else the default policy.
    ActivityPolicy activity(const ActivityInput& input) const;
    // The first kind that a matching parser gives, else nothing.
    std::optional<ActivityKind> activityKind(const AppIdentity& app, std::string_view identity,
                                             const std::vector<SemanticItem>& items) const;

private:
    struct Entry {
        Parser parser;
        std::vector<::Platform::Regex> patterns;  // one per URL pattern of the manifest
    };

    static bool ranksBefore(const Entry& a, const Entry& b);
    static bool matches(const Entry& entry, const AppIdentity& app);

    std::vector<Entry> entries_;
};

}  // namespace semantic
