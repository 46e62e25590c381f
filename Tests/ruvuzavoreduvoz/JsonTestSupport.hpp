#pragma once

#include <set>
#include <string>

#include <nlohmann/json.hpp>

namespace ruvuzavoreduvoz::testing {

inline std::set<std::string> keysOf(const nlohmann::json& object) {
    std::set<std::string> keys;
    for (const auto& item : object.items()) keys.insert(item.key());
    return keys;
}

}  // namespace ruvuzavoreduvoz::testing
