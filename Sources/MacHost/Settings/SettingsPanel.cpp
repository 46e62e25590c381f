#include "MacHost/Settings/SettingsPanel.hpp"

#include "Localization/Localization.hpp"
#include "Localization/Localized.hpp"
#include "MacHost/FocusReview/DiagnosisInk.hpp"
#include "MacHost/Settings/SettingsRowKit.hpp"
#include "MacHost/Shell/PanelMascot.hpp"
#include "MacHost/Shell/Symbol.hpp"

#include <QEnterEvent>
#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace MacHost {
namespace {

QString settingsPanelLookup(std::string_view key) { return QString::fromStdString(Localization::localized(key)); }

QPainterPath settingsPanelRoundedRect(const QRectF& rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

PanelType itemType(bool chosen) { return panelType(13, chosen ? QFont::Medium : QFont::Normal, 18); }

}  // namespace

// SettingsCloseButton

SettingsCloseButton::SettingsCloseButton(std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), action_(std::move(action)) {
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::NoFocus);
    QObject::connect(this, &QAbstractButton::clicked, this, [this] {
        if (action_) action_();
    });
    retranslate();
}

void SettingsCloseButton::retranslate() {
    setToolTip(settingsPanelLookup("关闭设置"));
    setAccessibleName(settingsPanelLookup("关闭设置"));
}

void SettingsCloseButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF dot(6, 6, 12, 12);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(250, 100, 91));
    painter.drawEllipse(dot);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0, 0, 0, 21), 1));
    painter.drawEllipse(dot.adjusted(0.5, 0.5, -0.5, -0.5));
    if (!showsGlyph()) return;
    // The 10-point cross scaled by 0.6 around the dot's centre.
    painter.translate(dot.center());
    painter.scale(0.6, 0.6);
    painter.translate(-5, -5);
    QPen pen(QColor::fromRgbF(0, 0, 0, 0.55), 1.5);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.drawPath(CloseGlyph::path());
}

void SettingsCloseButton::enterEvent(QEnterEvent* event) {
    hovering_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SettingsCloseButton::leaveEvent(QEvent* event) {
    hovering_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

// SettingsSidebarItem

QKeySequence sidebarShortcut(SettingsPage page) {
    return QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_1 + static_cast<int>(page)));
}

QString sidebarHelp(SettingsPage page) {
    const std::string title = page.title();
    // The keys as this desktop writes them ("Ctrl+3").
    const std::string keys = sidebarShortcut(page).toString(QKeySequence::NativeText).toStdString();
    return QString::fromStdString(Localization::localized("%1$@（%2$@）", title, keys));
}

SettingsSidebarItem::SettingsSidebarItem(SettingsPage page, QWidget* parent) : QAbstractButton(parent), page_(page) {
    setAttribute(Qt::WA_Hover);
    setCheckable(true);
    setFocusPolicy(Qt::NoFocus);
    setObjectName(QString::fromStdString(page.accessibilityIdentifier()));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    retranslate();
}

void SettingsSidebarItem::setState(bool chosen, bool badge) {
    chosen_ = chosen;
    badge_ = badge && page_ == SettingsPage::privacy;
    setChecked(chosen_);
    setAccessibleDescription(accessibleValue());
    updateGeometry();
    update();
}

QString SettingsSidebarItem::accessibleValue() const { return badge_ ? settingsPanelLookup("未授权") : QString(); }

std::optional<AdaptiveColor> SettingsSidebarItem::fill() const {
    if (chosen_ || isDown()) return DiagnosisInk::card();
    if (hovering_) return DiagnosisInk::track().withOpacity(0.5);
    return std::nullopt;
}

void SettingsSidebarItem::retranslate() {
    setText(QString::fromStdString(page_.title()));
    setAccessibleName(text());
    setToolTip(sidebarHelp(page_));
    setAccessibleDescription(accessibleValue());
    updateGeometry();
    update();
}

QSize SettingsSidebarItem::sizeHint() const {
    // 10 + symbol 18 + 9 + title + 10 wide; 6 + the title's lines (at most 2) + 6 high, at least 30.
    const PanelType type = itemType(chosen_);
    const QFontMetricsF metrics(type.font);
    const double titleWidth = metrics.horizontalAdvance(text());
    const int lines = titleWidth > 216 - 20 - 20 - 27 ? 2 : 1;
    const int height = std::max(30, static_cast<int>(std::ceil(12 + lines * type.lineHeight)));
    return {static_cast<int>(std::ceil(10 + 18 + 9 + titleWidth + 10)), height};
}

bool SettingsSidebarItem::hitButton(const QPoint& position) const {
    return settingsPanelRoundedRect(QRectF(rect()), 7).contains(QPointF(position));
}

void SettingsSidebarItem::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(rect());
    const QPainterPath shape = settingsPanelRoundedRect(area, 7);
    if (const auto color = fill()) painter.fillPath(shape, PanelStyle::resolve(*color, *this));
    if (chosen_) {
        painter.strokePath(settingsPanelRoundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), 6.5),
                           QPen(PanelStyle::resolve(DiagnosisInk::cardLine(), *this), 1));
        const QRectF bar(3, (area.height() - 14) / 2, 3, 14);
        painter.fillPath(settingsPanelRoundedRect(bar, 1.5), PanelStyle::resolve(DiagnosisInk::progress(), *this));
    }
    // The symbol in its 18-wide frame, centred vertically.
    const QRectF symbolFrame(10, (area.height() - 18) / 2, 18, 18);
    const QColor symbolColor = PanelStyle::resolve(chosen_ ? DiagnosisInk::ink() : DiagnosisInk::muted(), *this);
    Symbol::draw(painter, page_.symbol(), symbolFrame.adjusted(2, 2, -2, -2), symbolColor);
    if (badge_) {
        const QRectF dot(symbolFrame.right() - 7 + 3, symbolFrame.top() - 2, 7, 7);
        painter.setPen(Qt::NoPen);
        painter.setBrush(PanelStyle::resolve(DiagnosisInk::coral(), *this));
        painter.drawEllipse(dot);
    }
    // The title, on at most two lines.
    const PanelType type = itemType(chosen_);
    painter.setFont(type.font);
    painter.setPen(PanelStyle::resolve(DiagnosisInk::ink(), *this));
    const QRectF titleRect(10 + 18 + 9, 6, area.width() - 37 - 10, area.height() - 12);
    painter.drawText(titleRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap, text());
}

void SettingsSidebarItem::enterEvent(QEnterEvent* event) {
    hovering_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SettingsSidebarItem::leaveEvent(QEvent* event) {
    hovering_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void SettingsSidebarItem::changeEvent(QEvent* event) {
    if (paletteChanged(event)) update();
    QAbstractButton::changeEvent(event);
}

// SettingsSidebarHeading

SettingsSidebarHeading::SettingsSidebarHeading(std::optional<std::string> title, QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 14, 10, 4);
    layout->setSpacing(0);
    PanelType type = panelType(10, QFont::DemiBold);
    type.font = settingsHeadingFont();
    label_ = new SettingsText(QString(), type, DiagnosisInk::faint());
    label_->setHeading(true);
    layout->addWidget(label_);
    setTitle(std::move(title));
}

void SettingsSidebarHeading::setTitle(std::optional<std::string> title) {
    title_ = std::move(title);
    text_ = title_ ? sectionTitleCase(*title_, Localization::locale()) : QString();
    label_->setText(text_);
    label_->setVisible(title_.has_value());
    // Without a title, 10 of space in its place.
    layout()->setContentsMargins(title_ ? QMargins(10, 14, 10, 4) : QMargins(0, 10, 0, 0));
    updateGeometry();
}

// SettingsSidebar

SettingsSidebar::SettingsSidebar(std::function<void(SettingsPage)> select, std::function<void()> close, QWidget* parent)
    : QWidget(parent), select_(std::move(select)) {
    setFixedWidth(216);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    close_ = new SettingsCloseButton(std::move(close));
    auto* closeBox = new QHBoxLayout;
    closeBox->setContentsMargins(14, 14, 0, 0);
    closeBox->addWidget(close_);
    closeBox->addStretch(1);
    column->addLayout(closeBox);

    list_ = new QWidget;
    list_->setObjectName(QStringLiteral("tolvi.settings.categories"));
    auto* listColumn = new QVBoxLayout(list_);
    listColumn->setContentsMargins(10, 0, 10, 0);
    listColumn->setSpacing(2);
    for (const SettingsPage::Group& group : SettingsPage::groups()) {
        auto* heading = new SettingsSidebarHeading(group.title);
        headings_.push_back(heading);
        listColumn->addWidget(heading);
        for (const SettingsPage page : group.pages) {
            auto* item = new SettingsSidebarItem(page);
            items_.at(static_cast<std::size_t>(page)) = item;
            QObject::connect(item, &QAbstractButton::clicked, this, [this, page] {
                if (select_) select_(page);
            });
            listColumn->addWidget(item);
        }
    }
    column->addWidget(list_);
    column->addStretch(1);

    footer_ = new QWidget;
    auto* footerRow = new QHBoxLayout(footer_);
    footerRow->setContentsMargins(20, 0, 20, 16);
    footerRow->setSpacing(8);
    footerMascot_ = new PanelMascot(AppTheme{}, Expression::idle, false);
    footerMascot_->setFixedSize(16, 16);
    footerRow->addWidget(footerMascot_, 0, Qt::AlignVCenter);
    PanelType footerType = panelType(10, QFont::Normal);
    footerType.font = panelMonospaced(10, QFont::Normal);
    footerLabel_ = new SettingsText(QString(), footerType, DiagnosisInk::faint());
    footerRow->addWidget(footerLabel_, 1, Qt::AlignVCenter);
    column->addWidget(footer_);
    retranslate();
    setState(state_);
}

void SettingsSidebar::retranslate() {
    const std::vector<SettingsPage::Group> groups = SettingsPage::groups();
    for (std::size_t i = 0; i < groups.size() && i < headings_.size(); ++i) headings_[i]->setTitle(groups[i].title);
    for (SettingsSidebarItem* item : items_) item->retranslate();
    list_->setAccessibleName(settingsPanelLookup("设置分类"));
    close_->retranslate();
}

void SettingsSidebar::setState(const State& state) {
    state_ = state;
    for (SettingsSidebarItem* item : items_)
        item->setState(item->page() == state.page, item->page() == SettingsPage::privacy && !state.accessibilityGranted);
    footer_->setVisible(!state.currentVersion.empty());
    footerMascot_->set(state.theme, Expression::idle, false);
    footerLabel_->setText(QString::fromStdString(state.installedLabel));
}

void SettingsSidebar::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), PanelStyle::resolve(DiagnosisInk::rail(), *this));
}

// PermissionBanner

PermissionBanner::PermissionBanner(std::function<void()> authorize, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("tolvi.settings.permissionBanner"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    row->addWidget(new SettingsSymbol("exclamationmark.triangle.fill", 15, 18, DiagnosisInk::coral()), 0,
                   Qt::AlignVCenter);
    auto* texts = new QWidget;
    auto* column = new QVBoxLayout(texts);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    title_ = new SettingsText(QString(), panelType(13, QFont::DemiBold, 20.8), DiagnosisInk::ink());
    detail_ = new SettingsDetail(QString(), DiagnosisInk::muted());
    column->addWidget(title_);
    column->addWidget(detail_);
    row->addWidget(texts, 1, Qt::AlignVCenter);
    button_ = new PanelActionButton(QString(), true);
    QObject::connect(button_, &QAbstractButton::clicked, this, [authorize = std::move(authorize)] {
        if (authorize) authorize();
    });
    row->addWidget(button_, 0, Qt::AlignVCenter);
    retranslate();
}

void PermissionBanner::retranslate() {
    title_->setText(settingsPanelLookup("需要授权辅助功能。"));
    detail_->set(settingsPanelLookup("授权辅助功能后才开始记录，复盘与活动随后出现在这里。"), DiagnosisInk::muted());
    button_->setText(settingsPanelLookup("去授权…"));
    button_->updateGeometry();
}

void PermissionBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(rect());
    painter.fillPath(settingsPanelRoundedRect(area, 11), PanelStyle::resolve(DiagnosisInk::card(), *this));
    painter.strokePath(settingsPanelRoundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), 10.5),
                       QPen(PanelStyle::resolve(DiagnosisInk::coral().withOpacity(0.5), *this), 1));
}

void PermissionBanner::changeEvent(QEvent* event) {
    if (paletteChanged(event)) update();
    QWidget::changeEvent(event);
}

// SettingsPanel

SettingsPanel::SettingsPanel(Pages pages, std::function<void()> authorize, QWidget* parent)
    : QWidget(parent), pages_(std::move(pages)) {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    bannerBox_ = new QWidget;
    auto* bannerLayout = new QVBoxLayout(bannerBox_);
    bannerLayout->setContentsMargins(28, 16, 28, 0);
    banner_ = new PermissionBanner(std::move(authorize));
    bannerLayout->addWidget(banner_);
    column_->addWidget(bannerBox_);
    column_->addStretch(1);
}

void SettingsPanel::setState(SettingsPage page, bool accessibilityGranted) {
    bannerBox_->setVisible(!accessibilityGranted && page != SettingsPage::privacy);
    if (shown_ == page) return;
    // A new page: its view starts afresh.
    if (view_) {
        // The old view may be the one whose event led here: it goes once that event is done.
        column_->removeWidget(view_);
        view_->hide();
        view_->deleteLater();
        view_ = nullptr;
    }
    shown_ = page;
    std::unique_ptr<QWidget> made = pages_ ? pages_(page) : nullptr;
    if (made) {
        view_ = made.release();
        // Before the stretch, so the page takes the room and the stretch none.
        column_->insertWidget(1, view_, 1);
        column_->setStretch(2, 0);
    } else {
        column_->setStretch(1, 1);
    }
}

// SettingsSurface

SettingsSurface::SettingsSurface(std::shared_ptr<AppController> controller, SettingsPanel::Pages pages,
                                 std::function<void()> close, QWidget* parent)
    : QWidget(parent), controller_(controller) {
    setFixedSize(width, height);
    setObjectName(QStringLiteral("tolvi.settings.surface"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(1, 1, 1, 1);
    row->setSpacing(0);
    sidebar_ = new SettingsSidebar([this](SettingsPage page) { select(page); }, std::move(close));
    row->addWidget(sidebar_);
    row->addWidget(PanelRule::upright(DiagnosisInk::cardLine()));
    panel_ = new SettingsPanel(std::move(pages), [this] { select(SettingsPage::privacy); });
    row->addWidget(panel_, 1);

    for (const SettingsPage page : SettingsPage::allCases()) {
        auto* shortcut = new QShortcut(sidebarShortcut(page), this);
        shortcut->setContext(Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, this, [this, page] { select(page); });
        shortcuts_.at(static_cast<std::size_t>(page)) = shortcut;
    }

    if (controller) {
        const auto watch = [&](auto& published) {
            const std::uint64_t token = published.observe([this](const auto&) { refresh(); });
            stops_.push_back([&published, token] { published.stopObserving(token); });
        };
        watch(controller->settingsPage);
        watch(controller->accessibilityGranted);
        watch(controller->settings);
        watch(controller->settingsFailure);
        AppUpdater& updater = controller->updater();
        const std::uint64_t token = updater.observeStatus([this](const AppUpdateStatus&) { refresh(); });
        stops_.push_back([&updater, token] { updater.stopObservingStatus(token); });
    }
    refresh();
}

SettingsSurface::~SettingsSurface() {
    if (controller_.lock())
        for (const auto& stop : stops_) stop();
}

void SettingsSurface::select(SettingsPage page) {
    if (auto controller = controller_.lock()) controller->settingsPage = page;
}

void SettingsSurface::refresh() {
    auto controller = controller_.lock();
    if (!controller) return;
    sidebar_->retranslate();
    panel_->retranslate();
    AppUpdater& updater = controller->updater();
    sidebar_->setState({.page = *controller->settingsPage,
                        .accessibilityGranted = *controller->accessibilityGranted,
                        .theme = controller->settings->theme,
                        .currentVersion = updater.currentVersion(),
                        .installedLabel = updater.installedLabel()});
    panel_->setState(*controller->settingsPage, *controller->accessibilityGranted);
    applyTint();
}

void SettingsSurface::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipPath(settingsPanelRoundedRect(QRectF(rect()), radius));
    painter.fillRect(rect(), PanelStyle::resolve(DiagnosisInk::window(), *this));
}

void SettingsSurface::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (auto controller = controller_.lock()) controller->refreshAccessibilityPermission();
}

void SettingsSurface::changeEvent(QEvent* event) {
    if (paletteChanged(event)) {
        applyTint();
        update();
    }
    QWidget::changeEvent(event);
}

void SettingsSurface::applyTint() {
    // The window's accent and tint are the progress colour in either scheme; the native controls
    // (the pickers, the search field) take the panel's scheme, which may differ from the
    // desktop's palette, so that no light control sits on a dark surface or the other way round.
    const bool dark = PanelStyle::isDark(*this);
    QPalette tinted = palette();
    tinted.setColor(QPalette::Highlight, PanelStyle::resolve(DiagnosisInk::progress(), *this));
    tinted.setColor(QPalette::HighlightedText, Qt::white);
    const QColor ink = DiagnosisInk::ink().resolve(dark);
    const QColor control = dark ? QColor(0x3A, 0x3A, 0x3C) : QColor(Qt::white);
    tinted.setColor(QPalette::Window, DiagnosisInk::window().resolve(dark));
    tinted.setColor(QPalette::WindowText, ink);
    tinted.setColor(QPalette::Base, control);
    tinted.setColor(QPalette::AlternateBase, dark ? QColor(0x32, 0x32, 0x34) : QColor(0xF4, 0xF4, 0xF6));
    tinted.setColor(QPalette::Text, ink);
    tinted.setColor(QPalette::Button, control);
    tinted.setColor(QPalette::ButtonText, ink);
    tinted.setColor(QPalette::PlaceholderText, DiagnosisInk::faint().resolve(dark));
    tinted.setColor(QPalette::Light, dark ? QColor(0x5A, 0x5A, 0x5E) : QColor(Qt::white));
    tinted.setColor(QPalette::Midlight, dark ? QColor(0x48, 0x48, 0x4B) : QColor(0xE6, 0xE6, 0xEA));
    tinted.setColor(QPalette::Mid, dark ? QColor(0x2C, 0x2C, 0x2E) : QColor(0xB8, 0xB8, 0xBE));
    tinted.setColor(QPalette::Dark, dark ? QColor(0x1E, 0x1E, 0x20) : QColor(0x9A, 0x9A, 0xA0));
    tinted.setColor(QPalette::Shadow, QColor(0, 0, 0));
    for (const QPalette::ColorGroup group : {QPalette::Disabled})
        for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            tinted.setColor(group, role, DiagnosisInk::faint().resolve(dark));
    if (tinted == palette()) return;
    setPalette(tinted);
}

}  // namespace MacHost
