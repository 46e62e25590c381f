#pragma once

#include <optional>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Platform/Foundation/CodingError.hpp"
#include "Platform/Foundation/Json.hpp"
#include "Platform/Foundation/JsonReader.hpp"
#include "Platform/Foundation/JsonWriter.hpp"

namespace ruvuzavoreduvoz::testing {

inline std::set<std::string> keysOf(const nlohmann::json& object) {
    std::set<std::string> keys;
    for (const auto& item : object.items()) keys.insert(item.key());
    return keys;
}

// Reads `object` as T through the value tree (T::fromJson) and through the streaming reader (over
// its text), and checks that both refuse it alike: the same kind of failure at the same path.
template <class T>
::testing::AssertionResult sameFailureOnBothPaths(const nlohmann::json& object) {
    auto failureOf = [](auto&& read) -> std::optional<Platform::DecodingError> {
        try {
            read();
        } catch (const Platform::DecodingError& error) {
            return error;
        }
        return std::nullopt;
    };
    const auto tree = failureOf([&] { (void)T::fromJson(object); });
    const auto stream = failureOf([&] { (void)Platform::Json::read<T>(Platform::Json::dump(object)); });
    if (!tree || !stream)
        return ::testing::AssertionFailure() << (tree ? "" : "the value tree read it; ")
                                             << (stream ? "" : "the streaming reader read it");
    if (tree->kind() != stream->kind() || tree->codingPath() != stream->codingPath())
        return ::testing::AssertionFailure() << "value tree: " << tree->message()
                                             << "; streaming reader: " << stream->message();
    return ::testing::AssertionSuccess();
}

// Writes `record` through both paths and reads the text back through both: the same bytes, and
// the same record back.
template <class T>
::testing::AssertionResult sameOnBothPaths(const T& record) {
    const std::string streamed = Platform::Json::write(record);
    const std::string tree = Platform::Json::dump(record.toJson());
    if (streamed != tree)
        return ::testing::AssertionFailure() << "streamed " << streamed << "\nvalue tree " << tree;
    if (!(Platform::Json::read<T>(streamed) == record))
        return ::testing::AssertionFailure() << "the streaming reader read back another record from " << streamed;
    if (!(T::fromJson(Platform::Json::parse(streamed)) == record))
        return ::testing::AssertionFailure() << "the value tree read back another record from " << streamed;
    return ::testing::AssertionSuccess();
}

}  // namespace ruvuzavoreduvoz::testing
