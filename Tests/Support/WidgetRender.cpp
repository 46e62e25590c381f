#include "Support/WidgetRender.hpp"

#include "Localization/Localization.hpp"
#include "Localization/Localized.hpp"
#include "Support/BuildPaths.hpp"

#include <QCoreApplication>
#include <QEvent>
#include <QFontDatabase>
#include <QPainter>
#include <QRawFont>

#include <algorithm>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>

namespace Testing {

namespace {

class PreferenceScope {
public:
    explicit PreferenceScope(Localization::Language language) : saved_(Localization::preference()) {
        Localization::setPreference(language);
    }
    ~PreferenceScope() { Localization::setPreference(saved_); }
    PreferenceScope(const PreferenceScope&) = delete;
    PreferenceScope& operator=(const PreferenceScope&) = delete;

private:
    std::optional<Localization::Language> saved_;
};

// The fonts a render may fall back on: the default one, then those that write simplified Chinese.
std::vector<QRawFont> fallbackFonts() {
    std::vector<QRawFont> fonts{QRawFont::fromFont(QFont())};
    for (const QString& family : QFontDatabase::families(QFontDatabase::SimplifiedChinese))
        fonts.push_back(QRawFont::fromFont(QFont(family)));
    return fonts;
}

void collectNames(const QWidget& widget, std::vector<QString>& texts) {
    if (!widget.accessibleName().isEmpty()) texts.push_back(widget.accessibleName());
    for (const QWidget* child : widget.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) collectNames(*child, texts);
}

}  // namespace

std::string WidgetRender::problems() const {
    std::ostringstream text;
    for (const std::string& key : missingKeys) text << "missing key \"" << key << "\"; ";
    for (char32_t c : uncovered) text << "no font covers U+" << std::hex << static_cast<unsigned>(c) << std::dec << "; ";
    if (image.isNull()) text << "nothing drawn; ";
    return text.str();
}

std::filesystem::path rendersFolder(std::string_view module) {
    const std::filesystem::path folder = std::filesystem::path(BuildPaths::rendersDirectory()) / std::string(module);
    std::filesystem::create_directories(folder);
    return folder;
}

WidgetRender renderWidget(std::string_view module, std::string_view name, Localization::Language language,
                          const std::function<std::unique_ptr<QWidget>()>& make) {
    WidgetRender result;
    PreferenceScope scope(language);
    Localization::LookupRecord record;
    std::unique_ptr<QWidget> widget = make();
    widget->setAttribute(Qt::WA_DontShowOnScreen);
    if (widget->size() == QSize(640, 480) || widget->size().isEmpty()) widget->resize(widget->sizeHint());
    widget->show();
    widget->ensurePolished();
    // As a shown window is painted: after the layouts it asked for are done.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
    constexpr double ratio = 2;
    QImage image(static_cast<int>(widget->width() * ratio), static_cast<int>(widget->height() * ratio),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        widget->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    result.image = image;

    std::vector<QString> texts;
    const std::vector<std::string> keys = record.keys();
    if (language != Localization::Language::simplifiedChinese) {
        const auto table = Localization::keys(language);
        std::set<std::string> missing;
        for (const std::string& key : keys)
            if (!table.contains(key)) missing.insert(key);
        result.missingKeys.assign(missing.begin(), missing.end());
    }
    for (const std::string& key : keys) texts.push_back(QString::fromStdString(Localization::text(key, language)));
    collectNames(*widget, texts);
    const std::vector<QRawFont> fonts = fallbackFonts();
    std::set<char32_t> uncovered;
    for (const QString& text : texts)
        for (char32_t c : text.toUcs4()) {
            if (c < 0x20 || QChar::isSpace(c)) continue;
            const bool covered =
                std::any_of(fonts.begin(), fonts.end(), [c](const QRawFont& font) { return font.supportsCharacter(c); });
            if (!covered) uncovered.insert(c);
        }
    result.uncovered.assign(uncovered.begin(), uncovered.end());

    result.file = rendersFolder(module) /
                  (std::string(name) + "." + std::string(language.rawValue()) + ".png");
    result.image.save(QString::fromStdString(result.file.string()));
    widget->hide();
    return result;
}

}  // namespace Testing
