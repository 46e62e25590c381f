#include "ruvuzavoreduvoz/Capture/CaptureError.hpp"
#include "ruvuzavoreduvoz/Capture/UiRecording.hpp"

#include "Platform/Concurrency/ManualExecutor.hpp"
#include "Platform/Concurrency/Task.hpp"
#include "Platform/Foundation/CodingError.hpp"
#include "Platform/Foundation/Json.hpp"

#include <gtest/gtest.h>

namespace {

using namespace ruvuzavoreduvoz;
using Platform::Awaitable;

// A recorder that only answers the required operations, as the interface allows.
class MinimalRecorder : public UiRecording {
public:
    Awaitable<StartedRecording> startWithActivityFeed() override {
        auto [events, continuation] = Platform::makeStream<UiEvent>(Platform::StreamBuffering::keepingOldest(2));
        this->continuation = continuation;
        ++starts;
        RecordingHandle handle(events, [continuation] { return finish(continuation); });
        co_return StartedRecording{std::move(handle), feed};
    }

    Awaitable<std::optional<UiApplication>> currentApplication() override {
        co_return UiApplication{"com.example.Editor", "Editor"};
    }

    Awaitable<TreeSnapshot> snapshot(TreeWalkerConfig) override { throw CaptureError::noForeground(); }

    static Awaitable<void> finish(Platform::Continuation<UiEvent> continuation) {
        continuation.finish();
        co_return;
    }

    std::shared_ptr<ActivityFeed> feed = std::make_shared<ActivityFeed>();
    Platform::Continuation<UiEvent> continuation;
    int starts = 0;
};

struct Seen {
    std::optional<std::vector<TreeSnapshot>> playback;
    std::optional<std::string> application;
    std::optional<CaptureError> snapshotFailure;
    std::vector<std::string> eventIDs;
    bool sameFeed = false;
    bool ended = false;
};

Awaitable<void> record(std::shared_ptr<MinimalRecorder> recorder, Seen* seen) {
    seen->playback = co_await recorder->playbackSnapshots();
    if (auto application = co_await recorder->currentApplication()) seen->application = application->id;
    try {
        co_await recorder->snapshot(TreeWalkerConfig{});
    } catch (const CaptureError& error) {
        seen->snapshotFailure = error;
    }
    StartedRecording started = co_await recorder->startWithActivityFeed();
    seen->sameFeed = started.feed == recorder->feed;
    UiEvent event(UiEvent::Parameters{.timestamp = Platform::Instant(1)});
    recorder->continuation.yield(event);
    co_await started.handle.stop();
    while (auto next = co_await started.handle.events.next()) seen->eventIDs.push_back(next->eventID);
    seen->ended = true;
}

TEST(UiRecording, DefaultPlaybackSnapshotsAndAHandleThatStops) {
    Platform::ManualExecutor executor;
    auto recorder = std::make_shared<MinimalRecorder>();
    Seen seen;
    Platform::spawn(executor.executor(), record(recorder, &seen));
    executor.drain();

    ASSERT_TRUE(seen.playback.has_value());
    EXPECT_TRUE(seen.playback->empty());
    EXPECT_EQ(seen.application, "com.example.Editor");
    EXPECT_EQ(seen.snapshotFailure, CaptureError::noForeground());
    EXPECT_TRUE(seen.sameFeed);
    EXPECT_EQ(seen.eventIDs.size(), 1u);  // the buffered event is still delivered after stop
    EXPECT_TRUE(seen.ended);
}

TEST(PermissionStatus, AllGrantedAndJson) {
    EXPECT_TRUE(PermissionStatus{true}.allGranted());
    EXPECT_FALSE(PermissionStatus{false}.allGranted());
    EXPECT_EQ(PermissionStatus{true}.toJson(), Platform::Json::parse(R"({"accessibility":true})"));
    EXPECT_EQ(PermissionStatus::fromJson(Platform::Json::parse(R"({"accessibility":false})")), PermissionStatus{false});
    EXPECT_THROW(PermissionStatus::fromJson(Platform::Json::parse("{}")), Platform::DecodingError);
    EXPECT_THROW(PermissionStatus::fromJson(Platform::Json::parse(R"({"accessibility":1})")), Platform::DecodingError);
}

}  // namespace
