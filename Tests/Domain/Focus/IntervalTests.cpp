#include "Domain/Focus/Interval.hpp"

#include "Platform/Foundation/CodingError.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using Platform::Instant;

TEST(Interval, JsonForm) {
    Domain::Interval open{Instant(0), std::nullopt};
    EXPECT_EQ(open.toJson(), nlohmann::json::parse(R"({"startedAt": 0})"));
    EXPECT_EQ(Domain::Interval::fromJson(nlohmann::json::parse(R"({"startedAt": 0})")), open);
    EXPECT_EQ(Domain::Interval::fromJson(nlohmann::json::parse(R"({"startedAt": 0, "endedAt": null, "x": 1})")), open);

    // An end before the start is kept as it is.
    Domain::Interval inverted{Instant(100.5), Instant(40)};
    EXPECT_EQ(inverted.toJson(), nlohmann::json::parse(R"({"startedAt": 100.5, "endedAt": 40})"));
    EXPECT_EQ(Domain::Interval::fromJson(inverted.toJson()), inverted);
    EXPECT_NE(inverted, open);

    for (const char* text : {R"({})", R"({"startedAt": "0"})", R"({"startedAt": null})",
                             R"({"startedAt": 0, "endedAt": "later"})"}) {
        EXPECT_THROW(Domain::Interval::fromJson(nlohmann::json::parse(text)), Platform::DecodingError) << text;
    }
}
