#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "Platform/Foundation/Json.hpp"

namespace ruvuzavoreduvoz::detail {

// Builds a JSON object from keys given in ascending byte order, each added in constant time: the
// hot path of writing thousands of nodes per snapshot. Values go through the strict encoder, so a
// non-finite number fails with EncodingError under its key. A key out of order is still stored
// correctly, only more slowly.
class SortedObject {
public:
    template <class T>
    void set(std::string_view key, const T& value) {
        nlohmann::json encoded;
        try {
            encoded = Platform::Json::encode(value);
        } catch (const Platform::EncodingError& error) {
            // The path is only built on failure: building it for every key is a large share of
            // the cost of writing a snapshot.
            throw error.within(Platform::CodingPath(key));
        }
        add(key, std::move(encoded));
    }

    template <class T>
    void setOptional(std::string_view key, const std::optional<T>& value) {
        if (value) set(key, *value);
    }

    void setJson(std::string_view key, nlohmann::json value) { add(key, std::move(value)); }

    nlohmann::json finish() && { return nlohmann::json(std::move(object_)); }

private:
    void add(std::string_view key, nlohmann::json value) {
        object_.emplace_hint(object_.end(), std::string(key), std::move(value));
    }

    nlohmann::json::object_t object_;
};

}  // namespace ruvuzavoreduvoz::detail
