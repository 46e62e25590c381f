// The model client with real worker processes: the scripted worker (its language model answers
// from a script), the stand-in worker for answers no worker would give, and the real TolviModel.
// Deadlines run on a virtual clock and the requests on a manual executor; the test waits only on
// the worker processes' pipes and FIFOs.

#include "Intelligence/IsolatedIntelligence.hpp"

#include "Domain/ErrorIdentity.hpp"
#include "Intelligence/ModelError.hpp"
#include "Intelligence/ModelFailurePrinting.hpp"
#include "Intelligence/ModelQueue.hpp"
#include "Intelligence/WorkerFailure.hpp"
#include "Intelligence/WorkerResponse.hpp"
#include "Localization/Localized.hpp"
#include "Localization/Override.hpp"
#include "Platform/Concurrency/CancellationError.hpp"
#include "Platform/Concurrency/ManualExecutor.hpp"
#include "Platform/Concurrency/Task.hpp"
#include "Platform/Concurrency/VirtualClock.hpp"
#include "Platform/Foundation/Json.hpp"
#include "Support/BuildPaths.hpp"

#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/use_awaitable.hpp>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <thread>

using Domain::FocusInput;
using Intelligence::IsolatedIntelligence;
using Intelligence::ModelError;
using Intelligence::ModelFailure;
using Intelligence::ModelQueue;
using Intelligence::WorkerFailure;
using Platform::Awaitable;

namespace {

constexpr const char* editorJson =
    R"({"app":"Editor","at":786000000.5,"excerpt":"int main() {}","frameID":7,"interactions":["typed"],)"
    R"("materialID":"m1","revision":2,"title":"main.cpp","validThrough":786000006.0})";

FocusInput editorInput() {
    return FocusInput::fromJson(
        Platform::Json::parse(std::string(R"({"contexts":[)") + editorJson + R"(],"cutoff":786000001.0,"generation":3})"));
}
FocusInput::Context editorContext() { return FocusInput::Context::fromJson(Platform::Json::parse(editorJson)); }

// Replies by the kind of prompt: a relation prompt names its "anchor".
constexpr const char* answeringScript = R"({"replies":[
    {"promptContains":"\"anchor\"","content":{"classification":"related","confidence":0.8}},
    {"promptContains":"\"content\"","content":{"demand":"demanding","confidence":0.9}}]})";

const Domain::Cognition demanding{.demand = Domain::Cognition::Demand::demanding, .confidence = 0.9};

std::string readFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// What one request gave.
struct Outcome {
    bool done = false;
    std::optional<Domain::Cognition> cognition;
    std::optional<Domain::Relation> relation;
    std::exception_ptr error;

    // The identity chain of the error, or "answer".
    std::string describe() const {
        return error ? Domain::ErrorIdentity::text(Domain::ErrorIdentity::chain(error)) : std::string("answer");
    }
    template <class E>
    std::optional<E> errorOf() const {
        try {
            if (error) std::rethrow_exception(error);
        } catch (const E& e) {
            return e;
        } catch (...) {
        }
        return std::nullopt;
    }
    bool timedOut() const {
        const auto e = errorOf<ModelError>();
        return e && e->kind() == ModelError::Kind::timedOut;
    }
    bool cancelled() const { return Platform::isCancellation(error); }
};

Awaitable<void> askCognition(IsolatedIntelligence client, FocusInput input, std::shared_ptr<Outcome> outcome) {
    try {
        auto asking = client.cognition(std::move(input));
        outcome->cognition = co_await std::move(asking);
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
}

Awaitable<void> askRelation(IsolatedIntelligence client, std::shared_ptr<Outcome> outcome) {
    try {
        auto asking = client.relation(editorContext(), editorContext());
        outcome->relation = co_await std::move(asking);
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
}

Awaitable<void> holdGate(std::shared_ptr<std::optional<ModelQueue::Guard>> slot) {
    auto acquiring = ModelQueue::shared().acquire();
    *slot = co_await std::move(acquiring);
}

// A clock whose timers never fire: only the requests' own reading of the time can see the deadline.
class HeldTimersClock final : public Platform::Clock {
public:
    Platform::Instant now() const override { return time_.now(); }
    double uptime() const override { return time_.uptime(); }
    double continuous() const override { return time_.continuous(); }
    Awaitable<void> sleep(double) override { return time_.sleep(std::numeric_limits<double>::max()); }
    void schedule(double, std::function<void()>) override {}
    void advance(double seconds) { time_.advance(seconds); }

private:
    Platform::VirtualClock time_;
};

struct Request {
    Platform::Task<void> task;
    std::shared_ptr<Outcome> outcome;
};

// A folder for the worker's script, log, process ids and reply gate, and requests made on a manual
// executor whose deadlines run on a virtual clock.
class IsolatedIntelligenceTest : public ::testing::Test {
protected:
    IsolatedIntelligenceTest() {
        folder_ = std::filesystem::temp_directory_path() /
                  ("isolated-intelligence-" + std::to_string(::getpid()) + "-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(folder_ / "config");
        std::ofstream(folder_ / "script.json") << answeringScript;
    }
    ~IsolatedIntelligenceTest() override {
        gate_.reset();
        if (replyGate_ >= 0) ::close(replyGate_);
        if (pids_ >= 0) ::close(pids_);
        manual_.drain();
        std::filesystem::remove_all(folder_);
    }

    std::vector<std::string> environment() const {
        std::vector<std::string> names = {"HOME=" + folder_.string(),
                                          "XDG_CONFIG_HOME=" + (folder_ / "config").string(),
                                          "LANG=en_US.UTF-8",
                                          "TOLVI_SCRIPTED_MODEL_SCRIPT=" + (folder_ / "script.json").string(),
                                          "TOLVI_SCRIPTED_MODEL_LOG=" + log().string(),
                                          "TOLVI_SCRIPTED_MODEL_PID=" + pidPath().string()};
        if (replyGate_ >= 0) names.push_back("TOLVI_SCRIPTED_MODEL_GATE=" + (folder_ / "reply.fifo").string());
        return names;
    }

    IsolatedIntelligence client(double timeout = 30, std::shared_ptr<Platform::Clock> clock = nullptr) const {
        return IsolatedIntelligence({.executable = std::filesystem::path(BuildPaths::scriptedModelWorker()),
                                     .timeout = timeout,
                                     .clock = clock ? clock : clock_,
                                     .environment = environment()});
    }

    Request cognition(const IsolatedIntelligence& client) {
        auto outcome = std::make_shared<Outcome>();
        return {Platform::spawn(manual_.executor(), askCognition(client, editorInput(), outcome)), outcome};
    }
    Request cognitionIn(Localization::Language language, const IsolatedIntelligence& client) {
        auto outcome = std::make_shared<Outcome>();
        auto asking = askCognition(client, editorInput(), outcome);
        auto bound = Localization::override.withValue(language, std::move(asking));
        return {Platform::spawn(manual_.executor(), std::move(bound)), outcome};
    }
    Request relation(const IsolatedIntelligence& client) {
        auto outcome = std::make_shared<Outcome>();
        return {Platform::spawn(manual_.executor(), askRelation(client, outcome)), outcome};
    }

    // Runs the executor until the request has ended, waiting on the workers' pipes as needed.
    const Outcome& finish(const Request& request) {
        manual_.drain();
        while (!request.outcome->done) {
            if (manual_.runOne() == 0) {
                ADD_FAILURE() << "the request waits for nothing that can come";
                break;
            }
        }
        return *request.outcome;
    }

    // The test holds the gate, as a request in flight would.
    void takeGate() {
        Platform::spawn(manual_.executor(), holdGate(gate_));
        manual_.drain();
        ASSERT_TRUE(gate_->has_value());
    }
    void releaseGate() {
        gate_->reset();
        manual_.drain();
    }

    // Every worker's reply waits until the test lets it go, one byte each.
    void holdReplies() {
        const auto path = folder_ / "reply.fifo";
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        replyGate_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC);  // never blocks, never reaches its end
        ASSERT_GE(replyGate_, 0);
    }
    void releaseReply() { ASSERT_EQ(::write(replyGate_, "r", 1), 1); }

    // Workers' process ids arrive on a FIFO, so that the test can wait for a worker's start.
    void watchStarts() {
        ASSERT_EQ(::mkfifo(pidPath().c_str(), 0600), 0);
        pids_ = ::open(pidPath().c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(pids_, 0);
    }
    pid_t awaitStart() {
        std::string line;
        char byte = 0;
        while (::read(pids_, &byte, 1) == 1 && byte != '\n') line += byte;
        return static_cast<pid_t>(std::stol(line));
    }

    std::filesystem::path log() const { return folder_ / "log.txt"; }
    std::filesystem::path pidPath() const { return folder_ / "pids"; }

    std::filesystem::path folder_;
    Platform::ManualExecutor manual_;
    std::shared_ptr<Platform::VirtualClock> clock_ =
        std::make_shared<Platform::VirtualClock>(Platform::VirtualClock::Parameters{.executor = &manual_});
    std::shared_ptr<std::optional<ModelQueue::Guard>> gate_ = std::make_shared<std::optional<ModelQueue::Guard>>();
    int replyGate_ = -1;
    int pids_ = -1;
};

const char* const scriptedWorker = BuildPaths::scriptedModelWorker();
const char* const workerStub = BuildPaths::workerStub();

}  // namespace

TEST_F(IsolatedIntelligenceTest, RequestsThatCannotRunFailAtOnceWithoutAWorker) {
    takeGate();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        std::optional<std::filesystem::path> executable;
        double timeout;
        std::string expected;
    };
    const Case cases[] = {
        {"no executable", std::nullopt, 30, Domain::ErrorIdentity::text(Domain::ErrorIdentity::chain(WorkerFailure::missing()))},
        {"timeout 0", scriptedWorker, 0, "Intelligence.ModelError 2"},
        {"timeout -1", scriptedWorker, -1, "Intelligence.ModelError 2"},
        {"timeout infinite", scriptedWorker, infinity, "Intelligence.ModelError 2"},
        {"timeout NaN", scriptedWorker, nan, "Intelligence.ModelError 2"},
    };
    for (const Case& c : cases) {
        const IsolatedIntelligence client({.executable = c.executable, .timeout = c.timeout, .clock = clock_,
                                           .environment = environment()});
        const Request request = cognition(client);
        manual_.drain();  // no waiting on anything: not the held gate, not a worker
        ASSERT_TRUE(request.outcome->done) << c.name;
        EXPECT_EQ(request.outcome->describe(), c.expected) << c.name;
    }
    EXPECT_EQ(ModelQueue::shared().waiting(), 0u);
    EXPECT_FALSE(std::filesystem::exists(log()));
    releaseGate();
    EXPECT_FALSE(ModelQueue::shared().isBusy());
}

TEST_F(IsolatedIntelligenceTest, AnswersAndFailuresOfTheWorker) {
    const std::string relationAnswer = R"({"relation":{"_0":{"confidence":0.8,"related":true}}})";
    const std::string cognitionAnswer = R"({"cognition":{"_0":{"confidence":0.9,"demand":"demanding"}}})";
    const std::string notAnAnswer = R"({"answer":{"_0":1}})";
    const std::string noAnswerText = Domain::ErrorIdentity::text(Domain::ErrorIdentity::chain([&] {
        try {
            Intelligence::WorkerResponse::fromJson(Platform::Json::parse(notAnAnswer));
        } catch (...) {
            return std::current_exception();
        }
        return std::exception_ptr();
    }()));
    ASSERT_NE(noAnswerText.find("Platform.DecodingError"), std::string::npos) << noAnswerText;
    const std::string unexpected =
        Domain::ErrorIdentity::text(Domain::ErrorIdentity::chain(WorkerFailure::unexpectedOperation()));
    const auto stubAnswering = [](const std::string& answer) {
        return std::vector<std::string>{"WORKER_STUB_MODE=answer", "WORKER_STUB_ANSWER=" + answer};
    };

    struct Case {
        const char* name;
        bool relation;  // else a cognition
        std::filesystem::path executable;
        std::vector<std::string> environment;
        std::optional<std::string> script;
        std::string expected;  // "answer" or the error's identity text
        std::optional<ModelFailure> failure{};
    };
    const std::vector<Case> cases = {
        {"cognition", false, scriptedWorker, environment(), std::nullopt, "answer"},
        {"relation", true, scriptedWorker, environment(), std::nullopt, "answer"},
        {"relation answer to a cognition", false, workerStub, stubAnswering(relationAnswer), std::nullopt, unexpected},
        {"cognition answer to a relation", true, workerStub, stubAnswering(cognitionAnswer), std::nullopt, unexpected},
        {"output that is no answer", false, workerStub, stubAnswering(notAnAnswer), std::nullopt, noAnswerText},
        {"worker exit status", false, workerStub, {"WORKER_STUB_MODE=exit", "WORKER_STUB_STATUS=3"}, std::nullopt,
         Domain::ErrorIdentity::text(Domain::ErrorIdentity::chain(WorkerFailure::exit(3)))},
        {"failure answer", false, scriptedWorker, environment(), R"({"replies":[{"generationError":"refusal"}]})",
         "", ModelFailure({.cause = "refusal", .identities = {{"Platform.GenerationError", 8}}, .metrics = {{"promptBytes", 175}}})},
        {"failure answer with a message", false, scriptedWorker, environment(), R"({"availability":"notEnabled"})", "",
         ModelFailure({.cause = "notEnabled",
                       .metrics = {{"promptBytes", 175}},
                       .userMessage = Localization::text("请在系统设置中开启 Apple Intelligence",
                                                         Localization::Language::english)})},
        {"next request after the failures", false, scriptedWorker, environment(), std::nullopt, "answer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(folder_ / "script.json", std::ios::trunc) << c.script.value_or(answeringScript);
        const IsolatedIntelligence client({.executable = c.executable, .timeout = 30, .clock = clock_,
                                           .environment = c.environment});
        const Request request = c.relation ? relation(client) : cognition(client);
        const Outcome& outcome = finish(request);
        if (c.failure) {
            const auto failure = outcome.errorOf<ModelFailure>();
            ASSERT_TRUE(failure) << outcome.describe();
            EXPECT_EQ(*failure, *c.failure);
            EXPECT_EQ(failure->userMessage(), c.failure->userMessage());
        } else {
            EXPECT_EQ(outcome.describe(), c.expected);
        }
        if (c.expected == "answer" && !c.relation) {
            EXPECT_EQ(outcome.cognition, demanding);
        }
        if (c.expected == "answer" && c.relation) {
            ASSERT_TRUE(outcome.relation);
            EXPECT_TRUE(outcome.relation->related);
            EXPECT_EQ(outcome.relation->confidence, 0.8);
        }
        EXPECT_FALSE(ModelQueue::shared().isBusy());  // the next request gets the gate
        EXPECT_EQ(clock_->pendingTimers(), 0u);       // the deadline was called off
    }
}

TEST_F(IsolatedIntelligenceTest, WaitersStartTheirWorkersInArrivalOrderAndADeadlineAtTheGateLeavesTheQueue) {
    takeGate();
    const Request french = cognitionIn(Localization::Language::french, client(10));
    const Request late = cognitionIn(Localization::Language::italian, client(5));
    const Request german = cognitionIn(Localization::Language::german, client(10));
    const Request japanese = cognitionIn(Localization::Language::japanese, client(10));
    manual_.drain();
    EXPECT_EQ(ModelQueue::shared().waiting(), 4u);

    clock_->advance(5);  // the second request's deadline passes at the gate
    ASSERT_TRUE(late.outcome->done);
    EXPECT_TRUE(late.outcome->timedOut()) << late.outcome->describe();
    EXPECT_EQ(ModelQueue::shared().waiting(), 3u);
    EXPECT_FALSE(std::filesystem::exists(log()));

    releaseGate();
    for (const Request* request : {&french, &german, &japanese}) {
        EXPECT_EQ(finish(*request).cognition, demanding) << request->outcome->describe();
    }
    EXPECT_EQ(readFile(log()), "start\nend fr\nstart\nend de\nstart\nend ja\n");
    EXPECT_FALSE(ModelQueue::shared().isBusy());
}

TEST_F(IsolatedIntelligenceTest, ACancellationAtTheGateLeavesNoTrace) {
    takeGate();
    const Request cancelled = cognition(client());
    const Request next = cognition(client());
    manual_.drain();
    EXPECT_EQ(clock_->pendingTimers(), 2u);

    cancelled.task.cancel();
    manual_.drain();
    ASSERT_TRUE(cancelled.outcome->done);
    EXPECT_TRUE(cancelled.outcome->cancelled()) << cancelled.outcome->describe();
    EXPECT_TRUE(ModelQueue::shared().isBusy());
    EXPECT_EQ(ModelQueue::shared().waiting(), 1u);
    EXPECT_EQ(clock_->pendingTimers(), 1u);

    releaseGate();
    EXPECT_EQ(finish(next).cognition, demanding);
    EXPECT_EQ(readFile(log()), "start\nend en\n");
    EXPECT_FALSE(ModelQueue::shared().isBusy());
}

TEST_F(IsolatedIntelligenceTest, AWaiterHandedTheGateAsItIsCancelledStartsNoWorker) {
    takeGate();
    const Request request = cognition(client());
    manual_.drain();
    ASSERT_EQ(ModelQueue::shared().waiting(), 1u);

    // The cancellation and the hand-over both reach the waiter before it runs again.
    request.task.cancel();
    gate_->reset();
    manual_.drain();
    ASSERT_TRUE(request.outcome->done);
    EXPECT_TRUE(request.outcome->cancelled()) << request.outcome->describe();
    EXPECT_FALSE(ModelQueue::shared().isBusy());
    EXPECT_FALSE(std::filesystem::exists(log()));
}

TEST_F(IsolatedIntelligenceTest, TheDeadlineDuringARunKillsTheWorkerBeforeTheCallReturns) {
    holdReplies();
    watchStarts();
    const Request request = cognition(client(10));
    manual_.drain();
    const pid_t worker = awaitStart();
    clock_->advance(9.5);
    EXPECT_FALSE(request.outcome->done);
    clock_->advance(0.5);
    const Outcome& outcome = finish(request);
    EXPECT_TRUE(outcome.timedOut()) << outcome.describe();
    EXPECT_EQ(::kill(worker, 0), -1);
    EXPECT_EQ(errno, ESRCH);
    EXPECT_EQ(readFile(log()), "start\n");  // it never got to answer
    EXPECT_FALSE(ModelQueue::shared().isBusy());
}

TEST_F(IsolatedIntelligenceTest, AnAnswerExaminedAtTheDeadlineTimesOut) {
    holdReplies();
    watchStarts();
    auto clock = std::make_shared<HeldTimersClock>();
    const Request request = cognition(client(10, clock));
    manual_.drain();
    awaitStart();
    clock->advance(10);  // no timer fires: only the worker task's own look at the clock decides
    releaseReply();
    const Outcome& outcome = finish(request);
    EXPECT_TRUE(outcome.timedOut()) << outcome.describe();
    EXPECT_EQ(readFile(log()), "start\nend en\n");  // the worker did answer
    EXPECT_FALSE(ModelQueue::shared().isBusy());
}

TEST(IsolatedIntelligenceWorkerExecutable, FindsTheRealWorkerBesideTheTestProgram) {
    const auto found = IsolatedIntelligence::workerExecutable();
    ASSERT_TRUE(found);
    EXPECT_TRUE(std::filesystem::equivalent(*found, BuildPaths::modelWorker()));

    // The real worker with no language model set up: a usable cognition fails "notEnabled".
    const auto folder = std::filesystem::temp_directory_path() / ("isolated-real-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "config");
    const IsolatedIntelligence client({.executable = found,
                                       .timeout = 30,
                                       .environment = std::vector<std::string>{"HOME=" + folder.string(),
                                                                               "XDG_CONFIG_HOME=" + (folder / "config").string(),
                                                                               "LANG=en_US.UTF-8"}});
    Platform::ManualExecutor manual;
    auto outcome = std::make_shared<Outcome>();
    Platform::spawn(manual.executor(), askCognition(client, editorInput(), outcome));
    manual.drain();
    while (!outcome->done && manual.runOne() > 0) {
    }
    std::filesystem::remove_all(folder);
    ASSERT_TRUE(outcome->done);
    const auto failure = outcome->errorOf<ModelFailure>();
    ASSERT_TRUE(failure) << outcome->describe();
    EXPECT_EQ(failure->cause(), "notEnabled");
}

TEST(IsolatedIntelligenceWorkerExecutable, OnlyARegularExecutableFileCounts) {
    const auto root = std::filesystem::temp_directory_path() / ("isolated-executable-" + std::to_string(::getpid()));
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;  // makes "TolviModel" in the folder
        bool found;
    };
    const auto file = [](std::filesystem::perms permissions) {
        return [permissions](const std::filesystem::path& path) {
            std::ofstream(path) << "#!/bin/sh\n";
            std::filesystem::permissions(path, permissions);
        };
    };
    using P = std::filesystem::perms;
    const Case cases[] = {
        {"executable file", file(P::owner_all | P::group_read | P::group_exec), true},
        {"file without execute permission", file(P::owner_read | P::owner_write), false},
        {"directory", [](const std::filesystem::path& path) { std::filesystem::create_directory(path); }, false},
        {"missing file", [](const std::filesystem::path&) {}, false},
    };
    for (const Case& c : cases) {
        const auto folder = root / c.name;
        std::filesystem::create_directories(folder);
        c.make(folder / "TolviModel");
        const auto found = IsolatedIntelligence::workerExecutable(folder);
        EXPECT_EQ(found.has_value(), c.found) << c.name;
        if (found) {
            EXPECT_EQ(*found, folder / "TolviModel");
        }
    }
    std::filesystem::remove_all(root);
}

// Many requests from several tasks on several threads, some cancelled at random moments: all end,
// and the workers' log shows that no worker started while another one lived.
TEST_F(IsolatedIntelligenceTest, ConcurrentRequestsRunOneWorkerAtATime) {
    asio::io_context io;
    const IsolatedIntelligence shared = IsolatedIntelligence({.executable = std::filesystem::path(scriptedWorker),
                                                              .timeout = 120,
                                                              .environment = environment()});
    struct Tally {
        std::atomic<int> answered{0};
        std::atomic<int> cancelled{0};
        std::atomic<int> other{0};
    };
    auto tally = std::make_shared<Tally>();
    constexpr int tasks = 8;
    constexpr int perTask = 25;
    const auto caller = [](IsolatedIntelligence client, std::shared_ptr<Tally> tally, unsigned seed) -> Awaitable<void> {
        std::mt19937 random(seed);
        const Platform::Executor executor = co_await asio::this_coro::executor;
        for (int i = 0; i < perTask; ++i) {
            auto outcome = std::make_shared<Outcome>();
            Platform::Task<void> request = Platform::spawn(executor, askCognition(client, editorInput(), outcome));
            if (random() % 3 == 0) {
                for (unsigned hops = random() % 64; hops > 0; --hops) co_await asio::post(executor, asio::use_awaitable_t<Platform::Executor>());
                request.cancel();
            }
            co_await request.value();
            if (outcome->cognition == demanding) {
                ++tally->answered;
            } else if (outcome->cancelled()) {
                ++tally->cancelled;
            } else {
                ++tally->other;
            }
        }
    };
    std::vector<Platform::Task<void>> callers;
    for (int t = 0; t < tasks; ++t) callers.push_back(Platform::spawn(io.get_executor(), caller(shared, tally, 1000u + t)));
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) threads.emplace_back([&io] { io.run(); });
    for (auto& thread : threads) thread.join();

    for (const auto& c : callers) EXPECT_TRUE(c.isDone());
    EXPECT_EQ(tally->answered + tally->cancelled, tasks * perTask);
    EXPECT_EQ(tally->other, 0);
    EXPECT_GT(tally->cancelled, 0);
    EXPECT_GT(tally->answered, 0);
    const std::string text = readFile(log());
    EXPECT_EQ(text.find("while another worker lives"), std::string::npos);
    EXPECT_NE(text.find("start\nend en\n"), std::string::npos);
    EXPECT_FALSE(ModelQueue::shared().isBusy());
}
