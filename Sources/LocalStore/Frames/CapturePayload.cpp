#include "LocalStore/Frames/CapturePayload.hpp"

#include "LocalStore/Database/StoreError.hpp"
#include "LocalStore/Frames/CaptureEncodingError.hpp"
#include "Platform/Foundation/CodingError.hpp"
#include "Platform/Foundation/Deflate.hpp"
#include "Platform/Foundation/JsonReader.hpp"
#include "Platform/Foundation/JsonWriter.hpp"

namespace LocalStore::CapturePayload {

namespace {

// The JSON writer's refusal of a number that is NaN or infinite (its only refusal of a number).
bool refusesNonFiniteNumber(const Platform::EncodingError& error) {
    return error.description().starts_with("Unable to encode the non-finite number");
}

}  // namespace

std::string encode(const Capture::CaptureBatch& batch) {
    try {
        return Platform::Json::write(batch);
    } catch (const Platform::EncodingError& error) {
        if (refusesNonFiniteNumber(error)) throw CaptureEncodingError(CaptureEncodingErrorCode::nonFiniteNumber);
        throw;
    }
}

void check(const Capture::CaptureBatch& batch) {
    try {
        Platform::Json::check(batch);
    } catch (const Platform::EncodingError& error) {
        if (refusesNonFiniteNumber(error)) throw CaptureEncodingError(CaptureEncodingErrorCode::nonFiniteNumber);
        throw;
    }
}

Packed pack(std::string_view json) {
    Platform::Bytes compressed = Platform::deflateRaw(json);
    if (compressed.size() < json.size()) return Packed{.payload = std::move(compressed), .encoding = "deflate"};
    return Packed{.payload = Platform::Bytes(json.begin(), json.end()), .encoding = "json"};
}

std::string json(const Platform::Bytes& payload, std::string_view encoding) {
    if (encoding == "json") return std::string(payload.begin(), payload.end());
    if (encoding == "deflate") {
        const Platform::Bytes inflated = Platform::inflateRaw(Platform::ByteView(payload), inflatedLimit);
        return std::string(inflated.begin(), inflated.end());
    }
    throw StoreError::detected(1, "Unsupported raw capture encoding: " + std::string(encoding));
}

Capture::CaptureBatch decode(const Platform::Bytes& payload, std::string_view encoding) {
    return Platform::Json::read<Capture::CaptureBatch>(json(payload, encoding));
}

}  // namespace LocalStore::CapturePayload
