#pragma once

#include <optional>

#include "semantic/Parsing/SemanticParser.hpp"

namespace semantic {

// The browser-wide parser: every Chrome window, whatever page it shows. It ranks last of all parsers,
// so it reads the pages that no site parser took; besides pages it knows Chrome's notification
// permission prompt, and it answers which Chrome windows are no task, which source name a page's
// task bears and which pages count only while media plays.
class ChromeParser final : public SemanticParser {
public:
    ChromeParser();

    const ParserManifest& manifest() const override { return manifest_; }
    ParseOutcome parse(const ParseContext& context, const SemanticTree& tree) const override;
    std::optional<ActivityPolicy> activity(const ActivityInput& input) const override;

private:
    std::optional<SemanticItem> notificationPrompt(const ParseContext& context, const SemanticTree& tree) const;

    ParserManifest manifest_;
};

}  // namespace semantic
