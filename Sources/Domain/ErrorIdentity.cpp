#include "Domain/ErrorIdentity.hpp"

#include "Platform/Foundation/Error.hpp"
#include "Platform/Foundation/Json.hpp"
#include "Platform/Foundation/Text.hpp"

#include <unordered_set>

namespace Domain {

ErrorIdentity::ErrorIdentity(std::string_view domain, std::int64_t code)
    : domain(Platform::Text::graphemePrefix(domain, maximumDomainLength)), code(code) {}

std::string ErrorIdentity::text() const { return domain + " " + std::to_string(code); }

std::string ErrorIdentity::text(const std::vector<ErrorIdentity>& identities) {
    std::string result;
    for (std::size_t i = 0; i < identities.size(); ++i) {
        if (i > 0) result += separator;
        result += identities[i].text();
    }
    return result;
}

std::vector<ErrorIdentity> ErrorIdentity::chain(const Platform::Error& root) {
    // Bounds of the walk.
    constexpr std::size_t maximumQueued = 16;
    constexpr int deepestExpanded = 3;
    constexpr int maximumExamined = 64;

    struct Entry {
        const Platform::Error* error;
        // Keeps an underlying error alive for the walk; empty for the root, which the caller holds.
        Platform::Error::Pointer owner;
        int depth;
    };
    std::vector<Entry> queue;
    queue.reserve(maximumQueued);
    queue.push_back(Entry{&root, nullptr, 0});
    std::unordered_set<const Platform::Error*> visited{&root};
    std::unordered_set<ErrorIdentity> seen;
    std::vector<ErrorIdentity> result;
    int examined = 0;

    auto enqueue = [&](const Platform::Error::Pointer& error, int depth) {
        if (error && visited.insert(error.get()).second) queue.push_back(Entry{error.get(), error, depth});
    };

    // Entries appended while walking are walked too; `queue` may grow, so index it.
    for (std::size_t i = 0; i < queue.size(); ++i) {
        const Platform::Error& error = *queue[i].error;
        const int depth = queue[i].depth;
        ErrorIdentity identity(error.domain(), error.code());
        if (seen.insert(identity).second) result.push_back(std::move(identity));

        if (depth > deepestExpanded || queue.size() >= maximumQueued || examined >= maximumExamined) continue;

        if (std::optional<Platform::Error::Pointer> single = error.underlyingError()) {
            ++examined;
            enqueue(*single, depth + 1);
        }
        if (std::optional<std::vector<Platform::Error::Pointer>> list = error.underlyingErrors()) {
            for (const Platform::Error::Pointer& element : *list) {
                if (queue.size() >= maximumQueued || examined == maximumExamined) break;
                enqueue(element, depth + 1);
                ++examined;
            }
        }
    }
    return result;
}

std::vector<ErrorIdentity> ErrorIdentity::chain(const std::exception_ptr& error) {
    if (error) {
        try {
            std::rethrow_exception(error);
        } catch (const Platform::Error& own) {
            // The thrown object itself is the root, so that an error naming itself is walked once.
            return chain(own);
        } catch (...) {
        }
    }
    Platform::Error::Pointer bridged = Platform::bridge(error);
    return chain(*bridged);
}

nlohmann::json ErrorIdentity::toJson() const {
    nlohmann::json json = Platform::Json::object();
    Platform::Json::set(json, "domain", domain);
    Platform::Json::set(json, "code", code);
    return json;
}

ErrorIdentity ErrorIdentity::fromJson(const nlohmann::json& json) {
    ErrorIdentity identity;
    identity.domain = Platform::Json::required<std::string>(json, "domain");
    identity.code = Platform::Json::required<std::int64_t>(json, "code");
    return identity;
}

bool ErrorIdentity::operator==(const ErrorIdentity& other) const {
    return code == other.code && Platform::Text::canonicallyEqual(domain, other.domain);
}

}  // namespace Domain

std::size_t std::hash<Domain::ErrorIdentity>::operator()(const Domain::ErrorIdentity& identity) const noexcept {
    std::size_t seed = Platform::Text::canonicalHash(identity.domain);
    seed ^= std::hash<std::int64_t>{}(identity.code) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    return seed;
}
