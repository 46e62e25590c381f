#pragma once

// One widget on the desktop: a frameless window at the bottom of the stack, the widget's size, that
// shows the entry of its timeline whose date has come. It asks the provider for a timeline when it
// starts, at the reload instant and whenever `reload` is called.

#include "Platform/Foundation/Calendar.hpp"
#include "WidgetExtension/Host/TimelineSchedule.hpp"
#include "WidgetExtension/Provider.hpp"
#include "WidgetExtension/WidgetDescriptor.hpp"
#include "WidgetExtension/WidgetScene.hpp"

#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

namespace WidgetExtension::Host {

class WidgetWindow : public QWidget {
public:
    struct Environment {
        Provider provider;
        std::function<Platform::Instant()> now = &Platform::Instant::now;
        std::function<Platform::Calendar()> calendar = &Platform::Calendar::current;
    };

    WidgetWindow(WidgetDescriptor descriptor, WidgetFamily family, Environment environment);

    // Asks the provider for a new timeline and shows its current entry.
    void reload();

    // Looks at the clock: shows the entry whose date has come, or asks for a new timeline when the
    // reload instant has come, and sets the timer for the next look. The timer calls it.
    void look() { advance(false); }

    // The scene on show.
    const WidgetScene& scene() const { return scene_; }
    // Milliseconds until the next look.
    int nextLook() const { return timer_.remainingTime(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // `look`; when `fresh` (the timeline was just asked for) it asks for no other.
    void advance(bool fresh);

    WidgetDescriptor descriptor_;
    WidgetFamily family_;
    Environment environment_;
    Timeline timeline_;
    std::optional<std::size_t> shown_;
    WidgetScene scene_;
    QTimer timer_;
};

}  // namespace WidgetExtension::Host
