#pragma once

// What a widget shows for one timeline entry: the chart or glass drawing when the entry carries
// what it needs, otherwise a prompt to open the application, with the reason when there is one.

#include "FocusWidgets/FocusWidgetKind.hpp"
#include "Platform/Foundation/Calendar.hpp"
#include "WidgetExtension/Entry.hpp"
#include "WidgetExtension/Layout.hpp"
#include "WidgetExtension/WidgetDescriptor.hpp"
#include "WidgetExtension/WidgetScene.hpp"

#include <QSizeF>

#include <optional>
#include <string>

namespace WidgetExtension {

// The system's headline and caption fonts.
inline constexpr double headlineSize = 13;
inline constexpr int headlineWeight = 600;
inline constexpr double captionSize = 10;

// A small notice laid over the glass widget's bottom-leading corner: one line of caption text in
// white on a rounded black pane at opacity 0.75.
struct GlassNotice {
    std::string text;

    // Adds the notice (roles "notice.background" and "notice") to `scene`, whose size it sits in.
    void draw(WidgetScene& scene, const TextMeasure& measure = systemTextMeasure()) const;
};

class ChartEntryView {
public:
    ChartEntryView(WidgetFamily family, FocusWidgets::FocusWidgetKind kind, Entry entry, Platform::Calendar calendar,
                   const TextMeasure& measure = systemTextMeasure())
        : family_(family), kind_(kind), entry_(std::move(entry)), calendar_(std::move(calendar)), measure_(&measure) {}

    // Whether the entry carries charts of its own day in the calendar's zone.
    bool showsChart() const;

    // The chart (FocusWidgetView) when it shows one, else the prompt: the kind's title, "打开 Tolvi
    // 同步数据" and the issue's message (or "尚无可读取的统计记录"), stacked 12 points apart from the
    // top-leading corner, 16 points in (roles "prompt.title", "prompt.action", "prompt.message").
    WidgetScene body(QSizeF size) const;

private:
    WidgetScene prompt(QSizeF size) const;

    WidgetFamily family_;
    FocusWidgets::FocusWidgetKind kind_;
    Entry entry_;
    Platform::Calendar calendar_;
    const TextMeasure* measure_;
};

class GlassEntryView {
public:
    GlassEntryView(Entry entry, Platform::Calendar calendar, const TextMeasure& measure = systemTextMeasure())
        : entry_(std::move(entry)), calendar_(std::move(calendar)), measure_(&measure) {}

    // The text of the notice over the glass: the entry's notice when it has a glass; otherwise the
    // issue's message, or "打开 Tolvi 同步数据" without an issue. None when it has a glass but no notice.
    std::optional<std::string> noticeText() const;

    // The glass view of the entry's glass, or of an empty day's glass at the entry's date, with the
    // notice over it.
    WidgetScene body(QSizeF size) const;

private:
    Entry entry_;
    Platform::Calendar calendar_;
    const TextMeasure* measure_;
};

// The whole widget for `entry` in `family`: its background (role "background"), then the glass or
// chart content.
WidgetScene widgetScene(const WidgetDescriptor& descriptor, WidgetFamily family, const Entry& entry,
                        const Platform::Calendar& calendar, const TextMeasure& measure = systemTextMeasure());

}  // namespace WidgetExtension
