#include "Platform/Foundation/Deflate.hpp"

#include <gtest/gtest.h>

#include <string>

using namespace Platform;

namespace {

Bytes toBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

DeflateError::Code inflateFailure(const Bytes& input, std::size_t cap) {
    try {
        inflateRaw(input, cap);
    } catch (const DeflateError& error) {
        EXPECT_EQ(error.domain(), "Platform.DeflateError");
        return error.kind();
    }
    ADD_FAILURE() << "inflate succeeded";
    return DeflateError::Code::compressionFailed;
}

}  // namespace

TEST(Deflate, RoundTrips) {
    std::string repetitive;
    for (int i = 0; i < 50000; ++i) repetitive += "{\"role\":\"AXStaticText\",\"n\":" + std::to_string(i % 7) + "}";
    const Bytes noise = secureRandomBytes(70000);
    const Bytes inputs[] = {Bytes{}, toBytes("a"), toBytes(repetitive), noise};
    for (const auto& input : inputs) {
        Bytes packed = deflateRaw(input);
        EXPECT_EQ(inflateRaw(packed, input.size()), input) << input.size();
    }
    EXPECT_LT(deflateRaw(repetitive).size(), repetitive.size() / 20);
}

TEST(Deflate, ReadsAStreamWithoutHeader) {
    // Written by another raw DEFLATE encoder (level 9, window bits -15).
    const Bytes stream = {0xcb, 0x48, 0xcd, 0xc9, 0xc9, 0x57, 0xc8, 0x40, 0x90, 0x00};
    EXPECT_EQ(inflateRaw(stream, 100), toBytes("hello hello hello"));
    // Our own output carries no zlib header either: it inflates back as raw DEFLATE.
    EXPECT_NE(deflateRaw("hello").front(), 0x78);
}

TEST(Deflate, BrokenStreamsAreErrorsNotShortResults) {
    std::string text;
    for (int i = 0; i < 2000; ++i) text += std::to_string(i * 7919 % 1000) + ",";
    const Bytes packed = deflateRaw(text);
    ASSERT_GT(packed.size(), 8u);

    struct Case {
        const char* name;
        Bytes input;
        DeflateError::Code code;
    };
    Bytes withTrailer = packed;
    withTrailer.push_back(0x00);
    const Case cases[] = {
        {"empty input", {}, DeflateError::Code::truncatedStream},
        {"last byte missing", Bytes(packed.begin(), packed.end() - 1), DeflateError::Code::truncatedStream},
        {"cut in half", Bytes(packed.begin(), packed.begin() + packed.size() / 2), DeflateError::Code::truncatedStream},
        {"reserved block type", {0x07, 0x00}, DeflateError::Code::corruptStream},
        {"stored block with bad length check", {0x01, 0x05, 0x00, 0x00, 0x00}, DeflateError::Code::corruptStream},
        {"bytes after the end", withTrailer, DeflateError::Code::corruptStream},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(inflateFailure(c.input, 1 << 20), c.code) << c.name;
    }
}

TEST(Deflate, OutputCapIsEnforced) {
    const Bytes thousand(1000, 'x');
    const Bytes packed = deflateRaw(thousand);
    EXPECT_EQ(inflateRaw(packed, 1000), thousand);
    EXPECT_EQ(inflateFailure(packed, 999), DeflateError::Code::outputLimitExceeded);
    EXPECT_EQ(inflateRaw(deflateRaw(Bytes{}), 0), Bytes{});

    // A small stream that would expand enormously stops at the cap.
    const Bytes bomb = deflateRaw(Bytes(16 << 20, 0));
    EXPECT_LT(bomb.size(), 100000u);
    EXPECT_EQ(inflateFailure(bomb, 1 << 20), DeflateError::Code::outputLimitExceeded);
}
