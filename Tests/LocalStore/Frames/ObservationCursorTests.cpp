#include "LocalStore/Frames/ObservationCursor.hpp"

#include "LocalStore/Frames/ObservationPage.hpp"
#include "Platform/Foundation/CodingError.hpp"
#include "Platform/Foundation/Json.hpp"

#include <gtest/gtest.h>

namespace LocalStore {
namespace {

TEST(ObservationCursor, ReadsItsSequence) {
    EXPECT_EQ(ObservationCursor::fromJson(Platform::Json::parse(R"({"sequence": 5})")), ObservationCursor{5});
    EXPECT_EQ(Platform::Json::dump(ObservationCursor{9223372036854775807}.toJson()),
              R"({"sequence":9223372036854775807})");
    EXPECT_THROW(ObservationCursor::fromJson(Platform::Json::parse("{}")), Platform::DecodingError);
    EXPECT_THROW(ObservationCursor::fromJson(Platform::Json::parse(R"({"sequence": null})")), Platform::DecodingError);
    EXPECT_THROW(ObservationCursor::fromJson(Platform::Json::parse(R"({"sequence": 5.5})")), Platform::DecodingError);
}

TEST(ObservationPage, StartsWithoutACursor) {
    const ObservationPage page{.observations = {Observation{}}};
    EXPECT_EQ(page.cursor, std::nullopt);
    EXPECT_EQ(page.observations.size(), 1u);
}

}  // namespace
}  // namespace LocalStore
