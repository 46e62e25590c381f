#pragma once

// What a header needs to declare JSON forms without the whole JSON library:
//
//     nlohmann::json toJson() const;
//     static T fromJson(const nlohmann::json& json);
//
// and to give an enumeration its text values (below). The source file includes
// "Platform/Foundation/Json.hpp" to implement them and to use Json::enumText / Json::enumFromText.
// Records read and written in bulk also declare their streaming form (JsonWriter.hpp,
// JsonReader.hpp):
//
//     void writeJson(Platform::Json::Writer& writer) const;
//     static T readJson(Platform::Json::Reader& reader);

#include <nlohmann/json_fwd.hpp>

#include <type_traits>

namespace Platform::Json {

class Writer;
class Reader;

// Text values of an enumeration: the one way every module gives an enumeration its text form, for
// JSON and for its own text conversions. Specialise it next to the enumeration:
//
//     template <> struct Platform::Json::EnumText<Activity::IdentitySource> {
//         static constexpr std::array cases{
//             std::pair{Activity::IdentitySource::document, std::string_view("document")}, ...};
//     };
//
// The enumeration is then written as its text, and reading any other text fails (dataCorrupted).
template <class E>
struct EnumText;

template <class E>
concept TextEnumeration = std::is_enum_v<E> && requires { EnumText<E>::cases; };

}  // namespace Platform::Json
