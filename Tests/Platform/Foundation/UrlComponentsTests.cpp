#include "Platform/Foundation/UrlComponents.hpp"

#include <gtest/gtest.h>

using Platform::Url;
using Platform::UrlComponents;

namespace {

UrlComponents parsed(std::string_view text) {
    auto components = UrlComponents::parse(text);
    EXPECT_TRUE(components.has_value()) << text;
    return components.value_or(*UrlComponents::parse("http://unused/"));
}

}  // namespace

TEST(UrlComponents, RealAddressesWriteBackByteForByte) {
    const char* const addresses[] = {
        "https://www.youtube.com/watch?v=dQw4w9WgXcQ&t=42s",
        "https://www.youtube.com/shorts/abc123XYZ",
        "https://m.youtube.com/watch?v=x&feature=share&si=AbCdEf",
        "https://www.bilibili.com/video/BV1xx411c7mD/?p=2&spm_id_from=333.788",
        "https://search.bilibili.com/all?keyword=%E7%8C%AB&from_source=webtop_search",
        "https://www.google.com/search?q=c%2B%2B+ranges&rlz=1C5CHFA&oq=c%2B%2B&sourceid=chrome&ie=UTF-8",
        "https://mail.google.com/mail/u/0/#inbox/FMfcgzGtwqHjXvxZ",
        "https://accounts.google.com/v3/signin/identifier?continue=https%3A%2F%2Fmail.google.com%2F&flowName=GlifWebSignIn",
        "https://github.com/o/r/pull/1",
        "https://github.com/nodejs/node/issues/51234#issuecomment-1890123456",
        "https://github.com/torvalds/linux/blob/master/kernel/sched/core.c#L100-L120",
        "https://gitlab.com/gitlab-org/gitlab/-/merge_requests/12345",
        "https://news.ycombinator.com/item?id=38912345",
        "https://en.wikipedia.org/wiki/Rust_(programming_language)",
        "https://zh.wikipedia.org/wiki/%E5%93%94%E5%93%A9%E5%93%94%E5%93%A9",
        "https://ja.wikipedia.org/wiki/東京都",
        "https://www.amazon.co.jp/dp/B0BDHWDR12/ref=sr_1_1?crid=2M0&keywords=kindle&qid=1700000000&sr=8-1",
        "https://www.amazon.co.jp/gp/cart/view.html?ref_=nav_cart",
        "https://x.com/jack/status/20",
        "https://www.notion.so/My-Page-0123456789abcdef0123456789abcdef?pvs=4",
        "https://chatgpt.com/c/6750b1d2-8f0c-8009-a6f1-2c8a7e0d1f3b",
        "https://claude.ai/chat/0b1e2c3d-4e5f-6789-abcd-ef0123456789",
        "https://app.slack.com/client/T01ABCDEF/C02GHIJKL",
        "https://developer.apple.com/documentation/swiftui/view",
        "https://help.openai.com/en/articles/6825453-chatgpt-release-notes",
        "https://www.yahoo.co.jp/",
        "https://www.olevod.com/player/vod/1-12345-1.html",
        "https://www.yfsp.tv/play/AbCdEfGh?id=xYz",
        "https://stackoverflow.com/questions/1642028/what-is-the-operator-in-c?rq=1",
        "https://docs.python.org/3/library/urllib.parse.html#urllib.parse.urlsplit",
        "https://www.reddit.com/r/cpp/comments/18abc12/c26_reflection/?utm_source=share&utm_medium=web2x",
        "https://example.com:8443/path;params?query=a%20b&flag#frag",
        "http://localhost:3000/",
        "http://192.168.1.1/admin",
        "http://[::1]:8080/status",
        "https://user:secret@example.com/private",
        "https://example.com/search?q=a+b&empty=&novalue&x=%7E",
        "https://example.com/?",
        "file:///home/user/Documents/report%202026.pdf",
        "chrome://newtab/",
    };
    static_assert(std::size(addresses) == 40);
    for (const char* address : addresses) {
        const UrlComponents components = parsed(address);
        EXPECT_EQ(components.string(), std::optional<std::string>(address));
        // Rebuilt from its query items, the query is still the same text.
        UrlComponents rebuilt = components;
        rebuilt.setQueryItems(components.queryItems());
        EXPECT_EQ(rebuilt.string(), std::optional<std::string>(address));
    }
}

TEST(UrlComponents, ComponentsOfAnAddress) {
    const UrlComponents components = parsed("HTTPS://U:P@Example.COM:0443/a/%7Eb?q=%2B&r#F");
    EXPECT_EQ(components.scheme(), "HTTPS");
    EXPECT_EQ(components.user(), "U");
    EXPECT_EQ(components.password(), "P");
    EXPECT_EQ(components.host(), "Example.COM");
    EXPECT_EQ(components.portText(), "0443");
    EXPECT_EQ(components.port(), 443);
    EXPECT_EQ(components.path(), "/a/%7Eb");
    EXPECT_EQ(components.query(), "q=%2B&r");
    EXPECT_EQ(components.fragment(), "F");
    const std::vector<Url::QueryItem> items{{"q", "%2B"}, {"r", std::nullopt}};
    EXPECT_EQ(components.queryItems(), items);

    // An authority without a host keeps its "//" as the empty host.
    EXPECT_EQ(parsed("file:///tmp").host(), "");
    EXPECT_EQ(parsed("mailto:a@b.example").host(), std::nullopt);
}

TEST(UrlComponents, EditsWriteOutWithTheRestUnchanged) {
    UrlComponents components = parsed("HTTPS://Example.COM:443?b=%2B&a=1&c#top");
    components.setScheme("https");
    components.setHost("example.com");
    components.setPort(std::nullopt);
    components.setPath("/");
    EXPECT_EQ(components.string(), "https://example.com/?b=%2B&a=1&c#top");

    // Query edits keep the kept items as written: "%2B" is not decoded to "+", "~" not encoded.
    auto items = *components.queryItems();
    items.erase(items.begin() + 1);
    items.push_back({"id", "x~1"});
    components.setQueryItems(items);
    components.setFragment(std::nullopt);
    EXPECT_EQ(components.string(), "https://example.com/?b=%2B&c&id=x~1");

    components.setQueryItems(std::vector<Url::QueryItem>{});
    EXPECT_EQ(components.string(), "https://example.com/?");
    components.setQueryItems(std::nullopt);
    components.setPort(8080);
    components.setUser("me");
    EXPECT_EQ(components.string(), "https://me@example.com:8080/");
}

TEST(UrlComponents, ComponentsThatDoNotReadBackDoNotWriteOut) {
    struct Case {
        const char* name;
        void (*edit)(UrlComponents&);
    };
    const Case cases[] = {
        {"slash in host", [](UrlComponents& c) { c.setHost("a/b"); }},
        {"space in host", [](UrlComponents& c) { c.setHost("a b"); }},
        {"path without leading slash under an authority", [](UrlComponents& c) { c.setPath("relative"); }},
        {"question mark in path", [](UrlComponents& c) { c.setPath("/a?b"); }},
        {"hash in query", [](UrlComponents& c) { c.setQuery("a#b"); }},
        {"scheme with a colon", [](UrlComponents& c) { c.setScheme("ht:tp"); }},
        {"empty scheme", [](UrlComponents& c) { c.setScheme(""); }},
        {"port without host", [](UrlComponents& c) { c.setHost(std::nullopt); }},
        {"negative port", [](UrlComponents& c) { c.setPort(-1); }},
        {"line feed in fragment", [](UrlComponents& c) { c.setFragment("a\nb"); }},
    };
    for (const Case& c : cases) {
        UrlComponents components = parsed("https://example.com:8443/p?q=1#f");
        c.edit(components);
        EXPECT_EQ(components.string(), std::nullopt) << c.name;
        EXPECT_EQ(components.url(), std::nullopt) << c.name;
    }
    // A path starting "//" without an authority would read as one.
    UrlComponents noAuthority = parsed("mailto:a@b.example");
    noAuthority.setPath("//evil.example/x");
    EXPECT_EQ(noAuthority.string(), std::nullopt);

    EXPECT_EQ(UrlComponents::parse("not a url"), std::nullopt);
    EXPECT_EQ(UrlComponents::parse(""), std::nullopt);
}

TEST(UrlComponents, PlainTextIsEncodedAsItsComponentRequires) {
    struct Case {
        const char* scheme;
        std::optional<std::string> host;
        const char* path;
        std::optional<std::vector<Url::QueryItem>> query;
        const char* expected;
    };
    using Items = std::vector<Url::QueryItem>;
    const Case cases[] = {
        {"vscode", "file", "/Users/x/my file#1.txt", std::nullopt, "vscode://file/Users/x/my%20file%231.txt"},
        {"vscode", "file", "/a?b/100%/ü;x=1&y@z:w", std::nullopt, "vscode://file/a%3Fb/100%25/%C3%BC;x=1&y@z:w"},
        {"obsidian", "open", "", Items{{"path", "/a b&c=d/é.md"}}, "obsidian://open?path=/a%20b%26c%3Dd/%C3%A9.md"},
        {"x", "h", "", Items{{"v", "a+b/c?d%e#f"}, {"k&=", std::nullopt}, {"e", ""}}, "x://h?v=a+b/c?d%25e%23f&k%26%3D&e="},
        {"things", "", "/show", Items{{"id", "T"}}, "things:///show?id=T"},
        {"slack", "channel", "", Items{{"team", "T1"}, {"id", "C1"}}, "slack://channel?team=T1&id=C1"},
        {"x", "h", "", Items{}, "x://h?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        UrlComponents components;
        components.setScheme(c.scheme);
        components.setHost(c.host);
        components.setDecodedPath(c.path);
        if (c.query) components.setDecodedQueryItems(*c.query);
        EXPECT_EQ(components.string(), c.expected);
        // What was encoded decodes back to the plain text.
        if (c.query) {
            EXPECT_EQ(components.decodedQueryItems(), c.query);
        }
    }
}

TEST(UrlComponents, DecodedQueryItems) {
    using Items = std::vector<Url::QueryItem>;
    struct Case {
        const char* address;
        std::optional<Items> expected;
    };
    const Case cases[] = {
        {"obsidian://open?path=%2FA.md", Items{{"path", "/A.md"}}},
        {"x://h?a%3Db=c%26d&flag&e=", Items{{"a=b", "c&d"}, {"flag", std::nullopt}, {"e", ""}}},
        {"x://h?q=a+b%20c", Items{{"q", "a+b c"}}},
        {"x://h?n=%E2%9C%93", Items{{"n", "\u2713"}}},
        {"x://h", std::nullopt},
        // Escapes that do not decode to UTF-8 spoil the whole query.
        {"x://h?a=1&b=%FF", std::nullopt},
        {"x://h?%C3=1", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(parsed(c.address).decodedQueryItems(), c.expected);
    }
}
