#pragma once

#include "Platform/Updates/UpdateFramework.hpp"

#include <cstddef>
#include <exception>
#include <memory>

namespace Platform {

// A framework for tests: its controllers answer as the script says and count what they are asked;
// the test sends the reports itself through the delegates of the newest controller.
class ScriptedUpdateFramework final : public UpdateFramework {
public:
    struct Script {
        std::exception_ptr startFailure;  // thrown by startUpdater when set
        bool automaticallyChecks = false;
        bool canCheck = true;
    };

    // What the newest controller was given and asked.
    struct Record {
        UpdaterDelegate* updater = nullptr;
        UserDriverDelegate* userDriver = nullptr;
        int starts = 0;
        int backgroundChecks = 0;
        int userChecks = 0;
        bool destroyed = false;
    };

    ScriptedUpdateFramework();
    explicit ScriptedUpdateFramework(Script script);

    std::unique_ptr<UpdateController> makeController(UpdaterDelegate& updater,
                                                     UserDriverDelegate& userDriver) override;

    // Changes the answers of the controllers, those already made included.
    Script& script() { return *script_; }

    std::size_t controllersMade() const { return made_; }
    // The newest controller's record; a record without delegates before the first.
    const Record& last() const { return *last_; }
    UpdaterDelegate& updater() const { return *last_->updater; }
    UserDriverDelegate& userDriver() const { return *last_->userDriver; }

private:
    std::shared_ptr<Script> script_;
    std::shared_ptr<Record> last_;
    std::size_t made_ = 0;
};

}  // namespace Platform
