// Raw DEFLATE on any bytes: inflating fails only with DeflateError and never gives more than the
// limit, what it gives deflates and inflates back to itself, and so does the input.
#include "FuzzSupport.hpp"

#include "Platform/Foundation/Deflate.hpp"

namespace {

constexpr std::size_t outputLimit = 1 << 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Platform::ByteView input(data, size);
    try {
        const Platform::Bytes inflated = Platform::inflateRaw(input, outputLimit);
        Fuzz::check(inflated.size() <= outputLimit, "inflating stays within the limit");
        Fuzz::check(Platform::inflateRaw(Platform::deflateRaw(inflated), outputLimit) == inflated,
                    "inflated bytes deflate and inflate back");
    } catch (const Platform::DeflateError& error) {
        Fuzz::check(error.code() != static_cast<std::int64_t>(Platform::DeflateErrorCode::compressionFailed),
                    "inflating bad input is a stream error, not a failure to run");
    }
    const Platform::Bytes compressed = Platform::deflateRaw(input);
    Fuzz::check(Platform::inflateRaw(compressed, size) == Platform::Bytes(input.begin(), input.end()),
                "any bytes deflate and inflate back");
    return 0;
}
