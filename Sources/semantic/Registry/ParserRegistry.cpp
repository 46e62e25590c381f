#include "semantic/Registry/ParserRegistry.hpp"

#include <algorithm>
#include <exception>
#include <string>

#include "Platform/Foundation/Text.hpp"
#include "semantic/Registry/RegistryError.hpp"

namespace semantic {

namespace {

namespace Text = ::Platform::Text;

// The last path component: backslashes read as slashes, empty pieces skipped; the whole text when
// there is no piece.
std::string parserRegistryLastPathComponent(std::string_view path) {
    std::string normalized(path);
    std::replace(normalized.begin(), normalized.end(), '\\', '/');
    std::string_view view(normalized);
    while (!view.empty() && view.back() == '/') view.remove_suffix(1);
    if (view.empty()) return std::string(path);
    auto slash = view.rfind('/');
    return std::string(slash == std::string_view::npos ? view : view.substr(slash + 1));
}

int versionRank(const AppVersionRequirement& requirement) { return static_cast<int>(requirement.requirementCase()); }

}  // namespace

bool ParserRegistry::ranksBefore(const Entry& a, const Entry& b) {
    const ParserManifest& x = a.parser->manifest();
    const ParserManifest& y = b.parser->manifest();
    if (x.scope != y.scope) return x.scope == ParserScope::app;
    if (versionRank(x.appVersion) != versionRank(y.appVersion)) return versionRank(x.appVersion) < versionRank(y.appVersion);
    if (x.priority != y.priority) return x.priority > y.priority;
    if (auto order = Text::canonicalCompare(x.id, y.id); order != 0) return order < 0;
    // Ids are unique as texts, not up to canonical equivalence: their bytes settle the rest, so the
    // ranking never depends on the order of registration.
    return x.id < y.id;
}

void ParserRegistry::registerParser(Parser parser) {
    if (!parser) throw RegistryError::invalidManifest("");
    const ParserManifest& manifest = parser->manifest();
    bool valid = !Text::trim(manifest.id, Text::CharacterClass::whitespaces).empty() &&
                 !manifest.parserVersion.empty() && manifest.schemaVersion != 0 && !manifest.supportedKinds.empty() &&
                 (!manifest.appIDs.empty() || !manifest.executables.empty() || !manifest.urlPatterns.empty());
    if (!valid) throw RegistryError::invalidManifest(manifest.id);
    for (const Entry& entry : entries_) {
        if (entry.parser->manifest().id == manifest.id) throw RegistryError::duplicateParser(manifest.id);
    }
    Entry entry{.parser = std::move(parser), .patterns = {}};
    entry.patterns.reserve(manifest.urlPatterns.size());
    for (const std::string& pattern : manifest.urlPatterns) {
        auto compiled = ::Platform::Regex::tryCompile(pattern);
        if (!compiled) throw RegistryError::invalidURLPattern(manifest.id);
        entry.patterns.push_back(std::move(*compiled));
    }
    entries_.push_back(std::move(entry));
    std::stable_sort(entries_.begin(), entries_.end(), ranksBefore);
}

bool ParserRegistry::matches(const Entry& entry, const AppIdentity& app) {
    const ParserManifest& manifest = entry.parser->manifest();
    if (!manifest.platforms.empty() &&
        std::find(manifest.platforms.begin(), manifest.platforms.end(), app.platform) == manifest.platforms.end()) {
        return false;
    }
    if (!manifest.appVersion.admits(app.version)) return false;
    if (app.appID) {
        for (const std::string& id : manifest.appIDs) {
            if (Text::equalIgnoringCase(*app.appID, id)) return true;
        }
    }
    if (app.executable && !manifest.executables.empty()) {
        std::string last = parserRegistryLastPathComponent(*app.executable);
        for (const std::string& executable : manifest.executables) {
            if (Text::equalIgnoringCase(*app.executable, executable) || Text::equalIgnoringCase(last, executable)) {
                return true;
            }
        }
    }
    if (app.browserURL) {
        for (const ::Platform::Regex& pattern : entry.patterns) {
            try {
                if (pattern.isFound(*app.browserURL)) return true;
            } catch (const ::Platform::RegexError&) {
                // The engine gave up on this address: no evidence from this pattern.
            }
        }
    }
    return false;
}

std::vector<ParserRegistry::Parser> ParserRegistry::matching(const AppIdentity& app) const {
    std::vector<Parser> parsers;
    for (const Entry& entry : entries_) {
        if (!matches(entry, app)) continue;
        parsers.push_back(entry.parser);
        if (parsers.size() == maxParserCandidates) break;
    }
    return parsers;
}

std::vector<ParserRegistry::Parser> ParserRegistry::parsers() const {
    std::vector<Parser> parsers;
    parsers.reserve(entries_.size());
    for (const Entry& entry : entries_) parsers.push_back(entry.parser);
    return parsers;
}

ParserRegistry::Parser ParserRegistry::select(const AppIdentity& app) const {
    for (const Entry& entry : entries_) {
        if (matches(entry, app)) return entry.parser;
    }
    return nullptr;
}

ParserRegistry::Parser ParserRegistry::parser(std::string_view id) const {
    for (const Entry& entry : entries_) {
        if (entry.parser->manifest().id == id) return entry.parser;
    }
    return nullptr;
}

std::optional<SemanticCapturePlan> ParserRegistry::capturePlan(const AppIdentity& app) const {
    std::vector<Parser> parsers = matching(app);
    if (parsers.empty()) return std::nullopt;
    SemanticCapturePlan plan{.parserIDs = {}, .requiredAttributes = AttributeSet::base};
    for (const Parser& parser : parsers) {
        SemanticCapturePlan own = parser->manifest().capturePlan();
        plan.parserIDs.push_back(parser->manifest().id);
        plan.requiredAttributes.formUnion(own.requiredAttributes);
    }
    return plan;
}

ParserChainResult ParserRegistry::parse(const ParseContext& context, const SemanticTree& tree,
                                        const OutputBudget& budget) const {
    ParserChainResult result;
    std::vector<Parser> candidates = matching(context.app);
    for (const Parser& candidate : candidates) {
        result.attempts += 1;
        const std::string& id = candidate->manifest().id;
        try {
            ValidatedParseOutcome outcome = candidate->parseValidated(context, tree, budget);
            if (outcome.outcomeCase() == ValidatedParseOutcome::Case::notHandled) continue;
            result.selectedParserID = id;
            result.outcome = std::move(outcome);
            return result;
        } catch (const ProjectionError& error) {
            result.failures.push_back(ParserFailure{id, error});
        } catch (const std::exception& error) {
            result.failures.push_back(ParserFailure{id, ProjectionError::parser(error.what())});
        } catch (...) {
            result.failures.push_back(ParserFailure{id, ProjectionError::parser("unknown error")});
        }
    }
    return result;
}

ActivityPolicy ParserRegistry::activity(const ActivityInput& input) const {
    for (const Parser& parser : matching(input.app)) {
        if (auto policy = parser->activity(input)) return *policy;
    }
    return ActivityPolicy::defaultPolicy();
}

std::optional<ActivityKind> ParserRegistry::activityKind(const AppIdentity& app, std::string_view identity,
                                                         const std::vector<SemanticItem>& items) const {
    for (const Parser& parser : matching(app)) {
        if (auto kind = parser->activityKind(app, identity, items)) return kind;
    }
    return std::nullopt;
}

}  // namespace semantic
