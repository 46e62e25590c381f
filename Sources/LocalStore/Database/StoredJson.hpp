#pragma once

#include "LocalStore/Database/SQLValue.hpp"
#include "Platform/Foundation/Json.hpp"

#include <string_view>

namespace LocalStore {

// Stored bytes read as text, without a copy.
inline std::string_view textOf(const Platform::Bytes& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The bytes of a blob column as text, without a copy; no bytes for a missing column or a value of
// any other kind.
inline std::string_view blobText(const SQLRow& row, std::string_view column) {
    const SQLValue* value = row.value(column);
    const Platform::Bytes* bytes = value ? value->asBlob() : nullptr;
    return bytes ? textOf(*bytes) : std::string_view();
}

// Stored JSON decoded as T (nlohmann::json for the value as it is). No bytes fail like any text that
// is not JSON, with a DecodingError.
template <class T>
T decodedJson(std::string_view text) {
    return Platform::Json::decode<T>(Platform::Json::parse(text));
}

template <class T>
T decodedJson(const Platform::Bytes& bytes) {
    return decodedJson<T>(textOf(bytes));
}

// The blob of `column` decoded as T; a missing column or a value of another kind reads as no bytes.
template <class T>
T decodedJson(const SQLRow& row, std::string_view column) {
    return decodedJson<T>(blobText(row, column));
}

// Text as a blob.
inline SQLValue blobOf(std::string_view text) { return SQLValue::blob(Platform::Bytes(text.begin(), text.end())); }

// A JSON value as the store keeps it: its compact text with sorted keys, as a blob.
inline SQLValue jsonBlob(const nlohmann::json& value) { return blobOf(Platform::Json::dump(value)); }

}  // namespace LocalStore
