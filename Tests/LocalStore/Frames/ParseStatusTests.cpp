#include "LocalStore/Frames/ParseStatus.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace LocalStore {
namespace {

TEST(ParseStatus, MatchesItsRawTextsExactly) {
    const std::vector<std::pair<ParseStatus, std::string>> cases{
        {ParseStatus::pending, "pending"}, {ParseStatus::handled, "handled"}, {ParseStatus::empty, "empty"},
        {ParseStatus::notHandled, "notHandled"}, {ParseStatus::failed, "failed"}};
    for (const auto& [status, text] : cases) {
        EXPECT_EQ(rawValue(status), text);
        EXPECT_EQ(parseStatus(text), status);
    }
    for (const char* text : {"Handled", "", "nothandled", "not_handled", " pending", "failed "}) {
        EXPECT_EQ(parseStatus(text), std::nullopt) << '"' << text << '"';
    }
}

}  // namespace
}  // namespace LocalStore
