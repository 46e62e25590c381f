#pragma once

// The chart palette. Every colour comes from the application's palette when it is drawn, so the
// charts follow the light or dark appearance: accent marks deep work, foreground ordinary time,
// line baselines, empty tracks and hatching, background the widget's container.

#include "WidgetExtension/WidgetScene.hpp"

#include <QColor>
#include <QPalette>

namespace WidgetExtension::FocusWidgetStyle {

// Highlight.
QColor accent(const QPalette& palette);
// WindowText at opacity 0.12.
QColor line(const QPalette& palette);
// WindowText at opacity 0.28.
QColor foreground(const QPalette& palette);
// Window.
QColor background(const QPalette& palette);
// WindowText at opacity 0.55: secondary texts.
QColor secondary(const QPalette& palette);
// The orange of notices.
QColor notice(const QPalette& palette);

QColor resolve(ColorRole role, const QPalette& palette);
// The paint's colour with its opacity applied.
QColor resolve(const Paint& paint, const QPalette& palette);

}  // namespace WidgetExtension::FocusWidgetStyle
