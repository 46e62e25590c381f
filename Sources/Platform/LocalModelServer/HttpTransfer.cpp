#include "Platform/LocalModelServer/HttpTransfer.hpp"

#include <curl/curl.h>

#include <memory>
#include <mutex>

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

int progress(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* cancelled = static_cast<const std::atomic<bool>*>(context);
    return cancelled != nullptr && cancelled->load() ? 1 : 0;
}

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

}  // namespace

HttpTransfer::Result HttpTransfer::perform() const {
    initialiseOnce();
    Result result;
    const std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    if (!easy) {
        result.failure = TransferFailure::other;
        return result;
    }
    CURL* handle = easy.get();
    Receiving receiving;

    std::unique_ptr<curl_slist, ListDeleter> headers;
    const auto addHeader = [&headers](const std::string& line) {
        curl_slist* grown = curl_slist_append(headers.get(), line.c_str());
        if (grown != nullptr) {
            (void)headers.release();
            headers.reset(grown);
        }
    };
    std::unique_ptr<curl_slist, ListDeleter> resolveList;
    if (resolve) resolveList.reset(curl_slist_append(nullptr, resolve->c_str()));

    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(handle, CURLOPT_PROXY, "");
    curl_easy_setopt(handle, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, connectTimeoutMilliseconds);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, timeoutMilliseconds);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &receive);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &receiving);
    if (cancelled != nullptr) {
        curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &progress);
        curl_easy_setopt(handle, CURLOPT_XFERINFODATA, cancelled);
        curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    }
    if (resolveList) curl_easy_setopt(handle, CURLOPT_RESOLVE, resolveList.get());
    if (body) {
        addHeader("Content-Type: application/json");
        addHeader("Expect:");  // no wait for "100 Continue" before the body
        curl_easy_setopt(handle, CURLOPT_POST, 1L);
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body->data());
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
    }
    if (bearer) addHeader("Authorization: Bearer " + *bearer);
    if (headers) curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());

    const CURLcode code = curl_easy_perform(handle);
    if (code == CURLE_OK) {
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &result.status);
        result.body = std::move(receiving.body);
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
            result.failure = receiving.tooLarge ? TransferFailure::tooLarge : TransferFailure::other;
            break;
        case CURLE_ABORTED_BY_CALLBACK: result.failure = TransferFailure::cancelled; break;
        default: result.failure = TransferFailure::other; break;
    }
    return result;
}

}  // namespace Platform
