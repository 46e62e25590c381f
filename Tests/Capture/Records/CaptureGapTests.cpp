#include "Capture/Records/CaptureGap.hpp"

#include "Platform/Foundation/CodingError.hpp"
#include "Platform/Foundation/JsonReader.hpp"
#include "Platform/Foundation/JsonWriter.hpp"

#include <gtest/gtest.h>

namespace {

using Capture::CaptureGap;
using ruvuzavoreduvoz::GapCause;
namespace Json = Platform::Json;

TEST(CaptureGap, WritesTheCauseTextThenTheInstant) {
    const std::pair<GapCause, const char*> cases[] = {
        {GapCause::protectedInput, R"({"cause":"protected_input","at":-2.5})"},
        {GapCause::noForeground, R"({"cause":"no_foreground","at":-2.5})"},
        {GapCause::readFailure, R"({"cause":"read_failure","at":-2.5})"},
        {GapCause::shutdown, R"({"cause":"shutdown","at":-2.5})"},
    };
    for (const auto& [cause, text] : cases) {
        const CaptureGap gap{.cause = cause, .at = Platform::Instant(-2.5)};
        EXPECT_EQ(Json::write(gap), text);
        EXPECT_EQ(Json::read<CaptureGap>(text), gap);
    }
}

TEST(CaptureGap, ReadingNeedsBothMembersAndAKnownCause) {
    EXPECT_EQ(Json::read<CaptureGap>(R"({"at":3,"cause":"lock","note":1})"),
              (CaptureGap{.cause = GapCause::lock, .at = Platform::Instant(3)}));
    for (const char* text : {R"({"cause":"lock"})", R"({"at":3})", R"({"cause":"Lock","at":3})",
                             R"({"cause":"protectedInput","at":3})", R"({"cause":"lock","at":"3"})",
                             R"({"cause":null,"at":3})"}) {
        EXPECT_THROW((void)Json::read<CaptureGap>(text), Platform::DecodingError) << text;
    }
}

TEST(CaptureGap, EqualOnlyWithTheSameCauseAndInstant) {
    const CaptureGap gap{.cause = GapCause::sleep, .at = Platform::Instant(1)};
    EXPECT_EQ(gap, (CaptureGap{.cause = GapCause::sleep, .at = Platform::Instant(1)}));
    EXPECT_NE(gap, (CaptureGap{.cause = GapCause::lock, .at = Platform::Instant(1)}));
    EXPECT_NE(gap, (CaptureGap{.cause = GapCause::sleep, .at = Platform::Instant(1.5)}));
}

}  // namespace
