#include "LocalStore/Frames/CapturePayload.hpp"

#include "LocalStore/Database/StoreError.hpp"
#include "LocalStore/Frames/CaptureBatchTestSupport.hpp"
#include "LocalStore/Frames/CaptureEncodingError.hpp"
#include "Platform/Foundation/Deflate.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace LocalStore {
namespace {

using namespace Testing;

TEST(CapturePayload, PacksAsDeflateOnlyWhenThatIsStrictlySmaller) {
    const std::string tiny = "{}";
    const CapturePayload::Packed plain = CapturePayload::pack(tiny);
    EXPECT_EQ(plain.encoding, "json");
    EXPECT_EQ(plain.payload, Platform::Bytes(tiny.begin(), tiny.end()));

    const std::string repetitive = "[" + std::string(4000, '1') + "]";
    const CapturePayload::Packed packed = CapturePayload::pack(repetitive);
    EXPECT_EQ(packed.encoding, "deflate");
    EXPECT_LT(packed.payload.size(), repetitive.size());
    EXPECT_EQ(CapturePayload::json(packed.payload, packed.encoding), repetitive);
    EXPECT_EQ(CapturePayload::json(plain.payload, plain.encoding), tiny);
}

TEST(CapturePayload, EveryBatchComesBackFromItsStoredForm) {
    Capture::CaptureBatch eventsOnly = batchAt();
    eventsOnly.events = {editorEvent(), eventIn(std::nullopt, "Other", std::nullopt)};
    eventsOnly.gaps = {Capture::CaptureGap{.cause = ruvuzavoreduvoz::GapCause::sleep, .at = capturedAt - 9}};
    Capture::CaptureBatch large =
        snapshotBatch({nodeOf("AXStaticText", std::string(20000, 'x')), nodeOf("AXTextArea", "draft", false)});
    large.playbackStart = capturedAt - 2;
    large.playbackEstimated = true;
    const Capture::CaptureBatch small = snapshotBatch({});

    for (const Capture::CaptureBatch& batch : {eventsOnly, large, small}) {
        const std::string json = CapturePayload::encode(batch);
        const CapturePayload::Packed packed = CapturePayload::pack(json);
        EXPECT_EQ(CapturePayload::decode(packed.payload, packed.encoding), batch);
        EXPECT_EQ(CapturePayload::json(packed.payload, packed.encoding), json);
    }
}

TEST(CapturePayload, RefusesEncodingsItDoesNotKnowAndDamagedStreams) {
    const std::string json = CapturePayload::encode(batchAt());
    const Platform::Bytes bytes(json.begin(), json.end());
    for (const std::string encoding : {"gzip", "", "JSON", "Deflate"}) {
        SCOPED_TRACE(encoding);
        try {
            CapturePayload::decode(bytes, encoding);
            ADD_FAILURE() << "decoded";
        } catch (const StoreError& error) {
            EXPECT_EQ(error.sqliteCode(), 1);
            EXPECT_EQ(error.sqliteMessage(), "Unsupported raw capture encoding: " + encoding);
            EXPECT_FALSE(error.extendedCode().has_value());
        }
    }
    Platform::Bytes packed = CapturePayload::pack(std::string(3000, 'a')).payload;
    packed.pop_back();
    EXPECT_THROW(CapturePayload::json(packed, "deflate"), Platform::DeflateError);
}

TEST(CapturePayload, ANonFiniteNumberInTheSnapshotIsANonFiniteNumberError) {
    for (const double value : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
        Capture::CaptureBatch batch = snapshotBatch({nodeOf("AXStaticText", "text")});
        batch.snapshot->walkDurationMS = value;
        try {
            CapturePayload::encode(batch);
            ADD_FAILURE() << "encoded " << value;
        } catch (const CaptureEncodingError& error) {
            EXPECT_EQ(error.kind(), CaptureEncodingErrorCode::nonFiniteNumber);
            EXPECT_EQ(error.domain(), "LocalStore.CaptureEncodingError");
            EXPECT_EQ(error.code(), 0);
        }
    }
}

}  // namespace
}  // namespace LocalStore
