#include "WidgetExtension/FocusWidgetStyle.hpp"

namespace WidgetExtension::FocusWidgetStyle {

namespace {

QColor withOpacity(QColor color, double opacity) {
    color.setAlphaF(static_cast<float>(color.alphaF() * opacity));
    return color;
}

}  // namespace

QColor accent(const QPalette& palette) { return palette.color(QPalette::Highlight); }
QColor line(const QPalette& palette) { return withOpacity(palette.color(QPalette::WindowText), 0.12); }
QColor foreground(const QPalette& palette) { return withOpacity(palette.color(QPalette::WindowText), 0.28); }
QColor background(const QPalette& palette) { return palette.color(QPalette::Window); }
QColor secondary(const QPalette& palette) { return withOpacity(palette.color(QPalette::WindowText), 0.55); }
QColor notice(const QPalette&) { return QColor::fromRgbF(1.0f, 0.584f, 0.0f); }

QColor resolve(ColorRole role, const QPalette& palette) {
    switch (role) {
        case ColorRole::accent: return accent(palette);
        case ColorRole::line: return line(palette);
        case ColorRole::foreground: return foreground(palette);
        case ColorRole::background: return background(palette);
        case ColorRole::secondary: return secondary(palette);
        case ColorRole::notice: return notice(palette);
        case ColorRole::primary: return palette.color(QPalette::WindowText);
    }
    return palette.color(QPalette::WindowText);
}

QColor resolve(const Paint& paint, const QPalette& palette) {
    return withOpacity(paint.role ? resolve(*paint.role, palette) : paint.color, paint.opacity);
}

}  // namespace WidgetExtension::FocusWidgetStyle
