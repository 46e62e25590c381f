#include "MacHost/PageKit/LinkTags.hpp"
#include "LinkTagsByPatterns.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using MacHost::LinkTag;
using MacHost::linkTags;

namespace {

std::string describe(const std::vector<LinkTag>& tags) {
    std::string text;
    const auto field = [](const std::optional<std::string>& value) { return value ? "\"" + *value + "\"" : "-"; };
    for (const LinkTag& tag : tags) {
        text += "{" + field(tag.rel) + " " + field(tag.href) + " " + field(tag.sizes) + " " + field(tag.type) + "}";
    }
    return text;
}

TEST(LinkTagsTests, ReadsTagsAndTheirFirstAttributes) {
    const struct {
        const char* text;
        std::vector<LinkTag> tags;
    } cases[] = {
        {R"(<link rel="icon" href="/a.png" sizes="16x16" type="image/png">)",
         {{.rel = "icon", .href = "/a.png", .sizes = "16x16", .type = "image/png"}}},
        {R"(<LINK REL='shortcut icon' HREF=/b.ico>)", {{.rel = "shortcut icon", .href = "/b.ico"}}},
        {"<link\trel = \"icon\"\nhref= x.svg >", {{.rel = "icon", .href = "x.svg"}}},
        // The first match wins; an empty quoted value counts.
        {R"(<link rel="" rel="icon" href="">)", {{.rel = "", .href = ""}}},
        // An unclosed quote is read as the start of an unquoted value.
        {R"(<link rel="icon href=/c.png>)", {{.rel = "\"icon", .href = "/c.png"}}},
        // A name inside a longer word is no attribute; a value may hold "=".
        {R"(<link xrel="no" data-href=1 rel= rel=icon>)", {{.rel = "rel=icon", .href = "1"}}},
        // "<linkx" and "<link-" : a word character after "link" is no tag, a hyphen is.
        {R"(<linkx rel=icon><link-x rel=icon>)", {{.rel = "icon"}}},
        // A tag without ">" ends the search.
        {R"(<link rel=icon href=/a.png <link rel=icon)", {}},
        // Folded case: KELVIN SIGN is a "k", LONG S an "s".
        {"<lin\u212A rel=icon \u017Fizes=32x32>", {{.rel = "icon", .sizes = "32x32"}}},
        // A combining mark after "link" joins it: no boundary.
        {"<link\u0301 rel=icon>", {}},
        // Unicode white space around "=".
        {"<link rel\u00A0=\u3000icon>", {{.rel = "icon"}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(describe(linkTags(c.text)), describe(c.tags)) << c.text;
        EXPECT_EQ(describe(MacHost::Testing::linkTagsByPatterns(c.text)), describe(c.tags)) << "the reference disagrees: " << c.text;
    }
}

TEST(LinkTagsTests, AgreesWithTheEnginesPatternsOnRandomPages) {
    static const std::vector<std::string> pieces = {
        "<link", "<LINK", "<lInK", "<lin\u212A", "<linkx", "<link-", "<link_", "<link\u0301", "<link\u200D",
        " ", "  ", "\t", "\n", "\u00A0", "\u3000", "\u2028", ">", "<", "=", " = ", "\"", "'", "rel", "REL",
        "Rel", "arel", "relx", "_rel", "\u00E9rel", "\u0301rel", "href", "HREF", "hrefs", "sizes", "\u017Fizes",
        "type", "TYPE", "icon", "shortcut icon", "apple-touch-icon", "mask-icon", "16x16", "any", "/a.png",
        "data:x", "image/svg+xml", "\u00E9", "\u4E2D", "x", "-", "_", "\u200C", "</head>", "<a>", "1",
    };
    std::mt19937 random(20261213);
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    std::uniform_int_distribution<int> length(0, 48);
    for (int page = 0; page < 10000; ++page) {
        std::string text;
        for (int count = length(random); count > 0; --count) text += pieces[pick(random)];
        const auto expected = MacHost::Testing::linkTagsByPatterns(text);
        const auto scanned = linkTags(text);
        if (scanned != expected) {
            ADD_FAILURE() << "page " << page << ": " << text << "\n  scan: " << describe(scanned)
                          << "\n  icu:  " << describe(expected);
            break;
        }
    }
}

}  // namespace
