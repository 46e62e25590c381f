#include "MacHost/PageKit/SiteIcons.hpp"

#include "MacHost/Composition/GuiThread.hpp"
#include "MacHost/Images/IconDecoder.hpp"
#include "MacHost/PageKit/LinkTags.hpp"
#include "MacHost/PageKit/TaskAddresses.hpp"
#include "Platform/Concurrency/Task.hpp"
#include "Platform/Foundation/PrivateFiles.hpp"
#include "Platform/Foundation/Text.hpp"
#include "Platform/Foundation/UrlComponents.hpp"
#include "Platform/Foundation/WebScheme.hpp"
#include "Platform/Http/CurlHttpsClient.hpp"

#include <asio/post.hpp>
#include <unicode/bytestream.h>
#include <unicode/idna.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <fstream>
#include <limits>
#include <system_error>
#include <utility>

namespace MacHost {

namespace {

namespace fs = std::filesystem;

using Platform::Text::asciiLower;
using Platform::Text::asciiLowercased;

bool endsWith(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Whether URL parsers read `label`, the last of a host, as a number and so the host as an IPv4
// address: decimal digits, or "0x" and hexadecimal digits.
bool isNumericLabel(std::string_view label) {
    if (std::all_of(label.begin(), label.end(), isDigit)) return true;
    if (label.size() >= 2 && label[0] == '0' && (label[1] == 'x' || label[1] == 'X')) {
        return std::all_of(label.begin() + 2, label.end(), isHexDigit);
    }
    return false;
}

// The ASCII form of a host name under UTS #46 (internationalised labels in their "xn--" form,
// lower-cased); none when the name is not valid.
std::optional<std::string> asciiHost(std::string_view host) {
    static const std::unique_ptr<const icu::IDNA> idna = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<const icu::IDNA> made(icu::IDNA::createUTS46Instance(
            UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_USE_STD3_RULES, status));
        return U_SUCCESS(status) ? std::move(made) : nullptr;
    }();
    if (!idna) return std::nullopt;
    std::string ascii;
    icu::StringByteSink<std::string> sink(&ascii);
    icu::IDNAInfo info;
    UErrorCode status = U_ZERO_ERROR;
    idna->nameToASCII_UTF8(icu::StringPiece(host.data(), static_cast<std::int32_t>(host.size())), sink, info, status);
    if (U_FAILURE(status) || info.hasErrors()) return std::nullopt;
    return ascii;
}

// Latin-1 bytes as UTF-8 text.
std::string latin1ToUtf8(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            text += c;
        } else {
            text += static_cast<char>(0xC0 | (byte >> 6));
            text += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return text;
}

// The text before the first "</head>", ignoring case; the whole text without one.
std::string_view head(std::string_view html) {
    static constexpr std::string_view closing = "</head>";
    for (std::size_t at = html.find('<'); at != std::string_view::npos; at = html.find('<', at + 1)) {
        if (html.size() - at < closing.size()) break;
        bool same = true;
        for (std::size_t i = 0; i < closing.size() && same; ++i) same = asciiLower(html[at + i]) == closing[i];
        if (same) return html.substr(0, at);
    }
    return html;
}

// The largest leading integer of the "NxM" pieces of a sizes value; 0 when there is none.
std::int64_t declaredSize(const std::optional<std::string>& sizes) {
    if (!sizes) return 0;
    const std::string lowered = Platform::Text::lowercased(*sizes);
    std::optional<std::int64_t> largest;
    std::size_t at = 0;
    while (at < lowered.size()) {
        const std::size_t end = std::min(lowered.find(' ', at), lowered.size());
        std::string_view piece = std::string_view(lowered).substr(at, end - at);
        at = end + 1;
        while (!piece.empty() && piece.front() == 'x') piece.remove_prefix(1);
        if (piece.empty()) continue;
        std::string_view first = piece.substr(0, piece.find('x'));
        const bool negative = first.front() == '-';
        if (first.front() == '+' || first.front() == '-') first.remove_prefix(1);
        if (first.empty() || !std::all_of(first.begin(), first.end(), isDigit)) continue;
        // Read with its sign so that the most negative number still fits.
        const std::string signedText = (negative ? "-" : "") + std::string(first);
        std::int64_t number = 0;
        const auto [end2, error] = std::from_chars(signedText.data(), signedText.data() + signedText.size(), number);
        if (error != std::errc() || end2 != signedText.data() + signedText.size()) continue;
        largest = largest ? std::max(*largest, number) : number;
    }
    return largest.value_or(0);
}

// The path extension of a URL's last path component, lower-cased.
std::string pathExtension(const Platform::Url& url) {
    std::string path = Platform::Url::percentDecode(url.path()).value_or(url.path());
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    const std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0) return {};
    return Platform::Text::lowercased(name.substr(dot + 1));
}

// The address to request for `address`, when it may be requested: https, with a public host. A
// host written in Unicode (or percent-encoded, as resolving a reference writes it) is checked, and
// requested, in its ASCII form.
std::optional<std::string> requestable(const std::string& address) {
    const auto url = Platform::Url::parse(address);
    if (!url || !url->scheme() || asciiLowercased(*url->scheme()) != "https") return std::nullopt;
    if (!url->host() || url->hostIsIpLiteral()) return std::nullopt;
    const std::string written = Platform::Url::percentDecode(*url->host()).value_or(*url->host());
    std::optional<std::string> host = asciiHost(written);
    if (!host) return std::nullopt;
    *host = asciiLowercased(*host);
    if (!SiteIcons::isPublic(*host)) return std::nullopt;
    if (*host == *url->host()) return address;
    std::optional<Platform::UrlComponents> components = Platform::UrlComponents::parse(address);
    if (!components) return std::nullopt;
    components->setHost(*host);
    return components->string();
}

// The bytes of `file`, when it can be read and holds at most `limit` of them (no icon this cache
// writes is larger).
std::optional<std::string> siteIconsReadBounded(const fs::path& file, std::size_t limit) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream) return std::nullopt;
    std::error_code error;
    const std::uintmax_t size = fs::file_size(file, error);
    if (error || size > limit) return std::nullopt;
    std::string bytes(static_cast<std::size_t>(size) + 1, '\0');
    stream.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (stream.bad()) return std::nullopt;
    const auto count = static_cast<std::size_t>(stream.gcount());
    if (count > limit) return std::nullopt;  // it grew meanwhile
    bytes.resize(count);
    return bytes;
}

std::optional<Platform::Instant> modified(const fs::path& file) {
    std::error_code error;
    const fs::file_time_type time = fs::last_write_time(file, error);
    if (error) return std::nullopt;
    const auto system = std::chrono::file_clock::to_sys(time);
    return Platform::Instant::fromUnix(std::chrono::duration<double>(system.time_since_epoch()).count());
}

void setModified(const fs::path& file, Platform::Instant instant) {
    const auto system = std::chrono::sys_time<std::chrono::nanoseconds>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(instant.unixSeconds())));
    std::error_code ignored;
    fs::last_write_time(file, std::chrono::file_clock::from_sys(system), ignored);
}

// A bundle identifier that names one folder.
bool namesOneFolder(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

}  // namespace

SiteIcons::SiteIcons(Parameters parameters)
    : directory_(std::move(parameters.directory)),
      client_(std::move(parameters.client)),
      clock_(std::move(parameters.clock)),
      main_(std::move(parameters.main)),
      work_(std::move(parameters.work)) {}

std::shared_ptr<SiteIcons> SiteIcons::create(Parameters parameters) {
    if (!parameters.directory) parameters.directory = defaultDirectory(Platform::Paths(), Platform::BundleInfo::main());
    if (!parameters.client) parameters.client = std::make_shared<Platform::CurlHttpsClient>();
    if (!parameters.clock) parameters.clock = Platform::systemClock();
    if (!parameters.work) parameters.work = Platform::backgroundExecutor();
    return std::shared_ptr<SiteIcons>(new SiteIcons(std::move(parameters)));
}

std::shared_ptr<SiteIcons> SiteIcons::shared() {
    static std::shared_ptr<SiteIcons> instance = create({.main = GuiThread::shared()->executor()});
    return instance;
}

std::optional<std::filesystem::path> SiteIcons::defaultDirectory(const Platform::Paths& paths,
                                                                 const Platform::BundleInfo& bundle) {
    fs::path cache;
    try {
        if (auto data = paths.dataDirectoryOverride()) return *data / "SiteIcons";
        cache = paths.cacheHome();
    } catch (const std::exception&) {
        return std::nullopt;
    }
    const std::optional<std::string> identifier = bundle.identifier();
    return cache / (identifier && namesOneFolder(*identifier) ? *identifier : std::string("Tolvi")) / "SiteIcons";
}

std::uint64_t SiteIcons::observe(std::function<void(const std::string& host)> willChange) {
    const std::uint64_t observation = nextObservation_++;
    observers_.emplace(observation, std::move(willChange));
    return observation;
}

void SiteIcons::stopObserving(std::uint64_t observation) { observers_.erase(observation); }

void SiteIcons::publish(const std::string& host, IconImage image) {
    const auto observers = observers_;  // an observer may stop observing while it is told
    for (const auto& [observation, willChange] : observers) willChange(host);
    images_.insert_or_assign(host, std::move(image));
}

bool SiteIcons::isPublic(std::string_view host) {
    if (host.empty() || host.size() > 253) return false;
    bool letter = false;
    std::string_view last;
    for (std::size_t start = 0;;) {
        const std::size_t dot = std::min(host.find('.', start), host.size());
        const std::string_view label = host.substr(start, dot - start);
        if (label.empty() || label.size() > 63) return false;
        for (const char c : label) {
            if (!isAsciiLetter(c) && !isDigit(c) && c != '-') return false;
            letter = letter || isAsciiLetter(c);
        }
        last = label;
        if (dot == host.size()) break;
        start = dot + 1;
    }
    if (host.find('.') == std::string_view::npos || !letter || isNumericLabel(last)) return false;
    const std::string lowered = asciiLowercased(host);
    static constexpr std::string_view localSuffixes[] = {".local", ".localhost", ".internal", ".lan",
                                                         ".home.arpa", ".corp", ".intranet"};
    return std::none_of(std::begin(localSuffixes), std::end(localSuffixes),
                        [&lowered](std::string_view suffix) { return endsWith(lowered, suffix); });
}

std::optional<std::string> SiteIcons::host(const Domain::Activity::Task* task) {
    if (task == nullptr) return std::nullopt;
    std::optional<std::string> address = browserAddress(*task);
    if (!address) address = reportedLink(*task);
    if (!address) return std::nullopt;
    return hostOfAddress(*address);
}

std::optional<std::string> SiteIcons::hostOfAddress(std::string_view address) {
    const auto url = Platform::Url::parse(address);
    if (!url || !Platform::isWebUrl(*url)) return std::nullopt;
    if (!url->host() || url->hostIsIpLiteral()) return std::nullopt;
    std::optional<std::string> host = asciiHost(*url->host());
    if (!host) return std::nullopt;
    *host = asciiLowercased(*host);
    if (!isPublic(*host)) return std::nullopt;
    return host;
}

std::optional<IconImage> SiteIcons::image(std::string_view bytes) { return decodeIcon(bytes); }

std::vector<std::string> SiteIcons::candidates(std::string_view html, const Platform::Url& base) {
    struct Candidate {
        std::string url;
        std::int64_t score = 0;
    };
    std::vector<Candidate> found;
    for (const LinkTag& tag : linkTags(head(html))) {
        if (!tag.rel) continue;
        const std::string relation = Platform::Text::lowercased(*tag.rel);
        if (relation.find("icon") == std::string::npos || relation.find("mask-icon") != std::string::npos) continue;
        if (!tag.href || tag.href->starts_with("data:")) continue;
        std::string_view href = *tag.href;
        while (!href.empty() && (href.front() == ' ' || href.front() == '\t')) href.remove_prefix(1);
        while (!href.empty() && (href.back() == ' ' || href.back() == '\t')) href.remove_suffix(1);
        const std::optional<Platform::Url> url = base.resolve(href);
        if (!url) continue;
        const std::int64_t size = declaredSize(tag.sizes);
        std::int64_t score = 0;
        if (pathExtension(*url) == "svg" || (tag.type && tag.type->find("svg") != std::string::npos)) {
            score = 900;
        } else if (relation.find("apple-touch-icon") != std::string::npos) {
            score = 500 + std::min<std::int64_t>(size, 180);
        } else if (size < 32) {
            score = 100 + size;
        } else {
            score = 1000 + std::min<std::int64_t>(size, 256);
        }
        found.push_back(Candidate{.url = url->absoluteString(), .score = score});
    }
    std::stable_sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
    std::vector<std::string> urls;
    urls.reserve(found.size());
    for (Candidate& candidate : found) urls.push_back(std::move(candidate.url));
    return urls;
}

Platform::Awaitable<std::optional<SiteIcons::Icon>> SiteIcons::fetch(std::string host,
                                                                    std::shared_ptr<Platform::HttpsClient> client) {
    if (!isPublic(host)) co_return std::nullopt;
    const std::string page = "https://" + host + "/";
    const std::optional<Platform::Url> pageUrl = Platform::Url::parse(page);
    if (!pageUrl) co_return std::nullopt;

    std::vector<std::string> list;
    auto pageDownload = client->get(page, pageLimit);
    const std::optional<Platform::HttpsResponse> response = co_await std::move(pageDownload);
    if (response) {
        const std::string text = Platform::Text::isValidUtf8(response->body) ? response->body : latin1ToUtf8(response->body);
        const std::optional<Platform::Url> finalUrl = Platform::Url::parse(response->finalUrl);
        list = candidates(text, finalUrl ? *finalUrl : *pageUrl);
    }
    list.push_back("https://" + host + "/favicon.ico");

    std::set<std::string> tried;
    std::size_t requested = 0;
    for (std::size_t index = 0; index < list.size(); ++index) {
        const std::string& url = list[index];
        const bool fallback = index + 1 == list.size();
        if (!fallback && requested >= candidatesTried) continue;
        if (!tried.insert(url).second) continue;
        const std::optional<std::string> address = requestable(url);
        if (!address) continue;
        if (!fallback) ++requested;
        auto download = client->get(*address, iconLimit);
        std::optional<Platform::HttpsResponse> icon = co_await std::move(download);
        if (!icon) continue;
        if (std::optional<IconImage> decoded = image(icon->body)) {
            co_return Icon{.bytes = std::move(icon->body), .image = std::move(*decoded)};
        }
    }
    co_return std::nullopt;
}

void SiteIcons::load(const std::string& host) {
    if (!isPublic(host)) return;
    if (!settled_.insert(host).second) return;
    if (directory_) {
        if (const auto bytes = siteIconsReadBounded(*directory_ / (host + ".icon"), iconLimit)) {
            if (std::optional<IconImage> decoded = image(*bytes)) {
                publish(host, std::move(*decoded));
                return;
            }
        }
        if (const auto written = modified(*directory_ / (host + ".none"))) {
            if (clock_->now() - *written < negativeLifetime) return;  // a date in the future is fresh too
        }
    }
    Platform::spawn(work_, attempt(weak_from_this(), host, directory_, client_, clock_, main_));
}

Platform::Awaitable<void> SiteIcons::attempt(std::weak_ptr<SiteIcons> owner, std::string host,
                                            std::optional<std::filesystem::path> directory,
                                            std::shared_ptr<Platform::HttpsClient> client,
                                            std::shared_ptr<Platform::Clock> clock, Platform::Executor main) {
    auto fetching = fetch(host, std::move(client));
    std::optional<Icon> icon = co_await std::move(fetching);
    // The files are written and the image published on the main thread, even when the instance is
    // gone (the files only then).
    asio::post(main, [owner = std::move(owner), host = std::move(host), directory = std::move(directory),
                      clock = std::move(clock), icon = std::move(icon)]() mutable {
        if (directory) {
            try {
                Platform::PrivateFiles::makeFolder(*directory);
            } catch (const std::exception&) {
                // Writing below fails too; the icon is still published.
            }
        }
        if (icon) {
            if (directory) {
                try {
                    Platform::PrivateFiles::replace(*directory / (host + ".icon"), icon->bytes);
                } catch (const std::exception&) {
                }
                std::error_code ignored;
                fs::remove(*directory / (host + ".none"), ignored);
            }
            if (const auto self = owner.lock()) self->publish(host, std::move(icon->image));
        } else if (directory) {
            const fs::path none = *directory / (host + ".none");
            try {
                Platform::PrivateFiles::replace(none, "");
                setModified(none, clock->now());  // ages are read on the same clock
            } catch (const std::exception&) {
            }
        }
    });
}

}  // namespace MacHost
