#pragma once

// A small HTTP/1.1 server for the tests of the language-model client: it listens on a loopback
// address at a port the system picks, answers every request from a script, records what it was
// sent, and closes each connection after its answer. It runs on a thread of its own.

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Testing {

class LoopbackModelServer {
public:
    struct Reply {
        int status = 200;
        std::string body{};
        std::vector<std::pair<std::string, std::string>> headers{};  // besides the usual ones
        bool hold = false;  // answer only once the test calls release()
        bool drop = false;  // close the connection without answering
    };

    struct Request {
        std::string method;
        std::string target;
        std::map<std::string, std::string> headers;  // names in lower case
        std::string body;
    };

    // Listens on `address` ("127.0.0.1", "127.0.0.2", "::1").
    explicit LoopbackModelServer(const std::string& address = "127.0.0.1");
    ~LoopbackModelServer();
    LoopbackModelServer(const LoopbackModelServer&) = delete;
    LoopbackModelServer& operator=(const LoopbackModelServer&) = delete;

    std::uint16_t port() const { return port_; }

    // Answers every later request for `target` (e.g. "/v1/models") with `reply`. A target without
    // a reply gets 404.
    void answer(const std::string& target, Reply reply);

    // Answers every later request for `target` whose body holds `marker` with `reply`, ahead of the
    // target's own reply; when several markers match, the one given first wins. Tells apart
    // requests that share a target, such as the judgements of the two schemas.
    void answerWhenBodyHas(const std::string& target, const std::string& marker, Reply reply);

    // {"object":"list","data":[{"id":<model>,"object":"model"}]} for "/v1/models".
    void listModel(const std::string& model);
    // A chat completion whose message content is `content` for "/v1/chat/completions".
    void complete(const std::string& content);

    // Lets the oldest held reply go (or the next one to be held).
    void release();

    // Every request so far, in arrival order.
    std::vector<Request> requests() const;

    // Drops the requests recorded so far (a long benchmark would otherwise keep every one); later
    // counts start again from zero.
    void forgetRequests();

    // Blocks until `count` requests have arrived.
    void awaitRequests(std::size_t count) const;

    // Stops listening and closes every connection; later connections are refused.
    void stop();

    // "{\"choices\":[{\"index\":0,\"message\":{\"role\":\"assistant\",\"content\":<content>}}]}".
    static std::string completionBody(const std::string& content);

    struct State;  // shared with the I/O thread

private:
    std::shared_ptr<State> state_;
    std::uint16_t port_ = 0;
};

}  // namespace Testing
