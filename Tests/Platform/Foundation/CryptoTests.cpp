#include "Platform/Foundation/Crypto.hpp"
#include "Platform/Foundation/Hex.hpp"

#include <gtest/gtest.h>

#include <set>

using namespace Platform;

TEST(Crypto, SipHashMatchesKnownValues) {
    struct Case {
        std::string input;
        std::uint64_t hash;
    };
    const Case cases[] = {
        {"", 0xd1fba762150c532cULL},
        {"\xFF", 0x30406ea523c53defULL},
        {"abc\xFF", 0xef09e0f4895a251dULL},
        {"a\xFF" "b\xFF", 0xf0aee6ac412cb313ULL},
        {"a b\xFF", 0x6b0110430c7d9acbULL},
        // Whole blocks, and whole blocks with a tail.
        {std::string("\x00\x01\x02\x03\x04\x05\x06\x07", 8), 0xead411e67ebe2eeaULL},
        {std::string("\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e", 15), 0xf30eb725bb91c9eaULL},
        {"0123456789abcdef", 0x1d42b30f7e060c24ULL},
        {"The quick brown fox jumps over the lazy dog", 0x8df676d3d00c451eULL},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(sipHash13(c.input), c.hash) << Hex::encode(bytesOf(c.input));
    }
}

TEST(Crypto, Sha256KnownVectorsOneShotAndIncremental) {
    const std::string emptyHex = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
    const std::string abcHex = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    EXPECT_EQ(digestHex(Sha256::digest("")), emptyHex);
    EXPECT_EQ(digestHex(Sha256::digest("abc")), abcHex);

    Sha256 hasher;
    hasher.update("a").update("").update(bytesOf("bc"));
    auto digest = hasher.finish();
    EXPECT_EQ(digestHex(digest), abcHex);
    EXPECT_EQ(digestHex128(digest), abcHex.substr(0, 32));
    // First eight bytes ba 78 16 bf 8f 01 cf ea read little-endian.
    EXPECT_EQ(digestUInt64LE(digest), 0xeacf018fbf1678baULL);
    EXPECT_THROW(hasher.update("x"), CryptoError);
}

TEST(Crypto, ByteBuilderLayout) {
    ByteBuilder builder;
    builder.appendRaw("T")
        .appendField("ab")
        .appendField("")
        .appendOptionalField(std::nullopt)
        .appendOptionalField(std::string())
        .appendU8(0x7F)
        .appendU16(0x0102)
        .appendU32(0xFFFFFFFF)
        .appendU64(0x0102030405060708ULL)
        .appendI64(-2)
        .appendF32Bits(-0.0f)
        .appendF32Bits(1.0f);
    const Bytes expected = {
        'T',
        2, 0, 0, 0, 0, 0, 0, 0, 'a', 'b',                  // field "ab"
        0, 0, 0, 0, 0, 0, 0, 0,                            // field "": count only
        0,                                                 // absent optional
        1, 0, 0, 0, 0, 0, 0, 0, 0,                         // present empty optional
        0x7F,
        0x02, 0x01,
        0xFF, 0xFF, 0xFF, 0xFF,
        0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01,
        0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
        0x00, 0x00, 0x00, 0x80,                            // -0.0f keeps its sign bit
        0x00, 0x00, 0x80, 0x3F,
    };
    EXPECT_EQ(builder.bytes(), expected);
    EXPECT_EQ(builder.sha256(), Sha256::digest(ByteView(expected)));

    // The free form appends the same field layout; UTF-8 length counts bytes, not characters.
    Bytes list;
    appendField(list, "\xC3\xA9");
    EXPECT_EQ(list, (Bytes{2, 0, 0, 0, 0, 0, 0, 0, 0xC3, 0xA9}));
}

TEST(Crypto, SecureRandom) {
    EXPECT_EQ(secureRandomBytes(0).size(), 0u);
    // Distinct draws of 128 bits differ; equal draws would mean the generator is broken.
    std::set<Bytes> draws;
    for (int i = 0; i < 4; ++i) draws.insert(secureRandomBytes(16));
    EXPECT_EQ(draws.size(), 4u);
    EXPECT_NE(secureRandomUInt64(), secureRandomUInt64());
}
