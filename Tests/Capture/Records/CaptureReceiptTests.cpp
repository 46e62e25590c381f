#include "Capture/Records/CaptureReceipt.hpp"

#include "Platform/Foundation/CodingError.hpp"
#include "Platform/Foundation/JsonReader.hpp"
#include "Platform/Foundation/JsonWriter.hpp"

#include <gtest/gtest.h>

namespace {

using Capture::CaptureReceipt;
namespace Json = Platform::Json;

const Platform::Uuid batchA = *Platform::Uuid::parse("0190A3C1-5E2B-7C3D-8E4F-0123456789AB");
const Platform::Uuid batchB = *Platform::Uuid::parse("0190A3C1-5E2B-7C3D-8E4F-0123456789AC");

TEST(CaptureReceipt, EqualOnlyWhenBothFieldsMatch) {
    const CaptureReceipt receipt{.batchID = batchA, .frameID = 7};
    EXPECT_EQ(receipt, (CaptureReceipt{.batchID = batchA, .frameID = 7}));
    EXPECT_NE(receipt, (CaptureReceipt{.batchID = batchB, .frameID = 7}));
    EXPECT_NE(receipt, (CaptureReceipt{.batchID = batchA, .frameID = 8}));
}

TEST(CaptureReceipt, JsonCarriesTheUpperCaseIdAndTheFrame) {
    const CaptureReceipt receipt{.batchID = batchA, .frameID = -9223372036854775807 - 1};
    const std::string text = Json::write(receipt);
    EXPECT_EQ(text, R"({"batchID":"0190A3C1-5E2B-7C3D-8E4F-0123456789AB","frameID":-9223372036854775808})");
    EXPECT_EQ(Json::read<CaptureReceipt>(text), receipt);
    EXPECT_EQ(Json::read<CaptureReceipt>(R"({"frameID":5,"batchID":"0190a3c1-5e2b-7c3d-8e4f-0123456789ab"})"),
              (CaptureReceipt{.batchID = batchA, .frameID = 5}));
    for (const char* bad : {R"({"batchID":"0190A3C1-5E2B-7C3D-8E4F-0123456789AB"})", R"({"frameID":5})",
                            R"({"batchID":"0190A3C1-5E2B-7C3D-8E4F-0123456789AB","frameID":5.5})",
                            R"({"batchID":"not a uuid","frameID":5})",
                            R"({"batchID":"0190A3C1-5E2B-7C3D-8E4F-0123456789AB","frameID":9223372036854775808})"}) {
        EXPECT_THROW((void)Json::read<CaptureReceipt>(bad), Platform::DecodingError) << bad;
    }
}

}  // namespace
