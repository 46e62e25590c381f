#include "Intelligence/ModelError.hpp"

#include "Domain/ErrorIdentity.hpp"

#include <gtest/gtest.h>

using Domain::ErrorIdentity;
using Intelligence::ModelError;

TEST(ModelError, IdentityIsTheCaseNumberWithoutTheText) {
    using Identities = std::vector<ErrorIdentity>;
    EXPECT_EQ(ErrorIdentity::chain(ModelError::timedOut()), (Identities{{"Intelligence.ModelError", 2}}));
    EXPECT_EQ(ErrorIdentity::chain(ModelError::unavailable("没有启用")), (Identities{{"Intelligence.ModelError", 0}}));
    EXPECT_EQ(ErrorIdentity::chain(ModelError::unavailable("")), (Identities{{"Intelligence.ModelError", 0}}));
    // Two descriptions, one identity; the values themselves still differ.
    const ModelError first = ModelError::invalidResponse("confidence out of range");
    const ModelError second = ModelError::invalidResponse("unknown demand");
    EXPECT_EQ(ErrorIdentity::chain(first), ErrorIdentity::chain(second));
    EXPECT_EQ(ErrorIdentity::chain(first), (Identities{{"Intelligence.ModelError", 1}}));
    EXPECT_NE(first, second);
    EXPECT_EQ(first.text(), "confidence out of range");
}

TEST(ModelError, ThrownAndCaughtAsAnyError) {
    const std::exception_ptr error = std::make_exception_ptr(ModelError::timedOut());
    EXPECT_EQ(ErrorIdentity::chain(error), (std::vector<ErrorIdentity>{{"Intelligence.ModelError", 2}}));
}
