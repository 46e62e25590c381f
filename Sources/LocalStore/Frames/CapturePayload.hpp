#pragma once

#include "Capture/Records/CaptureBatch.hpp"
#include "Platform/Foundation/Crypto.hpp"

#include <cstddef>
#include <string>
#include <string_view>

namespace LocalStore {

// The stored form of a raw capture batch: the batch's JSON, kept as raw DEFLATE (RFC 1951, no
// header) when that is strictly smaller, with the encoding text "deflate" or "json" beside it.
namespace CapturePayload {

// A stored payload never inflates beyond this many bytes; a larger one is refused as damaged.
inline constexpr std::size_t inflatedLimit = 256u * 1024u * 1024u;

// The batch's JSON form. A non-finite number anywhere in it is CaptureEncodingError
// (nonFiniteNumber); any other encoding failure is thrown as it came.
std::string encode(const Capture::CaptureBatch& batch);
// Fails as `encode` would fail, without building the JSON text: for a batch whose raw form is not kept.
void check(const Capture::CaptureBatch& batch);

struct Packed {
    Platform::Bytes payload;
    // "deflate" or "json".
    std::string encoding;
};

// The DEFLATE form of `json` when it is strictly smaller, else `json` itself.
Packed pack(std::string_view json);

// The JSON of a stored payload: "json" as it is, "deflate" inflated (a damaged stream is a
// Platform::DeflateError); any other encoding is StoreError 1 "Unsupported raw capture encoding: "
// followed by the encoding.
std::string json(const Platform::Bytes& payload, std::string_view encoding);

// The batch of a stored payload: `json`, then the batch's JSON reader (its DecodingError).
Capture::CaptureBatch decode(const Platform::Bytes& payload, std::string_view encoding);

}  // namespace CapturePayload
}  // namespace LocalStore
