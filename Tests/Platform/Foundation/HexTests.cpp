#include "Platform/Foundation/Hex.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace Platform;

TEST(Hex, EncodesEachByteAsTwoDigits) {
    using Bytes = std::vector<std::uint8_t>;
    EXPECT_EQ(Hex::encode(Bytes{0x00, 0x0F, 0xA0, 0xFF}), "000fa0ff");
    EXPECT_EQ(Hex::encode(Bytes{}), "");
    EXPECT_EQ(Hex::encode(Bytes{0x00, 0x0F, 0xA0, 0xFF}, Hex::LetterCase::upper), "000FA0FF");
    std::string text = "x";
    Hex::append(text, 0x9c, Hex::LetterCase::upper);
    EXPECT_EQ(text, "x9C");
}

TEST(Hex, ReadsDigitsOfEitherCaseAndNothingElse) {
    for (int c = 0; c < 256; ++c) {
        const char character = static_cast<char>(c);
        std::optional<std::uint8_t> expected;
        if (c >= '0' && c <= '9') expected = static_cast<std::uint8_t>(c - '0');
        if (c >= 'a' && c <= 'f') expected = static_cast<std::uint8_t>(c - 'a' + 10);
        if (c >= 'A' && c <= 'F') expected = static_cast<std::uint8_t>(c - 'A' + 10);
        EXPECT_EQ(Hex::digitValue(character), expected) << c;
    }
    // Every byte reads back from its two digits.
    for (int byte = 0; byte < 256; ++byte) {
        for (auto letters : {Hex::LetterCase::lower, Hex::LetterCase::upper}) {
            std::string digits;
            Hex::append(digits, static_cast<std::uint8_t>(byte), letters);
            EXPECT_EQ(*Hex::digitValue(digits[0]) * 16 + *Hex::digitValue(digits[1]), byte);
        }
    }
}
