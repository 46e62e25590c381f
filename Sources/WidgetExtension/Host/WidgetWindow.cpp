#include "WidgetExtension/Host/WidgetWindow.hpp"

#include "Platform/Foundation/IsoTime.hpp"
#include "Platform/Log/Log.hpp"
#include "WidgetExtension/EntryView.hpp"
#include "WidgetExtension/Painter.hpp"

#include <QPainter>

#include <cmath>

namespace WidgetExtension::Host {

namespace {

const Platform::Log::Logger& logger() {
    static const Platform::Log::Logger instance("WidgetHost");
    return instance;
}

}  // namespace

WidgetWindow::WidgetWindow(WidgetDescriptor descriptor, WidgetFamily family, Environment environment)
    : descriptor_(std::move(descriptor)), family_(family), environment_(std::move(environment)) {
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnBottomHint);
    setWindowTitle(QString::fromStdString(descriptor_.displayName));
    setAccessibleName(QString::fromStdString(descriptor_.displayName));
    setAccessibleDescription(QString::fromStdString(descriptor_.description));
    setFixedSize(familySize(family_).toSize());
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { advance(false); });
}

void WidgetWindow::reload() {
    timeline_ = environment_.provider.timeline();
    shown_.reset();
    std::string content = "nothing";
    if (!timeline_.entries.empty()) {
        const Entry& first = timeline_.entries.front();
        if (first.issue) content = "no snapshot: " + first.issue->text();
        else if (first.charts) content = "charts as of " + Platform::IsoTime::format(first.charts->asOf);
        else content = "no charts";
    }
    logger().info("timeline " + descriptor_.kind + " " + std::string(familyName(family_)) + ": " +
                  std::to_string(timeline_.entries.size()) + " entries, " + content + ", reload after " +
                  Platform::IsoTime::format(timeline_.reloadAfter));
    advance(true);
}

void WidgetWindow::advance(bool fresh) {
    const ScheduleStep step = scheduleAt(timeline_, environment_.now());
    if (!fresh && step.reload) {
        reload();
        return;
    }
    if (timeline_.entries.empty()) {
        timer_.start(static_cast<int>(longestWait * 1000));
        return;
    }
    if (shown_ != step.shown) {
        shown_ = step.shown;
        scene_ = widgetScene(descriptor_, family_, timeline_.entries[step.shown], environment_.calendar());
        update();
    }
    // A whole millisecond past the change, so that the next look finds it come.
    timer_.start(static_cast<int>(std::ceil(step.wait * 1000)) + 1);
}

void WidgetWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), WidgetExtension::render(scene_, familySize(family_), devicePixelRatioF()));
}

}  // namespace WidgetExtension::Host
