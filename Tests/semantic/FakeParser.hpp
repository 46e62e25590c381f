#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "semantic/Parsing/SemanticParser.hpp"

namespace semantic::testing {

// A parser whose answers are set by the test.
class FakeParser : public SemanticParser {
public:
    explicit FakeParser(ParserManifest manifest, ParseOutcome outcome = ParseOutcome::notHandled())
        : manifest_(std::move(manifest)), outcome_(std::move(outcome)) {}

    const ParserManifest& manifest() const override { return manifest_; }

    ParseOutcome parse(const ParseContext&, const SemanticTree&) const override {
        if (throws_) throws_();
        return outcome_;
    }

    std::optional<ActivityPolicy> activity(const ActivityInput&) const override { return policy_; }
    std::optional<ActivityKind> activityKind(const AppIdentity&, std::string_view,
                                             const std::vector<SemanticItem>&) const override {
        return kind_;
    }

    std::function<void()> throws_;
    std::optional<ActivityPolicy> policy_;
    std::optional<ActivityKind> kind_;

private:
    ParserManifest manifest_;
    ParseOutcome outcome_;
};

// A parser that keeps both protocol defaults.
class PlainParser : public SemanticParser {
public:
    explicit PlainParser(ParserManifest manifest) : manifest_(std::move(manifest)) {}
    const ParserManifest& manifest() const override { return manifest_; }
    ParseOutcome parse(const ParseContext&, const SemanticTree&) const override { return ParseOutcome::empty(); }

private:
    ParserManifest manifest_;
};

inline ParserManifest manifestFor(std::string id, std::vector<std::string> appIDs = {"com.example.app"}) {
    return ParserManifest{.id = std::move(id),
                          .parserVersion = "1",
                          .schemaVersion = 1,
                          .scope = ParserScope::app,
                          .platforms = {},
                          .appIDs = std::move(appIDs),
                          .executables = {},
                          .urlPatterns = {},
                          .requiredAttributes = {},
                          .appVersion = AppVersionRequirement::any(),
                          .supportedKinds = {SemanticKind::conversation, SemanticKind::message},
                          .priority = 0};
}

inline SemanticItem item(std::string localID, SemanticKind kind = SemanticKind::message) {
    SemanticItem result;
    result.localID = localID;
    result.kind = kind;
    result.itemKey = "key:" + localID;
    result.identityQuality = IdentityQuality::derived;
    return result;
}

}  // namespace semantic::testing
