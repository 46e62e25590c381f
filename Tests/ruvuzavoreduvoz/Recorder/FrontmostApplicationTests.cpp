#include "ruvuzavoreduvoz/Recorder/FrontmostApplication.hpp"

#include "Platform/Concurrency/MainThread.hpp"
#include "Platform/Concurrency/ManualExecutor.hpp"
#include "Platform/Workspace/ScriptedWorkspace.hpp"

#include <gtest/gtest.h>

namespace ruvuzavoreduvoz {
namespace {

TEST(FrontmostApplicationTests, TheCacheFollowsTheWorkspacesNotifications) {
    Platform::ManualExecutor main;
    auto workspace =
        std::make_shared<Platform::ScriptedWorkspace>(std::make_shared<Platform::ExecutorMainThread>(main.executor()));
    workspace->launch({.pid = 10, .id = "org.example.Mail", .localizedName = "Mail"});
    workspace->launch({.pid = 20, .localizedName = "Tool"});
    workspace->activate(10);
    main.drain();
    auto frontmost = FrontmostApplication::make(workspace);

    // Nothing is cached before observing begins.
    EXPECT_FALSE(frontmost->cached().observing);
    EXPECT_FALSE(frontmost->cached().value);
    const Foreground mail{.pid = 10, .id = "org.example.Mail", .name = "Mail"};
    EXPECT_EQ(frontmost->observe(), mail);
    EXPECT_TRUE(frontmost->cached().observing);

    // An activation, one that does not say which application (the frontmost one is asked), and an
    // application without an id.
    workspace->activate(20);
    EXPECT_EQ(frontmost->cached().value, mail);  // delivered on the main thread only
    main.drain();
    EXPECT_EQ(frontmost->cached().value, (Foreground{.pid = 20, .id = "pid:20", .name = "Tool"}));
    workspace->activate(10, false);
    main.drain();
    EXPECT_EQ(frontmost->cached().value, mail);

    // The end of another application changes nothing; the end of the cached one asks again.
    const std::size_t queries = workspace->frontmostQueries();
    workspace->terminate(20);
    main.drain();
    EXPECT_EQ(workspace->frontmostQueries(), queries);
    EXPECT_EQ(frontmost->cached().value, mail);
    workspace->terminate(10);
    main.drain();
    EXPECT_EQ(frontmost->cached().value, std::nullopt);

    // Observing twice registers nothing more.
    EXPECT_EQ(frontmost->observe(), std::nullopt);
}

}  // namespace
}  // namespace ruvuzavoreduvoz
