#include "MacHost/PageKit/SiteIcons.hpp"

#include "MacHost/Images/IconSamples.hpp"

#include "Platform/Concurrency/ManualExecutor.hpp"
#include "Platform/Concurrency/Task.hpp"
#include "Platform/Concurrency/VirtualClock.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>

using MacHost::SiteIcons;
using namespace MacHost::IconSamples;
using Platform::HttpsResponse;

namespace {

namespace fs = std::filesystem;

// Answers from a table of addresses, at once, and records what was asked. A body longer than the
// limit is cut there, as the real client does.
class ScriptedHttpsClient final : public Platform::HttpsClient {
public:
    std::map<std::string, HttpsResponse> replies;
    std::vector<std::string> requested;
    std::vector<std::size_t> limits;

    void serve(const std::string& url, std::string body, std::string finalUrl = {}) {
        replies[url] = HttpsResponse{.status = 200, .finalUrl = finalUrl.empty() ? url : finalUrl, .body = std::move(body)};
    }

    Platform::Awaitable<std::optional<HttpsResponse>> get(std::string url, std::size_t limit) override {
        requested.push_back(url);
        limits.push_back(limit);
        const auto found = replies.find(url);
        if (found == replies.end()) co_return std::nullopt;
        HttpsResponse response = found->second;
        if (response.body.size() > limit) response.body.resize(limit);
        co_return response;
    }
};

TEST(SiteIconsTests, PublicHostsAreAsciiNamesOutsideLocalNetworks) {
    const std::string label63(63, 'a');
    const std::string longest = label63 + "." + label63 + "." + label63 + "." + std::string(57, 'b') + ".com";  // 253
    const struct {
        std::string host;
        bool isPublic;
    } cases[] = {
        {"example.com", true}, {"www.example.co.uk", true}, {"xn--bcher-kva.de", true}, {"a-b.example", true},
        {"123.example", true}, {"Example.COM", true}, {label63 + ".com", true}, {longest, true},
        {"localhost", false}, {"example", false}, {"printer.local", false}, {"nas.home.arpa", false},
        {"intranet.corp", false}, {"a.localhost", false}, {"b.internal", false}, {"c.lan", false},
        {"d.intranet", false}, {"PRINTER.LOCAL", false}, {"192.168.1.1", false}, {"[::1]", false}, {"::1", false},
        {"0x7f.1", false}, {"1.2.3.0x7f", false}, {"example.123", false}, {"example.com:8080", false},
        {"example.com.", false}, {".example.com", false}, {"a..example.com", false}, {"a_b.example.com", false},
        {"a/../../x.com", false}, {"a%2F..%2Fx.com", false}, {"bücher.de", false}, {"", false},
        {std::string(64, 'a') + ".com", false}, {"a" + longest, false},
    };
    for (const auto& c : cases) EXPECT_EQ(SiteIcons::isPublic(c.host), c.isPublic) << c.host;
}

TEST(SiteIconsTests, TheHostOfAnAddressIsItsPublicLowerCasedAsciiHost) {
    const struct {
        const char* address;
        std::optional<std::string> host;
    } cases[] = {
        {"HTTP://Example.COM:8080/x", "example.com"},
        {"https://www.example.com/a?b#c", "www.example.com"},
        {"https://user:secret@example.com/", "example.com"},
        {"https://bücher.de/", "xn--bcher-kva.de"},
        {"https://BÜCHER.de/katalog", "xn--bcher-kva.de"},
        {"ftp://example.com/x", std::nullopt},
        {"example.com/x", std::nullopt},
        {"//example.com/x", std::nullopt},
        {"mailto:someone@example.com", std::nullopt},
        {"https://0x7f.1/", std::nullopt},
        {"https://192.168.1.1/", std::nullopt},
        {"https://[::1]/", std::nullopt},
        {"https://printer.local/", std::nullopt},
        {"https://intranet/", std::nullopt},
        {"https://a%2F..%2F..%2Fx.com/", std::nullopt},
        {"not a url", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(SiteIcons::hostOfAddress(c.address), c.host) << c.address;
}

TEST(SiteIconsTests, ATasksHostComesFromItsBrowserAddressFirst) {
    const auto observed = [](const char* value) {
        return value ? std::optional(Domain::Activity::ObservedText{.value = value}) : std::nullopt;
    };
    const auto task = [&](const char* browser, const char* reported) {
        return Domain::Activity::Task{.id = "t",
                                      .object = Domain::Activity::Object{.page = observed(reported), .address = observed(browser)}};
    };
    const struct {
        std::optional<Domain::Activity::Task> task;
        std::optional<std::string> host;
    } cases[] = {
        {task("https://Docs.Example.com/a", "https://other.example.org/b"), "docs.example.com"},
        {task(nullptr, "https://other.example.org/b"), "other.example.org"},
        {task("https://printer.local/", "https://other.example.org/b"), std::nullopt},
        {task(nullptr, "slack://channel?team=T1&id=C1"), std::nullopt},
        {task(nullptr, nullptr), std::nullopt},
        {Domain::Activity::Task{.id = "t"}, std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SiteIcons::host(c.task ? &*c.task : nullptr), c.host);
    }
}

TEST(SiteIconsTests, CandidatesComeBestFirstFromTheHeadOnly) {
    const std::string html = R"(<html><head><title>x</title>
<link rel="icon" href="/any.png" sizes="any">
<link rel="mask-icon" href="/mask.svg">
<link rel='icon' href='/vector.SVG'>
<link rel="apple-touch-icon" sizes="200x200" href="touch.png">
<link rel="icon" href="data:image/png;base64,AAAA">
<link rel="icon" type="image/svg+xml" href="/typed">
<LINK REL=icon SIZES="16x16 32x32" HREF=/small-and-32.png>
<link rel="shortcut icon" href="  /favicon.ico	">
<link rel="stylesheet" href="/site.css">
<link rel="icon" sizes="512x512" href="https://cdn.example.net/big.png">
</HEAD><body><link rel="icon" sizes="999x999" href="/late.png"></body></html>)";
    const auto base = Platform::Url::parse("https://www.example.com/home/");
    EXPECT_EQ(SiteIcons::candidates(html, *base), (std::vector<std::string>{
                                                      "https://cdn.example.net/big.png",          // 1256
                                                      "https://www.example.com/small-and-32.png",  // 1032
                                                      "https://www.example.com/vector.SVG",        // 900
                                                      "https://www.example.com/typed",             // 900
                                                      "https://www.example.com/home/touch.png",    // 680
                                                      "https://www.example.com/any.png",           // 100
                                                      "https://www.example.com/favicon.ico",       // 100
                                                  }));
    // Without "</head>" the whole page counts.
    EXPECT_EQ(SiteIcons::candidates("<body><link rel=icon href=b.png>", *base),
              std::vector<std::string>{"https://www.example.com/home/b.png"});
}

TEST(SiteIconsTests, SizesAndRelationsDecideTheScore) {
    // Each page declares one icon before a 31 px reference icon (131): the order shows the score.
    const struct {
        const char* tag;
        bool beforeReference;
    } cases[] = {
        {R"(<link rel="icon" sizes="32x32" href="/x">)", true},          // 1032
        {R"(<link rel="icon" sizes="16X16 48x48" href="/x">)", true},    // 1048
        {R"(<link rel="icon" sizes="x32" href="/x">)", true},            // "x32" → 32
        {R"(<link rel="icon" sizes="+40x40" href="/x">)", true},         // 1040
        {R"(<link rel="icon" sizes="30x30" href="/x">)", false},         // 130
        {R"(<link rel="icon" sizes="-5x-5" href="/x">)", false},         // 95
        {R"(<link rel="icon" sizes="4a" href="/x">)", false},            // no number: 100
        {R"(<link rel="apple-touch-icon" sizes="1x1" href="/x">)", true},  // 501
        {R"(<link rel="icon" type="image/SVG" href="/x">)", false},      // case-sensitive "svg": 100
    };
    const auto base = Platform::Url::parse("https://example.com/");
    for (const auto& c : cases) {
        const std::string html = std::string(c.tag) + R"(<link rel="icon" sizes="31x31" href="/reference">)";
        const auto found = SiteIcons::candidates(html, *base);
        ASSERT_EQ(found.size(), 2u) << c.tag;
        EXPECT_EQ(found.front() == "https://example.com/x", c.beforeReference) << c.tag;
    }
}

// Runs a fetch to its end on a manual executor.
std::optional<SiteIcons::Icon> fetched(std::string host, const std::shared_ptr<ScriptedHttpsClient>& client) {
    Platform::ManualExecutor manual;
    auto result = std::make_shared<std::optional<std::optional<SiteIcons::Icon>>>();
    auto run = [](std::string host, std::shared_ptr<Platform::HttpsClient> client,
                  std::shared_ptr<std::optional<std::optional<SiteIcons::Icon>>> into) -> Platform::Awaitable<void> {
        auto fetching = SiteIcons::fetch(std::move(host), std::move(client));
        *into = co_await std::move(fetching);
    };
    auto task = Platform::spawn(manual.executor(), run(std::move(host), client, result));
    manual.drain();
    EXPECT_TRUE(result->has_value()) << "the fetch did not end";
    return result->value_or(std::nullopt);
}

TEST(SiteIconsFetchTests, TriesTheFallbackLastAndOnce) {
    auto client = std::make_shared<ScriptedHttpsClient>();
    client->serve("https://example.com/", R"(<link rel=icon href="/favicon.ico" sizes=any><link rel=icon href=/a.png>)");
    EXPECT_EQ(fetched("example.com", client), std::nullopt);
    EXPECT_EQ(client->requested, (std::vector<std::string>{"https://example.com/", "https://example.com/favicon.ico",
                                                            "https://example.com/a.png"}));
    EXPECT_EQ(client->limits, (std::vector<std::size_t>{524288, 1048576, 1048576}));

    auto silent = std::make_shared<ScriptedHttpsClient>();
    silent->serve("https://example.com/favicon.ico", png());
    const auto icon = fetched("example.com", silent);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->bytes, png());
    EXPECT_EQ(silent->requested, (std::vector<std::string>{"https://example.com/", "https://example.com/favicon.ico"}));
}

TEST(SiteIconsFetchTests, RequestsOnlyHttpsAddressesOfPublicHosts) {
    auto client = std::make_shared<ScriptedHttpsClient>();
    client->serve("https://example.com/", R"(<head>
<link rel=icon sizes=512x512 href="http://example.com/big.png">
<link rel=icon sizes=256x256 href="https://192.168.1.1/router.png">
<link rel=icon sizes=128x128 href="https://router.lan/y.png">
<link rel=icon sizes=100x100 href="https://localhost/z.png">
<link rel=icon sizes=64x64 href="https://cdn.example.net/ok.png">)");
    for (const char* url : {"http://example.com/big.png", "https://192.168.1.1/router.png", "https://router.lan/y.png",
                            "https://localhost/z.png"}) {
        client->serve(url, png());
    }
    client->serve("https://cdn.example.net/ok.png", png(20, 20));
    const auto icon = fetched("example.com", client);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->image.width, 20);
    EXPECT_EQ(client->requested, (std::vector<std::string>{"https://example.com/", "https://cdn.example.net/ok.png"}));

    auto none = std::make_shared<ScriptedHttpsClient>();
    EXPECT_EQ(fetched("printer.local", none), std::nullopt);
    EXPECT_TRUE(none->requested.empty());
}

TEST(SiteIconsFetchTests, ACandidateOfAUnicodeHostIsRequestedInItsAsciiForm) {
    auto client = std::make_shared<ScriptedHttpsClient>();
    client->serve("https://example.com/", R"(<head>
<link rel=icon sizes=512x512 href="https://drücker.local/x.png">
<link rel=icon sizes=256x256 href="https://bücher.de/icon.png">)");
    // A Unicode host of the local network stays unrequested, in either form.
    client->serve("https://xn--drcker-4ya.local/x.png", png());
    client->serve("https://xn--bcher-kva.de/icon.png", png(20, 20));
    const auto icon = fetched("example.com", client);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->image.width, 20);
    EXPECT_EQ(client->requested, (std::vector<std::string>{"https://example.com/", "https://xn--bcher-kva.de/icon.png"}));
}

TEST(SiteIconsFetchTests, ACutIconThatDoesNotDecodeGivesWayToTheNext) {
    const std::string large = noisyPng(768);
    ASSERT_GT(large.size(), SiteIcons::iconLimit);
    ASSERT_TRUE(SiteIcons::image(large));  // whole, it decodes
    auto client = std::make_shared<ScriptedHttpsClient>();
    client->serve("https://example.com/", R"(<link rel=icon sizes=64x64 href=/large.png><link rel=icon href=/small.png>)",
                  "https://www.example.com/start");
    client->serve("https://www.example.com/large.png", large);
    client->serve("https://www.example.com/small.png", png(8, 8));
    const auto icon = fetched("example.com", client);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->bytes, png(8, 8));
    EXPECT_EQ(client->requested, (std::vector<std::string>{"https://example.com/", "https://www.example.com/large.png",
                                                            "https://www.example.com/small.png"}));
}

TEST(SiteIconsFetchTests, TriesAtMostEightDistinctCandidatesBeforeTheFallback) {
    auto client = std::make_shared<ScriptedHttpsClient>();
    std::string page;
    for (int i = 0; i < 12; ++i) page += "<link rel=icon href=/" + std::to_string(i) + ".png><link rel=icon href=/0.png>";
    client->serve("https://example.com/", page);
    EXPECT_EQ(fetched("example.com", client), std::nullopt);
    std::vector<std::string> expected{"https://example.com/"};
    for (int i = 0; i < 8; ++i) expected.push_back("https://example.com/" + std::to_string(i) + ".png");
    expected.push_back("https://example.com/favicon.ico");
    EXPECT_EQ(client->requested, expected);
}

TEST(SiteIconsFetchTests, ReadsAPageThatIsNotUtf8AsLatin1) {
    auto client = std::make_shared<ScriptedHttpsClient>();
    client->serve("https://example.com/", "<title>Caf\xE9</title><link rel=icon href=/caf\xE9.png>");
    EXPECT_EQ(fetched("example.com", client), std::nullopt);
    EXPECT_EQ(client->requested, (std::vector<std::string>{"https://example.com/", "https://example.com/caf%C3%A9.png",
                                                            "https://example.com/favicon.ico"}));
}

class SiteIconsLoadTests : public ::testing::Test {
protected:
    static constexpr double day = 86400;

    SiteIconsLoadTests() {
        char pattern[] = "/tmp/SiteIconsTests-XXXXXX";
        root_ = ::mkdtemp(pattern);
        folder_ = root_ / "cache" / "app.tolvi.mac" / "SiteIcons";
        icons_ = SiteIcons::create({.directory = folder_,
                                    .client = client_,
                                    .clock = clock_,
                                    .main = manual_.executor(),
                                    .work = manual_.executor()});
    }
    ~SiteIconsLoadTests() override {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    void write(const std::string& name, const std::string& bytes) {
        fs::create_directories(folder_);
        std::ofstream(folder_ / name, std::ios::binary) << bytes;
    }
    void age(const std::string& name, double seconds) {
        const double unix = (clock_->now() - seconds).unixSeconds();
        const auto system = std::chrono::sys_time<std::chrono::nanoseconds>(
            std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(unix)));
        fs::last_write_time(folder_ / name, std::chrono::file_clock::from_sys(system));
    }
    double ageOf(const std::string& name) {
        const auto system = std::chrono::file_clock::to_sys(fs::last_write_time(folder_ / name));
        const double unix = std::chrono::duration<double>(system.time_since_epoch()).count();
        return clock_->now().unixSeconds() - unix;
    }
    std::string read(const std::string& name) {
        std::ifstream stream(folder_ / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(stream), {});
    }
    static unsigned mode(const fs::path& path) {
        struct stat status {};
        ::stat(path.c_str(), &status);
        return status.st_mode & 0777;
    }

    fs::path root_;
    fs::path folder_;
    Platform::ManualExecutor manual_;
    std::shared_ptr<Platform::VirtualClock> clock_ =
        std::make_shared<Platform::VirtualClock>(Platform::VirtualClock::Parameters{.now = Platform::Instant::fromUnix(1796000000)});
    std::shared_ptr<ScriptedHttpsClient> client_ = std::make_shared<ScriptedHttpsClient>();
    std::shared_ptr<SiteIcons> icons_;
};

TEST_F(SiteIconsLoadTests, ACachedIconIsPublishedAtOnce) {
    write("example.com.icon", png(12, 12));
    icons_->load("example.com");
    ASSERT_EQ(icons_->images().count("example.com"), 1u);
    EXPECT_EQ(icons_->images().at("example.com").width, 12);
    manual_.drain();
    EXPECT_TRUE(client_->requested.empty());
}

TEST_F(SiteIconsLoadTests, AnIconFileThatIsBadOrTooLargeCountsAsAbsent) {
    client_->serve("https://example.com/favicon.ico", png(10, 10));
    const std::string tooLarge = noisyPng(768);  // decodes, but no icon this cache writes is that large
    ASSERT_GT(tooLarge.size(), SiteIcons::iconLimit);
    for (const std::string& stored : {std::string("not an image"), std::string(), png(16, 16).substr(0, 60), tooLarge}) {
        auto icons = SiteIcons::create(
            {.directory = folder_, .client = client_, .clock = clock_, .main = manual_.executor(), .work = manual_.executor()});
        client_->requested.clear();
        write("example.com.icon", stored);
        icons->load("example.com");
        manual_.drain();
        EXPECT_FALSE(client_->requested.empty()) << stored.size();
        EXPECT_EQ(read("example.com.icon"), png(10, 10)) << stored.size();
        ASSERT_EQ(icons->images().count("example.com"), 1u);
        EXPECT_EQ(icons->images().at("example.com").width, 10);
    }
}

TEST_F(SiteIconsLoadTests, AFreshNegativeEntryBlocksAndAStaleOneLetsOneAttemptRun) {
    const struct {
        double age;
        bool attempts;
    } cases[] = {{6 * day, false}, {-day, false}, {8 * day, true}};
    for (const auto& c : cases) {
        auto icons = SiteIcons::create(
            {.directory = folder_, .client = client_, .clock = clock_, .main = manual_.executor(), .work = manual_.executor()});
        client_->requested.clear();
        write("example.com.none", "");
        age("example.com.none", c.age);
        icons->load("example.com");
        manual_.drain();
        EXPECT_EQ(!client_->requested.empty(), c.attempts) << c.age;
        EXPECT_EQ(icons->settled(), std::set<std::string>{"example.com"});
    }
}

TEST_F(SiteIconsLoadTests, ASuccessWritesTheIconRemovesTheNegativeEntryAndPublishes) {
    write("example.com.none", "");
    age("example.com.none", 8 * day);
    client_->serve("https://example.com/favicon.ico", png(10, 10));
    std::vector<std::pair<std::string, bool>> told;  // host, and whether it was there already
    icons_->observe([&](const std::string& host) { told.emplace_back(host, icons_->images().count(host) == 1); });

    icons_->load("example.com");
    EXPECT_TRUE(icons_->images().empty());  // the network never answers within load
    manual_.drain();

    EXPECT_EQ(read("example.com.icon"), png(10, 10));
    EXPECT_FALSE(fs::exists(folder_ / "example.com.none"));
    ASSERT_EQ(icons_->images().count("example.com"), 1u);
    EXPECT_EQ(icons_->images().at("example.com").width, 10);
    EXPECT_EQ(told, (std::vector<std::pair<std::string, bool>>{{"example.com", false}}));
}

TEST_F(SiteIconsLoadTests, TheFolderAndItsFilesAreTheUsersOnly) {
    // The names list the sites visited: nobody else may read them.
    client_->serve("https://example.com/favicon.ico", png(10, 10));
    icons_->load("example.com");
    icons_->load("example.org");
    manual_.drain();
    EXPECT_EQ(mode(folder_), 0700u);
    EXPECT_EQ(mode(folder_.parent_path()), 0700u);
    EXPECT_EQ(mode(folder_ / "example.com.icon"), 0600u);
    EXPECT_EQ(mode(folder_ / "example.org.none"), 0600u);
}

TEST_F(SiteIconsLoadTests, AFailureRenewsTheNegativeEntryAndASecondLoadDoesNothing) {
    write("example.com.icon", "not an image");
    write("example.com.none", "");
    age("example.com.none", 8 * day);

    icons_->load("example.com");
    icons_->load("example.com");
    manual_.drain();
    EXPECT_EQ(client_->requested, (std::vector<std::string>{"https://example.com/", "https://example.com/favicon.ico"}));
    EXPECT_NEAR(ageOf("example.com.none"), 0, 0.01);
    EXPECT_EQ(read("example.com.icon"), "not an image");  // left as it was
    EXPECT_TRUE(icons_->images().empty());

    clock_->advance(8 * day);
    icons_->load("example.com");
    manual_.drain();
    EXPECT_EQ(client_->requested.size(), 2u);
}

TEST_F(SiteIconsLoadTests, AHostThatIsNotPublicTouchesNoFile) {
    for (const char* host : {"printer.local", "a/../../x.com", "192.168.1.1", "intranet", "../example.com"}) {
        icons_->load(host);
    }
    manual_.drain();
    EXPECT_TRUE(client_->requested.empty());
    EXPECT_TRUE(icons_->settled().empty());
    EXPECT_FALSE(fs::exists(root_ / "cache"));
}

TEST(SiteIconsDirectoryTests, TheCacheFolderIsNamedByTheBundle) {
    const Platform::Paths paths(Platform::Paths::Source{
        .variable = [](std::string_view name) -> std::optional<std::string> {
            if (name == "XDG_CACHE_HOME") return "/c";
            return std::nullopt;
        },
        .passwordHome = [] { return std::optional<std::string>("/home/u"); },
    });
    const auto bundle = [](const char* identifier) {
        return identifier ? Platform::BundleInfo::fromJson(nlohmann::json{{"CFBundleIdentifier", identifier}})
                          : Platform::BundleInfo();
    };
    EXPECT_EQ(SiteIcons::defaultDirectory(paths, bundle("app.tolvi.mac")), fs::path("/c/app.tolvi.mac/SiteIcons"));
    EXPECT_EQ(SiteIcons::defaultDirectory(paths, bundle(nullptr)), fs::path("/c/Tolvi/SiteIcons"));
    EXPECT_EQ(SiteIcons::defaultDirectory(paths, bundle("../x")), fs::path("/c/Tolvi/SiteIcons"));
    EXPECT_EQ(SiteIcons::defaultDirectory(paths, bundle("..")), fs::path("/c/Tolvi/SiteIcons"));
    // A run kept apart keeps its icons in its own folder.
    const Platform::Paths keptApart(Platform::Paths::Source{
        .variable = [](std::string_view name) -> std::optional<std::string> {
            if (name == "XDG_CACHE_HOME") return "/c";
            if (name == "TOLVI_DATA_DIRECTORY") return "/d/";
            return std::nullopt;
        },
        .passwordHome = [] { return std::optional<std::string>("/home/u"); },
    });
    EXPECT_EQ(SiteIcons::defaultDirectory(keptApart, bundle("app.tolvi.mac")), fs::path("/d/SiteIcons"));
}

}  // namespace
