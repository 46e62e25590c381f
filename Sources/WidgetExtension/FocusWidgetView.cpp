#include "WidgetExtension/FocusWidgetView.hpp"

#include "Localization/DateFormatting.hpp"
#include "Localization/Localized.hpp"
#include "Platform/Foundation/Calendar.hpp"

#include <QFont>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace WidgetExtension {

using FocusWidgets::ChartFormat::duration;
using FocusWidgets::FocusWidgetKind;
using Localization::localized;

namespace {

constexpr const char* dash = "—";
constexpr const char* separator = " · ";
constexpr int regular = QFont::Normal;
constexpr int medium = QFont::Medium;
constexpr int semibold = QFont::DemiBold;

QPainterPath rectangle(const QRectF& rect, double radius = 0) {
    QPainterPath path;
    if (radius > 0)
        path.addRoundedRect(rect, std::min(radius, rect.width() / 2), std::min(radius, rect.height() / 2));
    else
        path.addRect(rect);
    return path;
}

QPainterPath line(QPointF from, QPointF to) {
    QPainterPath path;
    path.moveTo(from);
    path.lineTo(to);
    return path;
}

Text label(std::string text, QPointF position, Anchor anchor, double size, int weight, Paint paint,
           double maxWidth = 0, int lines = 1, bool isPrivate = false) {
    return Text{std::move(text), position, anchor, size, weight, paint, maxWidth, lines, isPrivate};
}

// A solid line `width` wide with butt caps.
Stroke solid(QPainterPath path, Paint paint, double width) {
    Stroke stroke;
    stroke.path = std::move(path);
    stroke.paint = paint;
    stroke.width = width;
    return stroke;
}

void focusWidgetViewAppend(WidgetScene& into, WidgetScene&& part) {
    for (SceneItem& item : part.items) into.items.push_back(std::move(item));
    into.accessibility.children.push_back(std::move(part.accessibility));
}

std::string number(std::int64_t value) { return std::to_string(value); }

}  // namespace

std::string FocusWidgetView::timeZone() const {
    try {
        return Platform::Calendar(charts_.timeZoneIdentifier).timeZoneIdentifier();
    } catch (const std::invalid_argument&) {
        return Platform::Calendar::current().timeZoneIdentifier();
    }
}

std::string FocusWidgetView::clock(Platform::Instant instant) const {
    return Localization::date(instant, Localization::DatePattern{"HH:mm"}, timeZone(), "en_US_POSIX");
}

std::string FocusWidgetView::date() const {
    return Localization::date(charts_.asOf, Localization::DateTemplate{"MMMd"}, timeZone()) + separator +
           localized("截至 %@", clock(charts_.asOf));
}

FocusWidgetView::Summary FocusWidgetView::summary() const {
    switch (kind_) {
        case FocusWidgetKind::timeline: {
            const auto& timeline = charts_.timeline;
            std::string value = timeline.deepWorkSeconds() > 0     ? duration(timeline.deepWorkSeconds())
                                : timeline.foregroundSeconds() > 0 ? localized("暂无")
                                                                   : std::string(dash);
            return {localized("Deep Work"), std::move(value)};
        }
        case FocusWidgetKind::allocation:
            return {localized("活动"),
                    charts_.activityCount < 1 ? std::string(dash) : localized("%@个", number(charts_.activityCount))};
        case FocusWidgetKind::visits: {
            const std::int64_t total = charts_.visits.total();
            return {localized("访问"), total < 1 ? std::string(dash) : localized("%@次", number(total))};
        }
        case FocusWidgetKind::reasons: {
            const std::int64_t total = charts_.reasons.total();
            return {localized("总数"), total < 1 ? std::string(dash) : localized("%@ 次", number(total))};
        }
    }
    return {};
}

double FocusWidgetView::headerHeight() const {
    const double left = measure_->lineHeight(14, semibold) + 3 +
                        (notice_ ? 2 * measure_->lineHeight(10, medium) : measure_->lineHeight(10, regular));
    const double right = measure_->lineHeight(10, regular) + 3 + measure_->lineHeight(16, semibold);
    return std::max(left, right);
}

WidgetScene FocusWidgetView::header(QRectF frame) const {
    WidgetScene scene;
    scene.size = frame.size();
    const Summary figure = summary();
    const double rightWidth =
        std::max(measure_->width(figure.label, 10, regular), measure_->width(figure.value, 16, semibold));
    const QPointF right(frame.right(), frame.top());
    scene.items.push_back({"summary.label", label(figure.label, right, Anchor::topTrailing, 10, regular,
                                                  Paint::of(ColorRole::secondary))});
    scene.items.push_back({"summary.value", label(figure.value, right + QPointF(0, measure_->lineHeight(10, regular) + 3),
                                                  Anchor::topTrailing, 16, semibold, Paint::of(ColorRole::primary))});
    const double leftWidth = std::max(0.0, frame.width() - rightWidth - 8);
    const std::string title = kind_.title();
    scene.items.push_back({"title", label(title, frame.topLeft(), Anchor::topLeading,
                                          fittingSize(*measure_, title, 14, semibold, leftWidth, 0.8), semibold, Paint::of(ColorRole::primary),
                                          leftWidth)});
    const QPointF second = frame.topLeft() + QPointF(0, measure_->lineHeight(14, semibold) + 3);
    if (notice_) {
        scene.items.push_back({"notice", label(*notice_, second, Anchor::topLeading, 10, medium,
                                               Paint::of(ColorRole::notice), leftWidth, 2)});
    } else {
        const std::string text = date();
        scene.items.push_back({"date", label(text, second, Anchor::topLeading,
                                             fittingSize(*measure_, text, 10, regular, leftWidth, 0.8), regular,
                                             Paint::of(ColorRole::secondary), leftWidth)});
    }
    scene.accessibility = AccessNode{title, figure.label + " " + figure.value, "", {}};
    return scene;
}

WidgetScene FocusWidgetView::track(const Domain::TimeRange& range, bool overview, QRectF frame) const {
    WidgetScene scene;
    scene.size = frame.size();
    const double W = frame.width(), H = frame.height();
    const double L = range.seconds();
    const double b = H - 18;
    const double rowHeight = b / 3;
    const double w = overview ? 0 : 57;
    const double A = std::max(W - w, 0.0);
    const auto x = [&](Platform::Instant t) { return w + (L > 0 ? A * (t - range.start) / L : 0); };
    const QPointF o = frame.topLeft();

    // The future, hatched.
    const double nowX = std::clamp(x(charts_.asOf), w, std::max(w, W));
    Layer future;
    future.clip = QRectF(o.x() + nowX, o.y(), std::max(0.0, W - nowX), std::max(0.0, b));
    for (double p = nowX - b; nowX < W && p <= W + 1e-9; p += 6) {
        future.items.push_back({"hatch", solid(line(o + QPointF(p, b), o + QPointF(p + b, 0)), Paint::of(ColorRole::line), 1)});
    }
    scene.items.push_back({"future", std::move(future)});

    const auto& timeline = charts_.timeline;
    struct Row {
        const std::vector<Domain::TimeRange>* ranges;
        const char* key;
        ColorRole colour;
    };
    const Row rows[] = {{&timeline.foreground, "前台", ColorRole::foreground},
                        {&timeline.deepWork, "Deep Work", ColorRole::accent},
                        {&timeline.playback, "播放", ColorRole::foreground}};
    for (int i = 0; i < (overview ? 2 : 3); ++i) {
        const double y = overview ? b / 2 : rowHeight * (i + 0.5);
        if (!overview) {
            const std::string text = localized(rows[i].key);
            const double m = measure_->width(text, 9, regular);
            const double size = m >= 1 ? std::min(477 / m, 9.0) : 9;
            scene.items.push_back({"row.label", label(text, o + QPointF(0, y), Anchor::leading, size, regular,
                                                      Paint::of(ColorRole::secondary))});
            scene.items.push_back({"row.line", solid(line(o + QPointF(57, y), o + QPointF(W, y)), Paint::of(ColorRole::line), 1)});
        }
        for (const Domain::TimeRange& span : *rows[i].ranges) {
            const std::optional<Domain::TimeRange> part = span.intersection(range);
            if (!part) continue;
            const QRectF bar(o.x() + x(part->start), o.y() + y - 3, A * part->seconds() / L, 6);
            scene.items.push_back({"bar." + std::to_string(i), Fill{rectangle(bar), Paint::of(rows[i].colour)}});
        }
    }
    if (overview) {
        const Domain::TimeRange window = charts_.recentWindow();
        Stroke outline{rectangle(QRectF(o + QPointF(x(window.start), 0), o + QPointF(x(window.end), b))),
                       Paint::of(ColorRole::secondary), 1, Qt::FlatCap, Qt::MiterJoin, 10, {2, 2}};
        scene.items.push_back({"window", std::move(outline)});
    }
    const Anchor anchors[] = {Anchor::leading, Anchor::center, Anchor::trailing};
    for (int k = 0; k < 3; ++k) {
        const Platform::Instant t = range.start + L * k / 2;
        const std::string text = t == charts_.day.end ? std::string("24:00") : clock(t);
        scene.items.push_back({"hour", label(text, o + QPointF(x(t), H - 6), anchors[k], 9, regular,
                                             Paint::of(ColorRole::secondary))});
    }
    scene.accessibility = AccessNode{
        localized("今日时间线"),
        localized("前台") + " " + duration(timeline.foregroundSeconds()) + ", " + localized("Deep Work") + " " +
            duration(timeline.deepWorkSeconds()) + ", " + localized("播放") + " " + duration(timeline.playbackSeconds()),
        "",
        {}};
    return scene;
}

WidgetScene FocusWidgetView::timeline(QRectF frame) const {
    WidgetScene scene;
    scene.size = frame.size();
    const double spacing = large_ ? 14 : 5;
    const double legendHeight = measure_->lineHeight(10, regular);
    double top = frame.top();
    if (large_) {
        focusWidgetViewAppend(scene, track(charts_.day, true, QRectF(frame.left(), top, frame.width(), 32)));
        top += 32 + spacing + spacing;  // the overview, then the empty spacer
    }
    const double detailHeight = std::max(0.0, frame.bottom() - legendHeight - spacing - top);
    focusWidgetViewAppend(scene, track(large_ ? charts_.recentWindow() : charts_.day, false,
                        QRectF(frame.left(), top, frame.width(), detailHeight)));
    const auto& t = charts_.timeline;
    const std::string foreground = localized("前台") + " " + duration(t.foregroundSeconds());
    const std::string playback = localized("播放") + " " + duration(t.playbackSeconds());
    const double y = frame.bottom() - legendHeight / 2;
    const double shrink = std::min(1.0, std::max(0.8, frame.width() / std::max(1.0, measure_->width(foreground, 10, regular) +
                                                                                      12 + measure_->width(playback, 10, regular))));
    scene.items.push_back({"legend", label(foreground, QPointF(frame.left(), y), Anchor::leading, 10 * shrink, regular,
                                           Paint::of(ColorRole::secondary))});
    scene.items.push_back({"legend", label(playback,
                                           QPointF(frame.left() + measure_->width(foreground, 10 * shrink, regular) + 12, y),
                                           Anchor::leading, 10 * shrink, regular, Paint::of(ColorRole::secondary))});
    return scene;
}

WidgetScene FocusWidgetView::visitColumns(QRectF frame) const {
    WidgetScene scene;
    scene.size = frame.size();
    static constexpr const char* keys[] = {"≤15分", "(15,30]分", "(30,60]分", ">60分"};
    const std::vector<std::int64_t>& bins = charts_.visits.bins;
    const std::int64_t total = charts_.visits.total();
    std::int64_t largest = 0;
    for (std::int64_t bin : bins) largest = std::max(largest, bin);
    const double scale = largest < 1 ? 1 : static_cast<double>(largest);
    const double G = frame.height();
    const std::vector<QRectF> columns =
        stack(frame, Axis::horizontal, {StackItem::spacer(), StackItem::spacer(), StackItem::spacer(), StackItem::spacer()}, 12);
    const double labelHeight = measure_->lineHeight(9, regular);
    for (std::size_t i = 0; i < 4; ++i) {
        const QRectF column = columns[i];
        const std::int64_t count = i < bins.size() ? bins[i] : 0;
        const std::string name = localized(keys[i]);
        scene.items.push_back({"visit.count", label(total >= 1 ? number(count) : std::string(dash),
                                                    QPointF(column.center().x(), column.top()), Anchor::top, 11, regular,
                                                    Paint::of(ColorRole::primary))});
        const double baseline = column.bottom() - labelHeight - 4;
        const double height = std::max(G - 40, 0.0) * static_cast<double>(count) / scale;
        if (height > 0) {
            const QRectF bar(column.left() + 9, baseline - height, std::max(0.0, column.width() - 18), height);
            scene.items.push_back({"visit.bar", Fill{rectangle(bar, 2), Paint::of(ColorRole::foreground)}});
        }
        scene.items.push_back({"visit.baseline",
                               Fill{rectangle(QRectF(column.left(), baseline - 1, column.width(), 1)), Paint::of(ColorRole::line)}});
        scene.items.push_back({"visit.label", label(name, QPointF(column.center().x(), column.bottom()), Anchor::bottom,
                                                    fittingSize(*measure_, name, 9, regular, column.width(), 0.7), regular,
                                                    Paint::of(ColorRole::primary), column.width())});
        scene.accessibility.children.push_back(AccessNode{name, localized("%@次", number(count)), "", {}});
    }
    return scene;
}

WidgetScene FocusWidgetView::visits(QRectF frame) const {
    WidgetScene scene;
    scene.size = frame.size();
    const double size = large_ ? 11 : 10;
    const std::string explanation = kind_.explanation();
    scene.items.push_back({"explanation", label(explanation, frame.topLeft(), Anchor::topLeading,
                                                fittingSize(*measure_, explanation, size, regular, frame.width(), 0.8),
                                                regular, Paint::of(ColorRole::secondary), frame.width())});
    const double top = frame.top() + measure_->lineHeight(size, regular) + (large_ ? 12 : 5);
    focusWidgetViewAppend(scene, visitColumns(QRectF(frame.left(), top, frame.width(), std::max(0.0, frame.bottom() - top))));
    return scene;
}

double FocusWidgetView::legend(WidgetScene& scene, QPointF origin, Paint colour, const std::string& title) const {
    scene.items.push_back({"legend.swatch", Fill{rectangle(QRectF(origin.x(), origin.y() - 2.5, 10, 5), 1), colour}});
    scene.items.push_back({"legend", label(title, origin + QPointF(14, 0), Anchor::leading, 10, regular,
                                           Paint::of(ColorRole::secondary))});
    return 14 + measure_->width(title, 10, regular);
}

WidgetScene FocusWidgetView::empty(QRectF frame) const {
    WidgetScene scene;
    scene.size = frame.size();
    scene.items.push_back({"empty", label(localized("暂无活动记录"), frame.center(), Anchor::center, 12, regular,
                                          Paint::of(ColorRole::secondary))});
    return scene;
}

WidgetScene FocusWidgetView::allocation(QRectF frame) const {
    WidgetScene scene;
    scene.size = frame.size();
    double longest = 0;
    for (const auto& row : charts_.allocation) longest = std::max(longest, row.foregroundSeconds);
    const double scale = std::max(1800.0, std::ceil(longest / 1800) * 1800);
    const double B = frame.width();

    const double legendHeight = measure_->lineHeight(10, regular);
    double y = frame.top();
    const double legendY = y + legendHeight / 2;
    const double first = legend(scene, QPointF(frame.left(), legendY), Paint::of(ColorRole::foreground), localized("前台时间"));
    legend(scene, QPointF(frame.left() + first + 12, legendY), Paint::of(ColorRole::accent), localized("其中 Deep Work"));
    y += legendHeight + 5;

    const double axisHeight = measure_->lineHeight(9, regular);
    const double axisTop = frame.bottom() - axisHeight;
    if (charts_.allocation.empty()) {
        focusWidgetViewAppend(scene, empty(QRectF(frame.left(), y, B, std::max(0.0, axisTop - 5 - y))));
    }
    const double firstLine = measure_->lineHeight(12, medium);
    const double secondLine = measure_->lineHeight(9, regular);
    for (const auto& row : charts_.allocation) {
        const std::string name = row.label();
        const std::string length = duration(row.foregroundSeconds);
        const double lengthWidth = measure_->width(length, 10, regular);
        scene.items.push_back({"row.label", label(name, QPointF(frame.left(), y), Anchor::topLeading, 12, medium, Paint::of(ColorRole::primary),
                                                  std::max(0.0, B - lengthWidth - 8), 1, true)});
        scene.items.push_back({"row.duration", label(length, QPointF(frame.right(), y + firstLine - measure_->lineHeight(10, regular)),
                                                     Anchor::topTrailing, 10, regular, Paint::of(ColorRole::primary))});
        y += firstLine + 2;
        std::string deep;
        if (row.deepWorkSeconds > 0) {
            deep = localized("Deep Work") + " " + duration(row.deepWorkSeconds);
            scene.items.push_back({"row.deepWork", label(deep, QPointF(frame.right(), y), Anchor::topTrailing, 9, regular,
                                                         Paint::of(ColorRole::secondary))});
        }
        const double deepWidth = deep.empty() ? 0 : measure_->width(deep, 9, regular);
        scene.items.push_back({"row.source", label(row.source, QPointF(frame.left(), y), Anchor::topLeading, 9, regular,
                                                   Paint::of(ColorRole::secondary), std::max(0.0, B - deepWidth - 4), 1, true)});
        y += secondLine + 2;
        scene.items.push_back({"row.bar", Fill{rectangle(QRectF(frame.left(), y, B * row.foregroundSeconds / scale, 5), 2),
                                               Paint::of(ColorRole::foreground)}});
        if (row.deepWorkSeconds > 0) {
            scene.items.push_back({"row.deepWorkBar", Fill{rectangle(QRectF(frame.left(), y, B * row.deepWorkSeconds / scale, 5), 2),
                                                           Paint::of(ColorRole::accent)}});
        }
        y += 5 + 5;
        scene.accessibility.children.push_back(
            AccessNode{name, length + (deep.empty() ? "" : ", " + deep), "", {}});
    }
    const double axisY = axisTop + axisHeight / 2;
    const auto axis = [&](std::string text, double x, Anchor anchor) {
        scene.items.push_back({"axis", label(std::move(text), QPointF(x, axisY), anchor, 9, regular, Paint::of(ColorRole::secondary))});
    };
    axis("0", frame.left(), Anchor::leading);
    axis(number(static_cast<std::int64_t>(scale / 120)), frame.center().x(), Anchor::center);
    axis(localized("%@分", number(static_cast<std::int64_t>(scale / 60))), frame.right(), Anchor::trailing);
    return scene;
}

WidgetScene FocusWidgetView::reasons(QRectF frame) const {
    WidgetScene scene;
    scene.size = frame.size();
    const auto& r = charts_.reasons;
    const std::int64_t total = r.total();
    const std::int64_t values[] = {r.deepWork, r.unentered, r.pending + r.judging, r.unconfirmed};
    static constexpr const char* tileKeys[] = {"Deep Work", "未进入", "进行中", "未能确认"};
    static constexpr const char* causeKeys[] = {"未满 30 分", "被打断", "浅层任务", "离开电脑"};
    const auto cause = [&](std::size_t i) { return i < r.causes.size() ? r.causes[i] : std::int64_t{0}; };
    std::int64_t largest = 0;
    for (std::int64_t c : r.causes) largest = std::max(largest, c);
    const std::int64_t causeScale = std::max<std::int64_t>(2, largest + (largest % 2));
    const double W = frame.width();
    double y = frame.top();

    // Tiles.
    const double tileHeight = 8 + measure_->lineHeight(15, medium) + 5 + measure_->lineHeight(9, regular) + 8;
    const std::vector<QRectF> tiles = stack(QRectF(frame.left(), y, W, tileHeight), Axis::horizontal,
                                            {StackItem::spacer(), StackItem::spacer(), StackItem::spacer(), StackItem::spacer()}, 4);
    for (std::size_t i = 0; i < 4; ++i) {
        const QRectF tile = tiles[i];
        const std::string count = total < 1 ? std::string(dash) : localized("%@ 次", number(values[i]));
        const std::string name = localized(tileKeys[i]);
        scene.items.push_back({"tile.count", label(count, QPointF(tile.center().x(), tile.top() + 8), Anchor::top,
                                                   fittingSize(*measure_, count, 15, medium, tile.width(), 0.6), medium,
                                                   i == 0 ? Paint::of(ColorRole::accent) : Paint::of(ColorRole::primary))});
        scene.items.push_back({"tile.label", label(name, QPointF(tile.center().x(), tile.bottom() - 8), Anchor::bottom,
                                                   fittingSize(*measure_, name, 9, regular, tile.width(), 0.7), regular,
                                                   Paint::of(ColorRole::secondary))});
        if (i == 1)
            scene.items.push_back({"tile.frame", solid(rectangle(tile, 5), Paint::of(ColorRole::secondary), 1)});
        scene.accessibility.children.push_back(AccessNode{name, count, "", {}});
    }
    y += tileHeight + 7;

    // Connector.
    QPainterPath connector;
    connector.moveTo(frame.left() + 0.375 * W, y);
    connector.lineTo(frame.left() + 0.375 * W, y + 4);
    connector.lineTo(frame.left() + 8, y + 4);
    connector.lineTo(frame.left() + 8, y + 8);
    scene.items.push_back({"connector", Stroke{connector, Paint::of(ColorRole::secondary), 1, Qt::FlatCap, Qt::MiterJoin, 10, {}}});
    y += 8 + 7;

    // Causes panel.
    const double panelTop = y;
    y += 9;
    const std::string heading =
        localized("未进入") + separator + (total < 1 ? std::string(dash) : localized("%@ 次", number(r.unentered)));
    scene.items.push_back({"causes.heading", label(heading, QPointF(frame.left() + 9, y), Anchor::topLeading, 11, medium, Paint::of(ColorRole::primary))});
    y += measure_->lineHeight(11, medium) + 7;
    const double inner = std::max(0.0, W - 18);
    const double barWidth = std::max(0.0, inner - 106 - 6 - 6 - 24);
    for (std::size_t i = 0; i < 4; ++i) {
        const std::string name = localized(causeKeys[i]);
        const double rowHeight = std::max(measure_->lineHeight(10, regular) * (measure_->width(name, 10, regular) > 106 ? 2 : 1), 7.0);
        const double centre = y + rowHeight / 2;
        const double left = frame.left() + 9;
        scene.items.push_back({"cause.label", label(name, QPointF(left, y), Anchor::topLeading, 10, regular, Paint::of(ColorRole::primary), 106, 2)});
        const QRectF track(left + 112, centre - 3.5, barWidth, 7);
        scene.items.push_back({"cause.track", Fill{rectangle(track, 2), Paint::of(ColorRole::line)}});
        const double share = static_cast<double>(cause(i)) / static_cast<double>(causeScale);
        if (share > 0)
            scene.items.push_back({"cause.bar", Fill{rectangle(QRectF(track.left(), track.top(), barWidth * share, 7), 2),
                                                     Paint::of(ColorRole::accent)}});
        const std::string count = total < 1 ? std::string(dash) : number(cause(i));
        scene.items.push_back({"cause.count", label(count, QPointF(left + inner, centre), Anchor::trailing, 11, regular, Paint::of(ColorRole::primary))});
        scene.accessibility.children.push_back(AccessNode{name, count, "", {}});
        y += rowHeight + (i < 3 ? 7 : 0);
    }
    y += 9;
    scene.items.push_back({"causes.frame", solid(rectangle(QRectF(frame.left(), panelTop, W, y - panelTop), 6),
                                                 Paint::of(ColorRole::line), 1)});

    // Continuity, at the bottom under the flexible spacer.
    const double foreground = charts_.timeline.foregroundSeconds();
    if (foreground > 0) {
        const double line10 = measure_->lineHeight(10, regular);
        double at = frame.bottom() - (measure_->lineHeight(11, medium) + 7 + line10 + 7 + 6 + 7 + line10);
        scene.items.push_back({"continuity.heading", label(localized("前台时间 · 连续性"), QPointF(frame.left(), at),
                                                           Anchor::topLeading, 11, medium, Paint::of(ColorRole::primary))});
        at += measure_->lineHeight(11, medium) + 7;
        const auto lineOf = [&](const char* key, double seconds, double top) {
            scene.items.push_back({"continuity.label", label(localized(key), QPointF(frame.left(), top), Anchor::topLeading, 10,
                                                             regular, Paint::of(ColorRole::secondary))});
            scene.items.push_back({"continuity.value", label(duration(seconds), QPointF(frame.right(), top), Anchor::topTrailing,
                                                             10, regular, Paint::of(ColorRole::secondary))});
        };
        lineOf("连续性已确认", r.confirmedSeconds, at);
        at += line10 + 7;
        scene.items.push_back({"continuity.track", Fill{rectangle(QRectF(frame.left(), at, W, 6), 2), Paint::of(ColorRole::line)}});
        scene.items.push_back({"continuity.bar", Fill{rectangle(QRectF(frame.left(), at, W * r.confirmedSeconds / foreground, 6), 2),
                                                      Paint::of(ColorRole::foreground)}});
        at += 6 + 7;
        lineOf("连续性待确认", r.unconfirmedSeconds, at);
    }
    return scene;
}

WidgetScene FocusWidgetView::body(QSizeF size) const {
    WidgetScene scene;
    scene.size = size;
    const QRectF frame = inset(QRectF(QPointF(0, 0), size), Insets::all(16));
    const double spacing = large_ ? 12 : 7;
    const double headerHeight = this->headerHeight();
    focusWidgetViewAppend(scene, header(QRectF(frame.left(), frame.top(), frame.width(), headerHeight)));
    const QRectF chart(frame.left(), frame.top() + headerHeight + spacing, frame.width(),
                       std::max(0.0, frame.height() - headerHeight - spacing));
    switch (kind_) {
        case FocusWidgetKind::timeline: focusWidgetViewAppend(scene, timeline(chart)); break;
        case FocusWidgetKind::allocation: focusWidgetViewAppend(scene, allocation(chart)); break;
        case FocusWidgetKind::visits: focusWidgetViewAppend(scene, visits(chart)); break;
        case FocusWidgetKind::reasons: focusWidgetViewAppend(scene, reasons(chart)); break;
    }
    scene.accessibility.label = kind_.title();
    return scene;
}

}  // namespace WidgetExtension
