#pragma once

// What a record's header needs to declare its JSON form without the whole JSON library:
//
//     nlohmann::json toJson() const;
//     static T fromJson(const nlohmann::json& json);
//
// The record's source file includes "Platform/Foundation/Json.hpp" to implement them.

#include <nlohmann/json_fwd.hpp>
