#pragma once

// What the browser desktop suites share (BrowserChromiumDesktopTests, BrowserFirefoxDesktopTests):
// a private desktop session without the fixture, one browser per suite with a fresh profile, pages
// served on the loopback interface by the suite itself, and the capture pipeline over the real
// AT-SPI layer: the workspace, the recorder and the collector in virtual time on one manual
// executor, and each snapshot batch parsed by the built-in parser registry as the runtime's intake
// parses it. Only the desktop and the browser answer in real time, within
// bounded, polled waits.

#include "LocalStore/Store/Store.hpp"
#include "Runtime/Runtime.hpp"
#include "Runtime/Support/WatchedRecording.hpp"
#include "Support/DesktopCaptureTest.hpp"
#include "semantic/Registry/ParserRegistry.hpp"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace Runtime::Testing {

// Serves fixed HTML pages over HTTP/1.1 on 127.0.0.1, at a port the system picks, from a thread of
// its own; every connection gets one answer and is closed. Unknown paths get 404.
class PageServer {
public:
    PageServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 16) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("the page server cannot listen");
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~PageServer() {
        stopping_ = true;
        thread_.join();
        ::close(listener_);
    }
    PageServer(const PageServer&) = delete;
    PageServer& operator=(const PageServer&) = delete;

    void page(const std::string& path, const std::string& html) {
        std::lock_guard lock(mutex_);
        pages_[path] = html;
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    // How many requests for `path` have come in so far.
    int requests(const std::string& path) {
        std::lock_guard lock(mutex_);
        const auto found = requests_.find(path);
        return found == requests_.end() ? 0 : found->second;
    }

private:
    // Each connection on a thread of its own: browsers open connections ahead of their requests
    // and may leave one idle while they send the request on another.
    void serve() {
        while (!stopping_) {
            pollfd waiting{listener_, POLLIN, 0};
            if (::poll(&waiting, 1, 50) <= 0) continue;
            const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0) continue;
            connections_.emplace_back([this, connection] { answer(connection); });
        }
        for (std::thread& thread : connections_) thread.join();
    }

    void answer(int connection) {
        std::string request;
        char buffer[4096];
        const auto started = std::chrono::steady_clock::now();
        while (!stopping_ && request.find("\r\n\r\n") == std::string::npos &&
               std::chrono::steady_clock::now() - started < std::chrono::seconds(30)) {
            pollfd reading{connection, POLLIN, 0};
            if (::poll(&reading, 1, 50) <= 0) continue;
            const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
            if (got <= 0) break;
            request.append(buffer, static_cast<std::size_t>(got));
        }
        if (request.find("\r\n\r\n") == std::string::npos) {
            ::close(connection);
            return;
        }
        const std::size_t start = request.find(' ');
        const std::size_t end = start == std::string::npos ? start : request.find(' ', start + 1);
        const std::string path = end == std::string::npos ? std::string() : request.substr(start + 1, end - start - 1);
        std::string body;
        bool found = false;
        {
            std::lock_guard lock(mutex_);
            if (auto page = pages_.find(path); page != pages_.end()) {
                body = page->second;
                found = true;
            }
            ++requests_[path];
        }
        const std::string reply = std::string(found ? "HTTP/1.1 200 OK" : "HTTP/1.1 404 Not Found") +
                                  "\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\n"
                                  "Content-Length: " +
                                  std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        for (std::size_t sent = 0; sent < reply.size();) {
            const ssize_t wrote = ::send(connection, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
            if (wrote <= 0) break;
            sent += static_cast<std::size_t>(wrote);
        }
        ::close(connection);
    }

    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
    std::vector<std::thread> connections_;  // only the serving thread touches it
    std::mutex mutex_;
    std::map<std::string, std::string> pages_;
    std::map<std::string, int> requests_;
};

// One snapshot batch as the runtime reads it: the snapshot and the parse of its tree.
struct ParsedFrame {
    Capture::CaptureBatch batch;
    semantic::ParserChainResult parse;

    const ruvuzavoreduvoz::TreeSnapshot& snapshot() const { return *batch.snapshot; }
    // The texts of every node, one per line.
    std::string text() const {
        std::string joined;
        for (const auto& node : snapshot().nodes) {
            if (node.text.empty()) continue;
            joined += node.text;
            joined += '\n';
        }
        return joined;
    }
    // The parse's page item, when the page parser answered with one.
    std::optional<semantic::SemanticItem> page() const {
        if (parse.selectedParserID != "app.chrome.page" || !parse.outcome.projection()) return std::nullopt;
        for (const semantic::SemanticItem& item : parse.outcome.projection()->items())
            if (item.kind == semantic::SemanticKind::page) return item;
        return std::nullopt;
    }
};

// The parse of a snapshot batch by the built-in registry, as the runtime's intake parses it;
// `appID` stands in for the snapshot's application when given.
inline semantic::ParserChainResult parseBatch(const Capture::CaptureBatch& batch,
                                              std::optional<std::string> appID = std::nullopt) {
    ruvuzavoreduvoz::TreeSnapshot snapshot = *batch.snapshot;
    if (appID) snapshot.appID = *appID;
    LocalStore::Store::CaptureParse parsed = Runtime::parse(semantic::ParserRegistry::builtins(), snapshot, batch, 1);
    if (auto* failed = std::get_if<LocalStore::Store::CaptureParse::Failed>(&parsed.value))
        throw std::runtime_error("the snapshot does not parse: " + failed->reason);
    return std::move(std::get<LocalStore::Store::CaptureParse::Parsed>(parsed.value).result);
}

class BrowserDesktopTest : public ::Testing::DesktopCaptureTest {
protected:
    static void startSession() { startDesktop({.startFixture = false}); }

    // A fresh temporary folder, removed at the end of the suite.
    static std::filesystem::path temporaryFolder(const std::string& name) {
        std::string pattern = (std::filesystem::temp_directory_path() / ("tolvi-" + name + "-XXXXXX")).string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder");
        return pattern;
    }

    // The pipeline of one test: workspace, recorder and collector.
    void SetUp() override {
        if (!session) GTEST_FAIL() << "no desktop session: " << startError;
        if (browser <= 0) GTEST_FAIL() << "no browser: " << startError;
        buildCapture({session->dataHome(), "/usr/share"}, pinnedLocal(), [this](Recording recorder) {
            watched = std::make_shared<WatchedRecording>(std::move(recorder));
            return watched;
        });
    }

    void TearDown() override {
        stopCapture();
        consumer.cancel();
        executor.drain();
        watched.reset();
        releaseCapture();
    }

    // Runs the executor until `done` (bounded), moving virtual time on by half a millisecond for
    // each pause of a millisecond or more, and by a twentieth of one while a snapshot is being taken:
    // the browser answers in real time meanwhile, so a walk's time budget stands for at least twenty
    // times as much real time (a sanitized build on a busy machine reads elements several times slower
    // than a release build, and a browser starting on two busy cores slower still).
    bool settle(const std::function<bool()>& done, double seconds = 60.0) override {
        return ::Testing::DesktopSession::waitUntil(
            [&] {
                executor.drain();
                clock->advance(watched ? watched->step(0.0005) : 0.0005);
                executor.drain();
                return done();
            },
            seconds, 0.001);
    }

    // Starts the collector and keeps every batch it delivers, each snapshot batch parsed.
    void record() {
        bool started = false;
        auto starting = [](std::shared_ptr<Capture::Collector> collector, bool& started) -> Platform::Awaitable<void> {
            auto start = collector->start();
            co_await std::move(start);
            started = true;
        };
        auto startTask = Platform::spawn(executor.executor(), starting(collector, started));
        ASSERT_TRUE(settle([&] { return startTask.isDone(); })) << session->logs();
        ASSERT_TRUE(started) << "the collector did not start";
        auto consume = [](Platform::Stream<Capture::DeliveredBatch> stream,
                          std::vector<ParsedFrame>& frames) -> Platform::Awaitable<void> {
            for (;;) {
                auto next = stream.next();
                auto delivered = co_await std::move(next);
                if (!delivered) co_return;
                const Capture::CaptureBatch& batch = **delivered;
                if (!batch.snapshot) continue;
                frames.push_back(ParsedFrame{batch, parseBatch(batch)});
            }
        };
        consumer = Platform::spawn(executor.executor(), consume(collector->batches(), frames));
    }

    // The snapshot frames of `app` whose window title is `title`, in delivery order.
    std::vector<const ParsedFrame*> framesTitled(const std::string& app, const std::string& title) const {
        std::vector<const ParsedFrame*> found;
        for (const ParsedFrame& frame : frames)
            if (frame.snapshot().appID == app && frame.snapshot().windowTitle == title) found.push_back(&frame);
        return found;
    }

    // Whether the walk reached a shown page.
    static bool pageShown(const ParsedFrame& frame) {
        const auto& nodes = frame.snapshot().nodes;
        return std::any_of(nodes.begin(), nodes.end(), [](const ruvuzavoreduvoz::AccessibilityTreeNode& node) {
            return node.role == ruvuzavoreduvoz::TreeWalker::webAreaRole && node.onScreen != false;
        });
    }

    // Where a frame's window and its first page were, as a failure message shows them.
    static std::string geometry(const ParsedFrame& frame) {
        const auto text = [](const std::optional<ruvuzavoreduvoz::NodeBounds>& bounds) {
            if (!bounds) return std::string("(none)");
            return std::to_string(bounds->left) + "," + std::to_string(bounds->top) + " " +
                   std::to_string(bounds->width) + "x" + std::to_string(bounds->height);
        };
        std::string result = "window " + text(frame.snapshot().windowBounds);
        const auto& nodes = frame.snapshot().nodes;
        const auto page = std::find_if(nodes.begin(), nodes.end(), [](const ruvuzavoreduvoz::AccessibilityTreeNode& node) {
            return node.role == ruvuzavoreduvoz::TreeWalker::webAreaRole;
        });
        if (page == nodes.end()) return result + ", no page element";
        return result + ", page element " + text(page->bounds) + " on screen " +
               (page->onScreen ? (*page->onScreen ? "yes" : "no") : "(unknown)");
    }

    // The frames so far, for failure messages: each one's application, title, address and text.
    std::string describe() const {
        std::string text = std::to_string(frames.size()) + " frames:";
        for (const ParsedFrame& frame : frames)
            text += "\n" + frame.snapshot().appID + " \"" + frame.snapshot().windowTitle + "\" " +
                    frame.snapshot().browserURL.value_or("(no address)") + " (" +
                    std::to_string(frame.snapshot().nodes.size()) + " nodes" +
                    (frame.snapshot().truncated ? ", truncated" : "") +
                    (pageShown(frame) ? ", a page" : ", no page: " + geometry(frame)) + ")";
        if (!frames.empty()) text += "\nlast text: " + frames.back().text();
        return text;
    }

    // What a direct walk took once its task is done: the snapshot (none when the walk failed), and
    // how many frames had come in when the walk ended.
    struct Taken {
        std::optional<ruvuzavoreduvoz::TreeSnapshot> snapshot;
        std::size_t frames = 0;
    };
    struct Taking {
        Platform::Task<void> task;
        std::shared_ptr<Taken> taken;
    };

    // Starts a walk of the focused window of the frontmost application by `with`, on the test's
    // executor. What it takes is shared with the task, which may outlive the caller's wait.
    Taking startSnapshot(std::shared_ptr<ruvuzavoreduvoz::UiRecorder> with, ruvuzavoreduvoz::TreeWalkerConfig config) {
        auto taken = std::make_shared<Taken>();
        auto taking = [](std::shared_ptr<ruvuzavoreduvoz::UiRecorder> recorder, ruvuzavoreduvoz::TreeWalkerConfig config,
                         std::shared_ptr<Taken> taken, const std::vector<ParsedFrame>* frames) -> Platform::Awaitable<void> {
            try {
                auto walking = recorder->snapshot(std::move(config));
                taken->snapshot.emplace(co_await std::move(walking));
            } catch (...) {
                // A walk that fails takes nothing.
            }
            taken->frames = frames->size();
        };
        return {Platform::spawn(executor.executor(), taking(std::move(with), std::move(config), taken, &frames)), taken};
    }

    // A snapshot of the focused window of the frontmost application, taken directly by the
    // collector's recorder.
    std::optional<ruvuzavoreduvoz::TreeSnapshot> snapshotNow(ruvuzavoreduvoz::TreeWalkerConfig config) {
        const Taking taking = startSnapshot(recorder, std::move(config));
        settle([&] { return taking.task.isDone(); });
        return taking.taken->snapshot;
    }

    // Whether some node of `snapshot` holds `words` in its text.
    static bool holdsWords(const ruvuzavoreduvoz::TreeSnapshot& snapshot, const std::string& words) {
        return std::any_of(snapshot.nodes.begin(), snapshot.nodes.end(),
                           [&](const ruvuzavoreduvoz::AccessibilityTreeNode& node) {
                               return node.text.find(words) != std::string::npos;
                           });
    }

    // The frontmost application's id as the workspace sees it, once it is `pid`.
    bool waitForFront(pid_t pid, double seconds = 60.0) {
        return settle(
            [&] {
                const auto front = workspace->frontmostApplication();
                return front && front->pid == pid;
            },
            seconds);
    }

    // Gives `pid`'s window the keyboard focus and waits until the workspace has it in front.
    bool bringToFront(pid_t pid) { return focusWindowOf(pid) && waitForFront(pid); }

    // Runs one xdotool command in the session and waits for it (bounded).
    static bool xdotool(const std::vector<std::string>& arguments) {
        std::vector<std::string> command{"/usr/bin/xdotool"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        const pid_t pid = session->startProgram("xdotool", command);
        const auto status = session->waitForExit(pid, 30.0);
        return status && *status == 0;
    }

    // Gives the keyboard focus to the first shown top-level window of `pid` (there is no window
    // manager: the toolkit then activates the window itself).
    static bool focusWindowOf(pid_t pid) {
        std::vector<::Testing::DesktopSession::Window> windows;
        if (!::Testing::DesktopSession::waitUntil([&] { return !(windows = session->topLevelWindows(pid)).empty(); }, 60.0))
            return false;
        return xdotool({"windowfocus", std::to_string(windows.front().id)});
    }

    // The suite's browser: its pages, its profile, its process and its application id.
    static void TearDownTestSuite() {
        AtspiDesktopTest::TearDownTestSuite();
        delete server;
        server = nullptr;
        std::error_code ignored;
        std::filesystem::remove_all(profile, ignored);
    }


    // Opens `path` in the front tab, as a person would: the address field, the address, Return.
    // The address field takes the focus a moment after Ctrl+L; on a loaded machine the first keys
    // typed can reach the page instead, so the address is typed again until the page is asked for.
    static bool open(const std::string& path) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            const int before = server->requests(path);
            if (!xdotool({"key", "--clearmodifiers", "ctrl+l"}) ||
                !xdotool({"type", "--delay", "60", server->url(path)}) || !xdotool({"key", "Return"}))
                return false;
            if (::Testing::DesktopSession::waitUntil([&] { return server->requests(path) > before; }, 30.0)) return true;
        }
        return false;
    }

    // Whether the frame shows the page: its address, its title, its text and a page record that
    // holds the text.
    static ::testing::AssertionResult showsPage(const ParsedFrame& frame, const std::string& path,
                                                const std::string& title, const std::string& words) {
        if (frame.snapshot().browserURL != server->url(path))
            return ::testing::AssertionFailure() << "address " << frame.snapshot().browserURL.value_or("(none)");
        if (frame.text().find(words) == std::string::npos)
            return ::testing::AssertionFailure() << "text without \"" << words << "\": " << frame.text();
        const auto page = frame.page();
        if (!page) return ::testing::AssertionFailure() << "no page record";
        if (page->title != title) return ::testing::AssertionFailure() << "page title " << page->title.value_or("(none)");
        if (!page->body || page->body->find(words) == std::string::npos)
            return ::testing::AssertionFailure() << "page body " << page->body.value_or("(none)");
        return ::testing::AssertionSuccess();
    }

    // Whether one of the first two frames of the window titled `windowTitle` after frame `from`
    // shows the page, or one of the first two after the page became readable. A browser fills its
    // page a moment after it names the window, and on a busy machine it can still be filling it two
    // samples after the page was asked for: while the test waits, it reads the front window with a
    // recorder of its own, one walk after another, until a walk holds `words`; the frames in by the
    // end of that walk are the ones from before the page was readable. Not with the collector's
    // recorder: it would stand the test's complete walks in for its own cut ones. When no walk of the
    // test's holds the words, the first two frames after `from` decide alone. The wait ends as soon
    // as a frame looked at shows the page, once both pairs of frames are in (which needs a walk that
    // held the words), or after 240 s.
    ::testing::AssertionResult showsPageWithinTwoSamples(std::size_t from, const std::string& windowTitle,
                                                         const std::string& path, const std::string& title,
                                                         const std::string& words) {
        const auto ofWindow = [&](const ParsedFrame& frame) {
            return frame.snapshot().appID == browserID && frame.snapshot().windowTitle == windowTitle;
        };
        // The first two frames of the window after frame `start`.
        const auto candidates = [&](std::size_t start) {
            std::vector<const ParsedFrame*> found;
            for (std::size_t i = start; i < frames.size() && found.size() < 2; ++i)
                if (ofWindow(frames[i])) found.push_back(&frames[i]);
            return found;
        };
        const auto showsAmong = [&](std::size_t start) {
            for (const ParsedFrame* frame : candidates(start))
                if (showsPage(*frame, path, title, words)) return true;
            return false;
        };

        const auto probe = makeRecorder();
        // A budget well beyond the collector's: the walk tells when the browser offers the words,
        // not whether a walk on the collector's budget reaches them.
        ruvuzavoreduvoz::TreeWalkerConfig probeConfig;
        probeConfig.walkTimeoutOverride = 5.0;
        std::optional<Taking> probing;
        std::optional<std::size_t> readableFrom;
        int probeWalks = 0;
        // Looks at the walk that ended, if any, and starts the next one until one holds the words.
        const auto probeOn = [&] {
            if (readableFrom || (probing && !probing->task.isDone())) return;
            if (probing) {
                ++probeWalks;
                if (probing->taken->snapshot && holdsWords(*probing->taken->snapshot, words)) {
                    readableFrom = probing->taken->frames;
                    return;
                }
            }
            probing = startSnapshot(probe, probeConfig);
        };
        const auto shown = [&] { return showsAmong(from) || (readableFrom && showsAmong(*readableFrom)); };
        settle(
            [&] {
                probeOn();
                return shown() ||
                       (candidates(from).size() == 2 && readableFrom && candidates(*readableFrom).size() == 2);
            },
            240.0);
        // The walk still running holds the test's frames: it ends before the test goes on.
        settle([&] { return !probing || probing->task.isDone(); });

        const std::string reads = std::to_string(probeWalks) + " reads";
        const std::string readability =
            readableFrom ? "readable to a separate read after " + std::to_string(*readableFrom) +
                               " frames (asked for after " + std::to_string(from) + ", " + reads + ")"
                         : "a separate read never held the words (" + reads + ")";
        const auto found = candidates(from);
        if (found.empty())
            return ::testing::AssertionFailure() << "no frame of \"" << windowTitle << "\"; " << readability << "; "
                                                 << describe();
        if (shown()) return ::testing::AssertionSuccess();
        auto failure = ::testing::AssertionFailure();
        for (const ParsedFrame* frame : found) failure << showsPage(*frame, path, title, words).message() << "; ";
        failure << readability;
        if (readableFrom) {
            failure << ", then: ";
            for (const ParsedFrame* frame : candidates(*readableFrom))
                failure << showsPage(*frame, path, title, words).message() << "; ";
        }
        failure << "\n" << describe();
        // What followed, to tell a browser still filling its page from a recorder that missed it:
        // whether a later frame of the window shows the page, and whether a read of it now holds the
        // words.
        const auto later = [&] {
            for (std::size_t i = from; i < frames.size(); ++i)
                if (ofWindow(frames[i]) && showsPage(frames[i], path, title, words)) return true;
            return false;
        };
        const std::size_t before = frames.size();
        const bool caughtUp = settle(later, 30.0);
        failure << "\nwithin 30 s after: " << (frames.size() - before) << " frames, "
                << (caughtUp ? "one showing the page" : "none showing the page");
        const auto now = snapshotNow({});
        failure << "; a read now: "
                << (!now ? std::string("none")
                         : std::string(holdsWords(*now, words) ? "holds" : "lacks") + " the words (" +
                               std::to_string(now->nodes.size()) + " nodes" + (now->truncated ? ", truncated" : "") +
                               ")");
        return failure;
    }

    static inline PageServer* server = nullptr;
    static inline std::filesystem::path profile;
    static inline pid_t browser = -1;
    static inline std::string browserID;

    Platform::Task<void> consumer;
    std::vector<ParsedFrame> frames;
    std::shared_ptr<WatchedRecording> watched;
};

}  // namespace Runtime::Testing
