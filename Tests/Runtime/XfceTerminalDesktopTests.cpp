// xfce4-terminal recorded on a real desktop (Support/ApplicationDesktopTest): identified by its
// window as the terminal (not by the settings entry that runs the same program), its buffer read
// into the terminal family's record, and its unchanged window stored at the capture's pace.

#include "Support/ApplicationDesktopTest.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace Runtime::Testing {
namespace {

constexpr const char* terminalID = "xfce4-terminal";
constexpr const char* bufferLine = "promenade-build: 240 of 240 parts linked";
constexpr const char* shellTitle = "promenade build";

class XfceTerminalDesktopTests : public ApplicationDesktopTest {};

TEST_F(XfceTerminalDesktopTests, TheTerminalIsIdentifiedAndItsBufferBecomesTheTerminalRecord) {
    // The shell names itself in the terminal's title, prints a line and waits.
    const std::string script = std::string("printf '\\033]0;") + shellTitle + "\\007'; echo '" + bufferLine +
                               "'; exec sleep 600";
    ASSERT_TRUE(launch("xfce4-terminal", {installed("xfce4-terminal"), "--disable-server", "-x", "sh", "-c", script}))
        << launchState() << session->logs() << session->programLog("xfce4-terminal");
    ASSERT_TRUE(startRecording());

    const auto holdsBuffer = [&](const RecordedBatch* entry) {
        return entry->batch.snapshot->textContent.find(bufferLine) != std::string::npos &&
               entry->batch.snapshot->windowTitle.find(shellTitle) != std::string::npos;
    };
    ASSERT_TRUE(advanceUntil([&] {
        const auto taken = snapshotsOf(terminalID);
        return std::any_of(taken.begin(), taken.end(), holdsBuffer);
    })) << describe() << session->programLog("xfce4-terminal");
    const Platform::Instant quietAt = clock->now();
    ASSERT_TRUE(advanceBy(15.0)) << describe();

    const auto taken = snapshotsOf(terminalID);
    const auto withBuffer = std::find_if(taken.begin(), taken.end(), holdsBuffer);
    ASSERT_NE(withBuffer, taken.end()) << describe();
    const RecordedBatch& entry = **withBuffer;
    const ruvuzavoreduvoz::TreeSnapshot& snapshot = *entry.batch.snapshot;
    EXPECT_EQ(snapshot.appName, "Xfce Terminal");
    EXPECT_EQ(snapshot.executable, "xfce4-terminal");

    // The terminal family's record: the buffer as the one item's body.
    ASSERT_TRUE(entry.parse) << describe();
    EXPECT_EQ(entry.parse->selectedParserID, "family.terminal") << describe() << "\n" << dump(snapshot);
    ASSERT_TRUE(entry.parse->outcome.projection()) << dump(snapshot);
    const auto& items = entry.parse->outcome.projection()->items();
    ASSERT_EQ(items.size(), 1u) << dump(snapshot);
    EXPECT_EQ(items[0].metadata.at("family"), "terminal");
    ASSERT_TRUE(items[0].body);
    EXPECT_NE(items[0].body->find(bufferLine), std::string::npos) << *items[0].body;

    // Stored: the terminal's identity, its window titled by the shell, the buffer as visible text.
    const std::vector<LocalStore::Observation> stored = frames();
    const auto frame = std::find_if(stored.begin(), stored.end(), [&](const LocalStore::Observation& observation) {
        return observation.frameID == entry.frameID;
    });
    ASSERT_NE(frame, stored.end());
    ASSERT_TRUE(frame->app);
    EXPECT_EQ(frame->app->appID, terminalID);
    EXPECT_EQ(frame->app->displayName, "Xfce Terminal");
    EXPECT_NE(frame->window.find(shellTitle), std::string::npos) << frame->window;
    EXPECT_NE(frame->fallback.find(bufferLine), std::string::npos) << frame->fallback;
    EXPECT_EQ(frame->status, LocalStore::ParseStatus::handled);

    // The unchanged window: snapshots a second or more apart, each holding until the next, at most
    // one per capture interval.
    std::size_t quiet = 0;
    const RecordedBatch* previous = nullptr;
    for (const RecordedBatch* next : taken) {
        EXPECT_TRUE(next->batch.gaps.empty()) << describe();
        if (previous) {
            EXPECT_GE(next->batch.capturedAt.secondsSinceReference - previous->batch.capturedAt.secondsSinceReference, 1.0)
                << describe();
            EXPECT_GE(previous->batch.validThrough, next->batch.capturedAt) << describe();
        }
        if (next->batch.capturedAt >= quietAt) ++quiet;
        previous = next;
    }
    EXPECT_LE(quiet, 6u) << describe();
    EXPECT_GE(quiet, 4u) << describe();
}

}  // namespace
}  // namespace Runtime::Testing
