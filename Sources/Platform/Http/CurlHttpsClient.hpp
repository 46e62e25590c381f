#pragma once

#include "Platform/Http/HttpsClient.hpp"

#include <sys/socket.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Platform {

// HttpsClient on libcurl. Each request is one easy handle on one of the client's 4 threads, so at
// most 4 transfers run at once and the rest wait their turn in order. A request: no cookies, no
// proxy, https the only protocol of the first hop and of every redirect (10 at most), 6 seconds to
// connect, 6 seconds without a byte, 12 seconds in all, no signals. Every connection, redirects
// included, first asks the address check and is refused when it says no.
class CurlHttpsClient final : public HttpsClient {
public:
    struct Parameters {
        // Whether a connection may go to an address; by default only to public ones.
        std::function<bool(const sockaddr*)> allowAddress{};
        // CURLOPT_CONNECT_TO entries ("host:port:connect-host:connect-port"), for tests that stand a
        // server in for a name.
        std::vector<std::string> connectTo{};
        // PEM certificates trusted in place of the system's, for tests that bring their own
        // authority.
        std::optional<std::string> certificateAuthorities{};
    };

    CurlHttpsClient();
    explicit CurlHttpsClient(Parameters parameters);
    // Stops the running transfers, fails the waiting ones, and joins the threads.
    ~CurlHttpsClient() override;
    CurlHttpsClient(const CurlHttpsClient&) = delete;
    CurlHttpsClient& operator=(const CurlHttpsClient&) = delete;

    Awaitable<std::optional<HttpsResponse>> get(std::string url, std::size_t limit) override;

    static constexpr int concurrentTransfers = 4;
    static constexpr long maximumRedirects = 10;

private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace Platform
