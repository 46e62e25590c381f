#include "Platform/LocalModelServer/LanguageModelSetting.hpp"

#include "Platform/Foundation/Json.hpp"
#include "Platform/Foundation/PrivateFiles.hpp"
#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/Instant.hpp"
#include "Platform/Foundation/Url.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <unistd.h>
#include <netinet/in.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace Platform {

namespace {

std::string lowered(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool isLoopbackIPv4(const std::string& host) {
    in_addr address{};
    if (::inet_pton(AF_INET, host.c_str(), &address) != 1) return false;  // dotted quad only
    return (ntohl(address.s_addr) >> 24) == 127;
}

Instant instantOf(const struct ::timespec& time) {
    return Instant::fromUnix(static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) / 1e9);
}

bool sameTime(const struct ::timespec& a, const struct ::timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool sameFile(const struct ::stat& a, const struct ::stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size && sameTime(a.st_mtim, b.st_mtim) &&
           sameTime(a.st_ctim, b.st_ctim);
}

bool isLoopbackIPv6Literal(const std::string& host) {
    if (host.size() < 3 || host.front() != '[' || host.back() != ']') return false;
    const std::string inner = host.substr(1, host.size() - 2);
    in6_addr address{};
    if (::inet_pton(AF_INET6, inner.c_str(), &address) != 1) return false;
    return std::memcmp(&address, &in6addr_loopback, sizeof address) == 0;
}

}  // namespace

std::filesystem::path LanguageModelSetting::location(const std::filesystem::path& configHome) {
    return configHome / "tolvi" / "language-model.json";
}

bool LanguageModelSetting::createDefault(const std::filesystem::path& file) {
    PrivateFiles::makeFolder(file.parent_path());
    const int descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        if (errno == EEXIST) return false;
        throw SystemError(errno, "create the language-model setting");
    }
    std::string_view rest = defaultText;
    while (!rest.empty()) {
        const ssize_t written = ::write(descriptor, rest.data(), rest.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            const int error = written < 0 ? errno : EIO;
            ::close(descriptor);
            ::unlink(file.c_str());
            throw SystemError(error, "write the language-model setting");
        }
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
    if (::close(descriptor) != 0 && errno != EINTR) throw SystemError(errno, "write the language-model setting");
    return true;
}

std::optional<LanguageModelSetting> LanguageModelSetting::read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
        throw LanguageModelSettingError("The language-model setting cannot be read: " + std::string(std::strerror(errno)));
    }
    std::string text(largestFile + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > largestFile) throw LanguageModelSettingError("The language-model setting is too long");
    nlohmann::json json;
    try {
        json = Json::parse(text);
    } catch (const Error&) {
        throw LanguageModelSettingError("The language-model setting is not JSON");
    }
    LanguageModelSetting setting = fromJson(json);
    (void)setting.endpoint();
    return setting;
}

LanguageModelSetting LanguageModelSetting::fromJson(const nlohmann::json& json) {
    LanguageModelSetting setting;
    try {
        setting.baseURL = Json::required<std::string>(json, "baseURL");
        setting.model = Json::required<std::string>(json, "model");
        setting.apiKey = Json::optional<std::string>(json, "apiKey");
    } catch (const Error& error) {
        throw LanguageModelSettingError("The language-model setting needs the texts \"baseURL\" and \"model\"");
    }
    if (setting.model.empty()) throw LanguageModelSettingError("The language-model setting names no model");
    return setting;
}

LanguageModelSetting::Endpoint LanguageModelSetting::endpoint() const {
    const std::optional<Url> url = Url::parse(baseURL);
    if (!url || !url->scheme() || lowered(*url->scheme()) != "http" || !url->hasAuthority())
        throw LanguageModelSettingError("The language-model server's address must be an http URL");
    if (url->user()) throw LanguageModelSettingError("The language-model server's address must not hold user information");
    if (url->query() || url->fragment())
        throw LanguageModelSettingError("The language-model server's address must not hold a query or fragment");
    const std::string host = url->host().value_or("");
    Endpoint endpoint;
    if (lowered(host) == "localhost") {
        const std::int64_t port = url->port().value_or(80);
        endpoint.resolve = "localhost:" + std::to_string(port) + ":127.0.0.1";
    } else if (!(url->hostIsIpLiteral() ? isLoopbackIPv6Literal(host) : isLoopbackIPv4(host))) {
        throw LanguageModelSettingError("The language-model server must be on this machine (127.0.0.0/8, [::1] or localhost)");
    }
    if (url->port() && (*url->port() < 1 || *url->port() > 65535))
        throw LanguageModelSettingError("The language-model server's port is out of range");
    endpoint.base = baseURL;
    while (!endpoint.base.empty() && endpoint.base.back() == '/') endpoint.base.pop_back();
    return endpoint;
}

LanguageModelSettingFile::LanguageModelSettingFile(std::filesystem::path file, std::shared_ptr<Clock> clock)
    : file_(std::move(file)), clock_(std::move(clock)) {}

std::shared_ptr<const LanguageModelSettingFile::Current> LanguageModelSettingFile::read() const {
    struct ::stat before {};
    const bool known = ::stat(file_.c_str(), &before) == 0;
    if (known) {
        std::lock_guard lock(mutex_);
        if (kept_ && sameFile(keptStatus_, before)) return kept_;
    }
    const Instant started = clock_->now();
    std::shared_ptr<const Current> current;
    try {
        std::optional<LanguageModelSetting> setting = LanguageModelSetting::read(file_);
        if (setting) {
            LanguageModelSetting::Endpoint endpoint = setting->endpoint();
            current = std::make_shared<const Current>(Current{std::move(*setting), std::move(endpoint)});
        }
    } catch (...) {
        std::lock_guard lock(mutex_);
        kept_.reset();
        throw;
    }
    struct ::stat after {};
    const bool settled = current && known && ::stat(file_.c_str(), &after) == 0 && sameFile(before, after) &&
                         started - instantOf(after.st_mtim) > settledSeconds &&
                         started - instantOf(after.st_ctim) > settledSeconds;
    std::lock_guard lock(mutex_);
    kept_ = settled ? current : nullptr;
    if (settled) keptStatus_ = after;
    return current;
}

}  // namespace Platform
