#pragma once

#include <string>

#include "semantic/Parsing/SemanticParser.hpp"

namespace semantic {

// The threads and articles of four sites shown in a browser: GitHub issues and pull requests,
// GitLab issues and work items and Hacker News items become one conversation item for the thread and
// one message item per post; a Wikipedia article becomes one document item with the article text.
// One value serves one site, named by the id of its catalog profile ("github", "gitlab",
// "hackernews", "wikipedia"), whose address patterns it takes over.
class WebContentParser final : public SemanticParser {
public:
    explicit WebContentParser(std::string app);

    const ParserManifest& manifest() const override { return manifest_; }
    ParseOutcome parse(const ParseContext& context, const SemanticTree& tree) const override;

    const std::string& app() const { return app_; }

    // The address that every view of one thread or article shares: GitHub issue and pull-request
    // addresses lose their tabs, query and fragment; Hacker News addresses are cut at the first "&"
    // or "#"; the others at the first "?" or "#".
    std::string canonicalAddress(std::string_view address) const;
    // The app name, ":" and the SHA-256 of the canonical address in lowercase hexadecimal.
    std::string pageKey(std::string_view canonicalAddress) const;

private:
    std::string app_;
    ParserManifest manifest_;
};

}  // namespace semantic
