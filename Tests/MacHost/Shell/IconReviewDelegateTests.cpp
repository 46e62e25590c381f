#include "MacHost/Shell/IconReviewDelegate.hpp"

#include "Localization/Localization.hpp"
#include "MacHost/Shell/IconReviewPanel.hpp"
#include "Platform/Concurrency/VirtualClock.hpp"
#include "Platform/Desktop/MainThreadQueue.hpp"
#include "Platform/Session/LoginManagerPeer.hpp"

#include <QApplication>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace MacHost {
namespace {

IconReviewDelegate::Options offscreenOptions(std::shared_ptr<Platform::DistributedNotifications> notifications,
                                             int& quits) {
    IconReviewDelegate::Options options;
    options.notifications = std::move(notifications);
    options.trayOptions = [] {
        TrayMascot::Options tray;
        tray.timer = std::make_unique<ManualTimerSource>();
        tray.clock = std::make_shared<Platform::VirtualClock>(Platform::VirtualClock::Parameters{.uptime = 10});
        tray.trayAvailable = [] { return true; };
        return tray;
    };
    options.quit = [&quits] { ++quits; };
    return options;
}

TEST(IconReviewDelegateTests, OnlyAValidTextCommandChangesWhatIsShown) {
    struct Case {
        std::optional<std::string> object;
        bool applied;
    };
    const Case cases[] = {
        {"engaged|round|blue|120", true},     {"engaged||round|blue|120", true},
        {"engaged|round|blue|+120", true},    {"engaged|round|blue", false},
        {"engaged|round|blue|541", false},    {"engaged|round|blue|-1", false},
        {"engaged|round|blue| 120", false},   {"Engaged|round|blue|0", false},
        {"engaged|round|blue|1|2", false},    {std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object.value_or("(not a text)"));
        int quits = 0;
        IconReviewDelegate delegate(Localization::Language::english, offscreenOptions(nullptr, quits));
        IconReviewModel& model = delegate.model();
        model.setFrame(33);
        model.setPlaying(true);
        std::vector<int> frames;
        model.setRender([&](Expression, const AppTheme&, int frame) { frames.push_back(frame); });
        delegate.applyCommand(c.object);
        if (c.applied) {
            EXPECT_EQ(frames, (std::vector<int>{0, 0, 0, 0, 120}));
            EXPECT_EQ(model.state(), Expression::engaged);
            EXPECT_EQ(model.theme(), (AppTheme{TolviShape::round, TolviColor::blue}));
            EXPECT_FALSE(model.playing());
        } else {
            EXPECT_TRUE(frames.empty());
            EXPECT_EQ(model.state(), Expression::ready);
            EXPECT_EQ(model.frame(), 33);
            EXPECT_TRUE(model.playing());
        }
    }
}

TEST(IconReviewDelegateTests, LaunchShowsTheWindowAndTheTrayFollowsTheModel) {
    int quits = 0;
    IconReviewDelegate delegate(Localization::Language::english, offscreenOptions(nullptr, quits));
    delegate.launch();
    ASSERT_TRUE(delegate.reviewWindow());
    EXPECT_TRUE(delegate.reviewWindow()->isVisible());
    EXPECT_EQ(delegate.reviewWindow()->windowTitle(), QStringLiteral("Tolvi 图标验收"));
    EXPECT_EQ(delegate.reviewWindow()->size(), QSize(360, 430));
    ASSERT_TRUE(delegate.playback());
    EXPECT_TRUE(delegate.playback()->isActive());
    EXPECT_EQ(delegate.playback()->timerType(), Qt::PreciseTimer);
    EXPECT_EQ(delegate.tray()->toolTip(), QStringLiteral("Tolvi 图标逐帧验收：ready · frame · ink · 第 0 帧"));

    const long before = delegate.mascot()->iconsSet();
    delegate.applyCommand("engaged|round|blue|120");
    EXPECT_EQ(delegate.tray()->toolTip(), QStringLiteral("Tolvi 图标逐帧验收：engaged · round · blue · 第 120 帧"));
    EXPECT_GT(delegate.mascot()->iconsSet(), before);
    EXPECT_TRUE(delegate.mascot()->animator().reviewMode());

    // The popover opens and closes from the tray; the window is kept when closed.
    ASSERT_TRUE(delegate.popover());
    delegate.reviewWindow()->close();
    delegate.toggle();
    EXPECT_TRUE(delegate.popover()->isVisible());
    EXPECT_TRUE(delegate.reviewWindow()->isVisible());
    delegate.toggle();
    EXPECT_FALSE(delegate.popover()->isVisible());

    delegate.reviewPanel()->quitButton().click();
    EXPECT_EQ(quits, 1);
}

TEST(IconReviewDelegateTests, CommandsComeOverTheSessionBusAndTerminationStopsEverything) {
    ::Testing::PrivateBus bus;
    auto main = std::make_shared<::Testing::MainThreadQueue>();
    auto notifications = std::make_shared<Platform::DistributedNotifications>(
        main, Platform::DistributedNotifications::Options{.sessionBusAddress = bus.address()});
    int quits = 0;
    IconReviewDelegate delegate(Localization::Language::english, offscreenOptions(notifications, quits));
    delegate.launch();
    EXPECT_EQ(notifications->observers(), 1u);

    auto scriptThread = std::make_shared<::Testing::MainThreadQueue>();
    Platform::DistributedNotifications script(
        scriptThread, Platform::DistributedNotifications::Options{.sessionBusAddress = bus.address()});
    // Another name changes nothing.
    ASSERT_TRUE(script.post("app.tolvi.icon-review.other", "failed|drop|red|10"));
    ASSERT_TRUE(main->runNext());
    EXPECT_EQ(delegate.model().state(), Expression::ready);
    EXPECT_EQ(delegate.model().frame(), 0);

    ASSERT_TRUE(script.post(std::string(reviewCommandName), "engaged|round|blue|120"));
    ASSERT_TRUE(main->runNext());
    EXPECT_EQ(delegate.model().state(), Expression::engaged);
    EXPECT_EQ(delegate.model().theme(), (AppTheme{TolviShape::round, TolviColor::blue}));
    EXPECT_EQ(delegate.model().frame(), 120);

    delegate.terminate();
    EXPECT_EQ(notifications->observers(), 0u);
    EXPECT_FALSE(delegate.playback()->isActive());
    EXPECT_FALSE(delegate.mascot()->animator().animating());
    // What arrives later is not heard.
    ASSERT_TRUE(script.post(std::string(reviewCommandName), "failed|drop|red|10"));
    ASSERT_TRUE(main->runNext());
    EXPECT_EQ(delegate.model().state(), Expression::engaged);
}

}  // namespace
}  // namespace MacHost
