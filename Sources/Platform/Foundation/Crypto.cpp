#include "Platform/Foundation/Crypto.hpp"

#include "Platform/Foundation/Hex.hpp"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <limits>

namespace Platform {

namespace {

std::string openSslText(const char* what) {
    unsigned long code = ERR_get_error();
    if (code == 0) return what;
    char buffer[256];
    ERR_error_string_n(code, buffer, sizeof buffer);
    ERR_clear_error();
    return std::string(what) + ": " + buffer;
}

[[noreturn]] void digestFailure(const char* what) {
    throw CryptoError(CryptoError::Code::digestFailed, openSslText(what));
}

std::uint64_t loadLittleEndian64(const std::uint8_t* bytes) {
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = (value << 8) | bytes[i];
    return value;
}

// SHA-256 from the default provider, fetched once: the implicit fetch behind EVP_sha256() takes
// the provider store's lock and looks the algorithm up again on every digest. Null when the fetch
// failed; each use then fails as a digest failure.
const EVP_MD* sha256Method() {
    static EVP_MD* const method = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    return method;
}

// This thread's context for one-shot digests, reset by each initialisation.
EVP_MD_CTX* oneShotContext() {
    struct Context {
        EVP_MD_CTX* context = EVP_MD_CTX_new();
        ~Context() { EVP_MD_CTX_free(context); }
    };
    thread_local Context context;
    return context.context;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// SHA-256

struct Sha256::State {
    EVP_MD_CTX* context = nullptr;
    ~State() { EVP_MD_CTX_free(context); }
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
    state_->context = EVP_MD_CTX_new();
    if (state_->context == nullptr) digestFailure("SHA-256 context");
    const EVP_MD* method = sha256Method();
    if (method == nullptr || EVP_DigestInit_ex2(state_->context, method, nullptr) != 1) digestFailure("SHA-256 init");
}

Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

Sha256& Sha256::update(ByteView bytes) {
    if (!state_) digestFailure("SHA-256 used after finish");
    if (!bytes.empty() && EVP_DigestUpdate(state_->context, bytes.data(), bytes.size()) != 1) {
        digestFailure("SHA-256 update");
    }
    return *this;
}

Sha256Digest Sha256::finish() {
    if (!state_) digestFailure("SHA-256 finished twice");
    Sha256Digest digest{};
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(state_->context, digest.data(), &length) != 1 || length != digest.size()) {
        digestFailure("SHA-256 final");
    }
    state_.reset();
    return digest;
}

Sha256Digest Sha256::digest(ByteView bytes) {
    Sha256Digest digest{};
    unsigned int length = 0;
    const EVP_MD* method = sha256Method();
    EVP_MD_CTX* context = oneShotContext();
    if (method == nullptr || context == nullptr || EVP_DigestInit_ex2(context, method, nullptr) != 1 ||
        EVP_DigestUpdate(context, bytes.data(), bytes.size()) != 1 ||
        EVP_DigestFinal_ex(context, digest.data(), &length) != 1 || length != digest.size()) {
        digestFailure("SHA-256");
    }
    return digest;
}

std::string digestHex(const Sha256Digest& digest) { return Hex::encode(digest); }

std::string digestHex128(const Sha256Digest& digest) { return Hex::encode(ByteView(digest).first(16)); }

std::uint64_t digestUInt64LE(const Sha256Digest& digest) { return loadLittleEndian64(digest.data()); }

// ---------------------------------------------------------------------------------------------
// ByteBuilder

namespace {

template <typename Unsigned>
void appendLittleEndian(Bytes& bytes, Unsigned value) {
    std::array<std::uint8_t, sizeof(Unsigned)> encoded;
    for (std::size_t i = 0; i < sizeof(Unsigned); ++i) encoded[i] = static_cast<std::uint8_t>(value >> (8 * i));
    bytes.insert(bytes.end(), encoded.begin(), encoded.end());
}

}  // namespace

ByteBuilder& ByteBuilder::appendField(ByteView bytes) {
    appendLittleEndian<std::uint64_t>(bytes_, bytes.size());
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

ByteBuilder& ByteBuilder::appendOptionalField(const std::optional<std::string>& text) {
    if (!text) return appendU8(0);
    appendU8(1);
    return appendField(*text);
}

ByteBuilder& ByteBuilder::appendRaw(ByteView bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

ByteBuilder& ByteBuilder::appendU8(std::uint8_t value) {
    bytes_.push_back(value);
    return *this;
}

ByteBuilder& ByteBuilder::appendU16(std::uint16_t value) {
    appendLittleEndian(bytes_, value);
    return *this;
}

ByteBuilder& ByteBuilder::appendU32(std::uint32_t value) {
    appendLittleEndian(bytes_, value);
    return *this;
}

ByteBuilder& ByteBuilder::appendU64(std::uint64_t value) {
    appendLittleEndian(bytes_, value);
    return *this;
}

ByteBuilder& ByteBuilder::appendI64(std::int64_t value) {
    appendLittleEndian(bytes_, static_cast<std::uint64_t>(value));
    return *this;
}

ByteBuilder& ByteBuilder::appendF32Bits(float value) {
    static_assert(sizeof(float) == 4 && std::numeric_limits<float>::is_iec559);
    appendLittleEndian(bytes_, std::bit_cast<std::uint32_t>(value));
    return *this;
}

void appendField(Bytes& bytes, std::string_view text) {
    appendLittleEndian<std::uint64_t>(bytes, text.size());
    ByteView view = bytesOf(text);
    bytes.insert(bytes.end(), view.begin(), view.end());
}

// ---------------------------------------------------------------------------------------------
// SipHash-1-3

namespace {

struct SipState {
    // The published initialisation constants; with a zero key they are the state unchanged.
    std::uint64_t v0 = 0x736f6d6570736575ULL;
    std::uint64_t v1 = 0x646f72616e646f6dULL;
    std::uint64_t v2 = 0x6c7967656e657261ULL;
    std::uint64_t v3 = 0x7465646279746573ULL;

    void round() {
        v0 += v1;
        v1 = std::rotl(v1, 13);
        v1 ^= v0;
        v0 = std::rotl(v0, 32);
        v2 += v3;
        v3 = std::rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = std::rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = std::rotl(v1, 17);
        v1 ^= v2;
        v2 = std::rotl(v2, 32);
    }

    void compress(std::uint64_t word) {
        v3 ^= word;
        round();
        v0 ^= word;
    }
};

}  // namespace

std::uint64_t sipHash13(ByteView bytes) {
    SipState state;
    const std::size_t length = bytes.size();
    const std::size_t whole = length - length % 8;
    for (std::size_t offset = 0; offset < whole; offset += 8) {
        state.compress(loadLittleEndian64(bytes.data() + offset));
    }
    std::uint64_t last = static_cast<std::uint64_t>(length & 0xFF) << 56;
    for (std::size_t i = 0; i < length % 8; ++i) {
        last |= static_cast<std::uint64_t>(bytes[whole + i]) << (8 * i);
    }
    state.compress(last);
    state.v2 ^= 0xFF;
    for (int i = 0; i < 3; ++i) state.round();
    return state.v0 ^ state.v1 ^ state.v2 ^ state.v3;
}

// ---------------------------------------------------------------------------------------------
// Secure random

void fillSecureRandom(std::span<std::uint8_t> buffer) {
    std::size_t done = 0;
    while (done < buffer.size()) {
        // RAND_bytes takes an int count; feed large buffers in pieces.
        const std::size_t chunk = std::min<std::size_t>(buffer.size() - done, INT_MAX);
        if (RAND_bytes(buffer.data() + done, static_cast<int>(chunk)) != 1) {
            throw CryptoError(CryptoError::Code::randomUnavailable, openSslText("secure random source"));
        }
        done += chunk;
    }
}

Bytes secureRandomBytes(std::size_t count) {
    Bytes bytes(count);
    fillSecureRandom(bytes);
    return bytes;
}

std::uint64_t secureRandomUInt64() {
    std::array<std::uint8_t, 8> buffer{};
    fillSecureRandom(buffer);
    return loadLittleEndian64(buffer.data());
}

}  // namespace Platform
