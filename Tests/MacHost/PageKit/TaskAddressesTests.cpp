// Which field of a stored task's object each address is read from: the store keeps the browser
// window's address in `address` and the parser's reported link in `page`.
#include "MacHost/PageKit/TaskAddresses.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace MacHost {
namespace {

using Domain::Activity::Object;
using Domain::Activity::ObservedText;
using Domain::Activity::Task;

TEST(TaskAddresses, ReadTheBrowserAddressAndTheReportedLinkFromTheirStoredFields) {
    const ObservedText web{.value = "https://example.com/a", .frameID = 3, .at = Platform::Instant(10)};
    const ObservedText link{.value = "slack://channel?team=T1&id=C1", .frameID = 4, .at = Platform::Instant(11)};
    struct Case {
        const char* name;
        std::optional<Object> object;
        std::optional<std::string> browser;
        std::optional<std::string> reported;
    };
    const std::vector<Case> cases = {
        {"no object", std::nullopt, std::nullopt, std::nullopt},
        {"an object with neither", Object{}, std::nullopt, std::nullopt},
        {"the window's address only", Object{.page = std::nullopt, .address = web, .kind = std::nullopt},
         "https://example.com/a", std::nullopt},
        {"the reported link only", Object{.page = link, .address = std::nullopt, .kind = std::nullopt}, std::nullopt,
         "slack://channel?team=T1&id=C1"},
        {"both", Object{.page = link, .address = web, .kind = std::nullopt}, "https://example.com/a",
         "slack://channel?team=T1&id=C1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Task task;
        task.object = c.object;
        EXPECT_EQ(browserAddress(task), c.browser);
        EXPECT_EQ(reportedLink(task), c.reported);
    }
}

}  // namespace
}  // namespace MacHost
