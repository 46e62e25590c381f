#include "Platform/Log/Signposter.hpp"

#include "Platform/Log/Log.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Platform::Log {
namespace {

class Recorder : public Sink {
public:
    void write(const Entry& entry) override {
        std::lock_guard lock(mutex_);
        entries_.push_back(entry.message);
    }
    std::vector<std::string> entries() {
        std::lock_guard lock(mutex_);
        return entries_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> entries_;
};

class SignposterTest : public ::testing::Test {
protected:
    SignposterTest() : previous_(setSink(recorder_)) {}
    ~SignposterTest() override { setSink(previous_); }

    std::shared_ptr<Recorder> recorder_ = std::make_shared<Recorder>();
    std::shared_ptr<Sink> previous_;
    double now_ = 100;
    Signposter::Seconds clock_ = [this] { return now_; };
};

TEST_F(SignposterTest, OffUnlessTheIdentifierIsTheProductionOne) {
    for (const std::optional<std::string>& identifier :
         {std::optional<std::string>(), std::optional<std::string>("app.tolvi.icon-review"),
          std::optional<std::string>("app.tolvi.mac.tests"), std::optional<std::string>("APP.TOLVI.MAC"),
          std::optional<std::string>("")}) {
        SCOPED_TRACE(identifier.value_or("<none>"));
        Signposter signposter(identifier, clock_);
        EXPECT_FALSE(signposter.isEnabled());
        const SignpostInterval state = signposter.begin("PanelOpen");
        now_ += 1;
        signposter.end("PanelOpen", state);
        signposter.event("LaunchReady");
        EXPECT_EQ(signposter.summary("PanelOpen"), Signposter::Summary{});
        EXPECT_EQ(signposter.summary("LaunchReady"), Signposter::Summary{});
    }
    EXPECT_TRUE(recorder_->entries().empty());
}

TEST_F(SignposterTest, AnEnabledOneKeepsDurationsPerNameAndLogsNothing) {
    Signposter signposter(std::string("app.tolvi.mac"), clock_);
    ASSERT_TRUE(signposter.isEnabled());

    const SignpostInterval outer = signposter.begin("IconRefresh");
    now_ += 0.5;
    const SignpostInterval inner = signposter.begin("IconRefresh");
    EXPECT_NE(outer.id, inner.id);
    now_ += 0.25;
    signposter.end("IconRefresh", inner);
    now_ += 1;
    signposter.end("IconRefresh", outer);
    signposter.event("LaunchReady");
    signposter.event("LaunchReady");
    // A state of a disabled signposter ends nothing.
    signposter.end("PanelOpen", SignpostInterval{});

    EXPECT_EQ(signposter.summary("IconRefresh"),
              (Signposter::Summary{.intervals = 2, .total = 2.0, .longest = 1.75, .last = 1.75, .events = 0}));
    EXPECT_EQ(signposter.summary("LaunchReady"), (Signposter::Summary{.events = 2}));
    EXPECT_EQ(signposter.summary("PanelOpen"), Signposter::Summary{});
    EXPECT_TRUE(recorder_->entries().empty());
}

}  // namespace
}  // namespace Platform::Log
