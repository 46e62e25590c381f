#include "Runtime/CaptureTreeAdapter.hpp"
#include "Runtime/Runtime.hpp"

#include "Domain/ErrorIdentity.hpp"
#include "Domain/Focus/FocusGap.hpp"
#include "Domain/SiteRule.hpp"
#include "LocalStore/Frames/CaptureEncodingError.hpp"
#include "Platform/Foundation/Url.hpp"
#include "semantic/Capture/CaptureAdapter.hpp"

#include <cmath>
#include <utility>
#include <vector>

namespace Runtime {

namespace {

// The milliseconds since 1970 of `at`, truncated toward zero; none when they are not finite or do
// not fit 64 bits.
std::optional<std::int64_t> unixMilliseconds(Platform::Instant at) {
    const double milliseconds = at.unixSeconds() * 1000.0;
    // 2^63: the first value past the range, exactly representable as a double.
    constexpr double limit = 9223372036854775808.0;
    if (!std::isfinite(milliseconds) || milliseconds >= limit || milliseconds < -limit) return std::nullopt;
    return static_cast<std::int64_t>(milliseconds);
}

std::string lowercased(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// The read-failure gap batch that stands in for a batch without a JSON form.
Capture::CaptureBatch readFailureReplacement(const Capture::CaptureBatch& batch) {
    const Platform::Instant at = batch.playbackStart.value_or(batch.capturedAt);
    Capture::CaptureBatch replacement;
    replacement.id = batch.id;
    replacement.capturedAt = at;
    replacement.validThrough = at;
    replacement.gaps = {Capture::CaptureGap{.cause = ruvuzavoreduvoz::GapCause::readFailure, .at = at}};
    replacement.utcOffsetMinutes = batch.utcOffsetMinutes;
    replacement.localeHint = batch.localeHint;
    return replacement;
}

}  // namespace

LocalStore::Store::CaptureParse Runtime::parse(const semantic::ParserRegistry& registry,
                                               const ruvuzavoreduvoz::TreeSnapshot& snapshot,
                                               const Capture::CaptureBatch& batch, std::int64_t frameID) {
    using Parse = LocalStore::Store::CaptureParse;
    semantic::SemanticTree tree;
    try {
        tree = semantic::adaptCapturedNodeViews(CaptureTreeAdapter::views(snapshot), treeBudget).tree;
    } catch (...) {
        return Parse{Parse::Failed{Domain::ErrorIdentity::text(Domain::ErrorIdentity::chain(std::current_exception()))}};
    }
    const std::optional<std::int64_t> capturedAt = unixMilliseconds(snapshot.timestamp);
    if (!capturedAt) return Parse{Parse::Failed{std::string(timestampOutOfRange)}};

    semantic::ParseContext context{
        .frameID = frameID,
        .capturedAtUnixMS = *capturedAt,
        .utcOffsetMinutes = batch.utcOffsetMinutes,
        .localeHint = batch.localeHint,
        .app = CaptureTreeAdapter::app(snapshot),
        .inputContentHash = tree.structuralFingerprint()};
    semantic::ParserChainResult result = registry.parse(context, tree, outputBudget);
    std::optional<semantic::ParserManifest> manifest;
    if (result.selectedParserID) {
        if (const auto parser = registry.parser(*result.selectedParserID)) manifest = parser->manifest();
    }
    return Parse{Parse::Parsed{.context = std::move(context),
                               .tree = std::move(tree),
                               .result = std::move(result),
                               .manifest = std::move(manifest)}};
}

Platform::Awaitable<LocalStore::Store::Recorded> Runtime::record(const Guard&, const Capture::CaptureBatch& batch) {
    auto self = shared_from_this();
    std::optional<LocalStore::Store::CaptureParse> parsed;
    if (batch.snapshot) parsed = parse(*batch.snapshot, batch, 0);
    try {
        auto recording = LocalStore::Store::onExecutor(
            store_, [&batch, &parsed](LocalStore::Store& store) { return store.record(batch, parsed); });
        LocalStore::Store::Recorded recorded = co_await std::move(recording);
        co_return recorded;
    } catch (const LocalStore::CaptureEncodingError&) {
    }
    // Only the batch's JSON form failed: what it held is stored as a read failure at its instant, and
    // a storage retry records the replacement rather than the batch.
    Capture::CaptureBatch replacement = readFailureReplacement(batch);
    outstanding_.insert_or_assign(replacement.id, replacement);
    auto recording = LocalStore::Store::onExecutor(store_, [&replacement](LocalStore::Store& store) {
        return store.record(replacement, std::nullopt);
    });
    LocalStore::Store::Recorded recorded = co_await std::move(recording);
    co_return recorded;
}

Platform::Awaitable<std::optional<LocalStore::Observation>> Runtime::observation(std::int64_t frameID) {
    auto reading = LocalStore::Store::onExecutor(
        store_, [frameID](LocalStore::Store& store) { return store.observation(frameID); });
    co_return co_await std::move(reading);
}

Platform::Awaitable<void> Runtime::receive(Capture::CaptureBatch batch) {
    auto self = shared_from_this();
    auto taking = steps_.scoped();
    Guard step = co_await std::move(taking);
    if (!running_ || storeFailed_) co_return;

    const Platform::Uuid id = batch.id;
    // Kept until the store has it, for a retry after a storage fault; recorded from there, uncopied.
    // Nothing else changes the intake's entries while this step runs.
    const Capture::CaptureBatch& held = outstanding_.insert_or_assign(id, std::move(batch)).first->second;
    std::exception_ptr error;
    LocalStore::Store::Recorded recorded;
    try {
        auto recording = record(step, held);
        recorded = co_await std::move(recording);
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        co_await storageFault(step, error);
        co_return;
    }
    activityDirty_ = activityDirty_ || recorded.activityChanged;
    co_await capture_->acknowledge(recorded.receipt);
    outstanding_.erase(id);
    if (pendingContinuation_) pendingContinuation_->yield(std::monostate{});

    std::optional<LocalStore::Observation> observation;
    try {
        auto reading = this->observation(recorded.receipt.frameID);
        observation = co_await std::move(reading);
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        co_await storageFault(step, error);
        co_return;
    }

    if (observation && !observation->playbackStart && (!latest_ || observation->capturedAt >= latest_->capturedAt)) {
        latest_ = observation;
        blockedBySiteRule_ = false;
        if (observation->gaps.empty()) {
            focus_.suspended = false;
            if (observation->url) {
                const std::optional<Platform::Url> url = Platform::Url::parse(*observation->url);
                if (url && url->host()) {
                    // The rules name paths as text; browsers report non-ASCII paths encoded.
                    if (Domain::SiteRule::match(lowercased(*url->host()), Platform::Url::decodedSegment(url->path()))) {
                        blockedBySiteRule_ = true;
                        co_await hardBoundary(step, observation->capturedAt);
                        focus_.verdict = Domain::FocusVerdict::notDeepWork;
                    }
                }
            }
            // The observation is whole: its validity is followed, on a blocked site too.
            if (!storeFailed_) focusLive_ = true;
        } else if (!Domain::FocusGap::bridgeable(observation->gaps)) {
            co_await hardBoundary(step, observation->capturedAt);
        }
    }
    co_await publish(step);
}

Platform::Awaitable<bool> Runtime::processPending() {
    auto self = shared_from_this();
    auto taking = steps_.scoped();
    Guard step = co_await std::move(taking);
    if (!running_ || storeFailed_) co_return false;

    std::exception_ptr error;
    std::vector<LocalStore::Store::Pending> list;
    try {
        auto listing = LocalStore::Store::onExecutor(
            store_, [](LocalStore::Store& store) { return store.pending(pendingPass); });
        list = co_await std::move(listing);
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        co_await storageFault(step, error);
        co_return false;
    }

    for (const auto& entry : list) {
        if (!entry.batch.snapshot) continue;
        LocalStore::Store::CaptureParse parsed = parse(*entry.batch.snapshot, entry.batch, entry.frameID);
        bool changed = false;
        try {
            const std::int64_t frameID = entry.frameID;
            if (auto* failed = std::get_if<LocalStore::Store::CaptureParse::Failed>(&parsed.value)) {
                auto rejecting = LocalStore::Store::onExecutor(store_, [frameID, failed](LocalStore::Store& store) {
                    return store.reject(frameID, failed->reason);
                });
                changed = co_await std::move(rejecting);
            } else {
                auto& done = std::get<LocalStore::Store::CaptureParse::Parsed>(parsed.value);
                auto resolving = LocalStore::Store::onExecutor(store_, [frameID, &done](LocalStore::Store& store) {
                    return store.resolve(frameID, done.context, done.tree, done.result, done.manifest);
                });
                changed = co_await std::move(resolving);
            }
        } catch (...) {
            error = std::current_exception();
        }
        if (error) {
            co_await storageFault(step, error);
            co_return false;
        }
        activityDirty_ = activityDirty_ || changed;
    }

    if (latest_) {
        std::optional<LocalStore::Observation> observation;
        try {
            auto reading = this->observation(latest_->frameID);
            observation = co_await std::move(reading);
        } catch (...) {
            error = std::current_exception();
        }
        if (error) {
            co_await storageFault(step, error);
            co_return false;
        }
        if (observation) latest_ = std::move(observation);
    }
    co_return static_cast<std::int64_t>(list.size()) == pendingPass;
}

}  // namespace Runtime
