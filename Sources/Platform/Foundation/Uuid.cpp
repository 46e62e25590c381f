#include "Platform/Foundation/Uuid.hpp"

#include "Platform/Foundation/Crypto.hpp"
#include "Platform/Foundation/Hex.hpp"

#include <cmath>

namespace Platform {

namespace {

constexpr bool isHyphenPosition(std::size_t i) { return i == 8 || i == 13 || i == 18 || i == 23; }

// The system's secure source, drawn in one call. The low byte of a fresh uniform 64-bit number is
// a uniform byte, so this equals drawing sixteen numbers and keeping their low bytes.
Uuid secureRandomUuidBytes() {
    Uuid uuid;
    fillSecureRandom(uuid.bytes);
    return uuid;
}

Uuid randomBytes(const Uuid::RandomSource& random) {
    Uuid uuid;
    for (auto& byte : uuid.bytes) byte = static_cast<std::uint8_t>(random() & 0xFF);
    return uuid;
}

void setVersionAndVariant(Uuid& uuid, std::uint8_t version) {
    uuid.bytes[6] = static_cast<std::uint8_t>((version << 4) | (uuid.bytes[6] & 0x0F));
    uuid.bytes[8] = static_cast<std::uint8_t>(0x80 | (uuid.bytes[8] & 0x3F));
}

}  // namespace

std::string Uuid::text() const {
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
        Hex::append(text, bytes[i], Hex::LetterCase::upper);
    }
    return text;
}

std::optional<Uuid> Uuid::parse(std::string_view text) {
    if (text.size() != 36) return std::nullopt;
    Uuid uuid;
    std::size_t nibble = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isHyphenPosition(i)) {
            if (text[i] != '-') return std::nullopt;
            continue;
        }
        std::optional<std::uint8_t> value = Hex::digitValue(text[i]);
        if (!value) return std::nullopt;
        auto& byte = uuid.bytes[nibble / 2];
        byte = static_cast<std::uint8_t>(nibble % 2 == 0 ? *value << 4 : byte | *value);
        ++nibble;
    }
    return uuid;
}

Uuid Uuid::v4() {
    Uuid uuid = secureRandomUuidBytes();
    setVersionAndVariant(uuid, 4);
    return uuid;
}

Uuid Uuid::v4(const RandomSource& random) {
    Uuid uuid = randomBytes(random);
    setVersionAndVariant(uuid, 4);
    return uuid;
}

std::uint64_t Uuid::unixMilliseconds(Instant at) {
    const double milliseconds = at.unixSeconds() * 1000.0;
    // NaN fails this test as well as negative values.
    if (!(milliseconds > 0)) return 0;
    // 2^64 as a double; converting a value at or above it is undefined, so saturate.
    constexpr double limit = 18446744073709551616.0;
    if (milliseconds >= limit) return UINT64_MAX;
    return static_cast<std::uint64_t>(milliseconds);
}

namespace {

void stampVersion7(Uuid& uuid, Instant at) {
    const std::uint64_t milliseconds = Uuid::unixMilliseconds(at);
    for (std::size_t i = 0; i < 6; ++i) {
        uuid.bytes[i] = static_cast<std::uint8_t>(milliseconds >> (8 * (5 - i)));
    }
    setVersionAndVariant(uuid, 7);
}

}  // namespace

Uuid Uuid::v7(Instant at) {
    Uuid uuid = secureRandomUuidBytes();
    stampVersion7(uuid, at);
    return uuid;
}

Uuid Uuid::v7(Instant at, const RandomSource& random) {
    Uuid uuid = randomBytes(random);
    stampVersion7(uuid, at);
    return uuid;
}

}  // namespace Platform

std::size_t std::hash<Platform::Uuid>::operator()(const Platform::Uuid& uuid) const noexcept {
    return static_cast<std::size_t>(Platform::sipHash13(Platform::ByteView(uuid.bytes)));
}
