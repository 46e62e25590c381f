#include "WidgetExtension/Host/HostConfiguration.hpp"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cstdint>
#include <limits>
#include <fstream>
#include <sstream>
#include <system_error>

namespace WidgetExtension::Host {

namespace {

// `kind` and `family` checked against the widgets; `entry` names the entry in messages.
WidgetPlacement placement(std::string_view kind, std::string_view family, std::optional<QPoint> position,
                          const std::string& entry) {
    const std::optional<WidgetDescriptor> descriptor = widgetDescriptor(kind);
    if (!descriptor) throw ConfigurationError(entry + ": unknown widget kind \"" + std::string(kind) + "\"");
    const std::optional<WidgetFamily> parsed = familyNamed(family);
    if (!parsed)
        throw ConfigurationError(entry + ": unknown family \"" + std::string(family) + "\" (medium or large)");
    if (!descriptor->supports(*parsed))
        throw ConfigurationError(entry + ": the widget " + descriptor->kind + " has no " + std::string(family) +
                                 " family");
    return WidgetPlacement{descriptor->kind, *parsed, position};
}

std::optional<int> wholeNumber(std::string_view text) {
    int value = 0;
    const char* end = text.data() + text.size();
    auto [rest, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || rest != end) return std::nullopt;
    return value;
}

std::optional<int> coordinate(const nlohmann::json& value) {
    if (!value.is_number_integer()) return std::nullopt;
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return std::nullopt;
        return static_cast<int>(number);
    }
    const auto number = value.get<std::int64_t>();
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()) return std::nullopt;
    return static_cast<int>(number);
}

}  // namespace

WidgetPlacement parseWidgetArgument(std::string_view text) {
    const std::string entry = "--widget \"" + std::string(text) + "\"";
    std::string_view rest = text;
    std::optional<QPoint> position;
    if (const std::size_t at = rest.find('@'); at != std::string_view::npos) {
        const std::string_view where = rest.substr(at + 1);
        const std::size_t comma = where.find(',');
        const std::optional<int> x = comma == std::string_view::npos ? std::nullopt : wholeNumber(where.substr(0, comma));
        const std::optional<int> y = comma == std::string_view::npos ? std::nullopt : wholeNumber(where.substr(comma + 1));
        if (!x || !y) throw ConfigurationError(entry + ": the position must be @x,y in whole numbers");
        position = QPoint(*x, *y);
        rest = rest.substr(0, at);
    }
    const std::size_t colon = rest.rfind(':');
    if (colon == std::string_view::npos)
        throw ConfigurationError(entry + ": expected <kind>:<family>[@x,y], for example app.tolvi.glass:medium");
    return placement(rest.substr(0, colon), rest.substr(colon + 1), position, entry);
}

std::vector<WidgetPlacement> parseWidgetsFile(std::string_view text, const std::string& source) {
    nlohmann::json document;
    try {
        document = nlohmann::json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::parse_error& error) {
        throw ConfigurationError(source + ": not valid JSON (" + error.what() + ")");
    }
    if (!document.is_array()) throw ConfigurationError(source + ": expected an array of widgets");
    std::vector<WidgetPlacement> widgets;
    for (std::size_t index = 0; index < document.size(); ++index) {
        const nlohmann::json& item = document[index];
        const std::string entry = source + " entry " + std::to_string(index + 1);
        if (!item.is_object()) throw ConfigurationError(entry + ": expected an object");
        const auto kind = item.find("kind");
        const auto family = item.find("family");
        if (kind == item.end() || !kind->is_string()) throw ConfigurationError(entry + ": \"kind\" must be a text");
        if (family == item.end() || !family->is_string())
            throw ConfigurationError(entry + ": \"family\" must be a text");
        std::optional<QPoint> position;
        const auto x = item.find("x");
        const auto y = item.find("y");
        if (x != item.end() || y != item.end()) {
            const std::optional<int> left = x == item.end() ? std::nullopt : coordinate(*x);
            const std::optional<int> top = y == item.end() ? std::nullopt : coordinate(*y);
            if (!left || !top) throw ConfigurationError(entry + ": \"x\" and \"y\" must both be whole numbers");
            position = QPoint(*left, *top);
        }
        widgets.push_back(placement(kind->get<std::string>(), family->get<std::string>(), position, entry));
    }
    return widgets;
}

std::filesystem::path widgetsFilePath(const Platform::Paths& paths) {
    return paths.configHome() / "tolvi" / "widgets.json";
}

std::vector<WidgetPlacement> readWidgetsFile(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::exists(path, error) && !error) return {};
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    if (file) text << file.rdbuf();
    if (!file || error) throw ConfigurationError(path.string() + ": cannot be read");
    return parseWidgetsFile(text.str(), path.string());
}

HostOptions parseArguments(const std::vector<std::string>& arguments) {
    HostOptions options;
    for (std::size_t index = 0; index < arguments.size(); ++index) {
        const std::string& argument = arguments[index];
        const auto value = [&]() -> const std::string& {
            if (index + 1 >= arguments.size()) throw ConfigurationError(argument + ": missing value");
            return arguments[++index];
        };
        if (argument == "--widget") {
            options.widgets.push_back(parseWidgetArgument(value()));
        } else if (argument == "--render") {
            const std::string& folder = value();
            if (folder.empty()) throw ConfigurationError("--render: missing folder");
            options.renderFolder = folder;
        } else if (argument == "--autostart") {
            const std::string& state = value();
            if (state == "on") options.autostart = true;
            else if (state == "off") options.autostart = false;
            else throw ConfigurationError("--autostart \"" + state + "\": expected on or off");
        } else {
            throw ConfigurationError(argument + ": unknown option (--widget, --render, --autostart)");
        }
    }
    if (options.autostart && (!options.widgets.empty() || options.renderFolder))
        throw ConfigurationError("--autostart takes no other option: the entry starts the widgets of the settings file");
    return options;
}

}  // namespace WidgetExtension::Host
