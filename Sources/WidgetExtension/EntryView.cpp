#include "WidgetExtension/EntryView.hpp"

#include "FocusWidgets/Artwork.hpp"
#include "Localization/Localized.hpp"
#include "WidgetExtension/FocusWidgetView.hpp"
#include "WidgetExtension/GlassWidgetView.hpp"

#include <QFont>
#include <QPainterPath>

#include <algorithm>
#include <utility>

namespace WidgetExtension {

namespace {

constexpr std::string_view openToSync = "打开 Tolvi 同步数据";
constexpr std::string_view noStatistics = "尚无可读取的统计记录";

void append(WidgetScene& scene, WidgetScene&& part) {
    for (SceneItem& item : part.items) scene.items.push_back(std::move(item));
}

}  // namespace

void GlassNotice::draw(WidgetScene& scene, const TextMeasure& measure) const {
    constexpr double outer = 10;
    constexpr double padding = 10;
    constexpr int lineLimit = 2;
    const QRectF frame = inset(QRectF(QPointF(0, 0), scene.size), Insets::all(outer));
    const double available = std::max(0.0, frame.width() - 2 * padding);
    const double natural = measure.width(text, captionSize, QFont::Normal);
    const double width = std::min(natural, available);
    const int lines = natural > available ? lineLimit : 1;
    const QSizeF pane = outset(QSizeF(width, lines * measure.lineHeight(captionSize, QFont::Normal)),
                               Insets::all(padding));
    const QRectF rect = align(frame, pane, Alignment::bottomLeading);
    QPainterPath shape;
    shape.addRoundedRect(rect, 12, 12);
    scene.items.push_back({"notice.background", Fill{shape, Paint::fixed(Qt::black, 0.75)}});
    scene.items.push_back({"notice", Text{text, inset(rect, Insets::all(padding)).topLeft(), Anchor::topLeading,
                                          captionSize, QFont::Normal, Paint::fixed(Qt::white), available, lineLimit,
                                          false}});
}

bool ChartEntryView::showsChart() const {
    return entry_.charts && entry_.charts->isCurrent(entry_.date, calendar_);
}

WidgetScene ChartEntryView::body(QSizeF size) const {
    if (!showsChart()) return prompt(size);
    return FocusWidgetView(kind_, *entry_.charts, family_ == WidgetFamily::systemLarge, entry_.notice, *measure_)
        .body(size);
}

WidgetScene ChartEntryView::prompt(QSizeF size) const {
    WidgetScene scene;
    scene.size = size;
    const QRectF frame = inset(QRectF(QPointF(0, 0), size), Insets::all(16));
    constexpr double spacing = 12;
    const double width = frame.width();
    double y = frame.top();

    const std::string title = kind_.title();
    scene.items.push_back({"prompt.title", Text{title, QPointF(frame.left(), y), Anchor::topLeading, headlineSize,
                                                headlineWeight, Paint::of(ColorRole::primary), width, 1, false}});
    y += measure_->lineHeight(headlineSize, headlineWeight) + spacing;

    const std::string action = Localization::localized(openToSync);
    scene.items.push_back({"prompt.action", Text{action, QPointF(frame.left(), y), Anchor::topLeading, 16,
                                                 QFont::Medium, Paint::of(ColorRole::primary), width, 1, false}});
    y += measure_->lineHeight(16, QFont::Medium) + spacing;

    const std::string message = entry_.issue ? entry_.issue->text() : Localization::localized(noStatistics);
    const double room = std::max(0.0, frame.bottom() - y);
    const int lines = std::max(1, static_cast<int>(room / measure_->lineHeight(captionSize, QFont::Normal)));
    scene.items.push_back({"prompt.message", Text{message, QPointF(frame.left(), y), Anchor::topLeading, captionSize,
                                                  QFont::Normal, Paint::of(ColorRole::secondary), width, lines,
                                                  false}});

    scene.accessibility.label = title;
    scene.accessibility.value = action + "\n" + message;
    return scene;
}

std::optional<std::string> GlassEntryView::noticeText() const {
    if (entry_.glass) return entry_.notice;
    if (entry_.issue) return entry_.issue->text();
    return Localization::localized(openToSync);
}

WidgetScene GlassEntryView::body(QSizeF size) const {
    const FocusWidgets::Artwork glass =
        entry_.glass ? *entry_.glass : FocusWidgets::Artwork::fromActivities({}, {}, entry_.date, calendar_, false);
    WidgetScene scene = GlassWidgetView(glass, entry_.date).scene(size, *measure_);
    if (std::optional<std::string> text = noticeText()) {
        // The notice takes the bottom-leading corner, where the verdict's headline sits: the
        // headline gives way rather than show half under the pane (it is still read out).
        std::erase_if(scene.items, [](const SceneItem& item) {
            return item.role == "verdict" || item.role == "verdict.badge";
        });
        GlassNotice{*text}.draw(scene, *measure_);
        scene.accessibility.children.push_back(AccessNode{.label = *text, .value = {}, .hint = {}, .children = {}});
    }
    return scene;
}

WidgetScene widgetScene(const WidgetDescriptor& descriptor, WidgetFamily family, const Entry& entry,
                        const Platform::Calendar& calendar, const TextMeasure& measure) {
    const QSizeF size = familySize(family);
    WidgetScene scene;
    scene.size = size;
    QPainterPath whole;
    whole.addRect(QRectF(QPointF(0, 0), size));
    scene.items.push_back({"background", Fill{whole, descriptor.background()}});
    WidgetScene content = descriptor.chart ? ChartEntryView(family, *descriptor.chart, entry, calendar, measure).body(size)
                                           : GlassEntryView(entry, calendar, measure).body(size);
    scene.accessibility = std::move(content.accessibility);
    append(scene, std::move(content));
    if (scene.accessibility.label.empty()) scene.accessibility.label = descriptor.displayName;
    return scene;
}

}  // namespace WidgetExtension
