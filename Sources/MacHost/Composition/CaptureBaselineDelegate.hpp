#pragma once

// The capture-baseline developer mode: instead of the menu-bar application, the process runs the
// capture machinery once against an output folder below build/baselines of the current directory and
// writes what it captured, parsed and stored there, with the digest of the program that produced it.
// The user's own history is never opened.
//
// Four variants, chosen by the environment (CaptureBaselineRules): the application watch, the
// application audit (one application's window, or a saved snapshot, captured, parsed and stored once,
// every intermediate result written out), the playback sampling, and the run of the recording
// pipeline for a fixed time.

#include "Capture/Records/LocalContext.hpp"
#include "Intelligence/ModelErrorLog.hpp"
#include "MacHost/Composition/CaptureBaselineRules.hpp"
#include "Platform/Concurrency/Awaitable.hpp"
#include "Platform/Concurrency/Clock.hpp"
#include "Platform/Concurrency/Task.hpp"
#include "Platform/Foundation/BundleInfo.hpp"
#include "Platform/Foundation/JsonFwd.hpp"
#include "Platform/Session/LoginSession.hpp"
#include "Platform/Workspace/Workspace.hpp"
#include "ruvuzavoreduvoz/Recorder/UiRecorder.hpp"
#include "ruvuzavoreduvoz/Snapshot/TreeSnapshot.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace LocalStore {
class Store;
}

namespace semantic {
class ParserRegistry;
}

namespace MacHost {

class CaptureBaselineDelegate final : public std::enable_shared_from_this<CaptureBaselineDelegate> {
public:
    using Environment = CaptureBaselineRules::Environment;

    struct Parameters {
        // The process environment, read once.
        Environment environment{};
        // The first command-line argument, as written.
        std::string executable{};
        // The file whose digest is written: the running program itself (a program started through
        // PATH has an argv[0] that names no file here).
        std::filesystem::path binary = "/proc/self/exe";
        // Where build/baselines is looked for; the process's current directory when empty.
        std::filesystem::path currentDirectory{};
        // The program's bundle information ("bundleID").
        Platform::BundleInfo bundle{};
        // Now, uptime and sleeps.
        std::shared_ptr<Platform::Clock> clock{};
        // The main thread's executor: where the mode runs and the session observer's flag is set.
        Platform::Executor mainExecutor{};
        // Where the stores' operations run (one thread; a manual executor in tests).
        Platform::Executor storeExecutor{};
        // Where the run's runtime and collector run their loops; the background executor when empty.
        Platform::Executor loopExecutor{};
        // The run's model error log; the process-wide one when empty.
        std::shared_ptr<Intelligence::ModelErrorLog> modelLog{};
        // The desktop's applications.
        std::shared_ptr<Platform::Workspace> workspace{};
        // The login session, whose "session resigned" ends the application watch.
        std::shared_ptr<Platform::LoginSession> session{};
        // What every recorder of the mode is made with; its capture settings are the mode's own.
        ruvuzavoreduvoz::UiRecorder::Parameters recorder{};
        // Time zone and locale of the parse context and the stored batch.
        Capture::LocalContext local = Capture::LocalContext::system();
        // The operating system's version text; CaptureBaselineRules::operatingSystemText when empty.
        std::function<std::string()> operatingSystem{};
        // Writes one line to standard output (the line feed is added); standard output when empty.
        std::function<void(const std::string&)> print{};
    };

    // The audit's limits.
    static constexpr std::int64_t auditMaxNodes = 5000;
    static constexpr std::int64_t auditMaxStringBytes = 524288;
    static constexpr std::int64_t auditMaxClasses = 20000;
    static constexpr std::int64_t auditMaxItems = 256;
    static constexpr std::int64_t auditMaxTextBytes = 65536;
    static constexpr std::int64_t auditMaxSourceNodes = 32;
    static constexpr std::int64_t auditMaxMetadataEntries = 32;
    // The watch's throttles.
    static constexpr std::int64_t watchAttemptsPerProcess = 30;
    static constexpr double watchAttemptSpacing = 1.0;
    static constexpr double watchPollInterval = 0.1;
    // The playback sampling's pause between passes.
    static constexpr double playbackInterval = 3.0;
    // The run's collector buffer, and the change-feed entries read per page of its export.
    static constexpr std::int64_t collectorCapacity = 32;
    static constexpr std::int64_t exportPageSize = 100;

    // The store's observation change feed from its start: each observation's compact JSON and a line
    // feed, in feed order, and how many there were.
    struct ObservationExport {
        std::string lines;
        std::int64_t count = 0;
    };
    static Platform::Awaitable<ObservationExport> exportObservations(std::shared_ptr<LocalStore::Store> store);

    static std::shared_ptr<CaptureBaselineDelegate> make(Parameters parameters);

    // The application has finished launching: runs the mode on the main executor, then calls
    // `terminate` there. Returns at once.
    void applicationDidFinishLaunching(std::function<void()> terminate);

    // The mode to its end: on a failure, prints "capture-baseline: " and the failure's error-identity
    // text. Never fails.
    Platform::Awaitable<void> run();

    // True from creation until the login session resigns during an application watch.
    bool watcherSessionAvailable() const { return watcherSessionAvailable_; }

private:
    explicit CaptureBaselineDelegate(Parameters parameters);

    Platform::Awaitable<void> execute();
    Platform::Awaitable<void> capture(std::filesystem::path root);
    Platform::Awaitable<void> playback(std::filesystem::path root, double seconds);
    Platform::Awaitable<void> runPipeline(std::filesystem::path root, double seconds, std::optional<std::string> window);
    Platform::Awaitable<void> auditApplication(std::filesystem::path root, Environment environment);
    Platform::Awaitable<void> watchApplications(std::filesystem::path root, Environment environment);

    // The running applications as "running-apps.json" lists them.
    nlohmann::json runningApplications() const;
    // The audit's capture: a replay or one live snapshot; sets "scope", "target_pid" and
    // "target_was_frontmost" in `record`.
    Platform::Awaitable<ruvuzavoreduvoz::TreeSnapshot> auditSnapshot(const Environment& environment,
                                                                      nlohmann::json& record);
    // The audit's parse, store and read-back after "snapshot.json"; fills `record`.
    Platform::Awaitable<void> auditStore(std::filesystem::path root, ruvuzavoreduvoz::TreeSnapshot snapshot,
                                         nlohmann::json& record);

    std::shared_ptr<ruvuzavoreduvoz::UiRecorder> makeRecorder(ruvuzavoreduvoz::UiCaptureConfig config) const;
    // Opens (creating) the store at `file` on the store's executor; raw batches are not retained.
    Platform::Awaitable<std::shared_ptr<LocalStore::Store>> openStore(std::filesystem::path file,
                                                                      const semantic::ParserRegistry& registry) const;
    Platform::Executor loopExecutor() const;
    std::shared_ptr<Intelligence::ModelErrorLog> modelLog() const;
    std::string operatingSystem() const;
    void print(const std::string& line) const;

    Parameters p_;
    bool watcherSessionAvailable_ = true;
    Platform::Task<void> launchTask_;
};

}  // namespace MacHost
