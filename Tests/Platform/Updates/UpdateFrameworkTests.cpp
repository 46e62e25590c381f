#include "Platform/Updates/UpdateFramework.hpp"

#include <gtest/gtest.h>

namespace Platform {
namespace {

class SilentDelegates final : public UpdaterDelegate, public UserDriverDelegate {
public:
    void checkUpdateMayProceed(const UpdateItem&) override {}
    void didFindValidUpdate(const UpdateItem&) override {}
    void willDownloadUpdate(const UpdateItem&) override {}
    bool willInstallUpdateOnQuit(const UpdateItem&, std::function<void()>) override { return false; }
    void willInstallUpdate(const UpdateItem&) override {}
    void didFinishUpdateCycle(const Error::Pointer&) override {}
    bool supportsGentleScheduledUpdateReminders() override { return false; }
    void willShowUpdate(const UpdateItem&, UpdateStage) override {}
    void didChooseUpdateAction(UpdateChoice, const UpdateItem&, UpdateStage) override {}
    void didCancelDownload(const UpdateItem&) override {}
    UpdateVersionDisplayer* versionDisplayer() override { return nullptr; }
};

TEST(UpdateFrameworkTests, ThisBuildsFrameworkHasNoFeedAndNeverChecks) {
    SilentDelegates delegates;
    std::unique_ptr<UpdateController> controller = makeUpdateFramework()->makeController(delegates, delegates);
    ASSERT_NE(controller, nullptr);
    try {
        controller->startUpdater();
        FAIL() << "started";
    } catch (const Error& error) {
        EXPECT_EQ(error.domain(), updateFrameworkErrorDomain);
        EXPECT_EQ(error.code(), 1);
        EXPECT_EQ(error.message(), "No update feed is configured for this build.");
    }
    EXPECT_FALSE(controller->canCheckForUpdates());
    EXPECT_FALSE(controller->automaticallyChecksForUpdates());
}

}  // namespace
}  // namespace Platform
