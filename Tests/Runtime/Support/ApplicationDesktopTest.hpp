#pragma once

// A real desktop application recorded the way the application records it: the AT-SPI layer and
// workspace, the recorder and the collector over them, each snapshot turned into captured nodes,
// adapted into a semantic tree and parsed by the built-in parser registry, and every batch
// recorded by a store in a temporary folder and acknowledged. The session
// (Tests/Support/DesktopSession) runs no fixture: the suite starts its application itself.
//
// The recorder, the collector and the store keep virtual time on one manual executor; only the
// desktop answers in real time. Virtual time moves on in steps of 10 ms while no snapshot is being
// taken, and of 0.05 ms while one is (so that a walk waiting for the worker's slot gets its turn but
// a slow walk on a busy machine costs the walk budget little), so frames follow the capture's own
// rules, not the machine's load.

#include "LocalStore/Database/DatabaseTestSupport.hpp"
#include "LocalStore/Store/Store.hpp"
#include "LocalStore/Store/StoreTestSupport.hpp"
#include "Runtime/Runtime.hpp"
#include "Runtime/Support/WatchedRecording.hpp"
#include "Support/DesktopCaptureTest.hpp"
#include "semantic/Registry/ParserRegistry.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Runtime::Testing {

// A batch as the test saw it: the batch, the stored frame's id and the parse handed to the store.
struct RecordedBatch {
    Capture::CaptureBatch batch;
    std::int64_t frameID = 0;
    std::optional<semantic::ParserChainResult> parse;
};

class ApplicationDesktopTest : public ::Testing::DesktopCaptureTest {
protected:
    static void SetUpTestSuite() { startDesktop({.startFixture = false}); }

    void SetUp() override {
        if (!session) GTEST_FAIL() << "no desktop session: " << startError;
        ::chmod(folder.path().c_str(), 0700);
        // The session's entries, then the system's, where the packages put theirs.
        buildCapture({session->dataHome(), "/usr/local/share", "/usr/share"}, pinnedLocal(), [this](Recording recorder) {
            watched = std::make_shared<WatchedRecording>(std::move(recorder));
            return watched;
        });
        store = LocalStore::Store::open({.url = folder / "activity.sqlite",
                                         .registry = semantic::ParserRegistry::builtins(),
                                         .executor = executor.executor(),
                                         .clock = clock});
    }

    void TearDown() override {
        stopCapture(30.0);
        consumer.cancel();
        executor.drain();
        watched.reset();
        releaseCapture();
        store.reset();
    }

    // Starts `arguments` in the session and waits (bounded) until the layer knows it and its
    // window is the active one; false when it does not get there. The session runs no window
    // manager: the window gets the keyboard's focus as a person would give it, by a click into it,
    // at least a second apart (two close clicks are a double click). A GTK window that had activated
    // itself tells of losing and regaining the focus a moment after the click; on a busy machine
    // that comes late, so the window counts as in front only once a few seconds have passed since
    // the last click, or a recording that starts at once would see nothing in front for a moment.
    bool launch(const std::string& name, const std::vector<std::string>& arguments,
                const std::vector<std::string>& environment = {}) {
        using Steady = std::chrono::steady_clock;
        pid = session->startProgram(name, arguments, environment);
        std::optional<Steady::time_point> lastClick;
        bool seenInFront = false;
        return settle(
            [&] {
                if (!layer->application(pid)) return false;
                const auto front = workspace->frontmostApplication();
                if (front && front->pid == pid) {
                    seenInFront = true;
                    return !lastClick || Steady::now() - *lastClick >= clickSettling;
                }
                // Once in front, a moment without the focus is the toolkit's own: no more clicks.
                if (seenInFront || (lastClick && Steady::now() - *lastClick < clickSpacing)) return false;
                const auto windows = session->topLevelWindows(pid);
                if (windows.empty()) return false;
                const auto largest = std::max_element(windows.begin(), windows.end(), [](const auto& a, const auto& b) {
                    return a.width * a.height < b.width * b.height;
                });
                session->click(largest->x + largest->width / 2, largest->y + largest->height / 2);
                lastClick = Steady::now();
                return false;
            },
            60.0);
    }
    static constexpr std::chrono::seconds clickSpacing{1};
    static constexpr std::chrono::seconds clickSettling{3};

    // The path of an installed program (the session starts programs by path); empty when missing.
    static std::string installed(const std::string& name) {
        for (const char* dir : {"/usr/local/bin", "/usr/bin", "/bin"}) {
            const std::filesystem::path path = std::filesystem::path(dir) / name;
            if (::access(path.c_str(), X_OK) == 0) return path.string();
        }
        return {};
    }

    // Where a launch stands, for failure messages.
    std::string launchState() {
        std::string text = "pid " + std::to_string(pid) + ": ";
        text += layer->application(pid) ? "on the accessibility bus" : "not on the accessibility bus";
        text += ", " + std::to_string(session->topLevelWindows(pid).size()) + " windows shown";
        const auto front = workspace->frontmostApplication();
        text += ", in front: " + (front ? std::to_string(front->pid.value_or(-1)) + " " + front->id.value_or("-") : "none");
        for (const auto& registered : layer->applications())
            text += "\n  registered " + std::to_string(registered.pid) + " " + registered.name;
        return text + "\n";
    }

    // Starts the collector and the consumer that parses, records and acknowledges every batch.
    bool startRecording() {
        auto starting = Platform::spawn(executor.executor(), collector->start());
        if (!settle([&] { return starting.isDone(); })) return false;
        consumer = Platform::spawn(executor.executor(), consume(collector, store, recorded));
        return true;
    }

    // Runs the executor until `done`, within `seconds` of real time, moving virtual time on as the
    // header says.
    bool advanceUntil(const std::function<bool()>& done, double seconds = 120.0) {
        return ::Testing::DesktopSession::waitUntil(
            [&] {
                executor.drain();
                if (done()) return true;
                clock->advance(watched->step(0.01));
                executor.drain();
                return done();
            },
            seconds, 0.001);
    }
    // Lets `virtualSeconds` pass (bounded by `seconds` of real time).
    bool advanceBy(double virtualSeconds, double seconds = 180.0) {
        const double end = clock->uptime() + virtualSeconds;
        return advanceUntil([&] { return clock->uptime() >= end; }, seconds);
    }
    // Runs the executor without moving virtual time.
    bool settle(const std::function<bool()>& done, double seconds = 30.0) override {
        return ::Testing::DesktopSession::waitUntil(
            [&] {
                executor.drain();
                return done();
            },
            seconds, 0.001);
    }

    std::vector<LocalStore::Observation> frames() { return LocalStore::Testing::storedFrames(*store); }

    // The batches with a snapshot of the application's window, in delivery order.
    std::vector<const RecordedBatch*> snapshotsOf(const std::string& appID) const {
        std::vector<const RecordedBatch*> found;
        for (const auto& entry : *recorded)
            if (entry.batch.snapshot && entry.batch.snapshot->appID == appID) found.push_back(&entry);
        return found;
    }

    // What went by, for failure messages: each batch's window, gaps, events, and the start of its text.
    std::string describe() const {
        std::string text = std::to_string(recorded->size()) + " batches:";
        for (const auto& entry : *recorded) {
            const auto& batch = entry.batch;
            text += "\n  " + std::to_string(batch.capturedAt.secondsSinceReference - start.secondsSinceReference) + " ";
            if (batch.snapshot) {
                text += batch.snapshot->appID + " | " + batch.snapshot->appName + " | " + batch.snapshot->windowTitle +
                        " | nodes " + std::to_string(batch.snapshot->nodes.size()) +
                        (batch.snapshot->truncated ? " truncated" : "") + " | valid " +
                        std::to_string(batch.validThrough.secondsSinceReference - batch.capturedAt.secondsSinceReference) +
                        " | " + batch.snapshot->textContent.substr(0, 80);
            } else {
                text += "no snapshot";
            }
            for (const auto& gap : batch.gaps) text += " | gap " + std::string(ruvuzavoreduvoz::text(gap.cause));
            for (const auto& event : batch.events) text += " | " + std::string(ruvuzavoreduvoz::text(event.data.eventType));
            if (entry.parse && entry.parse->selectedParserID) text += " | parser " + *entry.parse->selectedParserID;
        }
        return text;
    }

    // Every node of a snapshot, one a line, indented by depth: role, subrole, title, text, value.
    static std::string dump(const ruvuzavoreduvoz::TreeSnapshot& snapshot) {
        std::string text;
        for (const auto& node : snapshot.nodes) {
            text += std::string(static_cast<std::size_t>(node.depth) * 2, ' ') + node.role;
            if (node.subrole) text += " [" + *node.subrole + "]";
            if (node.title) text += " title=\"" + node.title->substr(0, 60) + "\"";
            if (!node.text.empty()) text += " text=\"" + node.text.substr(0, 60) + "\"";
            if (node.value) text += " value=\"" + node.value->substr(0, 60) + "\"";
            text += "\n";
        }
        return text;
    }

    // The parse the runtime's intake makes of a snapshot batch.
    static std::optional<LocalStore::Store::CaptureParse> parse(const Capture::CaptureBatch& batch) {
        if (!batch.snapshot) return std::nullopt;
        return Runtime::parse(semantic::ParserRegistry::builtins(), *batch.snapshot, batch, 0);
    }

    static Platform::Awaitable<void> consume(std::shared_ptr<Capture::Collector> collector,
                                             std::shared_ptr<LocalStore::Store> store,
                                             std::shared_ptr<std::vector<RecordedBatch>> into) {
        Platform::Stream<Capture::DeliveredBatch> stream = collector->batches();
        for (;;) {
            auto next = stream.next();
            std::optional<Capture::DeliveredBatch> batch = co_await std::move(next);
            if (!batch) co_return;
            const Capture::CaptureBatch& taken = **batch;
            std::optional<LocalStore::Store::CaptureParse> parsed = parse(taken);
            const LocalStore::Store::Recorded stored = store->record(taken, parsed);
            RecordedBatch entry{.batch = taken, .frameID = stored.receipt.frameID, .parse = std::nullopt};
            if (parsed) {
                if (const auto* done = std::get_if<LocalStore::Store::CaptureParse::Parsed>(&parsed->value))
                    entry.parse = done->result;
            }
            into->push_back(std::move(entry));
            auto acknowledging = collector->acknowledge(stored.receipt);
            co_await std::move(acknowledging);
        }
    }

    LocalStore::Testing::TemporaryDirectory folder;
    std::shared_ptr<WatchedRecording> watched;
    std::shared_ptr<LocalStore::Store> store;
    std::shared_ptr<std::vector<RecordedBatch>> recorded = std::make_shared<std::vector<RecordedBatch>>();
    Platform::Task<void> consumer;
    pid_t pid = -1;
};

}  // namespace Runtime::Testing
