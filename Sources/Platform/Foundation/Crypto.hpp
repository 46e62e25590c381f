#pragma once

#include "Platform/Foundation/Error.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Platform {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

// The bytes of a text, without copying.
inline ByteView bytesOf(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Failures of the cryptographic primitives (the system library refused to digest or to produce
// random bytes). Domain "Platform.CryptoError".
enum class CryptoErrorCode : std::int64_t { digestFailed = 0, randomUnavailable = 1 };

class CryptoError : public CaseError<CryptoErrorCode> {
public:
    using CaseError::CaseError;
    std::string domain() const override { return "Platform.CryptoError"; }
};

// ---------------------------------------------------------------------------------------------
// SHA-256

using Sha256Digest = std::array<std::uint8_t, 32>;

// Incremental SHA-256. Feed it with update(), then call finish() once; the hasher cannot be used
// after finish().
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(Sha256&&) noexcept;
    Sha256& operator=(Sha256&&) noexcept;
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    Sha256& update(ByteView bytes);
    Sha256& update(std::string_view text) { return update(bytesOf(text)); }
    Sha256Digest finish();

    // One-shot digests.
    static Sha256Digest digest(ByteView bytes);
    static Sha256Digest digest(std::string_view text) { return digest(bytesOf(text)); }

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The whole digest as 64 lowercase hexadecimal digits.
std::string digestHex(const Sha256Digest& digest);
// The first 16 digest bytes as 32 lowercase hexadecimal digits.
std::string digestHex128(const Sha256Digest& digest);
// The first 8 digest bytes read as a little-endian unsigned 64-bit number (byte 0 is the least
// significant).
std::uint64_t digestUInt64LE(const Sha256Digest& digest);

// ---------------------------------------------------------------------------------------------
// Byte layouts for identities and keys

// Builds the byte layout that identities and storage keys are digested from. Every integer is
// written little-endian at its fixed width; texts are written as they are (no normalisation).
class ByteBuilder {
public:
    ByteBuilder() = default;

    // A field: its byte count as an unsigned 64-bit little-endian integer, then the bytes.
    ByteBuilder& appendField(std::string_view text) { return appendField(bytesOf(text)); }
    ByteBuilder& appendField(ByteView bytes);
    // An optional field: one byte 0 when absent; otherwise one byte 1 followed by the field.
    ByteBuilder& appendOptionalField(const std::optional<std::string>& text);

    // Bytes as they are, with no length prefix.
    ByteBuilder& appendRaw(std::string_view text) { return appendRaw(bytesOf(text)); }
    ByteBuilder& appendRaw(ByteView bytes);

    ByteBuilder& appendU8(std::uint8_t value);
    ByteBuilder& appendU16(std::uint16_t value);
    ByteBuilder& appendU32(std::uint32_t value);
    ByteBuilder& appendU64(std::uint64_t value);
    ByteBuilder& appendI64(std::int64_t value);
    // The 32-bit IEEE-754 bit pattern of the value (so -0.0 and 0.0 differ).
    ByteBuilder& appendF32Bits(float value);

    // Room for `count` bytes in all, so that appending up to there does not reallocate.
    ByteBuilder& reserve(std::size_t count) {
        bytes_.reserve(count);
        return *this;
    }

    const Bytes& bytes() const { return bytes_; }
    Bytes take() { return std::move(bytes_); }
    std::size_t size() const { return bytes_.size(); }

    Sha256Digest sha256() const { return Sha256::digest(ByteView(bytes_)); }

private:
    Bytes bytes_;
};

// Appends a field (8-byte little-endian byte count, then the bytes) to a byte list.
void appendField(Bytes& bytes, std::string_view text);

// ---------------------------------------------------------------------------------------------
// SipHash-1-3

// SipHash-1-3 (one compression round per block, three finalisation rounds) with an all-zero
// 128-bit key, 64-bit result. A quick, non-cryptographic content hash.
std::uint64_t sipHash13(ByteView bytes);
inline std::uint64_t sipHash13(std::string_view text) { return sipHash13(bytesOf(text)); }

// ---------------------------------------------------------------------------------------------
// Secure random

// Fills the buffer from the system's cryptographically secure generator; throws CryptoError when
// the generator cannot deliver.
void fillSecureRandom(std::span<std::uint8_t> buffer);
Bytes secureRandomBytes(std::size_t count);
std::uint64_t secureRandomUInt64();

}  // namespace Platform
