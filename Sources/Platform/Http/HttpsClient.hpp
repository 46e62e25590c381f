#pragma once

#include "Platform/Concurrency/Awaitable.hpp"

#include <cstddef>
#include <optional>
#include <string>

namespace Platform {

// What a successful download gave: a status from 200 to 299, the address the last redirect led to,
// and a body of at least one byte.
struct HttpsResponse {
    long status = 0;
    std::string finalUrl;
    std::string body;

    friend bool operator==(const HttpsResponse&, const HttpsResponse&) = default;
};

// Bounded GET requests over HTTPS. The outcome resumes the caller on its own executor.
class HttpsClient {
public:
    virtual ~HttpsClient() = default;

    // Downloads `url` and its redirects, https on every hop, reading at most `limit` bytes of the
    // body: a body cut there is returned like a whole one. None for any other failure: another
    // scheme, a refused address, a time-out, a status outside 200-299, an empty body, or a
    // connection lost before the body ended (even when some bytes had arrived).
    virtual Awaitable<std::optional<HttpsResponse>> get(std::string url, std::size_t limit) = 0;
};

}  // namespace Platform
