#pragma once

#include "Platform/Foundation/Error.hpp"

#include <functional>
#include <memory>
#include <string>

// The software-update framework as the application drives it: a controller made with two delegates
// and started later, background and user-initiated checks, and the steps of an update cycle
// reported to the delegates on the main thread.
//
// A framework that really updates the application must fetch its feed and its archives over HTTPS
// only, verify a signature on both with a public key built into the application before it installs
// anything, and never run downloaded code before that check. This build carries no such framework:
// makeUpdateFramework() gives one whose controllers cannot start.
namespace Platform {

// An update the framework found: its marketing version ("1.4.1") and its build number ("58").
struct UpdateItem {
    std::string displayVersion;
    std::string version;
};

// How far an update the user is shown has come.
enum class UpdateStage { notDownloaded, downloaded, installing };

// What the user chose to do with an update shown to them.
enum class UpdateChoice { skip, install, dismiss };

// Formats the versions that the framework's windows show.
class UpdateVersionDisplayer {
public:
    virtual ~UpdateVersionDisplayer() = default;
    // The update's version as shown beside the installed one; `installedVersion` holds the installed
    // version to show with it and may be changed.
    virtual std::string formatUpdateVersion(const UpdateItem& update, std::string& installedVersion) = 0;
    // The installed version as shown alone.
    virtual std::string formatInstalledVersion() = 0;
};

// The reports of the updater.
class UpdaterDelegate {
public:
    virtual ~UpdaterDelegate() = default;
    // Whether the framework may go on with `update`: returns to let it, throws an Error to refuse.
    virtual void checkUpdateMayProceed(const UpdateItem& update) = 0;
    virtual void didFindValidUpdate(const UpdateItem& update) = 0;
    virtual void willDownloadUpdate(const UpdateItem& update) = 0;
    // The update will be installed when the application quits; calling `installNow` would install it
    // at once instead. True when the delegate takes the installation over (and calls `installNow`
    // itself), false when the framework keeps it.
    virtual bool willInstallUpdateOnQuit(const UpdateItem& update, std::function<void()> installNow) = 0;
    virtual void willInstallUpdate(const UpdateItem& update) = 0;
    // An update cycle has ended, with `error` or (null) without one. The code 1001 means that no
    // update was found.
    virtual void didFinishUpdateCycle(const Error::Pointer& error) = 0;
};

// The reports of the user driver, which shows the framework's windows.
class UserDriverDelegate {
public:
    virtual ~UserDriverDelegate() = default;
    // Whether updates found by scheduled checks may be offered by a gentle reminder.
    virtual bool supportsGentleScheduledUpdateReminders() = 0;
    virtual void willShowUpdate(const UpdateItem& update, UpdateStage stage) = 0;
    virtual void didChooseUpdateAction(UpdateChoice choice, const UpdateItem& update, UpdateStage stage) = 0;
    virtual void didCancelDownload(const UpdateItem& update) = 0;
    // The displayer the windows format versions with, if any; it lives as long as the delegate.
    virtual UpdateVersionDisplayer* versionDisplayer() = 0;
};

// The standard updater controller, with its updater.
class UpdateController {
public:
    virtual ~UpdateController() = default;
    // Starts the updater. Fails with an Error when it cannot start; it then stays stopped.
    virtual void startUpdater() = 0;
    // Whether the updater checks for updates by itself.
    virtual bool automaticallyChecksForUpdates() const = 0;
    // Whether a check may begin now (false while one runs, or before a start).
    virtual bool canCheckForUpdates() const = 0;
    virtual void checkForUpdatesInBackground() = 0;
    // A check the user asked for: the framework shows what it finds.
    virtual void checkForUpdates() = 0;
};

class UpdateFramework {
public:
    virtual ~UpdateFramework() = default;
    // A controller whose updater is not started yet, reporting to the two delegates, which must
    // outlive it. Called on the main thread.
    virtual std::unique_ptr<UpdateController> makeController(UpdaterDelegate& updater,
                                                             UserDriverDelegate& userDriver) = 0;
};

// The domain of the errors of this build's framework; code 1: no update feed.
inline constexpr const char* updateFrameworkErrorDomain = "Platform.UpdateFramework";

// This build's framework. It has no update feed: its controllers fail to start with
// "No update feed is configured for this build." and never check.
std::unique_ptr<UpdateFramework> makeUpdateFramework();

}  // namespace Platform
