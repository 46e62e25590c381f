#include "MacHost/Settings/SettingsGeneralPage.hpp"

#include "Localization/Localized.hpp"
#include "MacHost/FocusReview/DiagnosisInk.hpp"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace MacHost {
namespace {

QString settingsGeneralPageText(std::string_view key) { return QString::fromStdString(Localization::localized(key)); }

// A detail with room below it, all of it hidden without a text.
QWidget* spaced(SettingsDetail* detail, int below) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, below);
    layout->setSpacing(0);
    layout->addWidget(detail);
    return box;
}

void showDetail(SettingsDetail& detail, const std::optional<std::string>& value, const AdaptiveColor& color) {
    detail.set(value ? std::optional<QString>(QString::fromStdString(*value)) : std::nullopt, color);
    if (QWidget* box = detail.parentWidget()) box->setVisible(value.has_value());
}

// Controls side by side, centred, `spacing` apart.
QWidget* controls(int spacing, std::initializer_list<QWidget*> children) {
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* child : children) layout->addWidget(child, 0, Qt::AlignVCenter);
    box->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return box;
}

// The control at `index` of a box that `controls` made, in the order given there.
QWidget* controlAt(QWidget& box, int index) { return box.layout()->itemAt(index)->widget(); }

}  // namespace

const AdaptiveColor& toneColor(SettingsTone tone) {
    switch (tone) {
        case SettingsTone::coral: return DiagnosisInk::coral();
        case SettingsTone::progress: return DiagnosisInk::progress();
        case SettingsTone::muted: break;
    }
    return DiagnosisInk::muted();
}

// SettingsSwitch

SettingsSwitch::SettingsSwitch(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
}

void SettingsSwitch::nextCheckState() {
    // The owner shows what the request leads to.
    if (request_) request_(!isChecked());
}

void SettingsSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = track.height() / 2;
    QPainterPath path;
    path.addRoundedRect(track, radius, radius);
    const QColor fill = isChecked() ? PanelStyle::accent(palette()) : PanelStyle::resolve(DiagnosisInk::track(), *this);
    painter.fillPath(path, fill);
    painter.strokePath(path, QPen(PanelStyle::resolve(DiagnosisInk::cardLine(), *this), 1));
    const double knob = track.height() - 3;
    const double x = isChecked() ? track.right() - 1.5 - knob : track.left() + 1.5;
    painter.setPen(Qt::NoPen);
    painter.setBrush(isEnabled() ? QColor(Qt::white) : QColor(0xF0, 0xF0, 0xF0));
    painter.drawEllipse(QRectF(x, track.top() + 1.5, knob, knob));
}

void SettingsSwitch::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) update();
    QAbstractButton::changeEvent(event);
}

// SettingsLaunchRow

SettingsLaunchRow::SettingsLaunchRow(Actions actions, QWidget* parent)
    : SettingsRow(QString(), "power", new SettingsDetail(QString(), DiagnosisInk::muted()),
                  controls(10, {new PanelActionButton(QString(), false), new SettingsSwitch}), parent),
      actions_(std::move(actions)) {
    detail_ = static_cast<SettingsDetail*>(detail());
    loginItems_ = static_cast<PanelActionButton*>(controlAt(*control(), 0));
    switch_ = static_cast<SettingsSwitch*>(controlAt(*control(), 1));
    switch_->onRequest([this](bool enabled) {
        if (actions_.setLaunchAtLogin) actions_.setLaunchAtLogin(enabled);
    });
    QObject::connect(loginItems_, &QAbstractButton::clicked, this, [this] {
        if (actions_.openLoginItems) actions_.openLoginItems();
    });
    setState(LaunchAtLogin::State::off);
}

void SettingsLaunchRow::setState(LaunchAtLogin::State state) {
    const LaunchRowShown shown = launchRow(state);
    setTitle(settingsGeneralPageText("登录时启动"));
    detail_->set(QString::fromStdString(shown.detail), toneColor(shown.tone));
    switch_->setChecked(shown.switchOn);
    switch_->setAccessibleName(settingsGeneralPageText("登录时启动"));
    switch_->setAccessibleDescription(QString::fromStdString(shown.detail));
    loginItems_->setText(settingsGeneralPageText("打开登录项…"));
    loginItems_->setVisible(shown.loginItemsButton);
    control()->adjustSize();
    control()->updateGeometry();
}

// SettingsWidgetsRow

SettingsWidgetsRow::SettingsWidgetsRow(QWidget* parent)
    : SettingsRow(QString(), "square.grid.2x2", new SettingsDetail(QString(), DiagnosisInk::muted()), nullptr, parent) {
    detail_ = static_cast<SettingsDetail*>(detail());
    retranslate();
}

void SettingsWidgetsRow::retranslate() {
    setTitle(settingsGeneralPageText("小组件"));
    // The widget host's program and the settings file it opens the widgets of, inserted as they are
    // (never in a language's form of the product name).
    detail_->set(QString::fromStdString(Localization::localized(
                     "运行 %1$@，即可把今日时间线、投入去向、连续访问长度、未进入原因与专注放到桌面上；它会打开 %2$@ 中列出的小组件。",
                     "TolviWidgets", "~/.config/tolvi/widgets.json")),
                 DiagnosisInk::muted());
}

// SettingsUpdateRow

SettingsUpdateRow::SettingsUpdateRow(Actions actions, QWidget* parent)
    : SettingsRow(QString(), "arrow.down.circle", new SettingsDetail(QString(), DiagnosisInk::muted()),
                  controls(10, {new PanelActionButton(QString(), true), new PanelActionButton(QString(), false)}),
                  parent),
      actions_(std::move(actions)) {
    setObjectName(QStringLiteral("tolvi.settings.update"));
    detail_ = static_cast<SettingsDetail*>(detail());
    restart_ = static_cast<PanelActionButton*>(controlAt(*control(), 0));
    check_ = static_cast<PanelActionButton*>(controlAt(*control(), 1));
    QObject::connect(restart_, &QAbstractButton::clicked, this, [this] {
        if (actions_.restart) actions_.restart();
    });
    QObject::connect(check_, &QAbstractButton::clicked, this, [this] {
        if (actions_.check) actions_.check();
    });
    setState(UpdateRowInput{}, "UTC");
}

void SettingsUpdateRow::setState(const UpdateRowInput& input, std::string_view timeZone) {
    const UpdateRowShown shown = updateRow(input, timeZone);
    setTitle(settingsGeneralPageText("软件更新"));
    detail_->set(QString::fromStdString(shown.detail), toneColor(shown.tone));
    restart_->setText(settingsGeneralPageText("重启以更新"));
    check_->setText(settingsGeneralPageText("检查更新…"));
    restart_->setVisible(shown.control == UpdateRowShown::Control::restart);
    check_->setVisible(shown.control == UpdateRowShown::Control::check);
    check_->setEnabled(shown.checkEnabled);
    control()->setVisible(shown.control != UpdateRowShown::Control::none);
    control()->adjustSize();
    control()->updateGeometry();
}

// SettingsGeneralPage

SettingsGeneralPage::SettingsGeneralPage(Actions actions, QWidget* parent)
    : SettingsScroll({}, parent), actions_(std::move(actions)) {
    header_ = new SettingsPageHeader(QString());
    settingsFailure_ = new SettingsDetail(std::nullopt, DiagnosisInk::coral());
    widgetFailure_ = new SettingsDetail(std::nullopt, DiagnosisInk::muted());
    picker_ = new QComboBox;
    picker_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    picker_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    languageDetail_ = new SettingsDetail(QString(), DiagnosisInk::muted());
    languageRow_ = new SettingsRow(QString(), "globe", languageDetail_, picker_);
    launch_ = new SettingsLaunchRow(actions_.launch);
    widgets_ = new SettingsWidgetsRow;
    update_ = new SettingsUpdateRow(actions_.update);
    add(header_);
    add(spaced(settingsFailure_, 8));
    add(spaced(widgetFailure_, 8));
    add(new SettingsGroup(
        {languageRow_, new SettingsDivider, launch_, new SettingsDivider, widgets_, new SettingsDivider, update_}));
    QObject::connect(picker_, &QComboBox::activated, this, [this](int index) {
        const QVariant value = picker_->itemData(index);
        if (!value.isValid()) return;  // the separator
        std::optional<Localization::Language> language;
        if (const QString code = value.toString(); !code.isEmpty()) {
            language = Localization::Language::fromRawValue(code.toStdString());
            // Never read an item this page did not make as "follow the system".
            if (!language) return;
        }
        if (actions_.pickLanguage) actions_.pickLanguage(language);
    });
    setState(State{});
}

void SettingsGeneralPage::fillPicker(const State& state) {
    const QSignalBlocker blocker(picker_);
    const std::vector<LanguageItem> items = languageItems(state.systemLanguage);
    // The items are made again only when their texts change (a new interface or system language),
    // so that a state shown while the user picks leaves the list alone.
    QStringList texts;
    for (const LanguageItem& item : items) texts << QString::fromStdString(item.text);
    QStringList shown;
    for (int index = 0; index < picker_->count(); ++index) {
        if (picker_->itemData(index).isValid()) shown << picker_->itemText(index);
    }
    if (shown != texts) {
        picker_->clear();
        for (const LanguageItem& item : items) {
            const std::string_view code = item.language ? item.language->rawValue() : std::string_view();
            picker_->addItem(QString::fromStdString(item.text),
                             QString::fromUtf8(code.data(), static_cast<qsizetype>(code.size())));
            if (!item.language) picker_->insertSeparator(picker_->count());
        }
    }
    const QString selected = state.language ? QString::fromUtf8(state.language->rawValue().data(),
                                                                 static_cast<qsizetype>(state.language->rawValue().size()))
                                            : QStringLiteral("");
    picker_->setCurrentIndex(std::max(picker_->findData(selected), 0));
    picker_->setAccessibleName(settingsGeneralPageText("更改显示语言"));
}

void SettingsGeneralPage::setState(const State& state) {
    header_->setTexts(settingsGeneralPageText("通用"), std::nullopt);
    showDetail(*settingsFailure_, state.settingsFailure, DiagnosisInk::coral());
    showDetail(*widgetFailure_, state.widgetFailure, DiagnosisInk::muted());
    languageRow_->setTitle(settingsGeneralPageText("显示语言"));
    languageDetail_->set(settingsGeneralPageText("界面、小组件与新的 AI 总结使用此语言，已有记录不变。"), DiagnosisInk::muted());
    fillPicker(state);
    launch_->setState(state.launch);
    widgets_->retranslate();
    update_->setState(state.update, state.timeZone);
}

}  // namespace MacHost
