#pragma once

#include "Platform/LocalModelServer/ChatCompletion.hpp"

#include <atomic>
#include <optional>
#include <string>

namespace Platform {

// One blocking HTTP/1.1 exchange with a server on this machine, through libcurl: plain http only,
// no proxy (whatever the environment says), no redirects followed, no signals, a body of at most
// ChatCompletion::largestAnswer bytes.
struct HttpTransfer {
    std::string url;
    std::optional<std::string> resolve{};  // a CURLOPT_RESOLVE entry that pins a host name
    std::optional<std::string> body{};     // POSTed as application/json when present; else GET
    std::optional<std::string> bearer{};   // an Authorization bearer token
    long connectTimeoutMilliseconds = 1000;
    long timeoutMilliseconds = 1000;
    const std::atomic<bool>* cancelled = nullptr;  // when it turns true the transfer stops

    struct Result {
        ChatCompletion::TransferFailure failure = ChatCompletion::TransferFailure::none;
        long status = 0;
        std::string body;
    };

    // Runs the exchange on the calling thread.
    Result perform() const;
};

}  // namespace Platform
