#pragma once

// Renders of views for a person to look at: a widget drawn at pixel ratio 2 into
// <build>/Renders/<module>/<name>.<language>.png, in any interface language.

#include "Localization/Language.hpp"

#include <QImage>
#include <QString>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Testing {

struct WidgetRender {
    QImage image;
    std::filesystem::path file;
    // Keys looked up while the widget was made and drawn that the language's table lacks (simplified
    // Chinese texts are their own keys).
    std::vector<std::string> missingKeys;
    // Characters of the drawn texts that no installed font covers.
    std::vector<char32_t> uncovered;

    // Whether the render is whole: nothing missing, nothing uncovered, a picture written.
    bool complete() const { return missingKeys.empty() && uncovered.empty() && !image.isNull(); }
    // What is wrong, for a test's message.
    std::string problems() const;
};

// Makes the widget with `make` while `language` is the interface language, lays it out at its size
// hint (or the size it was given), draws it at pixel ratio 2 and writes the PNG. The texts checked
// for fonts are those the lookups returned and the accessible names of the widget tree.
WidgetRender renderWidget(std::string_view module, std::string_view name, Localization::Language language,
                          const std::function<std::unique_ptr<QWidget>()>& make);

// The folder of a module's renders, made when missing.
std::filesystem::path rendersFolder(std::string_view module);

}  // namespace Testing
