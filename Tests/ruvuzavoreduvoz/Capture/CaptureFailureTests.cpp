#include "ruvuzavoreduvoz/Capture/CaptureError.hpp"
#include "ruvuzavoreduvoz/Capture/CaptureFailure.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace ruvuzavoreduvoz;

TEST(CaptureFailure, FailuresMapToGapCauses) {
    using ruvuzavoreduvoz::GapCause;
    const std::pair<ruvuzavoreduvoz::CaptureError, GapCause> cases[] = {
        {CaptureError::permission(), GapCause::permission},
        {CaptureError::protectedInput(), GapCause::protectedInput},
        {CaptureError::excluded(), GapCause::excluded},
        {CaptureError::noForeground(), GapCause::noForeground},
        {CaptureError::system(-1), GapCause::readFailure},
        {CaptureError::incoherent(), GapCause::readFailure},
        {CaptureError::timeout(), GapCause::readFailure},
        {CaptureError::overflow(), GapCause::readFailure},
    };
    for (const auto& [error, cause] : cases) {
        EXPECT_EQ(gapCause(error), cause) << error.code();
        EXPECT_EQ(gapCause(std::make_exception_ptr(error)), cause) << error.code();
    }
    EXPECT_EQ(gapCause(std::make_exception_ptr(std::runtime_error("disk"))), GapCause::readFailure);
    EXPECT_EQ(gapCause(std::make_exception_ptr(42)), GapCause::readFailure);
}

}  // namespace
