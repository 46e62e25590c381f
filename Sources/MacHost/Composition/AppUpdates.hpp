#pragma once

#include "Platform/Concurrency/Clock.hpp"
#include "Platform/Foundation/BundleInfo.hpp"
#include "Platform/Foundation/Instant.hpp"
#include "Platform/Updates/UpdateFramework.hpp"

#include <compare>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace MacHost {

// A marketing version of exactly three numbers, "major.minor.patch", compared number by number.
struct AppReleaseVersion {
    std::int64_t major = 0;
    std::int64_t minor = 0;
    std::int64_t patch = 0;

    // Three pieces split at every "."; each piece non-empty ASCII digits, without a leading zero
    // (except "0" itself), within a signed 64-bit integer. Anything else is no version.
    static std::optional<AppReleaseVersion> parse(std::string_view text);

    friend auto operator<=>(const AppReleaseVersion&, const AppReleaseVersion&) = default;
};

// A build number as "CFBundleVersion" holds it: an optional "+" or "-", then only the digits 0 to
// 9. Anything else, an empty text or a number beyond a signed 64-bit integer is none.
std::optional<std::int64_t> parseBuildNumber(std::string_view text);

// What the interface shows of software updates.
struct AppUpdateStatus {
    enum class Phase { idle, checking, downloading, ready, installing, failed };

    Phase phase = Phase::idle;
    std::optional<std::string> version;           // display version of the update concerned
    std::optional<Platform::Instant> lastCheck;   // end of the last cycle, or when an update was staged
    std::optional<std::string> error;             // description of the last failure

    // The one-line text of the status in the current interface language.
    std::string title() const;

    friend bool operator==(const AppUpdateStatus&, const AppUpdateStatus&) = default;
};

// The domain and code of the refusal of an update that does not apply to this application.
inline constexpr const char* updateRefusalDomain = "app.tolvi.update";
inline constexpr std::int64_t updateRefusalCode = 1;

// Drives software updates: owns the framework's controller, answers its reports and folds them
// into `status`. Local builds (no Boolean true under "TolviDistributionBuild") never make a
// controller. Lives on the main thread and checks on every entry that it is called there.
class AppUpdater final : private Platform::UpdaterDelegate,
                         private Platform::UserDriverDelegate,
                         private Platform::UpdateVersionDisplayer {
public:
    // Reads the installed version, the build number and the distribution flag from `info`. Touches
    // nothing else; `framework` is asked for a controller only by `start`.
    AppUpdater(const Platform::BundleInfo& info, std::shared_ptr<Platform::UpdateFramework> framework,
               std::shared_ptr<Platform::Clock> clock);
    ~AppUpdater() override;
    AppUpdater(const AppUpdater&) = delete;
    AppUpdater& operator=(const AppUpdater&) = delete;

    // Starts the framework once, in a distribution build. A start that fails leaves the status
    // `failed` with the failure's description, and is not tried again.
    void start();
    // A check the user asked for: starts the framework if needed, then, when the updater can check
    // now, shows `checking` (a waiting update keeps `ready` or `installing`), clears the error and
    // asks for the check.
    void check();

    const AppUpdateStatus& status() const { return status_; }
    // Any number of views that show the status: each is told after every change, in the order they
    // started observing. Returns a token for stopObservingStatus.
    std::uint64_t observeStatus(std::function<void(const AppUpdateStatus& status)> observer);
    void stopObservingStatus(std::uint64_t token);

    const std::string& currentVersion() const { return currentVersion_; }
    std::int64_t currentBuild() const { return currentBuild_; }
    bool distributionBuild() const { return distributionBuild_; }
    // The controller, once `start` has made it; kept until the updater goes.
    Platform::UpdateController* controller() const { return controller_.get(); }

    // The installed version as shown: the marketing version in a distribution build, else
    // "<version> (<build>)".
    std::string installedLabel() const;

    // The framework's view of this object.
    Platform::UpdaterDelegate& updaterDelegate() { return *this; }
    Platform::UserDriverDelegate& userDriverDelegate() { return *this; }

private:
    // UpdaterDelegate
    void checkUpdateMayProceed(const Platform::UpdateItem& update) override;
    void didFindValidUpdate(const Platform::UpdateItem& update) override;
    void willDownloadUpdate(const Platform::UpdateItem& update) override;
    bool willInstallUpdateOnQuit(const Platform::UpdateItem& update, std::function<void()> installNow) override;
    void willInstallUpdate(const Platform::UpdateItem& update) override;
    void didFinishUpdateCycle(const Platform::Error::Pointer& error) override;
    // UserDriverDelegate
    bool supportsGentleScheduledUpdateReminders() override;
    void willShowUpdate(const Platform::UpdateItem& update, Platform::UpdateStage stage) override;
    void didChooseUpdateAction(Platform::UpdateChoice choice, const Platform::UpdateItem& update,
                               Platform::UpdateStage stage) override;
    void didCancelDownload(const Platform::UpdateItem& update) override;
    Platform::UpdateVersionDisplayer* versionDisplayer() override;
    // UpdateVersionDisplayer
    std::string formatUpdateVersion(const Platform::UpdateItem& update, std::string& installedVersion) override;
    std::string formatInstalledVersion() override;

    void assertOnMainThread() const;
    void change(AppUpdateStatus next);
    void clearReminder();
    bool waitingToInstall() const;

    std::shared_ptr<Platform::UpdateFramework> framework_;
    std::shared_ptr<Platform::Clock> clock_;
    std::thread::id mainThread_;
    std::map<std::uint64_t, std::function<void(const AppUpdateStatus&)>> statusObservers_;
    std::uint64_t lastStatusToken_ = 0;
    AppUpdateStatus status_;
    std::string currentVersion_;
    std::int64_t currentBuild_ = 0;
    bool distributionBuild_ = false;
    std::unique_ptr<Platform::UpdateController> controller_;
};

}  // namespace MacHost
