#include "MacHost/Composition/AppUpdates.hpp"

#include "Localization/Localized.hpp"

#include <cassert>
#include <limits>
#include <utility>

namespace MacHost {

namespace {

// Non-empty ASCII digits within a signed 64-bit integer.
std::optional<std::int64_t> parseDigits(std::string_view digits, bool negative) {
    if (digits.empty()) return std::nullopt;
    // Accumulated towards the negative end, which holds one more value than the positive end.
    std::int64_t value = 0;
    constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        const int digit = c - '0';
        if (value < (lowest + digit) / 10) return std::nullopt;
        value = value * 10 - digit;
    }
    if (negative) return value;
    if (value == lowest) return std::nullopt;
    return -value;
}

}  // namespace

std::optional<AppReleaseVersion> AppReleaseVersion::parse(std::string_view text) {
    std::int64_t pieces[3] = {};
    std::size_t count = 0;
    std::size_t begin = 0;
    for (;;) {
        const std::size_t dot = text.find('.', begin);
        const std::string_view piece = text.substr(begin, dot == std::string_view::npos ? dot : dot - begin);
        if (count == 3) return std::nullopt;
        if (piece.size() > 1 && piece.front() == '0') return std::nullopt;
        const std::optional<std::int64_t> number = parseDigits(piece, false);
        if (!number) return std::nullopt;
        pieces[count++] = *number;
        if (dot == std::string_view::npos) break;
        begin = dot + 1;
    }
    if (count != 3) return std::nullopt;
    return AppReleaseVersion{pieces[0], pieces[1], pieces[2]};
}

std::optional<std::int64_t> parseBuildNumber(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    return parseDigits(text, negative);
}

std::string AppUpdateStatus::title() const {
    switch (phase) {
        case Phase::idle: return Localization::localized(lastCheck ? "已是最新版本" : "尚未检查更新");
        case Phase::checking: return Localization::localized("正在检查更新…");
        case Phase::downloading: return Localization::localized("正在下载更新…");
        case Phase::ready: return Localization::localized("重启以更新");
        case Phase::installing: return Localization::localized("正在安装更新…");
        case Phase::failed: return Localization::localized("更新暂未完成");
    }
    return {};
}

AppUpdater::AppUpdater(const Platform::BundleInfo& info, std::shared_ptr<Platform::UpdateFramework> framework,
                       std::shared_ptr<Platform::Clock> clock)
    : framework_(std::move(framework)), clock_(std::move(clock)), mainThread_(std::this_thread::get_id()) {
    currentVersion_ = info.text("CFBundleShortVersionString").value_or("");
    if (std::optional<std::string> build = info.text("CFBundleVersion")) {
        currentBuild_ = parseBuildNumber(*build).value_or(0);
    }
    distributionBuild_ = info.boolean("TolviDistributionBuild").value_or(false);
}

AppUpdater::~AppUpdater() = default;

void AppUpdater::assertOnMainThread() const { assert(std::this_thread::get_id() == mainThread_); }

std::uint64_t AppUpdater::observeStatus(std::function<void(const AppUpdateStatus& status)> observer) {
    const std::uint64_t token = ++lastStatusToken_;
    statusObservers_.emplace(token, std::move(observer));
    return token;
}

void AppUpdater::stopObservingStatus(std::uint64_t token) { statusObservers_.erase(token); }

void AppUpdater::change(AppUpdateStatus next) {
    if (next == status_) return;
    status_ = std::move(next);
    // An observer may stop observing (itself or another) while being told: work on a copy.
    const auto observers = statusObservers_;
    for (const auto& [token, observer] : observers)
        if (statusObservers_.count(token)) observer(status_);
}

bool AppUpdater::waitingToInstall() const {
    return status_.phase == AppUpdateStatus::Phase::ready || status_.phase == AppUpdateStatus::Phase::installing;
}

void AppUpdater::clearReminder() {
    AppUpdateStatus next = status_;
    next.version.reset();
    next.phase = AppUpdateStatus::Phase::idle;
    next.error.reset();
    change(std::move(next));
}

void AppUpdater::start() {
    assertOnMainThread();
    if (!distributionBuild_ || controller_ || !framework_) return;
    controller_ = framework_->makeController(*this, *this);
    try {
        controller_->startUpdater();
    } catch (...) {
        AppUpdateStatus next = status_;
        next.phase = AppUpdateStatus::Phase::failed;
        next.error = Platform::bridge(std::current_exception())->message();
        change(std::move(next));
        return;
    }
    if (controller_->automaticallyChecksForUpdates()) controller_->checkForUpdatesInBackground();
}

void AppUpdater::check() {
    assertOnMainThread();
    start();
    if (!distributionBuild_ || !controller_ || !controller_->canCheckForUpdates()) return;
    AppUpdateStatus next = status_;
    if (!waitingToInstall()) next.phase = AppUpdateStatus::Phase::checking;
    next.error.reset();
    change(std::move(next));
    controller_->checkForUpdates();
}

std::string AppUpdater::installedLabel() const {
    if (distributionBuild_) return currentVersion_;
    return currentVersion_ + " (" + std::to_string(currentBuild_) + ")";
}

void AppUpdater::checkUpdateMayProceed(const Platform::UpdateItem& update) {
    assertOnMainThread();
    if (distributionBuild_) {
        const std::optional<AppReleaseVersion> installed = AppReleaseVersion::parse(currentVersion_);
        const std::optional<AppReleaseVersion> candidate = AppReleaseVersion::parse(update.displayVersion);
        // A build number that cannot be read is not newer than any installed one, not even a
        // negative one.
        const std::optional<std::int64_t> candidateBuild = parseBuildNumber(update.version);
        if (installed && candidate && candidateBuild && *installed < *candidate && currentBuild_ < *candidateBuild) {
            return;
        }
    }
    throw Platform::PlatformError(updateRefusalDomain, updateRefusalCode,
                                  Localization::localized("更新版本不适用于当前 App。"));
}

void AppUpdater::didFindValidUpdate(const Platform::UpdateItem& update) {
    assertOnMainThread();
    AppUpdateStatus next = status_;
    next.version = update.displayVersion;
    next.error.reset();
    change(std::move(next));
}

void AppUpdater::willDownloadUpdate(const Platform::UpdateItem& update) {
    assertOnMainThread();
    AppUpdateStatus next = status_;
    next.phase = AppUpdateStatus::Phase::downloading;
    next.version = update.displayVersion;
    next.error.reset();
    change(std::move(next));
}

bool AppUpdater::willInstallUpdateOnQuit(const Platform::UpdateItem& update, std::function<void()>) {
    assertOnMainThread();
    AppUpdateStatus next = status_;
    next.phase = AppUpdateStatus::Phase::ready;
    next.version = update.displayVersion;
    next.error.reset();
    next.lastCheck = clock_->now();
    change(std::move(next));
    return false;
}

void AppUpdater::willInstallUpdate(const Platform::UpdateItem&) {
    assertOnMainThread();
    AppUpdateStatus next = status_;
    next.phase = AppUpdateStatus::Phase::installing;
    change(std::move(next));
}

void AppUpdater::didFinishUpdateCycle(const Platform::Error::Pointer& error) {
    assertOnMainThread();
    constexpr std::int64_t noUpdateFound = 1001;
    AppUpdateStatus next = status_;
    next.lastCheck = clock_->now();
    if (error && error->code() != noUpdateFound) {
        next.error = error->message();
        next.phase = AppUpdateStatus::Phase::failed;
    } else {
        if (!waitingToInstall()) next.phase = AppUpdateStatus::Phase::idle;
        next.error.reset();
    }
    change(std::move(next));
}

bool AppUpdater::supportsGentleScheduledUpdateReminders() {
    assertOnMainThread();
    return true;
}

void AppUpdater::willShowUpdate(const Platform::UpdateItem& update, Platform::UpdateStage stage) {
    assertOnMainThread();
    AppUpdateStatus next = status_;
    next.version = update.displayVersion;
    if (stage == Platform::UpdateStage::downloaded || stage == Platform::UpdateStage::installing) {
        next.phase = AppUpdateStatus::Phase::ready;
    }
    change(std::move(next));
}

void AppUpdater::didChooseUpdateAction(Platform::UpdateChoice choice, const Platform::UpdateItem&,
                                       Platform::UpdateStage stage) {
    assertOnMainThread();
    switch (choice) {
        case Platform::UpdateChoice::skip: clearReminder(); break;
        case Platform::UpdateChoice::dismiss:
            if (stage == Platform::UpdateStage::notDownloaded) clearReminder();
            break;
        case Platform::UpdateChoice::install: break;
    }
}

void AppUpdater::didCancelDownload(const Platform::UpdateItem&) {
    assertOnMainThread();
    clearReminder();
}

Platform::UpdateVersionDisplayer* AppUpdater::versionDisplayer() {
    assertOnMainThread();
    return this;
}

std::string AppUpdater::formatUpdateVersion(const Platform::UpdateItem& update, std::string& installedVersion) {
    assertOnMainThread();
    installedVersion = installedLabel();
    return update.displayVersion;
}

std::string AppUpdater::formatInstalledVersion() {
    assertOnMainThread();
    return installedLabel();
}

}  // namespace MacHost
