#pragma once

// What the fuzz targets share: the input as text, a check that ends the run with a message when a
// property of the code under test fails (so that libFuzzer keeps the input as a crash), and the
// decoding of a record from JSON text the way stored records are read.

#include "Platform/Foundation/Json.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace Fuzz {

inline std::string_view text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

[[noreturn]] inline void fail(std::string_view what) {
    std::fprintf(stderr, "FUZZ CHECK FAILED: %.*s\n", static_cast<int>(what.size()), what.data());
    std::abort();
}

inline void check(bool holds, std::string_view what) {
    if (!holds) fail(what);
}

// The record T read from JSON text; nothing when the text or the record is refused with
// DecodingError, the only failure a decoder may report. Any other exception ends the run.
template <class T>
std::optional<T> decodeRecord(std::string_view json) {
    try {
        return Platform::Json::decode<T>(Platform::Json::parse(json));
    } catch (const Platform::DecodingError&) {
        return std::nullopt;
    }
}

// The record written as stored JSON text and read back. Writing may refuse a value JSON has no form
// for with EncodingError (nothing then); what was written must read back, and the record read back
// must write the very same bytes.
template <class T>
std::optional<T> roundTrip(const T& record) {
    std::string written;
    try {
        written = Platform::Json::dump(Platform::Json::encode(record));
    } catch (const Platform::EncodingError&) {
        return std::nullopt;
    }
    std::optional<T> back;
    try {
        back = Platform::Json::decode<T>(Platform::Json::parse(written));
    } catch (const Platform::DecodingError& error) {
        fail("a written record reads back: " + error.message() + "\n" + written);
    }
    std::string rewritten;
    try {
        rewritten = Platform::Json::dump(Platform::Json::encode(*back));
    } catch (const Platform::EncodingError& error) {
        fail("a record read back can be written: " + error.message() + "\n" + written);
    }
    check(rewritten == written, "a record read back writes the same bytes");
    return back;
}

}  // namespace Fuzz
