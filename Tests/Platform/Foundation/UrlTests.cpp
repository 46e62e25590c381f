#include "Platform/Foundation/Url.hpp"

#include "Platform/Foundation/WebScheme.hpp"

#include <gtest/gtest.h>

using Platform::Url;

namespace {

using Opt = std::optional<std::string>;

struct Expected {
    const char* text;
    Opt scheme;
    Opt user;
    Opt password;
    Opt host;
    Opt portText;
    std::optional<std::int64_t> port;
    std::string path;
    Opt query;
    Opt fragment;
};

}  // namespace

TEST(Url, ComponentsAreKeptAsWritten) {
    const auto none = std::nullopt;
    const Expected cases[] = {
        {"https://User:Pa%20ss@Example.COM:8080/a/%7Eb/../c?q=1&Q=%41#Frag", "https", "User", "Pa%20ss",
         "Example.COM", "8080", 8080, "/a/%7Eb/../c", "q=1&Q=%41", "Frag"},
        {"HTTP://h", "HTTP", none, none, "h", none, none, "", none, none},
        {"http://h/", "http", none, none, "h", none, none, "/", none, none},
        {"http://h:/x", "http", none, none, "h", "", none, "/x", none, none},
        {"http://h:00443", "http", none, none, "h", "00443", 443, "", none, none},
        {"https://h:99999", "https", none, none, "h", "99999", 99999, "", none, none},
        {"http://[::1]:80/a", "http", none, none, "[::1]", "80", 80, "/a", none, none},
        {"http://[v1.x]/", "http", none, none, "[v1.x]", none, none, "/", none, none},
        {"http://192.168.0.1/", "http", none, none, "192.168.0.1", none, none, "/", none, none},
        {"file:///tmp/a%20b", "file", none, none, none, none, none, "/tmp/a%20b", none, none},
        {"mailto:a@b.com", "mailto", none, none, none, none, none, "a@b.com", none, none},
        {"example.com/a", none, none, none, none, none, none, "example.com/a", none, none},
        {"//h/p", none, none, none, "h", none, none, "/p", none, none},
        {"http://u@h", "http", "u", none, "h", none, none, "", none, none},
        {"http://:p@h", "http", "", "p", "h", none, none, "", none, none},
        {"http://@h", "http", "", none, "h", none, none, "", none, none},
        {"http://h?", "http", none, none, "h", none, none, "", "", none},
        {"http://h#", "http", none, none, "h", none, none, "", none, ""},
        {"http://h#a?b", "http", none, none, "h", none, none, "", none, "a?b"},
        {"http://h/p?a#", "http", none, none, "h", none, none, "/p", "a", ""},
        {"https://\xE4\xBE\x8B\xE3\x81\x88.jp/\xE3\x83\x91?k=\xE5\x80\xA4#\xC3\xA9", "https", none, none,
         "\xE4\xBE\x8B\xE3\x81\x88.jp", none, none, "/\xE3\x83\x91", "k=\xE5\x80\xA4", "\xC3\xA9"},
    };
    for (const auto& c : cases) {
        auto url = Url::parse(c.text);
        ASSERT_TRUE(url.has_value()) << c.text;
        EXPECT_EQ(url->absoluteString(), c.text);
        EXPECT_EQ(url->scheme(), c.scheme) << c.text;
        EXPECT_EQ(url->user(), c.user) << c.text;
        EXPECT_EQ(url->password(), c.password) << c.text;
        EXPECT_EQ(url->host(), c.host) << c.text;
        EXPECT_EQ(url->portText(), c.portText) << c.text;
        EXPECT_EQ(url->port(), c.port) << c.text;
        EXPECT_EQ(url->path(), c.path) << c.text;
        EXPECT_EQ(url->query(), c.query) << c.text;
        EXPECT_EQ(url->fragment(), c.fragment) << c.text;
    }
}

TEST(Url, AuthorityAndIpLiteralFlags) {
    auto file = Url::parse("file:///x");
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->hasAuthority());
    EXPECT_FALSE(file->host().has_value());
    EXPECT_FALSE(Url::parse("https:///x")->host().has_value());
    EXPECT_FALSE(Url::parse("mailto:x")->hasAuthority());
    EXPECT_TRUE(Url::parse("http://[::1]/")->hostIsIpLiteral());
    EXPECT_FALSE(Url::parse("http://127.0.0.1/")->hostIsIpLiteral());
}

TEST(Url, InvalidTextDoesNotParse) {
    for (const char* text : {
             "",
             "a b",
             "http://h/a b",
             "http://h\n",
             "http://h/%zz",
             "http://h/%4",
             "http://h:abc/",
             "http://h:99999999999999999999999/",
             "http://[::1/",
             "http://[::\xC3\xA9]/",
             "http://[v1.\xC3\xA9]/",
             "http://h/\xFF",
             "http://h/\xC3",
             "\xC3\xA9://x",
             "1http://x",
             "http://h/<a>",
             "http://a\"b/",
         }) {
        EXPECT_FALSE(Url::parse(text).has_value()) << text;
    }
}

TEST(Url, NonAsciiControlsAndWhiteSpaceDoNotParseAnywhere) {
    const char* const refused[] = {
        "\u0080", "\u0085", "\u009F",                                   // C1 controls
        "\u00A0", "\u1680", "\u2000", "\u2007", "\u200A", "\u2028", "\u2029",  // white space
        "\u202F", "\u205F", "\u3000",
    };
    // Where each goes: a registered host, user information, path, query and fragment.
    const std::pair<const char*, const char*> places[] = {
        {"https://exa", "mple.com/"}, {"https://example.com", "/"}, {"https://u", "@example.com/"},
        {"https://example.com/a", "b"}, {"https://example.com/?q=", "1"}, {"https://example.com/#", "x"},
        {"//exa", "mple.com"}, {"a", "b"},
    };
    for (const auto& [before, after] : places) {
        for (const char* character : refused) {
            const std::string text = std::string(before) + character + after;
            EXPECT_FALSE(Url::parse(text).has_value()) << text;
        }
        // Their neighbours are characters like any other.
        for (const char* character : {"\u00A1", "\u00E9", "\u200B", "\u2010", "\u3001", "\u4F8B"}) {
            const std::string text = std::string(before) + character + after;
            EXPECT_TRUE(Url::parse(text).has_value()) << text;
        }
    }
}

TEST(Url, QueryItemsAsWritten) {
    using Item = Url::QueryItem;
    auto items = Url::parse("http://h/?a=1&b&=2&&c=x=y&d=%41+b")->queryItems();
    ASSERT_TRUE(items);
    const std::vector<Item> expected = {
        {"a", "1"}, {"b", std::nullopt}, {"", "2"}, {"", std::nullopt}, {"c", "x=y"}, {"d", "%41+b"}};
    EXPECT_EQ(*items, expected);
    EXPECT_EQ(Url::parse("http://h/?")->queryItems(), std::vector<Item>{});
    EXPECT_FALSE(Url::parse("http://h/#a=b")->queryItems().has_value());
}

TEST(Url, PercentDecode) {
    struct Case {
        const char* text;
        std::optional<std::string> decoded;
    };
    const Case cases[] = {
        {"", ""},
        {"plain+text", "plain+text"},
        {"%E4%BE%8B%20a", "\xE4\xBE\x8B a"},
        {"%2f%2F", "//"},
        {"a%00b", std::string("a\0b", 3)},
        {"%zz", std::nullopt},
        {"%4", std::nullopt},
        {"%", std::nullopt},
        {"%FF", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Url::percentDecode(c.text), c.decoded) << c.text;
    }
}

TEST(Url, ADecodedSegmentKeepsWhatSpellsNoCharacterAsWritten) {
    struct Case {
        const char* text;
        std::string decoded;
    };
    const Case cases[] = {
        {"2024.html", "2024.html"},
        {"%E5%85%A8%E9%83%A8", "\u5168\u90e8"},
        {"@%E6%97%A5%E6%9C%AC", "@\u65e5\u672c"},
        {"a%20b%2Fc+d", "a b/c+d"},
        // A byte that begins or continues no valid sequence keeps its escape; the valid ones around
        // it are decoded.
        {"%FF%E6%97%A5", "%FF\u65e5"},
        {"%E6%97x", "%E6%97x"},
        {"%E6%97%A5%97", "\u65e5%97"},
        // Malformed escapes and escaped controls.
        {"%zz%4", "%zz%4"},
        {"%", "%"},
        {"a%00b%7F", "a%00b%7F"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Url::decodedSegment(c.text), c.decoded) << c.text;
    }
}

TEST(Url, HostBelongsToADomainWhenEqualOrBelowIt) {
    struct Case {
        const char* host;
        const char* domain;
        bool belongs;
    };
    const Case cases[] = {
        {"example.com", "example.com", true},
        {"www.example.com", "example.com", true},
        {"a.b.example.com", "example.com", true},
        {"badexample.com", "example.com", false},  // a label boundary is needed
        {"example.com", "www.example.com", false},
        {"example.com.evil", "example.com", false},
        {".example.com", "example.com", true},
        {"Example.com", "example.com", false},  // bytes compare exactly; callers lower-case
        {"", "", true},
        {"com", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Url::hostBelongsTo(c.host, c.domain), c.belongs) << c.host << " / " << c.domain;
}


TEST(Url, AWebSchemeIsHttpOrHttpsInAnyLetterCase) {
    // Schemes ignore case: "HTTPS" names the scheme "https".
    for (const char* scheme : {"http", "https", "HTTP", "Https"})
        EXPECT_TRUE(Platform::isWebScheme(scheme)) << scheme;
    for (const char* scheme : {"", "ftp", "httpx", "http ", "https:", "file", "\xC4\xB0http"})
        EXPECT_FALSE(Platform::isWebScheme(scheme)) << scheme;
    for (const char* text : {"HTTPS://example.com/", "hTtP://a", "https:relative"})
        EXPECT_TRUE(Platform::isWebUrl(*Url::parse(text))) << text;
    for (const char* text : {"ftp://example.com", "file:///tmp/x", "//example.com/path", "about:blank"})
        EXPECT_FALSE(Platform::isWebUrl(*Url::parse(text))) << text;
}

TEST(Url, ResolvesReferencesAgainstABase) {
    const auto base = Url::parse("https://a.example/b/c/d;p?q");
    ASSERT_TRUE(base);
    const struct {
        const char* reference;
        std::optional<std::string> resolved;
    } cases[] = {
        // RFC 3986 section 5.4.
        {"g", "https://a.example/b/c/g"},
        {"./g", "https://a.example/b/c/g"},
        {"g/", "https://a.example/b/c/g/"},
        {"/g", "https://a.example/g"},
        {"//g", "https://g"},
        {"?y", "https://a.example/b/c/d;p?y"},
        {"g?y#s", "https://a.example/b/c/g?y#s"},
        {"../g", "https://a.example/b/g"},
        {"../../../g", "https://a.example/g"},
        {"/./g", "https://a.example/g"},
        {"https://other.example/icon.svg", "https://other.example/icon.svg"},
        {"http://other.example/x", "http://other.example/x"},
        {"data:image/png;base64,AAAA", "data:image/png;base64,AAAA"},
        // Non-ASCII is escaped as UTF-8.
        {"/ikon/é.png", "https://a.example/ikon/%C3%A9.png"},
        // Not a URL reference: none.
        {"", std::nullopt},
        {"a b.png", std::nullopt},
        {"http://[::1", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto resolved = base->resolve(c.reference);
        EXPECT_EQ(resolved ? std::optional(resolved->absoluteString()) : std::nullopt, c.resolved) << c.reference;
    }
    EXPECT_EQ(Url::parse("/relative/base")->resolve("g"), std::nullopt);
}
