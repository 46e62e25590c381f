// The capture-baseline application watch: for a bounded time, audits every application that the
// prepared list calls installed and that was not running when the watch began, as it appears,
// repeatedly and with throttles, each attempt in a folder of its own.

#include "MacHost/Composition/CaptureBaselineDelegate.hpp"

#include "Platform/Foundation/Json.hpp"
#include "Platform/Foundation/Uuid.hpp"

#include <asio/post.hpp>

#include <map>
#include <set>
#include <utility>

namespace MacHost {

using namespace CaptureBaselineRules;

namespace {

// The identifiers of a prepared list: the text members "id" of an array made only of objects. Any
// other top-level value is an empty list; an object without a text "id" is passed over. Fails when
// the file cannot be read or is not JSON.
std::set<std::string> identifiers(const std::filesystem::path& file) {
    const nlohmann::json list = Platform::Json::parse(readFile(file));
    std::set<std::string> result;
    if (!list.is_array()) return result;
    for (const auto& entry : list)
        if (!entry.is_object()) return {};
    for (const auto& entry : list) {
        auto id = entry.find("id");
        if (id != entry.end() && id->is_string()) result.insert(id->get<std::string>());
    }
    return result;
}

// Whether `id` may name a folder below "attempts": a running program chooses it, so a name that is
// empty, holds "/" or NUL, or is "." or "..", would write elsewhere and is never audited.
bool usableAsFolderName(const std::string& id) {
    return !id.empty() && id != "." && id != ".." && id.find('/') == std::string::npos &&
           id.find('\0') == std::string::npos;
}

// Removes the session observer when the watch ends, however it ends.
class ObserverRegistration {
public:
    ObserverRegistration(Platform::NotificationCenter& center, Platform::NotificationCenter::Token token)
        : center_(center), token_(token) {}
    ~ObserverRegistration() { center_.remove(token_); }
    ObserverRegistration(const ObserverRegistration&) = delete;
    ObserverRegistration& operator=(const ObserverRegistration&) = delete;

private:
    Platform::NotificationCenter& center_;
    Platform::NotificationCenter::Token token_;
};

}  // namespace

Platform::Awaitable<void> CaptureBaselineDelegate::watchApplications(std::filesystem::path root, Environment environment) {
    Platform::NotificationCenter& center = p_.session->lifecycleCenter();
    const auto token = center.add(Platform::SessionNotification::sessionDidResignActive,
                                  [weak = weak_from_this(), executor = p_.mainExecutor] {
                                      asio::post(executor, [weak] {
                                          if (auto self = weak.lock()) self->watcherSessionAvailable_ = false;
                                      });
                                  });
    ObserverRegistration registration(center, token);

    const std::set<std::string> installed = identifiers(root / "installed-apps.json");
    const std::set<std::string> initiallyRunning = identifiers(root / "initial-running-apps.json");

    const double deadline = p_.clock->continuous() + watchSeconds(environment);
    const std::string watchID = Platform::Uuid::v4().text();
    std::map<std::int32_t, std::int64_t> attempts;
    std::map<std::int32_t, double> lastAttempt;

    while (p_.clock->continuous() < deadline && watcherSessionAvailable_) {
        std::error_code error;
        if (std::filesystem::symlink_status(root / "stop-watch", error).type() != std::filesystem::file_type::not_found &&
            !error)
            break;

        struct Candidate {
            std::string id;
            std::int32_t pid = 0;
        };
        std::vector<Candidate> candidates;
        for (const auto& application : p_.workspace->runningApplications()) {
            if (!application.id || !application.pid || *application.pid <= 0) continue;
            if (p_.workspace->hasTerminated(*application.pid)) continue;
            if (!installed.contains(*application.id) || initiallyRunning.contains(*application.id)) continue;
            if (!usableAsFolderName(*application.id)) continue;
            candidates.push_back({*application.id, *application.pid});
        }

        for (const Candidate& candidate : candidates) {
            if (!watcherSessionAvailable_) break;
            const std::int64_t made = attempts[candidate.pid];
            if (made >= watchAttemptsPerProcess) continue;
            const double now = p_.clock->continuous();
            if (auto last = lastAttempt.find(candidate.pid);
                last != lastAttempt.end() && now - last->second < watchAttemptSpacing)
                continue;
            attempts[candidate.pid] = made + 1;
            lastAttempt[candidate.pid] = now;

            Environment auditEnvironment = environment;
            auditEnvironment[std::string(Variable::app)] = candidate.id;
            auditEnvironment.erase(std::string(Variable::watch));
            const std::filesystem::path folder = root / "attempts" / candidate.id /
                                                 (watchID + "-" + std::to_string(candidate.pid) + "-" +
                                                  std::to_string(made + 1));
            auto auditing = auditApplication(folder, std::move(auditEnvironment));
            co_await std::move(auditing);
        }

        auto pausing = p_.clock->sleep(watchPollInterval);
        co_await std::move(pausing);
    }
}

}  // namespace MacHost
