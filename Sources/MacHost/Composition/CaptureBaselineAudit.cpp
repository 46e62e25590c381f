// The capture-baseline application audit: one application's window (or a saved snapshot) captured,
// parsed and stored once, with every intermediate result written beside a summary record. Failures of
// the capture, parse and store steps are recorded as a blocked result; only the audit folder, the
// running-application list, the executable and the summary record can fail the audit itself.

#include "MacHost/Composition/CaptureBaselineDelegate.hpp"

#include "Capture/Records/CaptureBatch.hpp"
#include "Domain/ErrorIdentity.hpp"
#include "LocalStore/Activity/ActivityConverter.hpp"
#include "LocalStore/Store/Store.hpp"
#include "Platform/Concurrency/CancellationError.hpp"
#include "Platform/Foundation/CodingError.hpp"
#include "Platform/Foundation/Json.hpp"
#include "Platform/Foundation/PrivateFiles.hpp"
#include "Runtime/CaptureTreeAdapter.hpp"
#include "ruvuzavoreduvoz/Capture/CaptureError.hpp"
#include "semantic/Capture/CaptureAdapter.hpp"
#include "semantic/Registry/BuiltinParserRegistry.hpp"

#include <unistd.h>

#include <climits>
#include <cmath>
#include <limits>
#include <utility>

namespace MacHost {

using namespace CaptureBaselineRules;

namespace {

// Runs `work` on `executor` and gives its value (or its failure) to the caller, on the caller's
// executor.
template <class T>
Platform::Awaitable<void> runInto(std::function<T()> work, std::shared_ptr<std::optional<T>> result) {
    result->emplace(work());
    co_return;
}

template <class T>
Platform::Awaitable<T> onExecutor(Platform::Executor executor, std::function<T()> work) {
    auto result = std::make_shared<std::optional<T>>();
    auto running = runInto<T>(std::move(work), result);
    auto task = Platform::spawn(executor, std::move(running));
    auto ending = task.value();
    co_await std::move(ending);
    co_return std::move(**result);
}

// The executable of process `pid`, or the empty text.
std::string executablePath(std::int32_t pid) {
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    std::string buffer(PATH_MAX, '\0');
    const ssize_t length = ::readlink(link.c_str(), buffer.data(), buffer.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) return "";
    buffer.resize(static_cast<std::size_t>(length));
    return buffer;
}

// The failure's own description: a capture error's case name, else its message.
std::string captureBaselineAuditDescribe(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const ruvuzavoreduvoz::CaptureError& error) {
        return std::string(error.caseName());
    } catch (const Platform::Error& error) {
        return error.message();
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "unknown error";
    }
}

[[noreturn]] void badTimestamp(const std::string& description) {
    throw Platform::DecodingError(Platform::DecodingError::Kind::dataCorrupted, Platform::CodingPath("timestamp"),
                                  description);
}

// The snapshot's instant in whole milliseconds since 1970, truncated toward zero; a value that is not
// finite or does not fit a signed 64-bit count fails with DecodingError naming "timestamp".
std::int64_t captureMilliseconds(Platform::Instant timestamp) {
    const double milliseconds = timestamp.unixSeconds() * 1000;
    // 2^63: the first value past the largest count; the smallest count is exactly -2^63.
    constexpr double limit = 9223372036854775808.0;
    if (!std::isfinite(milliseconds) || milliseconds >= limit || milliseconds < -limit)
        badTimestamp("The snapshot's time is not a representable instant");
    return static_cast<std::int64_t>(milliseconds);
}

}  // namespace

nlohmann::json CaptureBaselineDelegate::runningApplications() const {
    const auto frontmost = p_.workspace->frontmostApplication();
    nlohmann::json list = nlohmann::json::array();
    for (const auto& application : p_.workspace->runningApplications()) {
        if (!application.id || !application.pid) continue;
        nlohmann::json entry = Platform::Json::object();
        entry["frontmost"] = frontmost && frontmost->pid == application.pid;
        entry["id"] = *application.id;
        entry["name"] = application.localizedName.value_or("");
        entry["path"] = executablePath(*application.pid);
        entry["pid"] = *application.pid;
        list.push_back(std::move(entry));
    }
    return list;
}

Platform::Awaitable<std::shared_ptr<LocalStore::Store>> CaptureBaselineDelegate::openStore(
    std::filesystem::path file, const semantic::ParserRegistry& registry) const {
    LocalStore::Store::Parameters parameters{
        .url = std::move(file),
        .retainRawForDiagnostics = false,
        .registry = registry,
        .executor = p_.storeExecutor,
        .clock = p_.clock,
        .applicationIdentifier = p_.bundle.identifier(),
    };
    auto opening = onExecutor<std::shared_ptr<LocalStore::Store>>(
        p_.storeExecutor, [parameters = std::move(parameters)] { return LocalStore::Store::open(parameters); });
    co_return co_await std::move(opening);
}

Platform::Awaitable<void> CaptureBaselineDelegate::auditApplication(std::filesystem::path root, Environment environment) {
    Platform::PrivateFiles::makeFolder(root);
    writeFile(root / "running-apps.json", indentedJson(runningApplications()));

    nlohmann::json record = Platform::Json::object();
    record["at"] = Platform::Json::number(p_.clock->now().unixSeconds());
    record["os"] = operatingSystem();
    record["executable"] = p_.executable;
    record["binarySHA256"] = fileDigest(p_.binary);
    record["scope"] = "one_running_application_window";
    record["foreground_capture_verified"] = false;

    std::exception_ptr failure;
    try {
        auto capturing = auditSnapshot(environment, record);
        ruvuzavoreduvoz::TreeSnapshot snapshot = co_await std::move(capturing);
        auto storing = auditStore(root, std::move(snapshot), record);
        co_await std::move(storing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && Platform::isCancellation(failure)) std::rethrow_exception(failure);
    if (failure) {
        record["status"] = "blocked";
        record["error"] = Domain::ErrorIdentity::text(Domain::ErrorIdentity::chain(failure));
        record["capture_error"] = captureBaselineAuditDescribe(failure);
    } else {
        record["status"] = "captured";
    }
    writeFile(root / "environment.json", indentedJson(record));

    const auto text = [&](const char* key) {
        auto found = record.find(key);
        return found != record.end() && found->is_string() ? found->get<std::string>() : std::string();
    };
    print("app-capture-baseline: " + text("status") + " " + text("parser") + " " + text("error"));
}

Platform::Awaitable<ruvuzavoreduvoz::TreeSnapshot> CaptureBaselineDelegate::auditSnapshot(const Environment& environment,
                                                                                           nlohmann::json& record) {
    if (const auto replay = value(environment, Variable::replay)) {
        const std::filesystem::path path = replayPath(*replay, p_.currentDirectory);
        ruvuzavoreduvoz::TreeSnapshot snapshot = ruvuzavoreduvoz::TreeSnapshot::fromJson(Platform::Json::parse(readFile(path)));
        record["scope"] = "saved_tree_replay";
        co_return snapshot;
    }

    const std::optional<std::string> target = value(environment, Variable::app);
    std::vector<std::int32_t> targets;
    for (const auto& application : p_.workspace->runningApplications()) {
        if (!target || application.id != *target || !application.pid) continue;
        if (p_.workspace->hasTerminated(*application.pid)) continue;
        targets.push_back(*application.pid);
    }
    if (targets.size() != 1) throw ruvuzavoreduvoz::CaptureError::noForeground();
    const std::int32_t pid = targets.front();

    ruvuzavoreduvoz::TreeWalkerConfig walk;
    walk.semanticStructure = true;
    walk.captureAppIdentity = true;
    walk.enableLineBounds = false;
    auto recorder = makeRecorder(ruvuzavoreduvoz::UiCaptureConfig{});
    auto walking = recorder->diagnosticSnapshot(pid, walk);
    ruvuzavoreduvoz::TreeSnapshot snapshot = co_await std::move(walking);

    const auto frontmost = p_.workspace->frontmostApplication();
    record["target_pid"] = pid;
    record["target_was_frontmost"] = frontmost && frontmost->pid == pid;
    co_return snapshot;
}

Platform::Awaitable<void> CaptureBaselineDelegate::auditStore(std::filesystem::path root,
                                                              ruvuzavoreduvoz::TreeSnapshot snapshot,
                                                              nlohmann::json& record) {
    writeFile(root / "snapshot.json", indentedJson(snapshot.toJson()));
    const std::vector<semantic::CapturedAccessibilityNode> nodes = Runtime::CaptureTreeAdapter::nodes(snapshot);
    nlohmann::json nodeList = nlohmann::json::array();
    for (const auto& node : nodes) nodeList.push_back(node.toJson());
    writeFile(root / "nodes.json", indentedJson(nodeList));

    // Parse.
    semantic::AdaptedSemanticTree adapted = semantic::adaptCapturedAccessibilityTree(
        nodes, semantic::TreeBudget{.maxNodes = auditMaxNodes, .maxStringBytes = auditMaxStringBytes,
                                    .maxClasses = auditMaxClasses});
    semantic::ParserRegistry registry = semantic::builtinParserRegistry();
    const std::int64_t capturedAt = captureMilliseconds(snapshot.timestamp);
    const std::int32_t offsetMinutes = p_.local.utcOffsetSeconds(snapshot.timestamp) / 60;
    if (offsetMinutes < std::numeric_limits<std::int16_t>::min() || offsetMinutes > std::numeric_limits<std::int16_t>::max())
        badTimestamp("The time zone's offset at the snapshot's time is out of range");
    const std::string locale = p_.local.localeIdentifier();
    semantic::ParseContext context{
        .frameID = 1,
        .capturedAtUnixMS = capturedAt,
        .utcOffsetMinutes = static_cast<std::int16_t>(offsetMinutes),
        .localeHint = locale,
        .app = Runtime::CaptureTreeAdapter::app(snapshot),
        .inputContentHash = adapted.tree.structuralFingerprint(),
    };
    const semantic::ParserChainResult result = registry.parse(
        context, adapted.tree,
        semantic::OutputBudget{.maxItems = auditMaxItems, .maxTextBytes = auditMaxTextBytes,
                               .maxSourceNodesPerItem = auditMaxSourceNodes,
                               .maxMetadataEntriesPerItem = auditMaxMetadataEntries});

    // Store: record as pending, resolve with the parse, read back.
    auto opening = openStore(root / "activity.sqlite", registry);
    std::shared_ptr<LocalStore::Store> store = co_await std::move(opening);

    Capture::CaptureBatch batch(Capture::CaptureBatch::Parameters{.capturedAt = snapshot.timestamp,
                                                                  .validThrough = snapshot.timestamp,
                                                                  .snapshot = snapshot,
                                                                  .localeHint = locale},
                                p_.local);
    std::optional<semantic::ParserManifest> manifest;
    if (result.selectedParserID) {
        if (auto parser = registry.parser(*result.selectedParserID)) manifest = parser->manifest();
    }
    auto storing = onExecutor<std::optional<LocalStore::Observation>>(
        p_.storeExecutor, [store, batch = std::move(batch), context, tree = adapted.tree, result, manifest] {
            const std::int64_t frameID = store->record(batch, std::nullopt).receipt.frameID;
            store->resolve(frameID, context, tree, result, manifest);
            return store->observation(frameID);
        });
    const std::optional<LocalStore::Observation> observation = co_await std::move(storing);

    if (observation) {
        writeFile(root / "observation.json", indentedJson(observation->toJson()));
        const Domain::Activity::Fact fact = LocalStore::ActivityConverter(registry).fact(*observation, std::nullopt);
        writeFile(root / "activity.json", indentedJson(fact.toJson()));
        record["parse_status"] = std::string(LocalStore::rawValue(observation->status));
        record["parser"] = result.selectedParserID.value_or("none");
        record["item_count"] = observation->items.size();
    }
    record["node_count"] = nodes.size();
    record["truncated"] = snapshot.truncated;
}

}  // namespace MacHost
