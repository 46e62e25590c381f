#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "semantic/Parsing/SemanticParser.hpp"

namespace semantic {

// The page parser of one known website shown in Chrome: it recognises the site's pages by their
// address and a few marked nodes, and turns each into one page item with the page's own title.
// Pages it does not recognise are left to the next parser (normally the Chrome parser).
class SitePageParser final : public SemanticParser {
public:
    enum class Site { olevod, bilibili, youtube, google, x, github };

    // Every site, in the order the registry registers them.
    static constexpr std::array<Site, 6> allCases{Site::olevod, Site::bilibili, Site::youtube,
                                                  Site::google,  Site::x,        Site::github};
    // "olevod", "bilibili", "youtube", "google", "x", "github".
    static std::string_view rawValue(Site site);
    // The site of a raw text, compared exactly; none for any other text.
    static std::optional<Site> fromRawValue(std::string_view rawValue);

    explicit SitePageParser(Site site);

    const ParserManifest& manifest() const override { return manifest_; }
    ParseOutcome parse(const ParseContext& context, const SemanticTree& tree) const override;

    // Whether the text can be an X handle: 1 to 15 ASCII letters, digits or "_", and none of X's
    // reserved first path segments ("home", "explore", ...) in any letter case.
    static bool xProfileHandle(std::string_view text);

    // The site's bare host (without "www."), lower case.
    const std::string& host() const { return host_; }

private:
    ParserManifest manifest_;
    std::string host_;
};

}  // namespace semantic
