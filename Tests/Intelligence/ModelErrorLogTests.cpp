// The model error log on real files in a temporary folder, with a fixed clock and process id, and
// the system log read through a recording sink.

#include "Intelligence/ModelErrorLog.hpp"

#include "Intelligence/ModelError.hpp"
#include "Platform/Concurrency/VirtualClock.hpp"
#include "Platform/Foundation/IsoTime.hpp"
#include "Platform/Foundation/Json.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>

using Intelligence::ModelErrorLog;
using Intelligence::ModelFailure;

namespace {
namespace modelErrorLogTests {

class RecordingSink final : public Platform::Log::Sink {
public:
    void write(const Platform::Log::Entry& entry) override {
        std::lock_guard lock(mutex_);
        entries_.push_back(entry);
    }
    std::vector<Platform::Log::Entry> entries() const {
        std::lock_guard lock(mutex_);
        return entries_;
    }
    // The messages, each checked to be at the error level under the model's category.
    std::vector<std::string> messages() const {
        std::vector<std::string> texts;
        for (const auto& entry : entries()) {
            EXPECT_EQ(entry.level, Platform::Log::Level::error) << entry.message;
            EXPECT_EQ(entry.subsystem, "app.tolvi.mac");
            EXPECT_EQ(entry.category, "Model");
            texts.push_back(entry.message);
        }
        return texts;
    }

private:
    mutable std::mutex mutex_;
    std::vector<Platform::Log::Entry> entries_;
};

std::string readFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

unsigned mode(const std::filesystem::path& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

const Platform::Uuid requestID = *Platform::Uuid::parse("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
const ModelFailure timedOut = ModelFailure::from(Intelligence::ModelError::timedOut());

class ModelErrorLogTest : public ::testing::Test {
protected:
    ModelErrorLogTest() {
        folder_ = std::filesystem::temp_directory_path() /
                  ("model-error-log-" + std::to_string(::getpid()) + "-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(folder_);
        previousSink_ = Platform::Log::setSink(sink_);
    }
    ~ModelErrorLogTest() override {
        Platform::Log::setSink(previousSink_);
        std::filesystem::remove_all(folder_);
    }

    std::unique_ptr<ModelErrorLog> log(std::filesystem::path directory,
                                       std::uintmax_t maxBytes = ModelErrorLog::defaultMaxBytes) const {
        return std::make_unique<ModelErrorLog>(std::move(directory), maxBytes,
                                               ModelErrorLog::Options{.clock = clock_, .pid = 1234});
    }
    // The line (with its line feed) that a record of `failure` as `operation` writes.
    static std::string lineOf(const ModelFailure& failure, const std::string& operation) {
        ModelErrorLog::Entry entry{.at = "2025-01-02T03:04:05Z",
                                   .pid = 1234,
                                   .operation = operation,
                                   .requestID = requestID,
                                   .cause = failure.cause(),
                                   .identities = failure.identities(),
                                   .counts = failure.metrics()};
        return entry.json() + "\n";
    }

    std::filesystem::path folder_;
    std::shared_ptr<Platform::VirtualClock> clock_ = std::make_shared<Platform::VirtualClock>(
        Platform::VirtualClock::Parameters{.now = *Platform::IsoTime::parse("2025-01-02T03:04:05.750Z")});
    std::shared_ptr<RecordingSink> sink_ = std::make_shared<RecordingSink>();
    std::shared_ptr<Platform::Log::Sink> previousSink_;
};

TEST_F(ModelErrorLogTest, GoldenLineAndMirror) {
    const auto directory = folder_ / "a" / "b";
    log(directory)->record(timedOut, "focus", requestID);
    const std::string golden =
        R"({"at":"2025-01-02T03:04:05Z","pid":1234,"operation":"focus","requestID":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F",)"
        R"("cause":"timeout","identities":[{"domain":"Intelligence.ModelError","code":2}],"counts":{}})"
        "\n";
    const std::string written = readFile(directory / "errors.jsonl");
    EXPECT_EQ(written, golden);
    EXPECT_EQ(written.size(), 203u);
    EXPECT_FALSE(std::filesystem::exists(directory / "errors.previous.jsonl"));
    EXPECT_EQ(sink_->messages(), std::vector<std::string>{"focus: timeout (Intelligence.ModelError 2)"});

    log(directory)->record(ModelFailure({.cause = "timeout"}), "focus", requestID);
    EXPECT_EQ(sink_->messages().back(), "focus: timeout ()");
}

TEST_F(ModelErrorLogTest, CountsTakeTheFailuresMetricsOverTheCallersCounts) {
    const ModelFailure failure({.cause = "refusal", .metrics = {{"b", 2}, {"promptBytes", 9}}});
    log(folder_)->record(failure, "focus", requestID, {{"a", 1}, {"promptBytes", 5}});
    const std::string line = readFile(folder_ / "errors.jsonl");
    EXPECT_NE(line.find(R"("counts":{"a":1,"b":2,"promptBytes":9}})"), std::string::npos) << line;
}

TEST_F(ModelErrorLogTest, RotationBeforeALineWouldPassTheLimit) {
    const std::string line = lineOf(timedOut, "focus");
    const std::uintmax_t limit = ModelErrorLog::defaultMaxBytes;
    struct Case {
        const char* name;
        std::uintmax_t maxBytes;
        std::optional<std::size_t> current;   // bytes in errors.jsonl before the record
        bool previous;                        // an older errors.previous.jsonl exists
        bool rotated;
    };
    const Case cases[] = {
        {"line reaches the limit exactly", limit, limit - line.size(), true, false},
        {"line would pass the limit by one byte", limit, limit - line.size() + 1, true, true},
        {"no older generation to delete", limit, limit - line.size() + 1, false, true},
        {"an empty file is never rotated", 10, 0, true, false},
        {"a line over the limit into a missing file", 10, std::nullopt, false, false},
        {"a line over the limit after a rotation", 10, 1, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto directory = folder_ / "rotation";
        std::filesystem::remove_all(directory);
        std::filesystem::create_directories(directory);
        const std::string before = c.current ? std::string(*c.current, 'x') : std::string();
        if (c.current) std::ofstream(directory / "errors.jsonl", std::ios::binary) << before;
        if (c.previous) std::ofstream(directory / "errors.previous.jsonl", std::ios::binary) << "older";

        log(directory, c.maxBytes)->record(timedOut, "focus", requestID);

        if (c.rotated) {
            EXPECT_EQ(readFile(directory / "errors.previous.jsonl"), before);
            EXPECT_EQ(readFile(directory / "errors.jsonl"), line);
        } else {
            EXPECT_EQ(readFile(directory / "errors.jsonl"), before + line);
            EXPECT_EQ(std::filesystem::exists(directory / "errors.previous.jsonl"), c.previous);
        }
    }
}

TEST_F(ModelErrorLogTest, CancelledRecordsTouchNothing) {
    std::ofstream(folder_ / "errors.jsonl") << "kept\n";
    std::ofstream(folder_ / "errors.previous.jsonl") << "older\n";
    log(folder_, 1)->record(ModelFailure({.cause = "cancelled"}), "focus", requestID);
    EXPECT_EQ(readFile(folder_ / "errors.jsonl"), "kept\n");
    EXPECT_EQ(readFile(folder_ / "errors.previous.jsonl"), "older\n");
    EXPECT_TRUE(sink_->entries().empty());
}

TEST_F(ModelErrorLogTest, AnUnavailableModelIsAStateToldOnceNotAnErrorWritten) {
    auto errors = log(folder_);
    // A day of evaluations without a model setting, then a server that is not ready.
    for (int i = 0; i < 5; ++i) errors->record(ModelFailure({.cause = "notEnabled"}), "focus", requestID);
    errors->record(ModelFailure({.cause = "modelNotReady"}), "focus", requestID);
    errors->record(ModelFailure({.cause = "modelNotReady"}), "focus", requestID);
    EXPECT_FALSE(std::filesystem::exists(folder_ / "errors.jsonl"));
    std::vector<std::string> told;
    for (const auto& entry : sink_->entries()) {
        EXPECT_EQ(entry.level, Platform::Log::Level::info) << entry.message;
        told.push_back(entry.message);
    }
    EXPECT_EQ(told, (std::vector<std::string>{"focus: the model is unavailable (notEnabled)",
                                              "focus: the model is unavailable (modelNotReady)"}));

    // A real failure is written and mirrored; the state after it is told again.
    errors->record(timedOut, "focus", requestID);
    errors->record(ModelFailure({.cause = "modelNotReady"}), "focus", requestID);
    EXPECT_EQ(readFile(folder_ / "errors.jsonl"), lineOf(timedOut, "focus"));
    EXPECT_EQ(sink_->entries().size(), 4u);
}

TEST_F(ModelErrorLogTest, NewFolderAndFileArePrivateWhateverTheUmask) {
    for (const mode_t mask : {mode_t{022}, mode_t{000}, mode_t{0277}}) {
        SCOPED_TRACE(mask);
        const auto directory = folder_ / ("umask-" + std::to_string(mask)) / "logs";
        const mode_t previous = ::umask(mask);
        log(directory)->record(timedOut, "focus", requestID);
        ::umask(previous);
        EXPECT_EQ(mode(directory.parent_path()), 0700u);
        EXPECT_EQ(mode(directory), 0700u);
        EXPECT_EQ(mode(directory / "errors.jsonl"), 0600u);
    }
    const auto existing = folder_ / "existing";
    std::filesystem::create_directory(existing);
    ::chmod(existing.c_str(), 0755);
    log(existing)->record(timedOut, "focus", requestID);
    EXPECT_EQ(mode(existing), 0755u);
    EXPECT_EQ(mode(existing / "errors.jsonl"), 0600u);
}

TEST_F(ModelErrorLogTest, AFolderThatCannotBeMadeIsReportedAndTheCallerGoesOn) {
    std::ofstream(folder_ / "file") << "not a folder";
    log(folder_ / "file" / "logs")->record(timedOut, "focus", requestID);
    EXPECT_EQ(readFile(folder_ / "file"), "not a folder");
    EXPECT_EQ(sink_->messages(), (std::vector<std::string>{"Model error log write failed: Platform::SystemError",
                                                           "focus: timeout (Intelligence.ModelError 2)"}));
}

TEST_F(ModelErrorLogTest, ConcurrentRecordsStayWholeAndMirrorInFileOrder) {
    const auto shared = log(folder_, 64 * ModelErrorLog::defaultMaxBytes);
    constexpr int threads = 8;
    constexpr int perThread = 500;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&shared, t] {
            for (int i = 0; i < perThread; ++i)
                shared->record(timedOut, "t" + std::to_string(t) + "-" + std::to_string(i), requestID);
        });
    }
    for (auto& worker : workers) worker.join();

    std::istringstream lines(readFile(folder_ / "errors.jsonl"));
    std::vector<std::string> fileOrder;
    for (std::string line; std::getline(lines, line);) {
        const nlohmann::json entry = Platform::Json::parse(line);  // whole, or this throws
        fileOrder.push_back(entry.at("operation").get<std::string>() + ": timeout (Intelligence.ModelError 2)");
    }
    EXPECT_EQ(fileOrder.size(), static_cast<std::size_t>(threads * perThread));
    EXPECT_EQ(sink_->messages(), fileOrder);
}

TEST(ModelErrorLogShared, LivesInTheStateFolder) {
    const auto pathsWith = [](std::map<std::string, std::string, std::less<>> variables) {
        return Platform::Paths({.variable = [variables](std::string_view name) -> std::optional<std::string> {
                                    auto found = variables.find(name);
                                    if (found == variables.end()) return std::nullopt;
                                    return found->second;
                                },
                                .passwordHome = [] { return std::optional<std::string>("/home/entry"); }});
    };
    EXPECT_EQ(ModelErrorLog::sharedDirectory(pathsWith({{"HOME", "/home/u"}, {"XDG_STATE_HOME", "/state"}})),
              "/state/tolvi");
    EXPECT_EQ(ModelErrorLog::sharedDirectory(pathsWith({{"HOME", "/home/u"}})), "/home/u/.local/state/tolvi");
    EXPECT_EQ(ModelErrorLog::sharedDirectory(pathsWith({{"HOME", "/home/u"}, {"XDG_STATE_HOME", "state"}})),
              "/home/u/.local/state/tolvi");

    // A run kept apart keeps its log in its own folder.
    EXPECT_EQ(ModelErrorLog::sharedDirectory(pathsWith({{"HOME", "/home/u"}, {"TOLVI_DATA_DIRECTORY", "/d/"}})),
              "/d/logs");

    EXPECT_EQ(ModelErrorLog::shared().directory(), Platform::Paths().stateHome() / "tolvi");
    EXPECT_EQ(ModelErrorLog::shared().maxBytes(), 1'048'576u);
    EXPECT_EQ(&ModelErrorLog::shared(), &ModelErrorLog::shared());
}

}  // namespace modelErrorLogTests
}  // namespace
