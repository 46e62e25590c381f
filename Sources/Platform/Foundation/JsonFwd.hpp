#pragma once

// What a record's header needs to declare its JSON form without the whole JSON library:
//
//     nlohmann::json toJson() const;
//     static T fromJson(const nlohmann::json& json);
//
// The record's source file includes "Platform/Foundation/Json.hpp" to implement them. Records read
// and written in bulk also declare their streaming form (JsonWriter.hpp, JsonReader.hpp):
//
//     void writeJson(Platform::Json::Writer& writer) const;
//     static T readJson(Platform::Json::Reader& reader);

#include <nlohmann/json_fwd.hpp>

namespace Platform::Json {
class Writer;
class Reader;
}  // namespace Platform::Json
