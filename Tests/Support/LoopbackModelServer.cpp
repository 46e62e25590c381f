#include "Support/LoopbackModelServer.hpp"

#include <asio/buffer.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/read.hpp>
#include <asio/read_until.hpp>
#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/streambuf.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>

#include <deque>
#include <istream>
#include <list>
#include <sstream>
#include <thread>

namespace Testing {

namespace {

using asio::ip::tcp;

std::string lowered(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string reason(int status) {
    switch (status) {
        case 200: return "OK";
        case 302: return "Found";
        case 400: return "Bad Request";
        case 404: return "Not Found";
        case 429: return "Too Many Requests";
        case 500: return "Internal Server Error";
        case 503: return "Service Unavailable";
        default: return "Status";
    }
}

std::string jsonText(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            static const char* hex = "0123456789abcdef";
            quoted += "\\u00";
            quoted += hex[(c >> 4) & 0xF];
            quoted += hex[c & 0xF];
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

}  // namespace

struct LoopbackModelServer::State {
    asio::io_context io;
    tcp::acceptor acceptor{io};
    std::thread thread;

    mutable std::mutex mutex;
    mutable std::condition_variable arrived;
    std::map<std::string, Reply> replies;
    struct Marked {
        std::string target;
        std::string marker;
        Reply reply;
    };
    std::vector<Marked> marked;  // in the order given
    std::vector<Request> requests;
    std::size_t releases = 0;                             // releases not yet used by a held reply
    std::deque<std::shared_ptr<asio::steady_timer>> held;  // held replies, oldest first
    std::list<std::weak_ptr<tcp::socket>> sockets;

    // Wakes the oldest held reply, or keeps the release for the next one. On the I/O thread.
    void releaseOne() {
        if (held.empty()) {
            ++releases;
            return;
        }
        held.front()->cancel();
        held.pop_front();
    }
};

namespace {

asio::awaitable<void> serve(std::shared_ptr<LoopbackModelServer::State> state, std::shared_ptr<tcp::socket> socket) {
    std::error_code error;
    asio::streambuf buffer;
    auto token = asio::redirect_error(asio::use_awaitable, error);
    const std::size_t headLength = co_await asio::async_read_until(*socket, buffer, "\r\n\r\n", token);
    if (error) co_return;

    LoopbackModelServer::Request request;
    std::string head(asio::buffers_begin(buffer.data()), asio::buffers_begin(buffer.data()) + static_cast<std::ptrdiff_t>(headLength));
    buffer.consume(headLength);
    std::istringstream lines(head);
    std::string line;
    std::getline(lines, line);
    {
        std::istringstream first(line);
        first >> request.method >> request.target;
    }
    while (std::getline(lines, line) && line != "\r") {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string value = line.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') value.erase(0, 1);
        request.headers[lowered(line.substr(0, colon))] = value;
    }
    std::size_t length = 0;
    if (auto found = request.headers.find("content-length"); found != request.headers.end())
        length = std::stoul(found->second);
    if (auto found = request.headers.find("expect"); found != request.headers.end() && lowered(found->second) == "100-continue") {
        static const std::string proceed = "HTTP/1.1 100 Continue\r\n\r\n";
        co_await asio::async_write(*socket, asio::buffer(proceed), token);
    }
    if (buffer.size() < length) co_await asio::async_read(*socket, buffer, asio::transfer_exactly(length - buffer.size()), token);
    if (error) co_return;
    request.body.assign(asio::buffers_begin(buffer.data()), asio::buffers_begin(buffer.data()) + static_cast<std::ptrdiff_t>(length));

    LoopbackModelServer::Reply reply{.status = 404, .body = "{\"error\":\"not found\"}"};
    std::shared_ptr<asio::steady_timer> wait;
    {
        std::lock_guard lock(state->mutex);
        if (auto found = state->replies.find(request.target); found != state->replies.end()) reply = found->second;
        for (const auto& entry : state->marked) {
            if (entry.target == request.target && request.body.find(entry.marker) != std::string::npos) {
                reply = entry.reply;
                break;
            }
        }
        state->requests.push_back(request);
        state->arrived.notify_all();
        if (reply.hold) {
            if (state->releases > 0) {
                --state->releases;
            } else {
                wait = std::make_shared<asio::steady_timer>(state->io, asio::steady_timer::time_point::max());
                state->held.push_back(wait);
            }
        }
    }
    if (wait) {
        std::error_code ignored;
        co_await wait->async_wait(asio::redirect_error(asio::use_awaitable, ignored));
    }
    if (reply.drop) {
        socket->close(error);
        co_return;
    }
    std::string answer = "HTTP/1.1 " + std::to_string(reply.status) + " " + reason(reply.status) + "\r\n" +
                         "Content-Type: application/json\r\nContent-Length: " + std::to_string(reply.body.size()) +
                         "\r\nConnection: close\r\n";
    for (const auto& [name, value] : reply.headers) answer += name + ": " + value + "\r\n";
    answer += "\r\n" + reply.body;
    co_await asio::async_write(*socket, asio::buffer(answer), token);
    socket->shutdown(tcp::socket::shutdown_both, error);
    socket->close(error);
}

asio::awaitable<void> accept(std::shared_ptr<LoopbackModelServer::State> state) {
    for (;;) {
        auto socket = std::make_shared<tcp::socket>(state->io);
        std::error_code error;
        co_await state->acceptor.async_accept(*socket, asio::redirect_error(asio::use_awaitable, error));
        if (error) co_return;
        {
            std::lock_guard lock(state->mutex);
            state->sockets.remove_if([](const std::weak_ptr<tcp::socket>& weak) { return weak.expired(); });
            state->sockets.push_back(socket);
        }
        asio::co_spawn(state->io, serve(state, socket), asio::detached);
    }
}

}  // namespace

LoopbackModelServer::LoopbackModelServer(const std::string& address) : state_(std::make_shared<State>()) {
    const tcp::endpoint endpoint(asio::ip::make_address(address), 0);
    state_->acceptor.open(endpoint.protocol());
    state_->acceptor.set_option(tcp::acceptor::reuse_address(true));
    state_->acceptor.bind(endpoint);
    state_->acceptor.listen();
    port_ = state_->acceptor.local_endpoint().port();
    asio::co_spawn(state_->io, accept(state_), asio::detached);
    state_->thread = std::thread([state = state_] { state->io.run(); });
}

LoopbackModelServer::~LoopbackModelServer() {
    stop();
    state_->thread.join();
    // What was posted after the thread ended (a second stop, a release) holds the state: run it.
    state_->io.restart();
    state_->io.run();
}

void LoopbackModelServer::answer(const std::string& target, Reply reply) {
    std::lock_guard lock(state_->mutex);
    state_->replies[target] = std::move(reply);
}

void LoopbackModelServer::answerWhenBodyHas(const std::string& target, const std::string& marker, Reply reply) {
    std::lock_guard lock(state_->mutex);
    state_->marked.push_back({target, marker, std::move(reply)});
}

void LoopbackModelServer::listModel(const std::string& model) {
    answer("/v1/models", {.body = R"({"object":"list","data":[{"id":)" + jsonText(model) + R"(,"object":"model"}]})"});
}

void LoopbackModelServer::complete(const std::string& content) {
    answer("/v1/chat/completions", {.body = completionBody(content)});
}

std::string LoopbackModelServer::completionBody(const std::string& content) {
    return R"({"id":"chatcmpl-1","object":"chat.completion","choices":[{"index":0,"message":{"role":"assistant","content":)" +
           jsonText(content) + R"(},"finish_reason":"stop"}]})";
}

void LoopbackModelServer::release() {
    asio::post(state_->io, [state = state_] {
        std::lock_guard lock(state->mutex);
        state->releaseOne();
    });
}

std::vector<LoopbackModelServer::Request> LoopbackModelServer::requests() const {
    std::lock_guard lock(state_->mutex);
    return state_->requests;
}

void LoopbackModelServer::forgetRequests() {
    std::lock_guard lock(state_->mutex);
    state_->requests.clear();
    state_->requests.shrink_to_fit();
}

void LoopbackModelServer::awaitRequests(std::size_t count) const {
    std::unique_lock lock(state_->mutex);
    state_->arrived.wait(lock, [&] { return state_->requests.size() >= count; });
}

void LoopbackModelServer::stop() {
    asio::post(state_->io, [state = state_] {
        std::error_code ignored;
        state->acceptor.close(ignored);
        std::lock_guard lock(state->mutex);
        for (auto& weak : state->sockets)
            if (auto socket = weak.lock()) socket->close(ignored);
        for (auto& timer : state->held) timer->cancel();
        state->held.clear();
        // Every coroutine now ends with an error, and the thread's run returns.
    });
}

}  // namespace Testing
