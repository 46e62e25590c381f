#include "Platform/Http/CurlHttpsClient.hpp"

#include "Platform/Concurrency/Suspension.hpp"
#include "Platform/Http/PublicAddress.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace Platform {

namespace {

using Result = std::optional<HttpsResponse>;

void initialiseOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

struct Transfer {
    CURL* handle = nullptr;
    std::size_t limit = 0;
    std::string body{};
    bool cut = false;  // the body reached the limit and reading stopped there
    const std::function<bool(const sockaddr*)>* allowAddress = nullptr;
    const std::atomic<bool>* stopping = nullptr;
};

bool successful(long status) { return status >= 200 && status <= 299; }

std::size_t receive(char* data, std::size_t size, std::size_t count, void* context) {
    auto& transfer = *static_cast<Transfer*>(context);
    long status = 0;
    curl_easy_getinfo(transfer.handle, CURLINFO_RESPONSE_CODE, &status);
    if (!successful(status)) return 0;  // the body of a failure is never read
    const std::size_t bytes = size * count;
    const std::size_t room = transfer.limit - transfer.body.size();
    transfer.body.append(data, std::min(bytes, room));
    if (transfer.body.size() >= transfer.limit) {
        transfer.cut = true;
        return 0;  // stops the transfer; the bytes so far are the result
    }
    return bytes;
}

curl_socket_t openSocket(void* context, curlsocktype purpose, curl_sockaddr* address) {
    const auto& transfer = *static_cast<const Transfer*>(context);
    if (purpose != CURLSOCKTYPE_IPCXN) return CURL_SOCKET_BAD;
    const bool allowed = *transfer.allowAddress ? (*transfer.allowAddress)(&address->addr) : isPublicAddress(&address->addr);
    if (!allowed) return CURL_SOCKET_BAD;
    return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

int progress(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto& transfer = *static_cast<const Transfer*>(context);
    return transfer.stopping->load() ? 1 : 0;
}

}  // namespace

struct CurlHttpsClient::State {
    struct Job {
        std::string url;
        std::size_t limit = 0;
        std::shared_ptr<Resumer<Result>> resumer;
    };

    Parameters parameters;
    std::atomic<bool> stopping{false};
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<Job> jobs;
    std::vector<std::thread> threads;

    Result perform(const std::string& url, std::size_t limit) const;
    void serve();
};

Result CurlHttpsClient::State::perform(const std::string& url, std::size_t limit) const {
    const std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    if (!easy) return std::nullopt;
    CURL* handle = easy.get();
    Transfer transfer{.handle = handle, .limit = limit, .body = {}, .cut = false, .allowAddress = &parameters.allowAddress, .stopping = &stopping};

    std::unique_ptr<curl_slist, ListDeleter> connectTo;
    for (const std::string& entry : parameters.connectTo) {
        curl_slist* grown = curl_slist_append(connectTo.get(), entry.c_str());
        if (grown == nullptr) return std::nullopt;
        (void)connectTo.release();
        connectTo.reset(grown);
    }

    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, maximumRedirects);
    curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(handle, CURLOPT_PROXY, "");  // the address check must see the site itself
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, 6L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, 6L);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, 12L);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &receive);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_OPENSOCKETFUNCTION, &openSocket);
    curl_easy_setopt(handle, CURLOPT_OPENSOCKETDATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &progress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    if (connectTo) curl_easy_setopt(handle, CURLOPT_CONNECT_TO, connectTo.get());
    curl_blob authorities{};
    if (parameters.certificateAuthorities) {
        authorities.data = const_cast<char*>(parameters.certificateAuthorities->data());
        authorities.len = parameters.certificateAuthorities->size();
        authorities.flags = CURL_BLOB_NOCOPY;
        curl_easy_setopt(handle, CURLOPT_CAINFO_BLOB, &authorities);
        curl_easy_setopt(handle, CURLOPT_CAPATH, nullptr);
    }

    const CURLcode code = curl_easy_perform(handle);
    if (code != CURLE_OK && !(code == CURLE_WRITE_ERROR && transfer.cut)) return std::nullopt;
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    if (!successful(status) || transfer.body.empty()) return std::nullopt;
    const char* finalUrl = nullptr;
    curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &finalUrl);
    return HttpsResponse{.status = status, .finalUrl = finalUrl != nullptr ? finalUrl : url, .body = std::move(transfer.body)};
}

void CurlHttpsClient::State::serve() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex);
            ready.wait(lock, [this] { return stopping.load() || !jobs.empty(); });
            if (stopping.load()) return;
            job = std::move(jobs.front());
            jobs.pop_front();
        }
        Result result = perform(job.url, job.limit);
        job.resumer->resume(Outcome<Result>::success(std::move(result)));
    }
}

CurlHttpsClient::CurlHttpsClient() : CurlHttpsClient(Parameters{}) {}

CurlHttpsClient::CurlHttpsClient(Parameters parameters) : state_(std::make_shared<State>()) {
    initialiseOnce();
    state_->parameters = std::move(parameters);
    state_->threads.reserve(concurrentTransfers);
    for (int i = 0; i < concurrentTransfers; ++i) {
        state_->threads.emplace_back([state = state_.get()] { state->serve(); });
    }
}

CurlHttpsClient::~CurlHttpsClient() {
    std::deque<State::Job> waiting;
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
        waiting.swap(state_->jobs);
    }
    state_->ready.notify_all();
    for (std::thread& thread : state_->threads) thread.join();
    for (State::Job& job : waiting) job.resumer->resume(Outcome<Result>::success(std::nullopt));
}

Awaitable<std::optional<HttpsResponse>> CurlHttpsClient::get(std::string url, std::size_t limit) {
    std::weak_ptr<State> weak = state_;
    auto start = [weak, url = std::move(url), limit](std::shared_ptr<Resumer<Result>> resumer) mutable {
        resumer->ignoreCancellation();
        if (const std::shared_ptr<State> state = weak.lock()) {
            std::unique_lock lock(state->mutex);
            if (!state->stopping.load()) {
                state->jobs.push_back(State::Job{.url = std::move(url), .limit = limit, .resumer = resumer});
                lock.unlock();
                state->ready.notify_one();
                return;
            }
        }
        resumer->resume(Outcome<Result>::success(std::nullopt));
    };
    auto waiting = suspend<Result>(std::move(start));
    co_return co_await std::move(waiting);
}

}  // namespace Platform
