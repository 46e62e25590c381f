// The model conversations of evaluation requests over a real store, asking the real model client,
// whose workers are the scripted worker: its replies are picked by the material a prompt carries,
// it can fail a generation, hold a reply until the test lets it go, and logs each worker's start
// and end. The runtime's clock is virtual; the test waits only for the workers' answers.

#include "Runtime/Support/EvaluationScene.hpp"

#include "Intelligence/AppleIntelligence.hpp"
#include "Intelligence/IsolatedIntelligence.hpp"
#include "Intelligence/ModelQueue.hpp"
#include "LocalStore/Database/DatabaseTestSupport.hpp"
#include "Support/FaultVfs.hpp"
#include "Support/BuildPaths.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Runtime::Testing {
namespace {

using Context = Domain::FocusInput::Context;
using Domain::Assessment;
using Intelligence::AppleIntelligence;
using LocalStore::Testing::at;
using Platform::Instant;
using ::Testing::FaultVfs;

// The real model client, noting each question put to it before passing it on: "cognition <frame>"
// or "relation <anchor frame> <current frame>".
class NotedModel final : public Domain::FocusClassifying {
public:
    explicit NotedModel(Intelligence::IsolatedIntelligence client) : client_(std::move(client)) {}

    Platform::Awaitable<Domain::Cognition> cognition(Domain::FocusInput request) override {
        note("cognition " + std::to_string(request.contexts.front().frameID));
        return client_.cognition(std::move(request));
    }
    Platform::Awaitable<Domain::Relation> relation(Context anchor, Context current) override {
        note("relation " + std::to_string(anchor.frameID) + " " + std::to_string(current.frameID));
        return client_.relation(std::move(anchor), std::move(current));
    }

    std::vector<std::string> questions;
    // Called as each question is put, before the worker starts.
    std::function<void()> onQuestion;

private:
    void note(std::string question) {
        questions.push_back(std::move(question));
        if (onQuestion) onQuestion();
    }
    Intelligence::IsolatedIntelligence client_;
};

std::string readFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The scripted worker's folder: its script, its log of starts and ends, a FIFO on which the workers'
// process ids arrive and, when replies are held, the FIFO each reply waits on for one byte.
struct ScriptedWorker {
    LocalStore::Testing::TemporaryDirectory folder;
    int pids = -1;
    int replyGate = -1;
    std::shared_ptr<NotedModel> noted;

    explicit ScriptedWorker(bool holdReplies) {
        std::filesystem::create_directories(folder / "config");
        script({});
        EXPECT_EQ(::mkfifo((folder / "pids").c_str(), 0600), 0);
        pids = ::open((folder / "pids").c_str(), O_RDWR | O_CLOEXEC);  // never blocks, never ends
        if (holdReplies) {
            EXPECT_EQ(::mkfifo((folder / "reply.fifo").c_str(), 0600), 0);
            replyGate = ::open((folder / "reply.fifo").c_str(), O_RDWR | O_CLOEXEC);
        }
    }
    ~ScriptedWorker() {
        if (replyGate >= 0) ::close(replyGate);
        if (pids >= 0) ::close(pids);
    }
    ScriptedWorker(const ScriptedWorker&) = delete;
    ScriptedWorker& operator=(const ScriptedWorker&) = delete;

    // The model client over the scripted worker, with its deadlines on `clock`.
    std::shared_ptr<Domain::FocusClassifying> makeModel(std::shared_ptr<Platform::VirtualClock> clock) {
        std::vector<std::string> environment = {"HOME=" + folder.path().string(),
                                                "XDG_CONFIG_HOME=" + (folder / "config").string(),
                                                "LANG=en_US.UTF-8",
                                                "TOLVI_SCRIPTED_MODEL_SCRIPT=" + (folder / "script.json").string(),
                                                "TOLVI_SCRIPTED_MODEL_LOG=" + (folder / "workers.log").string(),
                                                "TOLVI_SCRIPTED_MODEL_PID=" + (folder / "pids").string()};
        if (replyGate >= 0) environment.push_back("TOLVI_SCRIPTED_MODEL_GATE=" + (folder / "reply.fifo").string());
        noted = std::make_shared<NotedModel>(
            Intelligence::IsolatedIntelligence({.executable = std::filesystem::path(BuildPaths::scriptedModelWorker()),
                                                .timeout = 30,
                                                .clock = std::move(clock),
                                                .environment = std::move(environment)}));
        return noted;
    }

    // The worker's replies, each picked by the prompt it answers.
    void script(const std::vector<nlohmann::json>& replies) {
        std::ofstream(folder / "script.json") << nlohmann::json{{"replies", replies}}.dump();
    }
    // The starts and ends the workers logged.
    std::string workers() const { return readFile(folder / "workers.log"); }
    // Waits for the next worker to start; its process id.
    pid_t awaitStart() const {
        std::string line;
        char byte = 0;
        while (::read(pids, &byte, 1) == 1 && byte != '\n') line += byte;
        return static_cast<pid_t>(std::stol(line));
    }
    void releaseReply() const { EXPECT_EQ(::write(replyGate, "r", 1), 1); }
};

// The prompt of a cognition question about `context`, whole.
std::string cognitionPrompt(const Context& context) {
    return AppleIntelligence::promptText(std::vector<AppleIntelligence::Material>{AppleIntelligence::Material::of(context)});
}
// The part of a relation prompt that names `current`, whatever the anchor.
std::string relationPart(const Context& current) {
    const std::string prompt = AppleIntelligence::promptText(
        AppleIntelligence::Comparison{.anchor = {}, .current = AppleIntelligence::Material::of(current)});
    return prompt.substr(prompt.find(",\"current\":"));
}

nlohmann::json cognitionReply(const Context& context, const std::string& demand, double confidence) {
    return {{"promptContains", cognitionPrompt(context)}, {"content", {{"demand", demand}, {"confidence", confidence}}}};
}
nlohmann::json relationReply(const Context& current, bool related, double confidence) {
    return {{"promptContains", relationPart(current)},
            {"content", {{"classification", related ? "related" : "unrelated"}, {"confidence", confidence}}}};
}
nlohmann::json failedCognition(const Context& context, const std::string& error) {
    return {{"promptContains", cognitionPrompt(context)}, {"generationError", error}};
}
nlohmann::json failedRelation(const Context& current, const std::string& error) {
    return {{"promptContains", relationPart(current)}, {"generationError", error}};
}

// A running runtime over recorded material that asks the scripted worker. The material: "r", the
// report an attempt "a" may be anchored on, at 0 s; "o1" and "o2", two pieces of another document
// (one task), at 9 s and 12 s; "n", notes of a third task, at 15 s and valid for 20 s, the latest
// capture. Now is 16 s.
struct ConversationScene : ScriptedWorker, EvaluationScene {
    explicit ConversationScene(bool holdReplies = false)
        : ScriptedWorker(holdReplies),
          EvaluationScene([this](std::shared_ptr<Platform::VirtualClock> clock) { return makeModel(std::move(clock)); }) {
        frames["r"] = material(0, "report", 3);
        frames["o1"] = material(9, "other one", 3, "/home/user/other.txt");
        frames["o2"] = material(12, "other two", 3, "/home/user/other.txt");
        frames["n"] = page("notes", 15, 20);
        latest(frames["n"]);
        clock->advance(at(16) - clock->now());
        executor.drain();
    }

    Context context(const std::string& name) { return contextOf(frames.at(name)); }
    std::vector<Context> contexts(const std::vector<std::string>& names) {
        std::vector<Context> result;
        for (const auto& name : names) result.push_back(context(name));
        return result;
    }
    // The question texts with frame ids replaced by the scene's names.
    std::vector<std::string> questions() const {
        std::vector<std::string> result;
        for (const std::string& question : noted->questions) {
            std::string named;
            std::size_t start = 0;
            while (start <= question.size()) {
                const std::size_t end = std::min(question.find(' ', start), question.size());
                std::string word = question.substr(start, end - start);
                for (const auto& [name, frame] : frames) {
                    if (word == std::to_string(frame)) word = name;
                }
                named += (named.empty() ? "" : " ") + word;
                start = end + 1;
            }
            result.push_back(named);
        }
        return result;
    }
    std::string nameOf(std::int64_t frame) const {
        for (const auto& [name, id] : frames) {
            if (id == frame) return name;
        }
        return std::to_string(frame);
    }

    // The attempt "a" on the report, stored and under way.
    Assessment followReport() {
        const Assessment attempt = this->attempt("a", frames["r"], 0);
        follow(attempt);
        return attempt;
    }

    // Starts a request of `names` whose conversation follows `attempt` (the active one when absent).
    EvaluationRequests::Request start(const std::vector<std::string>& names,
                                      std::optional<std::optional<Assessment>> attempt = std::nullopt) {
        const std::optional<Assessment> following = attempt ? *attempt : RuntimeProbe::active(state);
        RuntimeProbe::Started started = run(RuntimeProbe::startRequest(runtime, contexts(names), following));
        talk = started.conversation;
        return started.request;
    }
    // Runs the conversation last started to its end, waiting for its workers' answers.
    void finish() {
        executor.drain();
        while (!talk.isDone()) {
            if (executor.runOne() == 0) {
                ADD_FAILURE() << "the conversation waits for nothing that can come";
                return;
            }
        }
    }
    EvaluationRequests::Request converse(const std::vector<std::string>& names,
                                         std::optional<std::optional<Assessment>> attempt = std::nullopt) {
        EvaluationRequests::Request request = start(names, attempt);
        finish();
        return request;
    }

    // The active attempt's anchor and checks, by name and confidence.
    std::optional<std::string> activeAnchor() {
        const auto& active = RuntimeProbe::active(state);
        return active ? std::optional<std::string>(nameOf(active->anchor.frameID)) : std::nullopt;
    }
    std::vector<std::pair<std::string, double>> activeChecks() {
        std::vector<std::pair<std::string, double>> result;
        if (const auto& active = RuntimeProbe::active(state)) {
            for (const auto& check : active->checks) result.emplace_back(nameOf(check.context.frameID), check.confidence);
        }
        return result;
    }
    // The stored attempt "a": "absent", "open" or its closure.
    std::string reportAttempt() {
        const std::optional<Assessment> stored = store->assessment("a");
        if (!stored) return "absent";
        if (!stored->closedAt) return "open";
        return std::string(Domain::rawValue(*stored->closure));
    }
    std::optional<std::pair<std::string, std::int64_t>> unresolved() {
        const auto material = RuntimeProbe::unresolvedMaterial(state);
        if (!material) return std::nullopt;
        for (const auto& [name, frame] : frames) {
            if (context(name).materialID == material->first) return std::pair{name, material->second};
        }
        return std::pair{material->first, material->second};
    }

    std::map<std::string, std::int64_t> frames;
    Platform::Task<void> talk;
};

const std::vector<std::string> nothing{};

// What each answer leads to: which questions follow, what is applied and what stays unresolved.
TEST(ConversationTest, AnswersDecideTheQuestionsThatFollowAndWhatIsApplied) {
    struct Case {
        const char* name;
        bool attempt;  // the attempt "a" on the report is under way
        // A check of o1's material, without its task, known only to the conversation's copy of the
        // attempt: the store gives each material with its task, so only such a copy lets the
        // remembered confidence answer where the task set does not.
        std::optional<double> remembered;
        std::vector<std::string> contexts;
        std::function<std::vector<nlohmann::json>(ConversationScene&)> replies;
        std::vector<std::string> questions;
        std::optional<std::string> anchor;
        std::vector<std::pair<std::string, double>> checks;
        std::string reportAttempt;
        std::optional<std::pair<std::string, std::int64_t>> unresolved;
    };
    const std::vector<Case> cases = {
        {"demanding 0.9 begins an attempt; later material of its task is asked nothing", false, std::nullopt,
         {"o1", "o2"}, [](ConversationScene& t) { return std::vector{cognitionReply(t.context("o1"), "demanding", 0.9)}; },
         {"cognition o1"}, "o1", {{"o1", 0.9}}, "absent", std::nullopt},
        {"shallow leaves no attempt, so the next context is asked about its demand", false, std::nullopt,
         {"o1", "n"},
         [](ConversationScene& t) {
             return std::vector{cognitionReply(t.context("o1"), "shallow", 0.9),
                                cognitionReply(t.context("n"), "demanding", 0.8)};
         },
         {"cognition o1", "cognition n"}, "n", {{"n", 0.8}}, "absent", std::nullopt},
        {"related 0.8 adds a check; later material of its task is asked nothing", true, std::nullopt, {"o1", "o2"},
         [](ConversationScene& t) { return std::vector{relationReply(t.context("o1"), true, 0.8)}; },
         {"relation r o1"}, "r", {{"r", 0.9}, {"o1", 0.8}}, "open", std::nullopt},
        {"unrelated closes the attempt and the same context is asked about its demand", true, std::nullopt,
         {"o1", "o2"},
         [](ConversationScene& t) {
             return std::vector{relationReply(t.context("o1"), false, 0.9),
                                cognitionReply(t.context("o1"), "demanding", 0.8)};
         },
         {"relation r o1", "cognition o1"}, "o1", {{"o1", 0.8}}, "unrelated", std::nullopt},
        {"after an unrelated answer the new attempt's context is the anchor of the next question", true,
         std::nullopt, {"o1", "o2", "n"},
         [](ConversationScene& t) {
             return std::vector{relationReply(t.context("o1"), false, 0.9),
                                cognitionReply(t.context("o1"), "demanding", 0.8),
                                relationReply(t.context("n"), true, 0.9)};
         },
         {"relation r o1", "cognition o1", "relation o1 n"}, "o1", {{"o1", 0.8}, {"n", 0.9}}, "unrelated",
         std::nullopt},
        {"material in the map is related with the remembered confidence, unasked", true, 0.85, {"o1"},
         [](ConversationScene&) { return std::vector<nlohmann::json>{}; }, nothing, "r", {{"r", 0.9}, {"o1", 0.85}},
         "open", std::nullopt},
        {"an unusable remembered confidence leaves the material unresolved, unasked", true, 0.7, {"o1", "n"},
         [](ConversationScene&) { return std::vector<nlohmann::json>{}; }, nothing, "r", {{"r", 0.9}}, "open",
         std::pair<std::string, std::int64_t>{"o1", 1}},
        {"cognition unknown ends quietly", false, std::nullopt, {"o1", "n"},
         [](ConversationScene& t) { return std::vector{cognitionReply(t.context("o1"), "unknown", 0.9)}; },
         {"cognition o1"}, std::nullopt, {}, "absent", std::nullopt},
        {"cognition 0.7 ends quietly", false, std::nullopt, {"o1", "n"},
         [](ConversationScene& t) { return std::vector{cognitionReply(t.context("o1"), "demanding", 0.7)}; },
         {"cognition o1"}, std::nullopt, {}, "absent", std::nullopt},
        {"relation 0.74 leaves the material unresolved once", true, std::nullopt, {"o1", "n"},
         [](ConversationScene& t) { return std::vector{relationReply(t.context("o1"), true, 0.74)}; },
         {"relation r o1"}, "r", {{"r", 0.9}}, "open", std::pair<std::string, std::int64_t>{"o1", 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConversationScene t;
        std::optional<std::optional<Assessment>> copy;
        if (c.attempt) {
            const Assessment attempt = t.followReport();
            if (c.remembered) {
                Assessment known = attempt;
                Context material = t.context("o1").recorded();
                material.taskID.reset();
                known.checks.push_back({.context = material, .confidence = *c.remembered});
                copy = known;
            }
        }
        t.script(c.replies(t));
        RuntimeProbe::failure(t.state) = "kept";
        const std::int64_t epoch = RuntimeProbe::epoch(t.state);

        t.converse(c.contexts, copy);

        EXPECT_EQ(t.questions(), c.questions);
        EXPECT_EQ(t.activeAnchor(), c.anchor);
        EXPECT_EQ(t.activeChecks(), c.checks);
        EXPECT_EQ(t.reportAttempt(), c.reportAttempt);
        EXPECT_EQ(t.unresolved(), c.unresolved);
        EXPECT_EQ(RuntimeProbe::epoch(t.state), epoch) << "no boundary";
        EXPECT_FALSE(t.request().has_value()) << "the request ended";
        EXPECT_FALSE(RuntimeProbe::evaluations(t.state).execution.has_value()) << "its conversation forgotten";
        EXPECT_FALSE(std::filesystem::exists(t.logFile())) << "nothing logged";
        if (!c.anchor) {
            EXPECT_EQ(RuntimeProbe::failure(t.state), "kept");
        }
        if (RuntimeProbe::active(t.state)) {
            EXPECT_EQ(t.store->assessment(RuntimeProbe::active(t.state)->id), RuntimeProbe::active(t.state))
                << "what is active is stored";
        }
    }
}

// Material left unresolved by two requests in a row ends the attempt; other material in between
// starts the count again.
TEST(ConversationTest, OnlyTheSameMaterialUnresolvedTwiceInARowEndsTheAttempt) {
    struct Case {
        const char* name;
        std::vector<std::string> requests;  // one context each
        bool boundary;
        std::optional<std::pair<std::string, std::int64_t>> unresolved;
    };
    const std::vector<Case> cases = {
        {"A, A", {"o1", "o1"}, true, std::nullopt},
        {"A, B, A", {"o1", "n", "o1"}, false, std::pair<std::string, std::int64_t>{"o1", 1}},
        {"A, B", {"o1", "n"}, false, std::pair<std::string, std::int64_t>{"n", 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConversationScene t;
        const Assessment attempt = t.followReport();
        t.script({relationReply(t.context("o1"), true, 0.74), relationReply(t.context("n"), true, 0.6)});
        const std::int64_t epoch = RuntimeProbe::epoch(t.state);
        // The boundary's instant: the latest of o1's instant, the attempt's coverage and the latest
        // capture.
        const Instant expected =
            std::max({at(9), t.store->evaluation(attempt, t.clock->now()).through(), at(15)});

        for (const std::string& name : c.requests) t.converse({name});

        EXPECT_EQ(t.unresolved(), c.unresolved);
        const std::optional<Assessment> stored = t.store->assessment("a");
        ASSERT_TRUE(stored.has_value());
        if (c.boundary) {
            EXPECT_FALSE(RuntimeProbe::active(t.state).has_value());
            EXPECT_EQ(stored->closure, Assessment::Closure::gap);
            EXPECT_EQ(stored->closedAt, expected);
            EXPECT_EQ(RuntimeProbe::epoch(t.state), epoch + 1);
        } else {
            EXPECT_TRUE(RuntimeProbe::active(t.state).has_value());
            EXPECT_FALSE(stored->closedAt.has_value());
            EXPECT_EQ(RuntimeProbe::epoch(t.state), epoch);
        }
        EXPECT_FALSE(std::filesystem::exists(t.logFile()));
    }
}

// The second unresolved answer draws the boundary at the latest of the context's instant, the
// attempt's evaluated coverage and the latest capture; a coverage the store cannot read counts as
// the context's instant.
TEST(ConversationTest, TheBoundaryOfUnresolvedMaterialFallsAtTheLatestInstantKnown) {
    struct Case {
        const char* name;
        bool latestCapture;  // `latest` is the notes at 15 s, else none
        bool coverageUnreadable;
    };
    for (const Case& c : {Case{"the latest capture", true, false}, Case{"no capture: the coverage", false, false},
                          Case{"no capture, the coverage unreadable: the context", false, true}}) {
        SCOPED_TRACE(c.name);
        ConversationScene t(true);
        const Assessment attempt = t.followReport();
        t.script({relationReply(t.context("o1"), true, 0.74)});
        RuntimeProbe::setUnresolvedMaterial(t.state, t.context("o1").materialID, 1);
        // The store keeps what it evaluated: the unreadable coverage is never read before.
        Instant expected =
            c.coverageUnreadable ? at(9) : std::max(at(9), t.store->evaluation(attempt, t.clock->now()).through());
        if (c.latestCapture) expected = std::max(expected, at(15));

        t.start({"o1"});
        if (!c.latestCapture) RuntimeProbe::latest(t.state).reset();
        t.awaitStart();
        {
            // Only the coverage read fails: the boundary's own writes go through.
            std::optional<FaultVfs::Scope> faults;
            if (c.coverageUnreadable) faults.emplace(FaultVfs::Arming{FaultVfs::Operation::lock, SQLITE_IOERR_LOCK, 0, {}, 1});
            t.releaseReply();
            t.finish();
            if (c.coverageUnreadable) {
                EXPECT_EQ(FaultVfs::shared().failures(), 1);
            }
        }

        EXPECT_FALSE(RuntimeProbe::storeFailed(t.state)) << "the failed read is dropped";
        EXPECT_FALSE(RuntimeProbe::active(t.state).has_value());
        EXPECT_FALSE(t.unresolved().has_value()) << "cleared by the boundary";
        const std::optional<Assessment> stored = t.store->assessment("a");
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(stored->closure, Assessment::Closure::gap);
        EXPECT_EQ(stored->closedAt, expected);
    }
}

// A failed call of a current request is logged once as "focus" with its cause and clears the
// runtime's failure text; only a failed relation question leaves its material unresolved.
TEST(ConversationTest, AFailedCallOfTheCurrentRequestIsLoggedOnce) {
    struct Case {
        const char* name;
        bool attempt;
        bool relation;  // else a cognition question fails
    };
    for (const Case& c : {Case{"cognition", false, false}, Case{"relation", true, true}}) {
        SCOPED_TRACE(c.name);
        ConversationScene t;
        if (c.attempt) t.followReport();
        t.script({c.relation ? failedRelation(t.context("o1"), "rateLimited")
                             : failedCognition(t.context("o1"), "rateLimited")});
        RuntimeProbe::failure(t.state) = "an earlier failure";

        const EvaluationRequests::Request request = t.converse({"o1", "n"});

        EXPECT_EQ(t.questions(), std::vector<std::string>{c.relation ? "relation r o1" : "cognition o1"});
        const std::vector<nlohmann::json> lines = t.logLines();
        ASSERT_EQ(lines.size(), 1U);
        EXPECT_EQ(lines.front().at("operation"), "focus");
        EXPECT_EQ(lines.front().at("requestID"), request.id.text());
        EXPECT_EQ(lines.front().at("cause"), "rateLimited");
        EXPECT_FALSE(RuntimeProbe::failure(t.state).has_value());
        EXPECT_FALSE(t.request().has_value());
        if (c.relation) {
            EXPECT_EQ(t.unresolved(), (std::pair<std::string, std::int64_t>{"o1", 1}));
            EXPECT_EQ(t.reportAttempt(), "open");
        } else {
            EXPECT_FALSE(t.unresolved().has_value());
            EXPECT_FALSE(RuntimeProbe::active(t.state).has_value());
        }
    }
}

TEST(ConversationTest, ACallFailingAfterItsRequestEndedLogsNothing) {
    ConversationScene t(true);
    t.followReport();
    t.script({failedRelation(t.context("o1"), "rateLimited")});
    RuntimeProbe::failure(t.state) = "kept";
    const EvaluationRequests::Request request = t.start({"o1"});
    t.awaitStart();
    // The request ends without its conversation being cancelled: the call goes on and fails.
    ASSERT_TRUE(RuntimeProbe::evaluations(t.state).finish(request.id, false));
    t.releaseReply();
    t.finish();

    EXPECT_EQ(t.questions(), std::vector<std::string>{"relation r o1"});
    EXPECT_FALSE(std::filesystem::exists(t.logFile()));
    EXPECT_EQ(RuntimeProbe::failure(t.state), "kept");
    EXPECT_FALSE(t.unresolved().has_value()) << "not counted for a request no longer current";
    EXPECT_EQ(t.reportAttempt(), "open");
}

// Whatever ends a request while its worker holds a reply kills the worker; the conversation ends
// without logging, and no answer is applied.
TEST(ConversationTest, AnEndingDuringAHeldReplyKillsTheWorkerAndAppliesNothing) {
    struct Case {
        const char* name;
        std::function<Platform::Awaitable<void>(ConversationScene&)> ending;
    };
    const Case cases[] = {
        {"a boundary", [](ConversationScene& t) { return RuntimeProbe::hardBoundary(t.runtime, at(16)); }},
        {"a storage fault",
         [](ConversationScene& t) {
             return RuntimeProbe::storageFault(t.runtime, std::make_exception_ptr(std::runtime_error("disk gone")));
         }},
        {"stop", [](ConversationScene& t) { return t.runtime->stop(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConversationScene t(true);
        t.script({cognitionReply(t.context("o1"), "demanding", 0.9)});
        RuntimeProbe::failure(t.state).reset();
        t.start({"o1"});
        const pid_t worker = t.awaitStart();

        t.run(c.ending(t));
        t.finish();

        EXPECT_EQ(::kill(worker, 0), -1) << "the worker was killed and reaped";
        EXPECT_EQ(errno, ESRCH);
        EXPECT_EQ(t.workers(), "start\n") << "it never answered";
        EXPECT_FALSE(Intelligence::ModelQueue::shared().isBusy());
        EXPECT_FALSE(RuntimeProbe::active(t.state).has_value()) << "no answer applied";
        EXPECT_TRUE(t.store->assessments(Domain::TimeRange(at(-3600), at(3600))).empty()) << "no attempt stored";
        EXPECT_FALSE(std::filesystem::exists(t.logFile())) << "nothing logged";
        EXPECT_FALSE(t.request().has_value());
    }
}

// The conversation holds its runtime weakly: a runtime that goes away mid-call ends the call, and
// the conversation ends without a trace.
TEST(ConversationTest, ARuntimeGoneMidCallEndsItsConversationWithoutATrace) {
    ConversationScene t(true);
    t.script({cognitionReply(t.context("o1"), "demanding", 0.9)});
    const std::filesystem::path otherLog = t.directory / "OtherErrors";
    std::shared_ptr<Runtime> other = Runtime::create(
        {.capture = std::make_shared<ScriptedCapture>(),
         .store = t.store,
         .model = t.noted,
         .registry = semantic::ParserRegistry::builtins(),
         .modelLog = std::make_shared<Intelligence::ModelErrorLog>(otherLog, RuntimeHarness::modelLogBytes,
                                                                   Intelligence::ModelErrorLog::Options{.clock = t.clock}),
         .events = WorkflowEvents::create(t.executor.executor()),
         .clock = t.clock,
         .executor = t.executor.executor()});
    RuntimeProbe::running(RuntimeProbe::state(other)) = true;
    RuntimeProbe::latest(RuntimeProbe::state(other)) = *t.store->observation(t.frames["n"]);
    t.talk = t.run(RuntimeProbe::startRequest(other, t.contexts({"o1"}), std::nullopt)).conversation;
    const pid_t worker = t.awaitStart();

    const std::weak_ptr<Runtime> weak = other;
    other.reset();
    const bool gone = weak.expired();
    if (!gone) t.releaseReply();  // kept alive by its conversation: the call is let go so the test ends
    t.finish();

    EXPECT_TRUE(gone) << "the conversation held its runtime";
    EXPECT_EQ(::kill(worker, 0), -1) << "the worker was killed and reaped";
    EXPECT_EQ(errno, ESRCH);
    EXPECT_EQ(t.workers(), "start\n");
    EXPECT_FALSE(std::filesystem::exists(otherLog / "errors.jsonl"));
    EXPECT_TRUE(t.store->assessments(Domain::TimeRange(at(-3600), at(3600))).empty());
}

// A request cancelled with its call in flight: the next request's conversation asks nothing until
// the first conversation has ended and its worker is gone; the workers never overlap.
TEST(ConversationTest, TheNextConversationWaitsUntilTheCancelledOneHasEnded) {
    ConversationScene t(true);
    t.script({cognitionReply(t.context("n"), "demanding", 0.9)});
    t.tickAt(16);
    ASSERT_TRUE(t.request().has_value());
    const EvaluationRequests::Request first = *t.request();
    ASSERT_TRUE(RuntimeProbe::evaluations(t.state).execution.has_value());
    const Platform::Task<void> firstTalk = RuntimeProbe::evaluations(t.state).execution->second;
    const pid_t firstWorker = t.awaitStart();

    bool askedAfterTheFirstEnded = false;
    t.noted->onQuestion = [&] {
        askedAfterTheFirstEnded = firstTalk.isDone() && ::kill(firstWorker, 0) == -1 && errno == ESRCH;
    };
    // The first request ends as every ending ends it; the next tick makes the next request at once.
    ASSERT_TRUE(RuntimeProbe::evaluations(t.state).finish(first.id, true));
    RuntimeProbe::lastEvaluationField(t.state) = Instant::distantPast();
    t.run(RuntimeProbe::tick(t.runtime));
    ASSERT_TRUE(t.request().has_value());
    ASSERT_NE(t.request()->id, first.id);
    ASSERT_TRUE(RuntimeProbe::evaluations(t.state).execution.has_value());
    t.talk = RuntimeProbe::evaluations(t.state).execution->second;

    // The first worker is gone once the second is asked for; then the second answers.
    while (t.noted->questions.size() < 2) {
        if (t.executor.runOne() == 0) break;
    }
    ASSERT_EQ(t.questions(), (std::vector<std::string>{"cognition n", "cognition n"}));
    EXPECT_TRUE(askedAfterTheFirstEnded);
    t.awaitStart();
    t.releaseReply();
    t.finish();

    EXPECT_EQ(t.workers().substr(0, 12), "start\nstart\n") << t.workers();
    EXPECT_EQ(t.workers().find("while another worker lives"), std::string::npos);
    EXPECT_EQ(t.activeAnchor(), "n") << "the second answer applied";
    EXPECT_FALSE(std::filesystem::exists(t.logFile())) << "a cancelled call logs nothing";
}

}  // namespace
}  // namespace Runtime::Testing
