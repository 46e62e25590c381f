#pragma once

#include "Platform/Concurrency/Awaitable.hpp"
#include "Platform/LocalModelServer/ChatCompletion.hpp"

#include <optional>
#include <string>

namespace Platform {

// One HTTP/1.1 exchange with a server on this machine, through libcurl: plain http only, no proxy
// (whatever the environment says), no redirects followed, no signals, a body of at most
// ChatCompletion::largestAnswer bytes.
struct HttpTransfer {
    std::string url;
    std::optional<std::string> resolve{};  // a CURLOPT_RESOLVE entry that pins a host name
    std::optional<std::string> body{};     // POSTed as application/json when present; else GET
    std::optional<std::string> bearer{};   // an Authorization bearer token
    long connectTimeoutMilliseconds = 1000;
    long timeoutMilliseconds = 1000;

    struct Result {
        ChatCompletion::TransferFailure failure = ChatCompletion::TransferFailure::none;
        long status = 0;
        std::string body;
    };

    // Runs the exchange on the calling thread, blocking it.
    Result perform() const;

    // Runs the exchange on the calling coroutine's executor without ever blocking it: its socket
    // and its timer are waited for by the executor's own reactor, and libcurl is driven from the
    // handlers that fire, so no other thread takes part. A cancellation of the calling task stops
    // the exchange at once and ends it with TransferFailure::cancelled. The transfer must outlive
    // the wait (keep it in a variable of the awaiting coroutine).
    Awaitable<Result> exchange() const;
};

}  // namespace Platform
