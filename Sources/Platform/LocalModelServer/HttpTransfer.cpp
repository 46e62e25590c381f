#include "Platform/LocalModelServer/HttpTransfer.hpp"

#include "Platform/Concurrency/Suspension.hpp"

#include <asio/dispatch.hpp>
#include <asio/post.hpp>
#include <asio/posix/stream_descriptor.hpp>
#include <asio/steady_timer.hpp>
#include <curl/curl.h>

#include <poll.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace Platform {

namespace {

using ChatCompletion::TransferFailure;

void initialiseOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_NOTHING); });
}

struct Receiving {
    std::string body;
    bool tooLarge = false;
};

std::size_t receive(char* data, std::size_t size, std::size_t count, void* context) {
    auto& receiving = *static_cast<Receiving*>(context);
    const std::size_t bytes = size * count;
    if (receiving.body.size() + bytes > ChatCompletion::largestAnswer) {
        receiving.tooLarge = true;
        return 0;  // stops the transfer
    }
    receiving.body.append(data, bytes);
    return bytes;
}

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// The headers of a POST without a key, the same for every transfer: made once and only read by
// libcurl from then on. None when libcurl had no memory for them; each transfer then makes its own.
curl_slist* sharedPostHeaders() {
    static curl_slist* const headers = [] {
        curl_slist* list = curl_slist_append(nullptr, "Content-Type: application/json");
        curl_slist* grown = list != nullptr ? curl_slist_append(list, "Expect:") : nullptr;
        if (grown == nullptr) curl_slist_free_all(list);
        return grown;
    }();
    return headers;
}

// An easy handle set up for one transfer, with what it points to. It stays where it was made.
class Easy {
public:
    explicit Easy(const HttpTransfer& transfer) : handle_(curl_easy_init()) {
        if (!handle_) return;
        CURL* handle = handle_.get();
        const auto addHeader = [this](const std::string& line) {
            curl_slist* grown = curl_slist_append(headers_.get(), line.c_str());
            if (grown != nullptr) {
                (void)headers_.release();
                headers_.reset(grown);
            }
        };
        if (transfer.resolve) resolve_.reset(curl_slist_append(nullptr, transfer.resolve->c_str()));

        curl_easy_setopt(handle, CURLOPT_URL, transfer.url.c_str());
        curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http");
        curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http");
        curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(handle, CURLOPT_PROXY, "");
        curl_easy_setopt(handle, CURLOPT_NOPROXY, "*");
        curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(handle, CURLOPT_FORBID_REUSE, 1L);  // a connection of its own, closed when it ends
        curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, transfer.connectTimeoutMilliseconds);
        curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, transfer.timeoutMilliseconds);
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &receive);
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, &receiving_);
        if (resolve_) curl_easy_setopt(handle, CURLOPT_RESOLVE, resolve_.get());
        curl_slist* shared = nullptr;
        if (transfer.body) {
            if (!transfer.bearer) shared = sharedPostHeaders();
            if (shared == nullptr) {
                addHeader("Content-Type: application/json");
                addHeader("Expect:");  // no wait for "100 Continue" before the body
            }
            curl_easy_setopt(handle, CURLOPT_POST, 1L);
            curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(transfer.body->size()));
            curl_easy_setopt(handle, CURLOPT_COPYPOSTFIELDS, transfer.body->data());  // the handle keeps its own
        }
        if (transfer.bearer) addHeader("Authorization: Bearer " + *transfer.bearer);
        if (shared != nullptr) {
            curl_easy_setopt(handle, CURLOPT_HTTPHEADER, shared);
        } else if (headers_) {
            curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers_.get());
        }
    }
    Easy(const Easy&) = delete;
    Easy& operator=(const Easy&) = delete;

    CURL* handle() const { return handle_.get(); }

    // The result of the transfer that ended with `code`.
    HttpTransfer::Result result(CURLcode code) {
        HttpTransfer::Result result;
        CURL* handle = handle_.get();
        if (code == CURLE_OK) {
            curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &result.status);
            result.body = std::move(receiving_.body);
            return result;
        }
        curl_off_t connected = 0;  // microseconds to the end of the connect; 0 when it never ended
        curl_easy_getinfo(handle, CURLINFO_CONNECT_TIME_T, &connected);
        switch (code) {
            case CURLE_COULDNT_CONNECT:
            case CURLE_COULDNT_RESOLVE_HOST: result.failure = TransferFailure::notConnected; break;
            case CURLE_OPERATION_TIMEDOUT:
                result.failure = connected == 0 ? TransferFailure::notConnected : TransferFailure::timedOut;
                break;
            case CURLE_GOT_NOTHING:
            case CURLE_RECV_ERROR:
            case CURLE_SEND_ERROR:
            case CURLE_PARTIAL_FILE: result.failure = TransferFailure::dropped; break;
            case CURLE_WRITE_ERROR:
                result.failure = receiving_.tooLarge ? TransferFailure::tooLarge : TransferFailure::other;
                break;
            default: result.failure = TransferFailure::other; break;
        }
        return result;
    }

private:
    std::unique_ptr<CURL, EasyDeleter> handle_;
    std::unique_ptr<curl_slist, ListDeleter> headers_;
    std::unique_ptr<curl_slist, ListDeleter> resolve_;
    Receiving receiving_;
};

// Multi handles between transfers. curl_multi_init sets up tables of about a thousand slots and a
// pair of sockets, which cost more than an exchange on loopback; a handle whose transfer has been
// removed holds nothing of it (its connection was not kept: CURLOPT_FORBID_REUSE), so the next
// transfer takes it over. Each handle serves one transfer at a time; a few are kept idle.
class MultiHandles {
public:
    // Never destroyed, so that a transfer ending while the program exits still finds it.
    static MultiHandles& shared() {
        static MultiHandles* const handles = new MultiHandles;
        return *handles;
    }

    // An idle handle, or a new one; none when libcurl has no memory for one.
    CURLM* take() {
        {
            std::lock_guard lock(mutex_);
            if (!idle_.empty()) {
                CURLM* multi = idle_.back();
                idle_.pop_back();
                return multi;
            }
        }
        return curl_multi_init();
    }

    // Takes back a handle that holds no transfer; its callbacks are cleared first.
    void give(CURLM* multi) {
        curl_multi_setopt(multi, CURLMOPT_SOCKETFUNCTION, nullptr);
        curl_multi_setopt(multi, CURLMOPT_SOCKETDATA, nullptr);
        curl_multi_setopt(multi, CURLMOPT_TIMERFUNCTION, nullptr);
        curl_multi_setopt(multi, CURLMOPT_TIMERDATA, nullptr);
        {
            std::lock_guard lock(mutex_);
            if (idle_.size() < keptIdle) {
                idle_.push_back(multi);
                return;
            }
        }
        curl_multi_cleanup(multi);
    }

private:
    static constexpr std::size_t keptIdle = 4;

    MultiHandles() = default;

    std::mutex mutex_;
    std::vector<CURLM*> idle_;
};

HttpTransfer::Result failed(TransferFailure failure) {
    HttpTransfer::Result result;
    result.failure = failure;
    return result;
}

// Drives one transfer through libcurl's socket interface on an executor: libcurl says which
// sockets it waits on and for what, and when it next needs to run; the executor's reactor waits,
// and its handlers hand each event back to libcurl. What is due at once (a socket found ready, a
// timeout of zero) is handed over in the same handler, so that a transfer costs the executor few
// turns. Everything here runs on that executor (a task's strand), one handler at a time. Each
// transfer has a multi handle of its own, so transfers share nothing.
class SocketDriver final : public std::enable_shared_from_this<SocketDriver> {
public:
    SocketDriver(Executor executor, const HttpTransfer& transfer)
        : executor_(std::move(executor)), timer_(executor_), easy_(transfer), multi_(MultiHandles::shared().take()) {}

    ~SocketDriver() { cleanUp(); }

    SocketDriver(const SocketDriver&) = delete;
    SocketDriver& operator=(const SocketDriver&) = delete;

    // Starts the transfer; `resumer` gets its result.
    void start(std::shared_ptr<Resumer<HttpTransfer::Result>> resumer) {
        resumer_ = std::move(resumer);
        resumer_->onCancel([weak = weak_from_this(), executor = executor_] {
            asio::dispatch(executor, [weak] {
                if (auto self = weak.lock()) self->finish(failed(TransferFailure::cancelled));
            });
        });
        if (!easy_.handle() || !multi_) {
            finish(failed(TransferFailure::other));
            return;
        }
        curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &SocketDriver::onSocket);
        curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
        curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &SocketDriver::onTimer);
        curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
        if (curl_multi_add_handle(multi_, easy_.handle()) != CURLM_OK) {
            finish(failed(TransferFailure::other));
            return;
        }
        added_ = true;
        run(CURL_SOCKET_TIMEOUT, 0);  // libcurl asked for a run at once while the handle was added
    }

private:
    using Deadline = std::chrono::steady_clock::time_point;

    // Runs handed to libcurl in one turn of the executor at most; then the executor gets to run
    // other work before this transfer goes on.
    static constexpr int runsPerTurn = 16;

    // A socket libcurl waits on. Its descriptor is lent to the reactor, never owned: libcurl
    // closes the socket, after telling us to forget it.
    struct Watch {
        std::unique_ptr<asio::posix::stream_descriptor> descriptor;
        std::uint64_t generation = 0;  // tells a socket apart from a later one with the same number
        int wanted = 0;                // CURL_POLL_IN, CURL_POLL_OUT or both
        bool reading = false;          // a wait for reading is pending
        bool writing = false;          // a wait for writing is pending
    };

    static int onSocket(CURL*, curl_socket_t socket, int what, void* context, void*) {
        return static_cast<SocketDriver*>(context)->watch(socket, what);
    }

    static int onTimer(CURLM*, long milliseconds, void* context) {
        static_cast<SocketDriver*>(context)->schedule(milliseconds);
        return 0;
    }

    int watch(curl_socket_t socket, int what) {
        if (what == CURL_POLL_REMOVE) {
            forget(socket);
            return 0;
        }
        auto found = watches_.find(socket);
        if (found == watches_.end()) {
            Watch watch;
            watch.generation = ++generations_;
            watch.descriptor = std::make_unique<asio::posix::stream_descriptor>(executor_);
            asio::error_code error;
            watch.descriptor->assign(socket, error);
            if (error) {
                (void)watch.descriptor->release();
                watchFailed_ = true;
                return -1;
            }
            found = watches_.emplace(socket, std::move(watch)).first;
        }
        found->second.wanted = what;
        return 0;
    }

    void forget(curl_socket_t socket) {
        const auto found = watches_.find(socket);
        if (found == watches_.end()) return;
        asio::error_code ignored;
        found->second.descriptor->cancel(ignored);
        (void)found->second.descriptor->release();
        watches_.erase(found);
    }

    // libcurl wants a run after `milliseconds` (0: at once; negative: no more timeouts). A wait
    // that ends too early is simply renewed, so a later deadline never cancels one.
    void schedule(long milliseconds) {
        if (milliseconds < 0) {
            deadline_.reset();
            return;
        }
        if (milliseconds == 0) {
            dueNow_ = true;
            return;
        }
        deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        if (!timerExpiry_ || *timerExpiry_ > *deadline_) waitForDeadline();
    }

    void waitForDeadline() {
        if (finished_ || !deadline_) return;
        timerExpiry_ = deadline_;
        timer_.expires_at(*deadline_);  // cancels a later wait
        timer_.async_wait([self = shared_from_this(), generation = ++timerGenerations_](const asio::error_code& error) {
            if (error || self->finished_ || generation != self->timerGenerations_) return;
            self->timerExpiry_.reset();
            if (!self->deadline_) return;
            if (std::chrono::steady_clock::now() >= *self->deadline_) {
                self->deadline_.reset();
                self->run(CURL_SOCKET_TIMEOUT, 0);
            } else {
                self->waitForDeadline();
            }
        });
    }

    // The pending wait of `socket` (for `direction`, CURL_CSELECT_IN or _OUT) ended.
    void waited(curl_socket_t socket, std::uint64_t generation, int direction, const asio::error_code& error) {
        const auto found = watches_.find(socket);
        if (found == watches_.end() || found->second.generation != generation) return;  // a socket since forgotten
        (direction == CURL_CSELECT_IN ? found->second.reading : found->second.writing) = false;
        if (finished_ || error == asio::error::operation_aborted) return;
        run(socket, error ? CURL_CSELECT_ERR : direction);
    }

    // Hands the event to libcurl, then what is due at once, then waits for what it wants next.
    void run(curl_socket_t socket, int events) {
        for (int runs = 0; runs < runsPerTurn; ++runs) {
            if (finished_) return;
            dueNow_ = false;
            int running = 0;
            curl_multi_socket_action(multi_, socket, events, &running);
            if (ended()) return;
            if (const auto next = armAndProbe()) {
                socket = next->first;
                events = next->second;
            } else if (dueNow_) {
                socket = CURL_SOCKET_TIMEOUT;
                events = 0;
            } else {
                return;
            }
        }
        asio::post(executor_, [self = shared_from_this()] {
            if (!self->finished_) self->run(CURL_SOCKET_TIMEOUT, 0);
        });
    }

    // Finishes the transfer when libcurl is done with it or a socket could not be watched.
    bool ended() {
        if (watchFailed_) {
            finish(failed(TransferFailure::other));
            return true;
        }
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == easy_.handle()) {
                finish(easy_.result(message->data.result));
                return true;
            }
        }
        return false;
    }

    // A socket that libcurl wants to write to and that takes data now (mostly a connection just
    // made), to be handed over in this turn; for everything else libcurl wants, a wait is queued
    // unless one is pending. A wait queued on a socket that is ready already ends at once: the
    // reactor asks the system afresh about a socket whenever a wait is queued on it.
    std::optional<std::pair<curl_socket_t, int>> armAndProbe() {
        for (auto& [socket, watch] : watches_) {
            const bool out = (watch.wanted & CURL_POLL_OUT) != 0 && !watch.writing;
            if (out && writable(socket)) return std::pair{socket, CURL_CSELECT_OUT};
            if ((watch.wanted & CURL_POLL_IN) != 0 && !watch.reading) queueWait(socket, watch, CURL_CSELECT_IN);
            if (out) queueWait(socket, watch, CURL_CSELECT_OUT);
        }
        return std::nullopt;
    }

    static bool writable(curl_socket_t socket) {
        pollfd probe{.fd = socket, .events = POLLOUT, .revents = 0};
        return ::poll(&probe, 1, 0) > 0;
    }

    void queueWait(curl_socket_t socket, Watch& watch, int direction) {
        (direction == CURL_CSELECT_IN ? watch.reading : watch.writing) = true;
        const auto type = direction == CURL_CSELECT_IN ? asio::posix::descriptor_base::wait_read : asio::posix::descriptor_base::wait_write;
        watch.descriptor->async_wait(type, [self = shared_from_this(), socket, generation = watch.generation,
                                            direction](const asio::error_code& error) {
            self->waited(socket, generation, direction, error);
        });
    }

    void finish(HttpTransfer::Result result) {
        if (finished_) return;
        finished_ = true;
        cleanUp();
        if (resumer_) resumer_->resume(Outcome<HttpTransfer::Result>::success(std::move(result)));
        resumer_.reset();
    }

    // Lets go of libcurl and of every socket and wait; pending handlers end with nothing to do.
    void cleanUp() {
        if (timerExpiry_) timer_.cancel();
        timerExpiry_.reset();
        if (multi_ != nullptr) {
            // Removing the transfer closes its connection, which libcurl first tells us to forget.
            const bool removed = !added_ || curl_multi_remove_handle(multi_, easy_.handle()) == CURLM_OK;
            added_ = false;
            if (removed) {
                MultiHandles::shared().give(multi_);
            } else {
                curl_multi_cleanup(multi_);
            }
            multi_ = nullptr;
        }
        while (!watches_.empty()) forget(watches_.begin()->first);
    }

    Executor executor_;
    asio::steady_timer timer_;
    Easy easy_;
    CURLM* multi_;
    bool added_ = false;
    bool finished_ = false;
    bool watchFailed_ = false;
    bool dueNow_ = false;               // libcurl asked for a run at once
    std::optional<Deadline> deadline_;  // when libcurl wants its next run
    std::optional<Deadline> timerExpiry_;  // when the pending wait of the timer ends
    std::uint64_t timerGenerations_ = 0;
    std::uint64_t generations_ = 0;
    std::map<curl_socket_t, Watch> watches_;
    std::shared_ptr<Resumer<HttpTransfer::Result>> resumer_;
};

}  // namespace

HttpTransfer::Result HttpTransfer::perform() const {
    initialiseOnce();
    Easy easy(*this);
    if (!easy.handle()) return failed(TransferFailure::other);
    return easy.result(curl_easy_perform(easy.handle()));
}

Awaitable<HttpTransfer::Result> HttpTransfer::exchange() const {
    initialiseOnce();
    const Executor executor = co_await asio::this_coro::executor;
    // The driver lives in its pending waits (the timer's at least, while the transfer runs), not in
    // this frame: when the executor goes away with the transfer unfinished, nothing is left.
    auto start = [executor, this](std::shared_ptr<Resumer<Result>> resumer) {
        std::make_shared<SocketDriver>(executor, *this)->start(std::move(resumer));
    };
    auto transferring = suspend<Result>(std::move(start));
    co_return co_await std::move(transferring);
}

}  // namespace Platform
