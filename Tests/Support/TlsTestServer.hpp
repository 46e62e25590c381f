#pragma once

// A small HTTPS server for the tests of the HTTPS client: at its start it makes a certificate
// authority and a leaf certificate for the names it is given, listens on a loopback address at a port
// the system picks, answers each request from a script, and closes every connection after its answer.
// It runs on a thread of its own. Clients reach it by name through CURLOPT_CONNECT_TO and trust it
// through its authority's PEM certificate.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Testing {

class TlsTestServer {
public:
    struct Reply {
        int status = 200;
        std::string body{};
        std::vector<std::pair<std::string, std::string>> headers{};  // besides Content-Length
        // Sends only this many bytes of the body, then closes the connection.
        std::optional<std::size_t> dropAfter{};
    };

    struct Parameters {
        std::vector<std::string> names;     // DNS names of the leaf certificate
        std::string address = "127.0.0.1";  // where it listens: "127.0.0.1", "127.0.0.2", ...
    };

    explicit TlsTestServer(Parameters parameters);
    ~TlsTestServer();
    TlsTestServer(const TlsTestServer&) = delete;
    TlsTestServer& operator=(const TlsTestServer&) = delete;

    std::uint16_t port() const { return port_; }
    // The authority's certificate, PEM.
    const std::string& authority() const { return authority_; }
    // "<name>:443:<address>:<port>" for CURLOPT_CONNECT_TO.
    std::string connectTo(const std::string& name) const;

    // Answers every later request for `target` (e.g. "/favicon.ico") with `reply`. A target without a
    // reply gets 404.
    void answer(const std::string& target, Reply reply);

    // The request targets so far, in arrival order.
    std::vector<std::string> targets() const;

    struct State;  // shared with the I/O thread

private:
    std::shared_ptr<State> state_;
    std::string address_;
    std::uint16_t port_ = 0;
    std::string authority_;
};

}  // namespace Testing
