#include "Platform/Session/NotificationCenter.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Platform::LocalNotificationCenter;

TEST(LocalNotificationCenter, PostsByNameInRegistrationOrderAndRemovesByToken)
{
    LocalNotificationCenter center;
    std::vector<std::string> calls;
    const auto first = center.add("wake", [&] { calls.push_back("first"); });
    center.add("sleep", [&] { calls.push_back("other name"); });
    center.add("wake", [&] { calls.push_back("second"); });

    EXPECT_EQ(center.post("wake"), 2u);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));

    center.remove(first);
    center.remove(first);  // a second removal changes nothing
    center.remove(12345);  // nor does an unknown token
    calls.clear();
    EXPECT_EQ(center.post("wake"), 1u);
    EXPECT_EQ(calls, (std::vector<std::string>{"second"}));
    EXPECT_EQ(center.post("nobody listens"), 0u);
}

TEST(LocalNotificationCenter, ObserversMayRemoveThemselvesAndAddOthersWhileCalled)
{
    LocalNotificationCenter center;
    int calls = 0;
    LocalNotificationCenter::Token self = 0;
    self = center.add("lock", [&] {
        ++calls;
        center.remove(self);
        center.add("lock", [&] { calls += 10; });
    });
    EXPECT_EQ(center.post("lock"), 1u);  // the observer added during the post waits for the next one
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(center.post("lock"), 1u);
    EXPECT_EQ(calls, 11);
    EXPECT_EQ(center.observers("lock"), 1u);
}

}  // namespace
