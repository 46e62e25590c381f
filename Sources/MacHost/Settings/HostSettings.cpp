#include "MacHost/Settings/HostSettings.hpp"

#include "Platform/Foundation/Json.hpp"

#include <string>

namespace MacHost {

nlohmann::ordered_json HostSettings::toJson() const {
    nlohmann::ordered_json themeObject = nlohmann::ordered_json::object();
    Platform::Json::set(themeObject, "shape", theme.shape);
    Platform::Json::set(themeObject, "color", theme.color);
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    object["theme"] = std::move(themeObject);
    Platform::Json::setOptional(object, "language", language);
    return object;
}

HostSettings HostSettings::fromJson(const nlohmann::json& json) {
    HostSettings settings;
    settings.theme = Platform::Json::required<AppTheme>(json, "theme");
    settings.language = Platform::Json::optional<Localization::Language>(json, "language");
    return settings;
}

HostSettings HostSettings::load(const Platform::UserDefaults& defaults) {
    const std::optional<Platform::UserDefaults::Data> data = defaults.data(defaultsKey);
    if (!data) return HostSettings{};
    const std::string text(data->begin(), data->end());
    return fromJson(Platform::Json::parse(text));
}

void HostSettings::save(Platform::UserDefaults& defaults) const {
    const std::string text = Platform::Json::dump(toJson());
    defaults.set(defaultsKey, Platform::UserDefaults::Data(text.begin(), text.end()));
}

}  // namespace MacHost
