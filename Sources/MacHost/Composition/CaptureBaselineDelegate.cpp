#include "MacHost/Composition/CaptureBaselineDelegate.hpp"

#include "Domain/ErrorIdentity.hpp"
#include "Platform/Concurrency/CancellationError.hpp"
#include "Platform/Foundation/Json.hpp"
#include "Platform/Foundation/PrivateFiles.hpp"

#include <asio/post.hpp>

#include <iostream>
#include <utility>

namespace MacHost {

using namespace CaptureBaselineRules;

namespace {

Platform::Awaitable<void> launched(std::shared_ptr<CaptureBaselineDelegate> delegate, std::function<void()> terminate) {
    auto running = delegate->run();
    co_await std::move(running);
    if (terminate) terminate();
}

}  // namespace

std::shared_ptr<CaptureBaselineDelegate> CaptureBaselineDelegate::make(Parameters parameters) {
    return std::shared_ptr<CaptureBaselineDelegate>(new CaptureBaselineDelegate(std::move(parameters)));
}

CaptureBaselineDelegate::CaptureBaselineDelegate(Parameters parameters) : p_(std::move(parameters)) {}

void CaptureBaselineDelegate::applicationDidFinishLaunching(std::function<void()> terminate) {
    launchTask_ = Platform::spawn(p_.mainExecutor, launched(shared_from_this(), std::move(terminate)));
}

Platform::Awaitable<void> CaptureBaselineDelegate::run() {
    std::exception_ptr failure;
    try {
        auto executing = execute();
        co_await std::move(executing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) print("capture-baseline: " + Domain::ErrorIdentity::text(Domain::ErrorIdentity::chain(failure)));
}

Platform::Awaitable<void> CaptureBaselineDelegate::execute() {
    const std::filesystem::path root = outputRoot(p_.environment, p_.currentDirectory);
    Platform::PrivateFiles::makeFolder(root);
    switch (variant(p_.environment)) {
        case Variant::watch: {
            auto watching = watchApplications(root, p_.environment);
            co_await std::move(watching);
            co_return;
        }
        case Variant::audit: {
            auto auditing = auditApplication(root, p_.environment);
            co_await std::move(auditing);
            co_return;
        }
        case Variant::capture: break;
    }
    auto capturing = capture(root);
    co_await std::move(capturing);
}

Platform::Awaitable<void> CaptureBaselineDelegate::capture(std::filesystem::path root) {
    const bool granted = makeRecorder(ruvuzavoreduvoz::UiCaptureConfig{})->checkPermissions().accessibility;
    const double duration = captureSeconds(p_.environment);
    const std::optional<std::string> window = value(p_.environment, Variable::window);
    const std::string digest = fileDigest(p_.binary);

    nlohmann::json record = Platform::Json::object();
    record["at"] = Platform::Json::number(p_.clock->now().unixSeconds());
    record["seconds"] = Platform::Json::number(duration);
    record["windowFilter"] = window.value_or("");
    record["permissions"] = nlohmann::json{{"accessibility", granted}};
    record["executable"] = p_.executable;
    record["binarySHA256"] = digest;
    record["bundleID"] = p_.bundle.identifier().value_or("unbundled");
    record["os"] = operatingSystem();
    record["status"] = granted ? "running" : "blocked";
    writeFile(root / "environment.json", indentedJson(record));

    if (!granted) {
        print("capture-baseline: blocked by system permission");
        co_return;
    }
    if (value(p_.environment, Variable::playback) == "1") {
        auto sampling = playback(root, duration);
        co_await std::move(sampling);
        co_return;
    }
    auto running = runPipeline(root, duration, window);
    co_await std::move(running);
}

Platform::Awaitable<void> CaptureBaselineDelegate::playback(std::filesystem::path root, double seconds) {
    auto recorder = makeRecorder(ruvuzavoreduvoz::UiCaptureConfig{});
    const double deadline = p_.clock->continuous() + seconds;
    std::string lines;
    while (p_.clock->continuous() < deadline) {
        auto sampling = recorder->playbackSnapshots();
        const std::vector<ruvuzavoreduvoz::TreeSnapshot> snapshots = co_await std::move(sampling);
        for (const auto& snapshot : snapshots) lines += jsonLine(snapshot.toJson());
        auto pausing = p_.clock->sleep(playbackInterval);
        co_await std::move(pausing);
    }
    writeFile(root / "playback-snapshots.jsonl", lines);
}

std::shared_ptr<ruvuzavoreduvoz::UiRecorder> CaptureBaselineDelegate::makeRecorder(ruvuzavoreduvoz::UiCaptureConfig config) const {
    ruvuzavoreduvoz::UiRecorder::Parameters parameters = p_.recorder;
    parameters.config = std::move(config);
    if (!parameters.workspace) parameters.workspace = p_.workspace;
    if (!parameters.clock) parameters.clock = p_.clock;
    return ruvuzavoreduvoz::UiRecorder::make(std::move(parameters));
}

Platform::Executor CaptureBaselineDelegate::loopExecutor() const {
    return p_.loopExecutor ? p_.loopExecutor : Platform::backgroundExecutor();
}

std::shared_ptr<Intelligence::ModelErrorLog> CaptureBaselineDelegate::modelLog() const {
    if (p_.modelLog) return p_.modelLog;
    // The process-wide log lives for the whole process.
    return std::shared_ptr<Intelligence::ModelErrorLog>(&Intelligence::ModelErrorLog::shared(),
                                                       [](Intelligence::ModelErrorLog*) {});
}

std::string CaptureBaselineDelegate::operatingSystem() const {
    return p_.operatingSystem ? p_.operatingSystem() : operatingSystemText();
}

void CaptureBaselineDelegate::print(const std::string& line) const {
    if (p_.print) {
        p_.print(line);
        return;
    }
    std::cout << line << '\n' << std::flush;
}

}  // namespace MacHost
