#include "LocalStore/Store/PerformanceSignposts.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace LocalStore::Performance {
namespace {

class Recorder : public Platform::Log::Sink {
public:
    void write(const Platform::Log::Entry& entry) override {
        std::lock_guard lock(mutex_);
        entries_.push_back(entry.subsystem + " " + entry.category + " " + entry.message);
    }
    std::vector<std::string> entries() {
        std::lock_guard lock(mutex_);
        return entries_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> entries_;
};

class PerformanceSignpostsTest : public ::testing::Test {
protected:
    PerformanceSignpostsTest() : previous_(Platform::Log::setSink(recorder_)) {}
    ~PerformanceSignpostsTest() override { Platform::Log::setSink(previous_); }

    std::shared_ptr<Recorder> recorder_ = std::make_shared<Recorder>();
    std::shared_ptr<Platform::Log::Sink> previous_;
};

TEST_F(PerformanceSignpostsTest, MarksIntervalsOnlyUnderTheProductionIdentifier) {
    for (const std::optional<std::string>& identifier :
         {std::optional<std::string>(), std::optional<std::string>("app.tolvi.mac.tests"),
          std::optional<std::string>("APP.TOLVI.MAC"), std::optional<std::string>("")}) {
        Signposter signposter(identifier);
        EXPECT_FALSE(signposter.isEnabled());
        const IntervalState state = signposter.begin("FocusAnalysisSource");
        signposter.end("FocusAnalysisSource", state);
    }
    EXPECT_TRUE(recorder_->entries().empty());

    Signposter signposter(std::string("app.tolvi.mac"));
    EXPECT_TRUE(signposter.isEnabled());
    const IntervalState outer = signposter.begin("FocusAnalysisSource");
    const IntervalState inner = signposter.begin("FocusAnalysisSource");
    EXPECT_NE(outer.id, inner.id);
    signposter.end("FocusAnalysisSource", inner);
    signposter.end("FocusAnalysisSource", outer);
    const std::string prefix = "app.tolvi.mac Performance ";
    EXPECT_EQ(recorder_->entries(),
              (std::vector<std::string>{prefix + "begin FocusAnalysisSource #" + std::to_string(outer.id),
                                        prefix + "begin FocusAnalysisSource #" + std::to_string(inner.id),
                                        prefix + "end FocusAnalysisSource #" + std::to_string(inner.id),
                                        prefix + "end FocusAnalysisSource #" + std::to_string(outer.id)}));
}

}  // namespace
}  // namespace LocalStore::Performance
