#include "Platform/Log/Log.hpp"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

namespace {

using namespace Platform::Log;

class RecordingSink : public Sink {
public:
    void write(const Entry& entry) override {
        std::lock_guard lock(mutex);
        entries.push_back(entry);
    }
    std::mutex mutex;
    std::vector<Entry> entries;
};

TEST(Log, EntriesCarrySubsystemCategoryAndLevelToTheInstalledSink) {
    auto sink = std::make_shared<RecordingSink>();
    auto previous = setSink(sink);
    Logger("Panel").error("disk full");
    Logger("Model", "other.subsystem").info("ready");
    setSink(previous);
    Logger("Panel").debug("after restore");  // goes to the previous sink, not to ours

    ASSERT_EQ(sink->entries.size(), 2u);
    EXPECT_EQ(sink->entries[0].subsystem, "app.tolvi.mac");
    EXPECT_EQ(sink->entries[0].category, "Panel");
    EXPECT_EQ(sink->entries[0].level, Level::error);
    EXPECT_EQ(sink->entries[0].message, "disk full");
    EXPECT_EQ(sink->entries[1].subsystem, "other.subsystem");
    EXPECT_EQ(text(Level::fault), "fault");
}

TEST(Log, ANullSinkRestoresStandardError) {
    auto previous = setSink(nullptr);
    EXPECT_EQ(setSink(previous), standardErrorSink());
}

}  // namespace
