#include "Platform/Updates/ScriptedUpdateFramework.hpp"

namespace Platform {

namespace {

class ScriptedController final : public UpdateController {
public:
    ScriptedController(std::shared_ptr<ScriptedUpdateFramework::Script> script,
                       std::shared_ptr<ScriptedUpdateFramework::Record> record)
        : script_(std::move(script)), record_(std::move(record)) {}
    ~ScriptedController() override { record_->destroyed = true; }

    void startUpdater() override {
        ++record_->starts;
        if (script_->startFailure) std::rethrow_exception(script_->startFailure);
    }
    bool automaticallyChecksForUpdates() const override { return script_->automaticallyChecks; }
    bool canCheckForUpdates() const override { return script_->canCheck; }
    void checkForUpdatesInBackground() override { ++record_->backgroundChecks; }
    void checkForUpdates() override { ++record_->userChecks; }

private:
    std::shared_ptr<ScriptedUpdateFramework::Script> script_;
    std::shared_ptr<ScriptedUpdateFramework::Record> record_;
};

}  // namespace

ScriptedUpdateFramework::ScriptedUpdateFramework() : ScriptedUpdateFramework(Script{}) {}

ScriptedUpdateFramework::ScriptedUpdateFramework(Script script)
    : script_(std::make_shared<Script>(std::move(script))), last_(std::make_shared<Record>()) {}

std::unique_ptr<UpdateController> ScriptedUpdateFramework::makeController(UpdaterDelegate& updater,
                                                                          UserDriverDelegate& userDriver) {
    last_ = std::make_shared<Record>();
    last_->updater = &updater;
    last_->userDriver = &userDriver;
    ++made_;
    return std::make_unique<ScriptedController>(script_, last_);
}

}  // namespace Platform
