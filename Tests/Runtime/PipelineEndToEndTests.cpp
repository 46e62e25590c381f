// The recording pipeline end to end on a real desktop (Tests/Support/DesktopSession): the recorder
// and the collector over the AT-SPI layer and workspace with the Qt fixture in front, the runtime
// over a store in a temporary folder, and the real TolviModel worker, started by the model client,
// asking a language-model server on the loopback interface. The runtime's loops, the collector, the
// recorder and the model client keep virtual time on one manual executor; only the desktop, the
// worker and the server answer in real time, within bounded waits.

#include "Runtime/Runtime.hpp"

#include "Capture/Collector/Collector.hpp"
#include "Capture/Records/LocalContext.hpp"
#include "Domain/Focus/Cognition.hpp"
#include "Domain/Focus/FocusVerdict.hpp"
#include "Domain/TimeRange.hpp"
#include "Intelligence/IsolatedIntelligence.hpp"
#include "Intelligence/ModelErrorLog.hpp"
#include "LocalStore/Database/DatabaseTestSupport.hpp"
#include "LocalStore/Store/Store.hpp"
#include "LocalStore/Store/StoreTestSupport.hpp"
#include "Platform/Accessibility/AtspiAccessibility.hpp"
#include "Platform/Concurrency/Task.hpp"
#include "Runtime/RuntimeSchedule.hpp"
#include "Runtime/Support/RuntimeProbe.hpp"
#include "Runtime/Support/WatchedRecording.hpp"
#include "Runtime/WorkflowEvents.hpp"
#include "Support/DesktopCaptureTest.hpp"
#include "Support/LoopbackModelServer.hpp"
#include "semantic/Records/Platform.hpp"
#include "semantic/Registry/ParserRegistry.hpp"
#include "Support/BuildPaths.hpp"

#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace Runtime::Testing {
namespace {

namespace fs = std::filesystem;
using Platform::Instant;
using ::Testing::DesktopSession;
using ::Testing::LoopbackModelServer;

constexpr const char* fixtureID = "org.tolvi.DesktopFixture";
constexpr const char* fixtureTitle = "Fixture Form";
constexpr const char* completions = "/v1/chat/completions";
// What tells the two judgements' requests apart: the description in each one's answer schema.
constexpr const char* cognitionMarker = "Cognitive demand";
constexpr const char* relationMarker = "Relation to anchor";
constexpr const char* workerName = "TolviModel";

// The processes this process started that are still there (zombies included), by the name the
// kernel keeps for them.
std::vector<pid_t> childrenNamed(const std::string& name) {
    std::vector<pid_t> found;
    DIR* proc = ::opendir("/proc");
    if (!proc) return found;
    while (const dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0') continue;
        std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // "pid (comm) state ppid ...": the name may hold spaces and parentheses, so read from the
        // last ')'.
        const auto open = line.find('(');
        const auto close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close < open) continue;
        std::istringstream rest(line.substr(close + 1));
        std::string state;
        long parent = 0;
        rest >> state >> parent;
        if (parent == ::getpid() && line.substr(open + 1, close - open - 1) == name) found.push_back(static_cast<pid_t>(pid));
    }
    ::closedir(proc);
    return found;
}

class PipelineEndToEndTests : public ::Testing::DesktopCaptureTest {
protected:
    void SetUp() override {
        if (!session) GTEST_FAIL() << "no desktop session: " << startError;
        ::chmod(folder.path().c_str(), 0700);

        // The worker's own settings name the server; its answers: demanding 0.9 for every cognition
        // question, related 0.9 for every relation question.
        fs::create_directories(folder / "config" / "tolvi");
        std::ofstream(folder / "config" / "tolvi" / "language-model.json")
            << R"({"baseURL":"http://127.0.0.1:)" << server.port() << R"(/v1","model":"fixture-model"})";
        server.listModel("fixture-model");
        server.answerWhenBodyHas(completions, cognitionMarker,
                                 {.body = LoopbackModelServer::completionBody(R"({"demand":"demanding","confidence":0.9})"),
                                  .hold = true});
        server.answerWhenBodyHas(
            completions, relationMarker,
            {.body = LoopbackModelServer::completionBody(R"({"classification":"related","confidence":0.9})"), .hold = true});

        buildCapture({session->dataHome()}, pinnedLocal(), [this](Recording recorder) {
            watched = std::make_shared<WatchedRecording>(std::move(recorder));
            return watched;
        });
        store = LocalStore::Store::open({.url = folder / "activity.sqlite",
                                         .registry = semantic::ParserRegistry::builtins(),
                                         .executor = executor.executor(),
                                         .clock = clock});
        modelLog = std::make_shared<Intelligence::ModelErrorLog>(folder / "ModelErrors", 1048576,
                                                                 Intelligence::ModelErrorLog::Options{.clock = clock});
        auto model = std::make_shared<Intelligence::IsolatedIntelligence>(Intelligence::IsolatedIntelligence::Parameters{
            .executable = fs::path(BuildPaths::modelWorker()), .timeout = 30, .clock = clock, .environment = workerEnvironment()});
        runtime = Runtime::create({.capture = collector,
                                   .store = store,
                                   .model = std::move(model),
                                   .registry = semantic::ParserRegistry::builtins(),
                                   .modelLog = modelLog,
                                   .events = WorkflowEvents::create(executor.executor()),
                                   .clock = clock,
                                   .schedule = RuntimeSchedule::live(clock),
                                   .executor = executor.executor(),
                                   .local = pinnedLocal()});
        reader = Platform::spawn(executor.executor(), reading(runtime->updates(), snapshots));
    }

    // Ends everything the test started, also after a failure: the runtime's stop cancels a model
    // call in flight, whose worker the model client kills; then the collector, the snapshot reader,
    // and what still holds the workspace. A worker left over is a failure, and is ended here.
    void TearDown() override {
        if (runtime) {
            auto stopping = Platform::spawn(executor.executor(), runtime->stop());
            if (!settle([&] { return stopping.isDone(); })) ADD_FAILURE() << "the runtime did not stop";
            // The conversation of a cancelled request winds down on its own: let it end.
            Runtime& state = RuntimeProbe::state(runtime);
            if (!settle([&] {
                    const auto& execution = RuntimeProbe::evaluations(state).execution;
                    return !execution || execution->second.isDone();
                }))
                ADD_FAILURE() << "the model conversation did not end";
        }
        stopCapture();
        reader.cancel();
        executor.drain();
        runtime.reset();
        watched.reset();
        releaseCapture();

        if (!DesktopSession::waitUntil([] { return childrenNamed(workerName).empty(); }, 20.0)) {
            for (const pid_t pid : childrenNamed(workerName)) {
                ADD_FAILURE() << "a model worker outlived the test: " << pid;
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
        }
    }

    // Nothing of this process's environment but the sanitizers' options, which the worker keeps.
    std::vector<std::string> workerEnvironment() const {
        std::vector<std::string> environment{"HOME=" + folder.path().string(),
                                             "XDG_CONFIG_HOME=" + (folder / "config").string(), "LANG=en_US.UTF-8"};
        for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"}) {
            if (const char* value = std::getenv(name)) environment.push_back(std::string(name) + "=" + value);
        }
        return environment;
    }

    // Runs the executor until `done` (bounded in real time): the desktop, the worker and the server
    // answer on their own threads and processes meanwhile. Virtual time stands still.
    bool settle(const std::function<bool()>& done, double seconds = 60.0) override {
        return DesktopSession::waitUntil(
            [&] {
                executor.drain();
                return done();
            },
            seconds, 0.001);
    }
    // As settle, but virtual time moves on, so that the recorder's polling, the collector's samples
    // and the runtime's ticks come due: by 5 ms a round, less while a snapshot is being taken (a
    // walk cut short records the window without its text, and a slow application is walked less).
    bool advanceUntil(const std::function<bool()>& done, double seconds = 60.0) {
        return DesktopSession::waitUntil(
            [&] {
                executor.drain();
                if (done()) return true;
                clock->advance(watched ? watched->step(0.005) : 0.005);
                return done();
            },
            seconds, 0.001);
    }

    // The frames of the store, oldest first.
    std::vector<LocalStore::Observation> frames() {
        return LocalStore::Testing::storedFrames(*store);
    }
    std::vector<Domain::Assessment> attempts() {
        return store->assessments(Domain::TimeRange(Instant(0), clock->now() + 3600));
    }
    std::vector<LoopbackModelServer::Request> questions(const char* marker) const {
        std::vector<LoopbackModelServer::Request> found;
        for (auto& request : server.requests())
            if (request.target == completions && request.body.find(marker) != std::string::npos) found.push_back(request);
        return found;
    }
    std::string modelErrors() const {
        std::ifstream file(folder / "ModelErrors" / std::string(Intelligence::ModelErrorLog::currentName));
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    static Platform::Awaitable<void> reading(Platform::Stream<RuntimeSnapshot> updates,
                                             std::shared_ptr<std::vector<RuntimeSnapshot>> into) {
        for (;;) {
            auto next = updates.next();
            std::optional<RuntimeSnapshot> snapshot = co_await std::move(next);
            if (!snapshot) co_return;
            into->push_back(std::move(*snapshot));
        }
    }

    LocalStore::Testing::TemporaryDirectory folder;
    LoopbackModelServer server;
    std::shared_ptr<LocalStore::Store> store;
    std::shared_ptr<Intelligence::ModelErrorLog> modelLog;
    std::shared_ptr<Runtime> runtime;
    std::shared_ptr<std::vector<RuntimeSnapshot>> snapshots = std::make_shared<std::vector<RuntimeSnapshot>>();
    Platform::Task<void> reader;
    std::shared_ptr<WatchedRecording> watched;
};

// What the runtime holds that tells why a request ended: its generation against the request's, its
// faults, and the latest frame's validity against the clock.
std::string runtimeState(Runtime& state, const EvaluationRequests::Request& request) {
    std::ostringstream text;
    text << "generation " << RuntimeProbe::epoch(state) << " (the request's " << request.input.generation << "), "
         << (RuntimeProbe::running(state) ? "running" : "stopped") << (RuntimeProbe::storeFailed(state) ? ", store failed" : "")
         << (RuntimeProbe::captureFailed(state) ? ", capture failed" : "")
         << ", failure: " << RuntimeProbe::failure(state).value_or("none")
         << ", focus " << (RuntimeProbe::focusLive(state) ? "live" : "not live") << std::fixed << ", now "
         << RuntimeProbe::schedule(state).now().secondsSinceReference << ", latest frame "
         << (RuntimeProbe::latest(state) ? std::to_string(RuntimeProbe::latest(state)->frameID) + " valid through " +
                                              std::to_string(RuntimeProbe::latest(state)->validThrough.secondsSinceReference)
                                        : std::string("none"))
         << ", request deadline " << request.deadline.secondsSinceReference;
    return text.str();
}

std::string describe(const std::vector<LocalStore::Observation>& frames) {
    std::string text = std::to_string(frames.size()) + " frames:";
    for (const auto& frame : frames) {
        text += "\n  " + std::to_string(frame.frameID) + " [" + (frame.app && frame.app->appID ? *frame.app->appID : "-") +
                " | " + frame.window + " | " + std::string(LocalStore::rawValue(frame.status));
        text += " | text " + std::to_string(frame.fallback.size());
        for (const auto& gap : frame.gaps) text += " gap " + gap;
        text += "]";
    }
    return text;
}

TEST_F(PipelineEndToEndTests, TheFixturesDemandingMaterialOpensAnAttemptThatStopClosesWithTheShutdownGap) {
    if (!session->fixtureRunning()) session->startFixture();
    // The fixture in front, as the workspace sees it.
    ASSERT_TRUE(settle([&] {
        if (!layer->application(session->fixturePid())) return false;
        const auto front = workspace->frontmostApplication();
        return front && front->pid == session->fixturePid();
    })) << session->logs();

    auto starting = Platform::spawn(executor.executor(), runtime->start());
    ASSERT_TRUE(settle([&] { return starting.isDone(); })) << session->logs();
    Runtime& state = RuntimeProbe::state(runtime);
    ASSERT_TRUE(RuntimeProbe::running(state));

    // The fixture's window recorded with its parse becomes the latest frame.
    const auto fixtureFrame = [](const LocalStore::Observation& frame) {
        return frame.gaps.empty() && frame.app && frame.app->appID == fixtureID;
    };
    ASSERT_TRUE(advanceUntil([&] {
        const auto& latest = RuntimeProbe::latest(state);
        return latest && fixtureFrame(*latest) && latest->status != LocalStore::ParseStatus::pending;
    })) << describe(frames()) << session->logs();
    // After the start's restart gap, every window captured is the fixture's, on this platform.
    std::vector<LocalStore::Observation> recorded = frames();
    ASSERT_GE(recorded.size(), 2u);
    EXPECT_EQ(recorded.front().gaps, std::vector<std::string>{"restart"});
    for (auto frame = recorded.begin() + 1; frame != recorded.end(); ++frame) {
        if (!frame->app) continue;  // interface events delivered ahead of a window
        ASSERT_TRUE(fixtureFrame(*frame)) << describe(recorded);
        EXPECT_EQ(frame->app->platform, semantic::Platform::linux);
        EXPECT_EQ(frame->window, fixtureTitle);
    }

    // A tick begins the evaluation of the latest frame's context: one request, and one cognition
    // question about it, whose answer the server holds until the request has been looked at.
    // The worker answers a context without text (a window recorded before it showed any) with no
    // question, and a later tick tries again: the request awaited is one about the fixture's text.
    ASSERT_TRUE(advanceUntil([&] {
        const auto& current = RuntimeProbe::evaluations(state).current;
        return current && current->input.contexts.size() == 1 && !current->input.contexts.front().excerpt.empty();
    }, 120.0)) << "last evaluation at " << std::fixed << RuntimeProbe::lastEvaluation(state).secondsSinceReference
                 << ", now " << clock->now().secondsSinceReference << "\n"
                 << describe(frames());
    const std::optional<EvaluationRequests::Request> request = RuntimeProbe::evaluations(state).current;
    ASSERT_TRUE(request) << "no request: " << modelErrors();
    ASSERT_EQ(request->input.contexts.size(), 1u);
    const Domain::FocusInput::Context& asked = request->input.contexts.front();
    // A sample taken in the same moment as the tick may have moved `latest` on since.
    const std::optional<LocalStore::Observation> judged = store->observation(asked.frameID);
    ASSERT_TRUE(judged && fixtureFrame(*judged)) << describe(frames());
    EXPECT_LE(judged->capturedAt, RuntimeProbe::latest(state)->capturedAt);
    EXPECT_EQ(asked.app, judged->app->displayName);
    EXPECT_EQ(asked.title, fixtureTitle);
    EXPECT_FALSE(asked.gap);
    EXPECT_TRUE(asked.taskID) << "the fixture's material belongs to no task";
    EXPECT_EQ(request->input.cutoff, judged->capturedAt);
    EXPECT_EQ(request->input.generation, RuntimeProbe::epoch(state));
    EXPECT_EQ(request->deadline, judged->capturedAt + 30);
    // The worker is a sanitized process of its own: on two busy cores it takes a while to ask.
    ASSERT_TRUE(settle([&] { return !questions(cognitionMarker).empty(); }, 180.0))
        << "no model question: " << modelErrors() << "\n"
        << childrenNamed(workerName).size() << " workers alive, " << server.requests().size()
        << " requests to the server, the request " << (RuntimeProbe::evaluations(state).current ? "open" : "gone")
        << "\n" << runtimeState(state, *request) << "\n"
        << describe(frames()) << session->logs();
    EXPECT_NE(questions(cognitionMarker).front().body.find(fixtureTitle), std::string::npos);
    ASSERT_TRUE(RuntimeProbe::evaluations(state).current);
    EXPECT_EQ(RuntimeProbe::evaluations(state).current->id, request->id);
    // The question came from one worker process, which waits for its answer.
    EXPECT_EQ(childrenNamed(workerName).size(), 1u);

    // The answer, demanding 0.9, opens an attempt anchored on that context, and the request ends.
    const std::size_t published = snapshots->size();
    server.release();
    ASSERT_TRUE(settle([&] { return !RuntimeProbe::evaluations(state).current; })) << "the request did not end";
    const std::vector<Domain::Assessment> opened = attempts();
    ASSERT_EQ(opened.size(), 1u) << modelErrors();
    const Domain::Assessment attempt = opened.front();
    EXPECT_EQ(attempt.anchor, asked);
    EXPECT_EQ(attempt.cognition.demand, Domain::Cognition::Demand::demanding);
    EXPECT_EQ(attempt.cognition.confidence, 0.9);
    EXPECT_FALSE(attempt.closedAt);
    EXPECT_FALSE(attempt.closure);
    ASSERT_TRUE(RuntimeProbe::active(state));
    EXPECT_EQ(RuntimeProbe::active(state)->id, attempt.id);
    EXPECT_EQ(questions(cognitionMarker).size(), 1u);
    EXPECT_TRUE(questions(relationMarker).empty());
    // The worker ended with its answer.
    EXPECT_TRUE(childrenNamed(workerName).empty());

    // The snapshot the acceptance published: the fixture's task, a live focus on a new attempt.
    ASSERT_TRUE(settle([&] { return snapshots->size() > published; }));
    const RuntimeSnapshot after = snapshots->back();
    EXPECT_TRUE(after.running);
    EXPECT_FALSE(after.focus.suspended);
    EXPECT_EQ(after.focus.verdict, Domain::FocusVerdict::insufficientEvidence);
    EXPECT_EQ(after.focus.generation, RuntimeProbe::epoch(state));
    ASSERT_TRUE(after.currentTask);
    EXPECT_EQ(after.currentTask->appID, fixtureID);
    EXPECT_EQ(std::optional<std::string>(after.currentTask->id), asked.taskID);
    EXPECT_FALSE(after.failure);

    // The stop closes the attempt as ended by a gap and records the shutdown gap last.
    auto stopping = Platform::spawn(executor.executor(), runtime->stop());
    ASSERT_TRUE(settle([&] { return stopping.isDone(); })) << session->logs();
    const std::optional<Domain::Assessment> closed = store->assessment(attempt.id);
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->closure, Domain::Assessment::Closure::gap);
    EXPECT_EQ(closed->closedAt, clock->now());
    EXPECT_EQ(closed->anchor, asked);
    EXPECT_FALSE(RuntimeProbe::active(state));
    recorded = frames();
    ASSERT_FALSE(recorded.empty());
    EXPECT_EQ(recorded.back().gaps, std::vector<std::string>{"shutdown"});
    // The store keeps frame instants as Unix seconds: the way there and back may move the last bit.
    EXPECT_NEAR(recorded.back().capturedAt.secondsSinceReference, clock->now().secondsSinceReference, 1e-6);
    ASSERT_FALSE(snapshots->empty());
    EXPECT_FALSE(snapshots->back().running);

    // Nothing failed on the way.
    EXPECT_EQ(modelErrors(), "");
}

}  // namespace
}  // namespace Runtime::Testing
