#pragma once

#include "Platform/Foundation/Crypto.hpp"
#include "Platform/Foundation/Error.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Platform {

// Failures of raw DEFLATE compression and decompression. Domain "Platform.DeflateError".
enum class DeflateErrorCode : std::int64_t {
    compressionFailed = 0,    // the compressor could not run (for example out of memory)
    corruptStream = 1,        // not a valid DEFLATE stream, or bytes follow its end
    truncatedStream = 2,      // the input ends before the stream does
    outputLimitExceeded = 3,  // the inflated data would be larger than the caller allows
};

class DeflateError : public CaseError<DeflateErrorCode> {
public:
    using CaseError::CaseError;
    std::string domain() const override { return "Platform.DeflateError"; }
};

// Compresses to a raw DEFLATE stream (RFC 1951: no zlib or gzip header or trailer).
Bytes deflateRaw(ByteView input);
inline Bytes deflateRaw(std::string_view text) { return deflateRaw(bytesOf(text)); }

// Decompresses one complete raw DEFLATE stream. The whole input must be exactly one stream: a
// stream that ends early, is corrupt or is followed by further bytes is an error, never a short
// result. Inflating to more than `maxOutputBytes` bytes is an error as well.
Bytes inflateRaw(ByteView input, std::size_t maxOutputBytes);

}  // namespace Platform
