#include "MacHost/Shell/SingleInstance.hpp"

#include "MacHost/ShellTestSupport.hpp"
#include "Support/BuildPaths.hpp"
#include "Support/SpawnedProgram.hpp"

#include <QEventLoop>
#include <QLocalSocket>
#include <QSysInfo>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace MacHost {
namespace {

// A runtime folder of the user's own, as the session makes it.
class SingleInstanceTest : public ::testing::Test {
protected:
    SingleInstanceTest() {
        std::filesystem::create_directory(runtime());
        ::chmod(runtime().c_str(), 0700);
    }

    std::filesystem::path runtime() const { return folder.path() / "runtime"; }

    // Runs the event loop until `done` holds or `seconds` pass; answers `done()`.
    template <class Done>
    static bool runUntil(Done done, int seconds) {
        QEventLoop loop;
        QTimer check;
        QObject::connect(&check, &QTimer::timeout, &loop, [&] {
            if (done()) loop.quit();
        });
        check.start(5);
        QTimer bound;
        bound.setSingleShot(true);
        QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
        bound.start(seconds * 1000);
        if (!done()) loop.exec();
        return done();
    }

    testing::TemporaryFolder folder;
};

TEST_F(SingleInstanceTest, TheFirstClaimHoldsTheLockAndAnswersEveryWellFormedRequest) {
    SingleInstance first(runtime());
    ASSERT_EQ(first.claim(), SingleInstance::Claim::first) << first.failure().toStdString();
    int reopens = 0;
    first.onReopen([&] { ++reopens; });
    EXPECT_TRUE(std::filesystem::exists(runtime() / SingleInstance::lockName));

    struct Case {
        const char* name;
        QByteArray request;
        QByteArray answer;
        int reopens;
    };
    const std::vector<Case> cases{
        {"the request", "reopen\n", "ok\n", 1},
        {"another word", "quit\n", "", 0},
        {"the request without its line feed, then closed", "reopen", "", 0},
        {"a long line", QByteArray(200, 'x') + "\n", "", 0},
    };
    for (const auto& c : cases) {
        reopens = 0;
        QLocalSocket client;
        QByteArray answer;
        QObject::connect(&client, &QLocalSocket::readyRead, [&] { answer += client.readAll(); });
        client.connectToServer(QString::fromStdString((runtime() / SingleInstance::socketName).string()));
        ASSERT_TRUE(runUntil([&] { return client.state() == QLocalSocket::ConnectedState; }, 10)) << c.name;
        client.write(c.request);
        client.flush();
        // Without a line feed the holder waits for the rest: the client gives up.
        if (!c.request.endsWith('\n')) client.disconnectFromServer();
        ASSERT_TRUE(runUntil([&] { return client.state() == QLocalSocket::UnconnectedState; }, 10)) << c.name;
        answer += client.readAll();
        EXPECT_EQ(answer, c.answer) << c.name;
        EXPECT_EQ(reopens, c.reopens) << c.name;
    }
}

TEST_F(SingleInstanceTest, ALockLeftByAnEndedProcessIsTakenOver) {
    // The lock file of a process that no longer runs, beside its socket file.
    testing::writeFile(runtime() / SingleInstance::lockName,
                       "2147483000\nTolvi\n" + QSysInfo::machineHostName().toStdString() + "\n");
    testing::writeFile(runtime() / SingleInstance::socketName, "");

    SingleInstance instance(runtime());
    EXPECT_EQ(instance.claim(), SingleInstance::Claim::first) << instance.failure().toStdString();
    EXPECT_TRUE(instance.failure().isEmpty()) << instance.failure().toStdString();
}

TEST_F(SingleInstanceTest, AHolderThatDoesNotListenFailsTheClaimWithAReason) {
    SingleInstance holder(runtime());
    ASSERT_EQ(holder.claim(), SingleInstance::Claim::first);
    std::filesystem::remove(runtime() / SingleInstance::socketName);

    SingleInstance later(runtime());
    EXPECT_EQ(later.claim(0.2), SingleInstance::Claim::failed);
    EXPECT_FALSE(later.failure().isEmpty());
}

// A run kept apart with TOLVI_DATA_DIRECTORY holds its lock in its own folder (made when missing):
// it is the first there while another instance holds the runtime folder's, which it leaves alone.
TEST_F(SingleInstanceTest, ARunKeptApartHoldsItsLockInItsOwnFolder) {
    SingleInstance user(runtime());
    ASSERT_EQ(user.claim(), SingleInstance::Claim::first) << user.failure().toStdString();

    const std::filesystem::path kept = folder.path() / "kept" / "apart";
    const Platform::Paths paths(Platform::Paths::Source{
        .variable = [&](std::string_view name) -> std::optional<std::string> {
            if (name == "TOLVI_DATA_DIRECTORY") return kept.string();
            return std::nullopt;
        },
        .passwordHome = [] { return std::optional<std::string>("/home/u"); },
    });
    ASSERT_EQ(SingleInstance::folderFor(paths), std::optional<std::filesystem::path>(kept));
    SingleInstance apart(kept);
    EXPECT_EQ(apart.claim(0.2), SingleInstance::Claim::first) << apart.failure().toStdString();
    EXPECT_TRUE(std::filesystem::exists(kept / SingleInstance::lockName));
    struct stat status {};
    ASSERT_EQ(::stat(kept.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(runtime())) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{std::string(SingleInstance::lockName), std::string(SingleInstance::socketName)}));
}

// The real program as the later launch: it asks the holder to open again and ends with status 0,
// having written nothing to the user's folders.
TEST_F(SingleInstanceTest, ALaterLaunchOfTheProgramAsksTheHolderToOpenAgainAndEnds) {
    SingleInstance holder(runtime());
    ASSERT_EQ(holder.claim(), SingleInstance::Claim::first) << holder.failure().toStdString();
    int reopens = 0;
    holder.onReopen([&] { ++reopens; });

    const std::vector<std::string> names{"data", "state", "config", "cache"};
    std::map<std::string, std::string> environment{{"QT_QPA_PLATFORM", "offscreen"}};
    const std::vector<std::pair<const char*, std::string>> variables{
        {"XDG_DATA_HOME", "data"}, {"XDG_STATE_HOME", "state"}, {"XDG_CONFIG_HOME", "config"},
        {"XDG_CACHE_HOME", "cache"}, {"XDG_RUNTIME_DIR", "runtime"}};
    for (const auto& [variable, name] : variables) {
        std::filesystem::create_directories(folder.path() / name);
        environment[variable] = (folder.path() / name).string();
    }

    ::Testing::SpawnedProgram program(
        {.program = BuildPaths::appProgram(), .environment = environment, .unset = {"TOLVI_DATA_DIRECTORY"}});
    ASSERT_TRUE(runUntil([&] { return program.ended(); }, 60)) << "the later launch did not end";

    EXPECT_EQ(program.exitStatus(), 0) << program.error();
    EXPECT_EQ(reopens, 1);
    for (const auto& name : names) EXPECT_TRUE(std::filesystem::is_empty(folder.path() / name)) << name;
}

}  // namespace
}  // namespace MacHost
