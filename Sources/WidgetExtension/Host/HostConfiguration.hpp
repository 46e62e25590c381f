#pragma once

// What the widget host shows: the widgets named on the command line (--widget kind:family[@x,y]),
// else those listed in $XDG_CONFIG_HOME/tolvi/widgets.json. The settings file is only ever read.
//
// widgets.json holds an array of objects: {"kind": "app.tolvi.visits", "family": "large"} with
// optionally "x" and "y" (whole numbers, both or neither) for the window's top-left corner.

#include "Platform/Foundation/Paths.hpp"
#include "WidgetExtension/WidgetDescriptor.hpp"

#include <QPoint>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace WidgetExtension::Host {

// A configuration the host cannot use; the message names the entry.
class ConfigurationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct WidgetPlacement {
    std::string kind;
    WidgetFamily family = WidgetFamily::systemMedium;
    std::optional<QPoint> position;

    bool operator==(const WidgetPlacement&) const = default;
};

// One --widget value: "<kind>:<family>" or "<kind>:<family>@<x>,<y>". Fails with
// ConfigurationError for an unknown kind, a family the widget lacks, or any other form.
WidgetPlacement parseWidgetArgument(std::string_view text);

// The entries of a widgets.json text; `source` names the file in messages. Fails with
// ConfigurationError for malformed JSON, a value that is not an array of objects, or an entry
// with an unknown kind, a family the widget lacks, or a bad position.
std::vector<WidgetPlacement> parseWidgetsFile(std::string_view text, const std::string& source);

// $XDG_CONFIG_HOME/tolvi/widgets.json.
std::filesystem::path widgetsFilePath(const Platform::Paths& paths);

// The widgets of `path`; none when there is no such file. Fails with ConfigurationError when it
// cannot be read or used.
std::vector<WidgetPlacement> readWidgetsFile(const std::filesystem::path& path);

// The command line of the host.
struct HostOptions {
    std::vector<WidgetPlacement> widgets;
    // --render <folder>: write each widget's current entry as a PNG there and exit.
    std::optional<std::filesystem::path> renderFolder;
    // --autostart on|off: the login entry written or removed; alone, as the entry starts the
    // widgets of the settings file.
    std::optional<bool> autostart;
};

// The arguments after the program name. Fails with ConfigurationError for an unknown option, a
// missing value, a bad --widget value, or --autostart with another option.
HostOptions parseArguments(const std::vector<std::string>& arguments);

}  // namespace WidgetExtension::Host
