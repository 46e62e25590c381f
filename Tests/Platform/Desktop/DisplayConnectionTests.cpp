#include "Platform/Desktop/DisplayConnection.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace Platform {
namespace {

constexpr const char* variable = "QT_XCB_NO_MITSHM";

// The connection is told to leave shared memory out, unless the environment already chose.
TEST(DisplayConnectionTests, SharedMemoryIsLeftOutUnlessTheEnvironmentChose) {
    struct Case {
        const char* name;
        std::optional<std::string> before;
        std::string after;
    };
    const std::vector<Case> cases{
        {"unset", std::nullopt, "1"},
        {"chosen", "0", "0"},
        {"empty", "", ""},
    };
    const char* saved = std::getenv(variable);
    const std::optional<std::string> original = saved ? std::optional<std::string>(saved) : std::nullopt;
    for (const Case& c : cases) {
        if (c.before) ::setenv(variable, c.before->c_str(), 1);
        else ::unsetenv(variable);
        prepareDisplayConnection();
        const char* value = std::getenv(variable);
        ASSERT_NE(value, nullptr) << c.name;
        EXPECT_EQ(std::string(value), c.after) << c.name;
    }
    if (original) ::setenv(variable, original->c_str(), 1);
    else ::unsetenv(variable);
}

}  // namespace
}  // namespace Platform
