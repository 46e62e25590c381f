#include "WidgetExtension/Host/WidgetWindow.hpp"

#include "Platform/Foundation/IsoTime.hpp"
#include "Platform/Log/Log.hpp"
#include "WidgetExtension/EntryView.hpp"
#include "WidgetExtension/Painter.hpp"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>
#include <QPointer>

#include <cmath>
#include <map>
#include <vector>

namespace WidgetExtension::Host {

namespace {

const Platform::Log::Logger& logger() {
    static const Platform::Log::Logger instance("WidgetHost");
    return instance;
}


// The accessible side of a widget window: the window, named after the widget, holds the tree of the
// entry on show (AccessNode), one accessible element per node: its label as the name, its value as
// the description, a group when it has children and a text otherwise. Nodes are found again by
// their path from the root at every question, so a new entry changes what they say.
class WindowAccessible;

const AccessNode* nodeAt(const WidgetWindow* window, const std::vector<int>& path) {
    if (!window) return nullptr;
    const AccessNode* node = &window->scene().accessibility;
    if (node->label.empty() && node->value.empty() && node->children.empty()) return nullptr;
    for (const int at : path) {
        if (at < 0 || static_cast<std::size_t>(at) >= node->children.size()) return nullptr;
        node = &node->children[static_cast<std::size_t>(at)];
    }
    return node;
}

class NodeAccessible final : public QAccessibleInterface {
public:
    NodeAccessible(WindowAccessible* root, std::vector<int> path) : root_(root), path_(std::move(path)) {}

    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int index) const override;
    int childCount() const override {
        const AccessNode* node = this->node();
        return node ? static_cast<int>(node->children.size()) : 0;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (int at = 0; at < childCount(); ++at)
            if (this->child(at) == child) return at;
        return -1;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessible::Role role() const override { return childCount() > 0 ? QAccessible::Grouping : QAccessible::StaticText; }
    QString text(QAccessible::Text kind) const override {
        const AccessNode* node = this->node();
        if (!node) return {};
        switch (kind) {
            case QAccessible::Name: return QString::fromStdString(node->label);
            case QAccessible::Description:
            case QAccessible::Value: return QString::fromStdString(node->value);
            case QAccessible::Help: return QString::fromStdString(node->hint);
            default: return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::State state() const override {
        QAccessible::State state;
        state.readOnly = true;
        state.invalid = !isValid();
        return state;
    }

    const AccessNode* node() const;
    const std::vector<int>& path() const { return path_; }

private:
    WindowAccessible* root_;
    std::vector<int> path_;
};

class WindowAccessible final : public QAccessibleWidget {
public:
    explicit WindowAccessible(WidgetWindow* window) : QAccessibleWidget(window, QAccessible::Window) {}
    ~WindowAccessible() override { forget(); }

    WidgetWindow* widgetWindow() const { return static_cast<WidgetWindow*>(widget()); }

    int childCount() const override { return nodeAt(widgetWindow(), {}) ? 1 : 0; }
    QAccessibleInterface* child(int index) const override { return index == 0 ? nodeFor({}) : nullptr; }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return childCount() > 0 && child == nodeFor({}) ? 0 : -1;
    }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    // The element of the node at `path`, made when missing.
    QAccessibleInterface* nodeFor(const std::vector<int>& path) const {
        auto found = ids_.find(path);
        if (found == ids_.end())
            found = ids_.emplace(path, QAccessible::registerAccessibleInterface(
                                           new NodeAccessible(const_cast<WindowAccessible*>(this), path)))
                        .first;
        return QAccessible::accessibleInterface(found->second);
    }
    // Drops the nodes' elements: the entry changed.
    void forget() {
        for (const auto& [path, id] : ids_) QAccessible::deleteAccessibleInterface(id);
        ids_.clear();
    }

private:
    mutable std::map<std::vector<int>, QAccessible::Id> ids_;
};

bool NodeAccessible::isValid() const { return root_ && node(); }
QWindow* NodeAccessible::window() const { return root_ ? root_->window() : nullptr; }
const AccessNode* NodeAccessible::node() const { return root_ ? nodeAt(root_->widgetWindow(), path_) : nullptr; }
QAccessibleInterface* NodeAccessible::parent() const {
    if (path_.empty()) return root_;
    return root_->nodeFor(std::vector<int>(path_.begin(), path_.end() - 1));
}
QAccessibleInterface* NodeAccessible::child(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    std::vector<int> path = path_;
    path.push_back(index);
    return root_->nodeFor(path);
}
QRect NodeAccessible::rect() const { return root_ ? root_->rect() : QRect(); }

QAccessibleInterface* windowFactory(const QString&, QObject* object) {
    auto* window = dynamic_cast<WidgetWindow*>(object);
    return window ? new WindowAccessible(window) : nullptr;
}

}  // namespace

WidgetWindow::WidgetWindow(WidgetDescriptor descriptor, WidgetFamily family, Environment environment)
    : descriptor_(std::move(descriptor)), family_(family), environment_(std::move(environment)) {
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(windowFactory);
        return true;
    }();
    (void)factoryInstalled;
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
        if (QAccessible::isActive()) {
            if (auto* accessible = dynamic_cast<WindowAccessible*>(QAccessible::queryAccessibleInterface(this)))
                accessible->forget();
            QAccessibleEvent changed(this, QAccessible::ObjectReorder);
            QAccessible::updateAccessibility(&changed);
        }
    }
    // A whole millisecond past the change, so that the next look finds it come.
    timer_.start(static_cast<int>(std::ceil(step.wait * 1000)) + 1);
}

void WidgetWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), WidgetExtension::render(scene_, familySize(family_), devicePixelRatioF()));
}

}  // namespace WidgetExtension::Host
