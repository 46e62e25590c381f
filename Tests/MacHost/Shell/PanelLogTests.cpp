#include "MacHost/Shell/PanelLog.hpp"

#include "MacHost/ShellTestSupport.hpp"
#include "Platform/Concurrency/VirtualClock.hpp"
#include "Platform/Foundation/Json.hpp"
#include "Platform/Foundation/Uuid.hpp"
#include "Platform/Log/Log.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace MacHost {
namespace {

using testing::readFile;
using testing::TemporaryFolder;
using testing::writeFile;

class Messages : public Platform::Log::Sink {
public:
    void write(const Platform::Log::Entry& entry) override {
        std::lock_guard lock(mutex_);
        if (entry.category == "Panel") messages_.push_back(entry.message);
    }
    std::vector<std::string> messages() {
        std::lock_guard lock(mutex_);
        return messages_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> messages_;
};

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) result.push_back(line);
    return result;
}

class PanelLogTest : public ::testing::Test {
protected:
    PanelLogTest() : previous_(Platform::Log::setSink(messages_)) {}
    ~PanelLogTest() override { Platform::Log::setSink(previous_); }

    PanelLog::Options options() const { return {.clock = clock_, .pid = 42}; }
    std::filesystem::path logs() const { return folder_.path() / "logs"; }

    TemporaryFolder folder_;
    // 2026-03-01T08:15:42.75Z, 12.5 s after boot.
    std::shared_ptr<Platform::VirtualClock> clock_ = std::make_shared<Platform::VirtualClock>(
        Platform::VirtualClock::Parameters{.now = Platform::Instant::fromUnix(1772352942.75), .uptime = 12.5});
    std::shared_ptr<Messages> messages_ = std::make_shared<Messages>();
    std::shared_ptr<Platform::Log::Sink> previous_;
};

TEST_F(PanelLogTest, WritesOneCompactLinePerEntryUnderOneRun) {
    const mode_t umask = ::umask(022);
    PanelLog log(logs(), options());
    log.record("panel.dismiss", {{"reason", "escape"}, {"shown", "true"}});
    log.record("app.terminate");
    ::umask(umask);

    EXPECT_EQ(log.failureCount(), 0u);
    const std::vector<std::string> written = lines(readFile(logs() / "panel.jsonl"));
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0], R"({"at":"2026-03-01T08:15:42Z","uptime":12.5,"run":")" + log.run() +
                              R"(","pid":42,"event":"panel.dismiss","fields":{"reason":"escape","shown":"true"}})");
    EXPECT_EQ(written[1], R"({"at":"2026-03-01T08:15:42Z","uptime":12.5,"run":")" + log.run() +
                              R"(","pid":42,"event":"app.terminate","fields":{}})");
    EXPECT_TRUE(Platform::Uuid::parse(log.run()));
    for (char c : log.run()) EXPECT_TRUE(c == '-' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) << log.run();
    EXPECT_NE(PanelLog(logs(), options()).run(), log.run());

    struct stat status {};
    ASSERT_EQ(::stat(logs().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0700u);
    ASSERT_EQ(::stat((logs() / "panel.jsonl").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    EXPECT_TRUE(messages_->messages().empty());
}

TEST_F(PanelLogTest, RotatesOnlyANonEmptyFileThatTheLineWouldTakePastOneMebibyte) {
    // The length of an entry whose only field is `padding` characters long.
    const auto lineWith = [&](std::size_t padding) {
        TemporaryFolder scratch;
        PanelLog probe(scratch.path(), options());
        probe.record("panel.show-request", {{"padding", std::string(padding, 'x')}});
        return readFile(scratch.path() / "panel.jsonl");
    };
    const std::size_t bare = lineWith(0).size();
    struct Row {
        const char* name;
        std::optional<std::size_t> existing;  // size of panel.jsonl before, none when missing
        std::size_t line;
        bool rotated;
    };
    const Row rows[] = {
        {"exactly one mebibyte in all", 1'048'000, 576, false},
        {"one byte more", 1'048'001, 576, true},
        {"an empty file never rotates", 0, 2 * 1'048'576, false},
        {"a long line into no file", std::nullopt, 2 * 1'048'576, false},
        {"a small file and a long line", 10, 1'048'576, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TemporaryFolder folder;
        writeFile(folder.path() / "panel.previous.jsonl", "older generation\n");
        const std::string before = row.existing ? std::string(*row.existing, 'a') : std::string();
        if (row.existing) writeFile(folder.path() / "panel.jsonl", before);

        PanelLog log(folder.path(), options());
        log.record("panel.show-request", {{"padding", std::string(row.line - bare, 'x')}});
        const std::string line = readFile(folder.path() / "panel.jsonl").substr(row.rotated ? 0 : before.size());
        EXPECT_EQ(line.size(), row.line);
        EXPECT_EQ(log.failureCount(), 0u);
        if (row.rotated) {
            EXPECT_EQ(readFile(folder.path() / "panel.jsonl").size(), row.line);
            EXPECT_EQ(readFile(folder.path() / "panel.previous.jsonl"), before);
        } else {
            EXPECT_EQ(readFile(folder.path() / "panel.jsonl").size(), before.size() + row.line);
            EXPECT_EQ(readFile(folder.path() / "panel.previous.jsonl"), "older generation\n");
        }
    }
}

TEST_F(PanelLogTest, AnUnwritableFolderLosesEveryEntryAndSaysSoOnce) {
    writeFile(folder_.path() / "blocker", "a file where the folder belongs");
    PanelLog log(folder_.path() / "blocker" / "logs", options());
    for (int i = 0; i < 3; ++i) log.record("panel.open-request");
    EXPECT_EQ(log.failureCount(), 3u);
    const std::vector<std::string> messages = messages_->messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind("Panel log write failed: ", 0), 0u) << messages[0];

    // A log without any folder fails the same way.
    PanelLog nowhere("", options());
    nowhere.record("app.launch");
    EXPECT_EQ(nowhere.failureCount(), 1u);
}

TEST(PanelLogShared, ChoosesTheRunThenTheDataFolderThenTheStateFolder) {
    struct Row {
        const char* name;
        std::optional<ResourceRun> run;
        std::map<std::string, std::string, std::less<>> variables;
        std::filesystem::path expected;
    };
    const Row rows[] = {
        {"a resource run", ResourceRun{.root = "/tmp/r"}, {{"TOLVI_DATA_DIRECTORY", "/d"}}, "/tmp/r/logs"},
        {"the data folder", std::nullopt, {{"TOLVI_DATA_DIRECTORY", "/d/"}}, "/d/logs"},
        {"an empty data folder", std::nullopt, {{"TOLVI_DATA_DIRECTORY", ""}}, "/work/logs"},
        {"a relative data folder", std::nullopt, {{"TOLVI_DATA_DIRECTORY", "a/../b"}}, "/work/b/logs"},
        {"the state folder", std::nullopt, {{"XDG_STATE_HOME", "/state"}}, "/state/tolvi"},
        {"below home", std::nullopt, {}, "/home/u/.local/state/tolvi"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto variables = row.variables;
        variables.emplace("HOME", "/home/u");
        const Platform::Paths paths({.variable = [variables](std::string_view name) -> std::optional<std::string> {
                                         auto found = variables.find(name);
                                         if (found == variables.end()) return std::nullopt;
                                         return found->second;
                                     },
                                     .passwordHome = {},
                                     .workingDirectory = [] { return std::optional<std::string>("/work"); }});
        EXPECT_EQ(PanelLog::sharedDirectory(row.run, paths), row.expected);
    }
    EXPECT_EQ(&PanelLog::shared(), &PanelLog::shared());
}

}  // namespace
}  // namespace MacHost
