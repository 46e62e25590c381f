#include "ruvuzavoreduvoz/Capture/CaptureError.hpp"

#include <gtest/gtest.h>

namespace {

using namespace ruvuzavoreduvoz;

TEST(CaptureError, BridgesToItsDomainAndCaseNumbers) {
    const CaptureError errors[] = {
        CaptureError::system(-1),        CaptureError::permission(), CaptureError::protectedInput(),
        CaptureError::excluded(),        CaptureError::noForeground(), CaptureError::incoherent(),
        CaptureError::timeout(),         CaptureError::overflow(),
    };
    for (std::size_t i = 0; i < std::size(errors); ++i) {
        EXPECT_EQ(errors[i].domain(), "ruvuzavoreduvoz.CaptureError");
        EXPECT_EQ(errors[i].code(), static_cast<std::int64_t>(i));
        for (std::size_t j = 0; j < std::size(errors); ++j) EXPECT_EQ(errors[i] == errors[j], i == j);
    }
    EXPECT_EQ(CaptureError::system(5), CaptureError::system(5));
    EXPECT_NE(CaptureError::system(5), CaptureError::system(6));
    EXPECT_EQ(CaptureError::system(5).status(), 5);
    Platform::Error::Pointer bridged = Platform::bridge(std::make_exception_ptr(CaptureError::timeout()));
    EXPECT_EQ(bridged->domain(), "ruvuzavoreduvoz.CaptureError");
    EXPECT_EQ(bridged->code(), 6);
}

}  // namespace

namespace {

TEST(CaptureError, CaseNamesFollowTheCases) {
    using ruvuzavoreduvoz::CaptureError;
    const std::pair<CaptureError, std::string_view> cases[] = {
        {CaptureError::system(3), "system"},          {CaptureError::permission(), "permission"},
        {CaptureError::protectedInput(), "protectedInput"}, {CaptureError::excluded(), "excluded"},
        {CaptureError::noForeground(), "noForeground"}, {CaptureError::incoherent(), "incoherent"},
        {CaptureError::timeout(), "timeout"},         {CaptureError::overflow(), "overflow"},
    };
    for (const auto& [error, name] : cases) EXPECT_EQ(error.caseName(), name) << error.code();
}

}  // namespace
