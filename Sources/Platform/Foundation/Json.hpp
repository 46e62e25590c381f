#pragma once

// Strict JSON for the system's records, over nlohmann::json.
//
// A record with a JSON form provides
//
//     nlohmann::json toJson() const;                  // Json::object(), Json::set, Json::setOptional
//     static T fromJson(const nlohmann::json& json);  // Json::required, Json::optional
//
// (headers may declare both with only "Platform/Foundation/JsonFwd.hpp"), and both sides go through
// the helpers below rather than nlohmann's own conversions, which are lenient where we are strict:
//
// - Reading: a missing required key (keyNotFound), a null required value (valueNotFound) or a value
//   of the wrong JSON type (typeMismatch) fails the whole record with Platform::DecodingError, whose
//   coding path names the failing value ("events[2].timestamp"). A missing or null optional is
//   absent. Keys a record does not read are ignored.
// - Integers are read only from integer JSON numbers. 3.5 is refused, and so is 3.0 or 3e0: the
//   writer never gives an integer a fraction or an exponent, and such a number may already have
//   been rounded through a double. A value outside the field's width or sign is dataCorrupted
//   (300 for a uint8_t). 64-bit integers, signed and unsigned, are exact over their whole range.
// - Doubles accept every JSON number. An Instant is its secondsSinceReference as a JSON number; it is
//   written in the shortest text that reads back to the same double, so round trips are bit-exact.
//   A float is written as the exact double of its value, so it too reads back unchanged.
// - Writing a non-finite number fails with Platform::EncodingError, in Json::encode and Json::set at
//   once, and in Json::dump for a number anywhere in the value (nlohmann alone would write null).
// - Optionals are written only when present (Json::setOptional).
// - Enumerations with text values specialise Json::EnumText. Enumerations whose cases carry values
//   use the form {"caseName": {"_0": ..., "_1": ...}}, and {"caseName": {}} for a case without
//   values (Json::enumCase to write, Json::readCase to read).
// - Json::dump writes compact text with every object's keys in ascending byte order (nlohmann's
//   object is a std::map): the form for stored payloads. Bytes of a text that are not valid UTF-8
//   are written as U+FFFD, so a bad text never makes writing fail. Json::parse refuses JSON text
//   that is not valid UTF-8, and nesting deeper than Json::maximumDepth.

#include "Platform/Foundation/CodingError.hpp"
#include "Platform/Foundation/Instant.hpp"
#include "Platform/Foundation/JsonFwd.hpp"

#include <nlohmann/json.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace Platform::Json {

// The deepest nesting of arrays and objects that Json::parse accepts.
inline constexpr int maximumDepth = 512;

// Parses JSON text. Malformed text, text that is not valid UTF-8, numbers beyond the range of a
// double and nesting deeper than maximumDepth fail with DecodingError (dataCorrupted).
nlohmann::json parse(std::string_view text);

// Compact JSON text with sorted keys. Fails with EncodingError, writing nothing, when the value
// holds a non-finite number anywhere.
std::string dump(const nlohmann::json& value);

// Throws EncodingError when `value` holds a non-finite number anywhere; the path names it.
void checkEncodable(const nlohmann::json& value);

// A finite double as a JSON number; a non-finite one fails with EncodingError.
nlohmann::json number(double value);

// An empty JSON object, to set keys on.
inline nlohmann::json object() { return nlohmann::json::object(); }

template <class T>
concept Decodable = requires(const nlohmann::json& json) {
    { T::fromJson(json) } -> std::same_as<T>;
};

template <class T>
concept Encodable = requires(const T& value) {
    { value.toJson() } -> std::same_as<nlohmann::json>;
};

namespace detail {

[[noreturn]] void throwTypeMismatch(std::string_view expected, const nlohmann::json& found);
[[noreturn]] void throwIntegerOutOfRange(const nlohmann::json& found, int bits, bool isSigned);
[[noreturn]] void throwFloatOutOfRange(const nlohmann::json& found);
[[noreturn]] void throwUnknownText(std::string_view text);
[[noreturn]] void throwUnlistedEnumValue(long long value);
[[noreturn]] void throwRecordFailure(const nlohmann::json::exception& error);

// The member `key` of `object`: null when missing. Fails when `object` is not an object.
const nlohmann::json* member(const nlohmann::json& object, std::string_view key);

// Runs `body`, reporting its coding failures as failures under `outer`.
template <class Body>
auto within(const CodingPath& outer, Body&& body) -> decltype(body()) {
    try {
        return body();
    } catch (const DecodingError& error) {
        throw error.within(outer);
    } catch (const EncodingError& error) {
        throw error.within(outer);
    }
}

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class>
inline constexpr bool unsupported = false;

}  // namespace detail

// The text of an enumeration value. A value that EnumText does not list fails with EncodingError.
template <TextEnumeration E>
std::string_view enumText(E value) {
    for (const auto& [candidate, text] : EnumText<E>::cases)
        if (candidate == value) return text;
    detail::throwUnlistedEnumValue(static_cast<long long>(value));
}

// The enumeration value whose text is exactly `text`, if any.
template <TextEnumeration E>
std::optional<E> enumFromText(std::string_view text) {
    for (const auto& [candidate, candidateText] : EnumText<E>::cases)
        if (candidateText == text) return candidate;
    return std::nullopt;
}

// Reads a whole JSON value as T: bool, std::string, any integer type, double, float, Instant,
// nlohmann::json (as it is), a TextEnumeration, std::vector of any of these, or a Decodable record.
template <class T>
T decode(const nlohmann::json& value) {
    if constexpr (std::is_same_v<T, nlohmann::json>) {
        return value;
    } else if constexpr (std::is_same_v<T, bool>) {
        if (!value.is_boolean()) detail::throwTypeMismatch("a boolean", value);
        return value.get<bool>();
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!value.is_string()) detail::throwTypeMismatch("a string", value);
        return value.get_ref<const std::string&>();
    } else if constexpr (std::is_integral_v<T>) {
        if (value.is_number_unsigned()) {
            auto number = value.get<std::uint64_t>();
            if (!std::in_range<T>(number))
                detail::throwIntegerOutOfRange(value, std::numeric_limits<T>::digits + std::is_signed_v<T>,
                                               std::is_signed_v<T>);
            return static_cast<T>(number);
        }
        if (value.is_number_integer()) {
            auto number = value.get<std::int64_t>();
            if (!std::in_range<T>(number))
                detail::throwIntegerOutOfRange(value, std::numeric_limits<T>::digits + std::is_signed_v<T>,
                                               std::is_signed_v<T>);
            return static_cast<T>(number);
        }
        detail::throwTypeMismatch("an integer", value);
    } else if constexpr (std::is_same_v<T, double>) {
        if (!value.is_number()) detail::throwTypeMismatch("a number", value);
        return value.get<double>();
    } else if constexpr (std::is_same_v<T, float>) {
        if (!value.is_number()) detail::throwTypeMismatch("a number", value);
        double number = value.get<double>();
        if (!(number >= -std::numeric_limits<float>::max() && number <= std::numeric_limits<float>::max()))
            detail::throwFloatOutOfRange(value);
        return static_cast<float>(number);
    } else if constexpr (std::is_same_v<T, Instant>) {
        if (!value.is_number()) detail::throwTypeMismatch("a number", value);
        return Instant(value.get<double>());
    } else if constexpr (TextEnumeration<T>) {
        if (!value.is_string()) detail::throwTypeMismatch("a string", value);
        const auto& text = value.get_ref<const std::string&>();
        if (auto result = enumFromText<T>(text)) return *result;
        detail::throwUnknownText(text);
    } else if constexpr (detail::IsVector<T>::value) {
        if (!value.is_array()) detail::throwTypeMismatch("an array", value);
        T result;
        result.reserve(value.size());
        for (std::size_t i = 0; i < value.size(); ++i)
            result.push_back(detail::within(CodingPath::index(i),
                                            [&] { return decode<typename T::value_type>(value[i]); }));
        return result;
    } else if constexpr (Decodable<T>) {
        try {
            return T::fromJson(value);
        } catch (const nlohmann::json::exception& error) {
            detail::throwRecordFailure(error);
        }
    } else {
        static_assert(detail::unsupported<T>, "this type has no JSON form");
    }
}

// The value under `key`, required: missing is keyNotFound, null is valueNotFound, and a value that
// does not read as T fails as `decode` does, with `key` in front of the coding path. Fails with
// typeMismatch when `object` is not an object.
template <class T>
T required(const nlohmann::json& object, std::string_view key) {
    const nlohmann::json* value = detail::member(object, key);
    if (value == nullptr)
        throw DecodingError(DecodingError::Kind::keyNotFound, CodingPath(key),
                            "No value associated with key \"" + std::string(key) + "\"");
    if (value->is_null())
        throw DecodingError(DecodingError::Kind::valueNotFound, CodingPath(key), "Expected a value but found null");
    return detail::within(CodingPath(key), [&] { return decode<T>(*value); });
}

// The value under `key`, absent when the key is missing or null; any other value must read as T.
template <class T>
std::optional<T> optional(const nlohmann::json& object, std::string_view key) {
    const nlohmann::json* value = detail::member(object, key);
    if (value == nullptr || value->is_null()) return std::nullopt;
    return detail::within(CodingPath(key), [&] { return decode<T>(*value); });
}

// The JSON form of `value`, for the same types as `decode` plus text views. Non-finite numbers and
// unlisted enumeration values fail with EncodingError.
template <class T>
nlohmann::json encode(const T& value) {
    if constexpr (std::is_same_v<T, nlohmann::json>) {
        return value;
    } else if constexpr (std::is_same_v<T, bool>) {
        return nlohmann::json(value);
    } else if constexpr (std::is_same_v<T, std::string> || std::is_convertible_v<const T&, std::string_view>) {
        return nlohmann::json(std::string(std::string_view(value)));
    } else if constexpr (std::is_integral_v<T>) {
        return nlohmann::json(value);
    } else if constexpr (std::is_floating_point_v<T>) {
        return number(static_cast<double>(value));
    } else if constexpr (std::is_same_v<T, Instant>) {
        return number(value.secondsSinceReference);
    } else if constexpr (TextEnumeration<T>) {
        return nlohmann::json(std::string(enumText(value)));
    } else if constexpr (detail::IsVector<T>::value) {
        nlohmann::json result = nlohmann::json::array();
        for (std::size_t i = 0; i < value.size(); ++i) {
            const typename T::value_type& element = value[i];
            result.push_back(detail::within(CodingPath::index(i), [&] { return encode(element); }));
        }
        return result;
    } else if constexpr (Encodable<T>) {
        return value.toJson();
    } else {
        static_assert(detail::unsupported<T>, "this type has no JSON form");
    }
}

// Writes `value` under `key` of `object` (an object, or null, which becomes one).
template <class T>
void set(nlohmann::json& object, std::string_view key, const T& value) {
    object[std::string(key)] = detail::within(CodingPath(key), [&] { return encode(value); });
}

// Writes `value` under `key` only when it is present.
template <class T>
void setOptional(nlohmann::json& object, std::string_view key, const std::optional<T>& value) {
    if (value) set(object, key, *value);
}

// An enumeration case with carried values in the default form: {"name": {"_0": v0, "_1": v1, ...}},
// {"name": {}} without values. An absent optional value leaves its "_n" key out.
template <class... Values>
nlohmann::json enumCase(std::string_view name, const Values&... values) {
    nlohmann::json payload = nlohmann::json::object();
    std::size_t position = 0;
    auto add = [&](const auto& value) {
        std::string key = "_" + std::to_string(position++);
        if constexpr (detail::IsOptional<std::decay_t<decltype(value)>>::value) {
            if (value) set(payload, key, *value);
        } else {
            set(payload, key, value);
        }
    };
    detail::within(CodingPath(name), [&] { (add(values), ...); });
    nlohmann::json result = nlohmann::json::object();
    result[std::string(name)] = std::move(payload);
    return result;
}

// An enumeration case read from the default form. It refers to the JSON it was read from, which must
// outlive it.
class Case {
public:
    Case(std::string name, const nlohmann::json& values) : name_(std::move(name)), values_(&values) {}

    const std::string& name() const { return name_; }
    const nlohmann::json& values() const { return *values_; }

    // The carried value at `position` ("_0", "_1", ...), required.
    template <class T>
    T value(std::size_t position) const {
        return detail::within(CodingPath(name_), [&] { return required<T>(*values_, key(position)); });
    }

    // The carried value at `position`, absent when missing or null.
    template <class T>
    std::optional<T> optionalValue(std::size_t position) const {
        return detail::within(CodingPath(name_), [&] { return optional<T>(*values_, key(position)); });
    }

    // Fails with dataCorrupted: the reader knows no case of this name.
    [[noreturn]] void unknown() const;

private:
    static std::string key(std::size_t position) { return "_" + std::to_string(position); }

    std::string name_;
    const nlohmann::json* values_;
};

// Reads the default form of an enumeration case: an object with exactly one key, whose value is an
// object. Anything else fails (typeMismatch for wrong types, dataCorrupted for the number of keys).
Case readCase(const nlohmann::json& value);

// Reads an enumeration case from an object that holds exactly one of the case keys `names`; keys
// that are not case names are ignored. No known key, or more than one, fails as typeMismatch
// "Invalid number of keys found, expected one."; a case value that is not an object fails as
// typeMismatch at that key.
Case readCase(const nlohmann::json& value, std::initializer_list<std::string_view> names);

}  // namespace Platform::Json
