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
//   are written as U+FFFD, so a bad text never makes writing fail. Doubles are written in the
//   shortest text that reads back to the same double. Json::dump and the streaming writer
//   (JsonWriter.hpp) write through the same code, so a record gives the same bytes on both paths.
// - Json::parse and the streaming reader (JsonReader.hpp) follow one set of rules: the text must be
//   one JSON value in valid UTF-8 with nothing but white space around it (no byte order mark, no
//   NUL byte, no comments), nesting no deeper than Json::maximumDepth, with no key twice in an
//   object (a repeated key fails with dataCorrupted, its coding path naming the key), and numbers
//   within the range of a double. Integers read exactly over the whole 64-bit range.
// - Coding paths are built only when something fails: the hot path of reading and writing large
//   records pays nothing for them.

#include "Platform/Foundation/CodingError.hpp"
#include "Platform/Foundation/Instant.hpp"
#include "Platform/Foundation/JsonFwd.hpp"
#include "Platform/Foundation/JsonWriter.hpp"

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

// Compact JSON text of an ordered value: every object's keys in the order they were set, numbers
// and texts exactly as the sorted form writes them. Fails with EncodingError, writing nothing, when
// the value holds a non-finite number anywhere. For the few written forms whose key order is fixed
// by the record; readers never depend on it (Json::parse gives the sorted form).
std::string dump(const nlohmann::ordered_json& value);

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

// Runs `body`, reporting its coding failures as failures under `key` (or the array position
// `index`). The path is built only when `body` fails.
template <class Body>
auto withinKey(std::string_view key, Body&& body) -> decltype(body()) {
    try {
        return body();
    } catch (const DecodingError& error) {
        throw error.within(CodingPath(key));
    } catch (const EncodingError& error) {
        throw error.within(CodingPath(key));
    }
}

template <class Body>
auto withinIndex(std::size_t index, Body&& body) -> decltype(body()) {
    try {
        return body();
    } catch (const DecodingError& error) {
        throw error.within(CodingPath::index(index));
    } catch (const EncodingError& error) {
        throw error.within(CodingPath::index(index));
    }
}

// Refuses text holding a NUL byte or starting with a byte order mark (dataCorrupted): the checks
// both readers make before parsing.
void checkTextBytes(std::string_view text);

[[noreturn]] void throwKeyNotFound(std::string_view key);
[[noreturn]] void throwValueNotFound(std::string_view key);

// Stores `value` under `key`; appending a key that sorts after every key already there costs
// constant time, so writing a record's keys in ascending order builds its object in linear time.
void put(nlohmann::json& object, std::string_view key, nlohmann::json&& value);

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
            result.push_back(detail::withinIndex(i, [&] { return decode<typename T::value_type>(value[i]); }));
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
    if (value == nullptr) detail::throwKeyNotFound(key);
    if (value->is_null()) detail::throwValueNotFound(key);
    return detail::withinKey(key, [&] { return decode<T>(*value); });
}

// The value under `key`, absent when the key is missing or null; any other value must read as T.
template <class T>
std::optional<T> optional(const nlohmann::json& object, std::string_view key) {
    const nlohmann::json* value = detail::member(object, key);
    if (value == nullptr || value->is_null()) return std::nullopt;
    return detail::withinKey(key, [&] { return decode<T>(*value); });
}

// Reads the members of one object with the rules of Json::required and Json::optional, for records
// with many keys: keys asked for in ascending byte order, the order of the object's members, are
// found in one pass over the object; a key asked for out of that order is looked up.
class ObjectReader {
public:
    // Fails with typeMismatch when `object` is not an object.
    explicit ObjectReader(const nlohmann::json& object);

    template <class T>
    T required(std::string_view key) {
        const nlohmann::json* value = find(key);
        if (value == nullptr) detail::throwKeyNotFound(key);
        if (value->is_null()) detail::throwValueNotFound(key);
        return detail::withinKey(key, [&] { return decode<T>(*value); });
    }

    template <class T>
    std::optional<T> optional(std::string_view key) {
        const nlohmann::json* value = find(key);
        if (value == nullptr || value->is_null()) return std::nullopt;
        return detail::withinKey(key, [&] { return decode<T>(*value); });
    }

    // The member under `key`, or null when the object has none.
    const nlohmann::json* find(std::string_view key);

private:
    const nlohmann::json::object_t* members_;
    nlohmann::json::object_t::const_iterator next_;
};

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
    } else if constexpr (std::is_same_v<T, ShortFloat>) {
        return number(detail::shortFloatValue(value.value));
    } else if constexpr (TextEnumeration<T>) {
        return nlohmann::json(std::string(enumText(value)));
    } else if constexpr (detail::IsVector<T>::value) {
        nlohmann::json result = nlohmann::json::array();
        for (std::size_t i = 0; i < value.size(); ++i) {
            const typename T::value_type& element = value[i];
            result.push_back(detail::withinIndex(i, [&] { return encode(element); }));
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
    detail::put(object, key, detail::withinKey(key, [&] { return encode(value); }));
}

// Writes `value` under `key` only when it is present.
template <class T>
void setOptional(nlohmann::json& object, std::string_view key, const std::optional<T>& value) {
    if (value) set(object, key, *value);
}

// The ordered JSON form of `value`: a record whose toJson gives an ordered object as it is, a
// std::vector of such records element by element, and any other value as `encode` writes it.
template <class T>
nlohmann::ordered_json encodeOrdered(const T& value) {
    if constexpr (requires { { value.toJson() } -> std::same_as<nlohmann::ordered_json>; }) {
        return value.toJson();
    } else if constexpr (detail::IsVector<T>::value) {
        nlohmann::ordered_json result = nlohmann::ordered_json::array();
        for (std::size_t i = 0; i < value.size(); ++i) {
            const typename T::value_type& element = value[i];
            result.push_back(detail::withinIndex(i, [&] { return encodeOrdered(element); }));
        }
        return result;
    } else {
        return nlohmann::ordered_json(encode(value));
    }
}

// Writes `value` under `key` of an ordered object, after the keys already there. Non-finite
// numbers fail with EncodingError, as in `set`.
template <class T>
void set(nlohmann::ordered_json& object, std::string_view key, const T& value) {
    nlohmann::ordered_json encoded = detail::withinKey(key, [&] { return encodeOrdered(value); });
    object[std::string(key)] = std::move(encoded);
}

// Writes `value` under `key` of an ordered object only when it is present.
template <class T>
void setOptional(nlohmann::ordered_json& object, std::string_view key, const std::optional<T>& value) {
    if (value) set(object, key, *value);
}

// Builds one object through the calls the streaming writer takes for an object's members (set,
// setOptional), so that a record writes its members once for both paths:
//
//     template <class Members> void writeMembers(Members& members) const;  // Json::ObjectBuilder
//                                                                           // or Json::Writer
class ObjectBuilder {
public:
    template <class T>
    void set(std::string_view key, const T& value) {
        Json::set(object_, key, value);
    }

    template <class T>
    void setOptional(std::string_view key, const std::optional<T>& value) {
        if (value) Json::set(object_, key, *value);
    }

    nlohmann::json take() { return std::move(object_); }

private:
    nlohmann::json object_ = nlohmann::json::object();
};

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
    detail::withinKey(name, [&] { (add(values), ...); });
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
        return detail::withinKey(name_, [&] { return required<T>(*values_, key(position)); });
    }

    // The carried value at `position`, absent when missing or null.
    template <class T>
    std::optional<T> optionalValue(std::size_t position) const {
        return detail::withinKey(name_, [&] { return optional<T>(*values_, key(position)); });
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
