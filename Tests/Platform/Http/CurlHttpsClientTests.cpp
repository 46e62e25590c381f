// The curl client against a local HTTPS server with a certificate authority of its own, reached by
// name through CURLOPT_CONNECT_TO. Nothing leaves the machine. Waits are on the transfers' own ends;
// the tests never sleep.

#include "Platform/Http/CurlHttpsClient.hpp"

#include "Platform/Concurrency/ManualExecutor.hpp"
#include "Platform/Concurrency/Task.hpp"
#include "Support/TlsTestServer.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

using Platform::CurlHttpsClient;
using Platform::HttpsResponse;
using Testing::TlsTestServer;

namespace {

constexpr std::size_t mebibyte = 1 << 20;

struct Received {
    bool done = false;
    std::optional<HttpsResponse> response;
};

Platform::Awaitable<void> download(Platform::HttpsClient* client, std::string url, std::size_t limit,
                                   std::shared_ptr<Received> into) {
    auto getting = client->get(std::move(url), limit);
    into->response = co_await std::move(getting);
    into->done = true;
}

// Whether `address` is the IPv4 address `dotted`.
bool isAddress(const sockaddr* address, const char* dotted) {
    if (address->sa_family != AF_INET) return false;
    sockaddr_in v4{};
    std::memcpy(&v4, address, sizeof v4);
    in_addr expected{};
    inet_pton(AF_INET, dotted, &expected);
    return v4.sin_addr.s_addr == expected.s_addr;
}

// A body whose bytes show where they stand, so a cut is seen to keep the start.
std::string patterned(std::size_t size) {
    std::string body(size, '\0');
    for (std::size_t i = 0; i < size; ++i) body[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
    return body;
}

class CurlHttpsClientTests : public ::testing::Test {
protected:
    CurlHttpsClientTests()
        : site_({.names = {"site.test"}, .address = "127.0.0.1"}),
          elsewhere_({.names = {"private.test"}, .address = "127.0.0.2"}) {}

    // A client that trusts the servers' authorities and connects only to 127.0.0.1, or to both
    // servers when `reachEverything`.
    std::unique_ptr<CurlHttpsClient> client(bool reachEverything = false, bool trust = true) {
        CurlHttpsClient::Parameters parameters;
        parameters.allowAddress = [reachEverything](const sockaddr* address) {
            return isAddress(address, "127.0.0.1") || (reachEverything && isAddress(address, "127.0.0.2"));
        };
        parameters.connectTo = {site_.connectTo("site.test"), elsewhere_.connectTo("private.test")};
        if (trust) parameters.certificateAuthorities = site_.authority() + elsewhere_.authority();
        return std::make_unique<CurlHttpsClient>(std::move(parameters));
    }

    std::optional<HttpsResponse> get(Platform::HttpsClient& client, const std::string& url, std::size_t limit = mebibyte) {
        auto received = std::make_shared<Received>();
        auto task = Platform::spawn(manual_.executor(), download(&client, url, limit, received));
        while (!received->done) {
            if (manual_.runOne() == 0) {
                ADD_FAILURE() << "the download never ended: " << url;
                break;
            }
        }
        return received->response;
    }

    Platform::ManualExecutor manual_;
    TlsTestServer site_;
    TlsTestServer elsewhere_;
};

TEST_F(CurlHttpsClientTests, GivesTheStatusTheFinalAddressAndTheBody) {
    site_.answer("/icon.png", {.status = 200, .body = "PNG bytes"});
    site_.answer("/moved", {.status = 302, .headers = {{"Location", "https://site.test/icon.png"}}});
    auto https = client();

    EXPECT_EQ(get(*https, "https://site.test/icon.png"),
              (HttpsResponse{.status = 200, .finalUrl = "https://site.test/icon.png", .body = "PNG bytes"}));
    EXPECT_EQ(get(*https, "https://site.test/moved"),
              (HttpsResponse{.status = 200, .finalUrl = "https://site.test/icon.png", .body = "PNG bytes"}));
    EXPECT_EQ(site_.targets(), (std::vector<std::string>{"/icon.png", "/moved", "/icon.png"}));
}

TEST_F(CurlHttpsClientTests, FailsWithoutABodyOfASuccessfulStatus) {
    site_.answer("/empty", {.status = 200, .body = ""});
    site_.answer("/dropped", {.status = 200, .body = patterned(4000), .dropAfter = 1000});
    site_.answer("/to-http", {.status = 302, .headers = {{"Location", "http://site.test/empty"}}});
    site_.answer("/to-private", {.status = 301, .headers = {{"Location", "https://private.test/icon.png"}}});
    site_.answer("/loop", {.status = 302, .headers = {{"Location", "https://site.test/loop"}}});
    elsewhere_.answer("/icon.png", {.status = 200, .body = "private bytes"});
    auto https = client();

    const struct {
        const char* url;
        const char* why;
    } cases[] = {
        {"https://site.test/missing", "404"},
        {"https://site.test/empty", "an empty 200"},
        {"https://site.test/dropped", "the connection dropped mid-body"},
        {"https://site.test/to-http", "a redirect to http"},
        {"https://site.test/to-private", "a redirect to a refused address"},
        {"https://site.test/loop", "more than 10 redirects"},
        {"http://site.test/empty", "http"},
        {"ftp://site.test/empty", "ftp"},
    };
    for (const auto& c : cases) EXPECT_EQ(get(*https, c.url), std::nullopt) << c.why;
    EXPECT_TRUE(elsewhere_.targets().empty());
    // At most 10 redirects: the first request and 10 more.
    std::size_t loops = 0;
    for (const std::string& target : site_.targets()) loops += target == "/loop" ? 1 : 0;
    EXPECT_EQ(loops, 11u);
}

TEST_F(CurlHttpsClientTests, TheRefusedRedirectGoesThroughWhereTheAddressIsAllowed) {
    site_.answer("/to-private", {.status = 301, .headers = {{"Location", "https://private.test/icon.png"}}});
    elsewhere_.answer("/icon.png", {.status = 200, .body = "private bytes"});
    auto https = client(/*reachEverything=*/true);

    EXPECT_EQ(get(*https, "https://site.test/to-private"),
              (HttpsResponse{.status = 200, .finalUrl = "https://private.test/icon.png", .body = "private bytes"}));
}

TEST_F(CurlHttpsClientTests, CutsALongBodyAtTheLimitAndReturnsIt) {
    const std::string body = patterned(2 * mebibyte);
    site_.answer("/large.ico", {.status = 200, .body = body});
    auto https = client();

    const auto response = get(*https, "https://site.test/large.ico", mebibyte);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->body.size(), mebibyte);
    EXPECT_TRUE(response->body == body.substr(0, mebibyte));

    const auto whole = get(*https, "https://site.test/large.ico", 4 * mebibyte);
    ASSERT_TRUE(whole);
    EXPECT_TRUE(whole->body == body);
}

TEST_F(CurlHttpsClientTests, ChecksTheCertificateAndTheAddressByDefault) {
    site_.answer("/icon.png", {.status = 200, .body = "PNG bytes"});

    auto untrusting = client(false, /*trust=*/false);
    EXPECT_EQ(get(*untrusting, "https://site.test/icon.png"), std::nullopt);

    // The default check refuses loopback: the server is never reached.
    CurlHttpsClient::Parameters parameters;
    parameters.connectTo = {site_.connectTo("site.test")};
    parameters.certificateAuthorities = site_.authority();
    CurlHttpsClient publicOnly(std::move(parameters));
    EXPECT_EQ(get(publicOnly, "https://site.test/icon.png"), std::nullopt);

    EXPECT_EQ(site_.targets(), std::vector<std::string>{});
}

TEST_F(CurlHttpsClientTests, RunsManyRequestsAtOnceAndEndsThemAll) {
    site_.answer("/icon.png", {.status = 200, .body = "PNG bytes"});
    auto https = client();
    std::vector<std::shared_ptr<Received>> all;
    std::vector<Platform::Task<void>> tasks;
    for (int i = 0; i < 10; ++i) {
        all.push_back(std::make_shared<Received>());
        tasks.push_back(Platform::spawn(manual_.executor(), download(https.get(), "https://site.test/icon.png", 100, all.back())));
    }
    const auto allDone = [&all] {
        for (const auto& received : all) {
            if (!received->done) return false;
        }
        return true;
    };
    while (!allDone()) ASSERT_GT(manual_.runOne(), 0u);
    for (const auto& received : all) EXPECT_EQ(received->response->body, "PNG bytes");
}

TEST_F(CurlHttpsClientTests, RequestsStillWaitingWhenTheClientGoesEndWithNone) {
    site_.answer("/icon.png", {.status = 200, .body = "PNG bytes"});
    auto https = client();
    std::vector<std::shared_ptr<Received>> all;
    std::vector<Platform::Task<void>> tasks;
    for (int i = 0; i < 12; ++i) {
        all.push_back(std::make_shared<Received>());
        tasks.push_back(Platform::spawn(manual_.executor(), download(https.get(), "https://site.test/icon.png", 100, all.back())));
    }
    manual_.drain();  // every request is queued or running
    https.reset();    // stops the running ones and fails the rest
    for (const auto& received : all) {
        while (!received->done) ASSERT_GT(manual_.runOne(), 0u);
        if (received->response) {
            EXPECT_EQ(received->response->body, "PNG bytes");
        }
    }
}

}  // namespace
