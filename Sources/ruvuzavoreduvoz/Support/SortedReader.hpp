#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Json.hpp"

namespace ruvuzavoreduvoz::detail {

// Reads the members of a JSON object with the rules of Json::required and Json::optional, for
// keys asked for in ascending byte order: one pass over the object's (sorted) members instead of
// one lookup per key, and no coding path built unless a value fails. The hot path of reading
// thousands of nodes per snapshot. A key asked for out of order reads as missing.
class SortedReader {
public:
    explicit SortedReader(const nlohmann::json& object) {
        if (!object.is_object()) Platform::Json::detail::throwTypeMismatch("an object", object);
        const auto& members = object.get_ref<const nlohmann::json::object_t&>();
        next_ = members.begin();
        end_ = members.end();
    }

    template <class T>
    T required(std::string_view key) {
        return decode<T>(key, present(key));
    }

    template <class T>
    std::optional<T> optional(std::string_view key) {
        const nlohmann::json* value = find(key);
        if (value == nullptr || value->is_null()) return std::nullopt;
        return decode<T>(key, *value);
    }

    // The array under `key`, required, each element's failure reported under its position.
    template <class T>
    std::vector<T> requiredArray(std::string_view key) {
        return decodeArray<T>(key, present(key));
    }

    // The array under `key`, absent when the key is missing or null.
    template <class T>
    std::optional<std::vector<T>> optionalArray(std::string_view key) {
        const nlohmann::json* value = find(key);
        if (value == nullptr || value->is_null()) return std::nullopt;
        return decodeArray<T>(key, *value);
    }

    // Decodes `value` as T, reporting a failure under `key`.
    template <class T>
    static T decode(std::string_view key, const nlohmann::json& value) {
        try {
            return Platform::Json::decode<T>(value);
        } catch (const Platform::DecodingError& error) {
            throw error.within(Platform::CodingPath(key));
        }
    }

    // An array of records, each element's failure reported under its position.
    template <class T>
    static std::vector<T> decodeArray(std::string_view key, const nlohmann::json& value) {
        if (!value.is_array()) return decode<std::vector<T>>(key, value);  // fails with typeMismatch
        std::vector<T> result;
        result.reserve(value.size());
        std::size_t position = 0;
        try {
            for (const auto& element : value) {
                result.push_back(Platform::Json::decode<T>(element));
                ++position;
            }
        } catch (const Platform::DecodingError& error) {
            throw error.within(Platform::CodingPath::index(position)).within(Platform::CodingPath(key));
        }
        return result;
    }

private:
    // The value under `key`: missing fails with keyNotFound, null with valueNotFound.
    const nlohmann::json& present(std::string_view key) {
        const nlohmann::json* value = find(key);
        if (value == nullptr) {
            throw Platform::DecodingError(Platform::DecodingError::Kind::keyNotFound, Platform::CodingPath(key),
                                          "No value associated with key \"" + std::string(key) + "\"");
        }
        if (value->is_null()) {
            throw Platform::DecodingError(Platform::DecodingError::Kind::valueNotFound, Platform::CodingPath(key),
                                          "Expected a value but found null");
        }
        return *value;
    }

    const nlohmann::json* find(std::string_view key) {
        while (next_ != end_ && std::string_view(next_->first) < key) ++next_;
        if (next_ == end_ || std::string_view(next_->first) != key) return nullptr;
        return &(next_++)->second;
    }

    nlohmann::json::object_t::const_iterator next_;
    nlohmann::json::object_t::const_iterator end_;
};

}  // namespace ruvuzavoreduvoz::detail
