#include "Platform/Foundation/Error.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

using namespace Platform;

TEST(Error, PlatformErrorExposesItsCauses) {
    auto inner = std::make_shared<PlatformError>("Inner", 2);
    auto other = std::make_shared<PlatformError>("Other", -3);
    PlatformError outer({.domain = "Outer", .code = 1, .message = "outer failed",
                         .underlying = inner, .underlyingList = std::vector<Error::Pointer>{other, nullptr}});
    EXPECT_EQ(outer.domain(), "Outer");
    EXPECT_EQ(outer.code(), 1);
    EXPECT_STREQ(outer.what(), "outer failed");
    ASSERT_TRUE(outer.underlyingError().has_value());
    EXPECT_EQ(outer.underlyingError()->get(), inner.get());
    ASSERT_TRUE(outer.underlyingErrors().has_value());
    ASSERT_EQ(outer.underlyingErrors()->size(), 2u);
    EXPECT_EQ((*outer.underlyingErrors())[0]->domain(), "Other");
    EXPECT_EQ((*outer.underlyingErrors())[1], nullptr);
    EXPECT_FALSE(inner->underlyingError().has_value());
}

TEST(Error, BridgeKeepsOwnErrorsAndMapsOthers) {
    auto inner = std::make_shared<PlatformError>("Inner", 2);
    auto own = bridge(std::make_exception_ptr(
        PlatformError({.domain = "Own", .code = 4, .message = {}, .underlying = inner, .underlyingList = {}})));
    EXPECT_EQ(own->domain(), "Own");
    EXPECT_EQ(own->code(), 4);
    EXPECT_EQ(own->underlyingError()->get(), inner.get());

    auto sys = bridge(std::make_exception_ptr(std::system_error(ENOENT, std::system_category(), "open")));
    EXPECT_EQ(sys->domain(), posixErrorDomain);
    EXPECT_EQ(sys->code(), ENOENT);

    auto stdsys = bridge(std::make_exception_ptr(std::system_error(EACCES, std::generic_category())));
    EXPECT_EQ(stdsys->domain(), posixErrorDomain);
    EXPECT_EQ(stdsys->code(), EACCES);

    auto other = bridge(std::make_exception_ptr(std::runtime_error("boom")));
    EXPECT_EQ(other->domain(), "std::runtime_error");
    EXPECT_EQ(other->code(), 1);
}
