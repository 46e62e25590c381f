#include "Platform/Updates/UpdateFramework.hpp"

namespace Platform {

namespace {

class FeedlessController final : public UpdateController {
public:
    void startUpdater() override {
        throw PlatformError(updateFrameworkErrorDomain, 1, "No update feed is configured for this build.");
    }
    bool automaticallyChecksForUpdates() const override { return false; }
    bool canCheckForUpdates() const override { return false; }
    void checkForUpdatesInBackground() override {}
    void checkForUpdates() override {}
};

class FeedlessFramework final : public UpdateFramework {
public:
    std::unique_ptr<UpdateController> makeController(UpdaterDelegate&, UserDriverDelegate&) override {
        return std::make_unique<FeedlessController>();
    }
};

}  // namespace

std::unique_ptr<UpdateFramework> makeUpdateFramework() { return std::make_unique<FeedlessFramework>(); }

}  // namespace Platform
