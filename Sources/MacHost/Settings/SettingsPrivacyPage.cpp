#include "MacHost/Settings/SettingsPrivacyPage.hpp"

#include "Localization/Localized.hpp"
#include "MacHost/FocusReview/DiagnosisInk.hpp"

#include <QDrag>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QMimeData>
#include <QMouseEvent>
#include <QShortcut>
#include <QVBoxLayout>

namespace MacHost {
namespace {

QString settingsPrivacyPageText(std::string_view key) { return QString::fromStdString(Localization::localized(key)); }
QString qtext(const std::string& value) { return QString::fromStdString(value); }

QHBoxLayout* row(QWidget& owner, int spacing) {
    auto* layout = new QHBoxLayout(&owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

const PanelType body() { return panelType(12, QFont::Normal, 18); }

}  // namespace

// SettingsStatusLine

SettingsStatusLine::SettingsStatusLine(QWidget* parent) : QWidget(parent) {
    auto* layout = row(*this, 5);
    symbol_ = new SettingsSymbol("checkmark", 9, 9, DiagnosisInk::progress(), this);
    // The symbol sits in the first line's box, as on the text's first baseline.
    symbol_->setFixedHeight(18);
    text_ = new SettingsText(QString(), body(), DiagnosisInk::progress(), this);
    layout->addWidget(symbol_, 0, Qt::AlignTop);
    layout->addWidget(text_, 1);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void SettingsStatusLine::set(const std::string& symbol, const QString& value, const AdaptiveColor& color) {
    symbol_->setName(symbol);
    symbol_->setColor(color);
    text_->setText(value);
    text_->setColor(color);
}

// ApplicationDragView

ApplicationDragView::ApplicationDragView(QUrl applicationUrl, QWidget* parent)
    : QLabel(parent), applicationUrl_(std::move(applicationUrl)) {
    const QIcon icon = QFileIconProvider().icon(QFileInfo(applicationUrl_.toLocalFile()));
    setPixmap(icon.pixmap(QSize(36, 36), devicePixelRatioF()));
    setScaledContents(true);
    setFixedSize(36, 36);
    setAlignment(Qt::AlignCenter);
}

QDrag* ApplicationDragView::makeDrag() {
    auto* drag = new QDrag(this);
    auto* data = new QMimeData;
    data->setUrls({applicationUrl_});
    drag->setMimeData(data);
    drag->setPixmap(pixmap());
    drag->setHotSpot(rect().center());
    return drag;
}

void ApplicationDragView::mousePressEvent(QMouseEvent* event) { event->accept(); }

void ApplicationDragView::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) return;
    makeDrag()->exec(Qt::CopyAction, Qt::CopyAction);
}

// PermissionGuide

PermissionGuide::PermissionGuide(QWidget* parent) : SettingsCallout({}, parent) {
    heading_ = new SettingsText(QString(), panelType(13, QFont::DemiBold, 20.8), PanelInk::primary());
    add(heading_);
    auto* steps = new QWidget;
    auto* stepColumn = new QVBoxLayout(steps);
    stepColumn->setContentsMargins(0, 0, 0, 0);
    stepColumn->setSpacing(8);
    for (int index = 0; index < 3; ++index) {
        auto* step = new QWidget;
        auto* line = row(*step, 10);
        numbers_[index] = new SettingsStepNumber(QString::number(index + 1));
        steps_[index] = new SettingsText(QString(), body(), PanelInk::primary());
        line->addWidget(numbers_[index], 0, Qt::AlignTop);
        line->addWidget(steps_[index], 1);
        stepColumn->addWidget(step);
    }
    add(steps);
    ruleBox_ = new QWidget;
    auto* ruleColumn = new QVBoxLayout(ruleBox_);
    ruleColumn->setContentsMargins(0, 2, 0, 2);
    rule_ = new PanelRule;
    ruleColumn->addWidget(rule_);
    add(ruleBox_);
    dragRow_ = new QWidget;
    row(*dragRow_, 12);
    hint_ = new SettingsText(QString(), body(), DiagnosisInk::muted());
    dragRow_->layout()->addWidget(hint_);
    add(dragRow_);
    setState("Tolvi", std::nullopt);
}

void PermissionGuide::setState(const std::string& name, const std::optional<std::filesystem::path>& application) {
    heading_->setText(settingsPrivacyPageText("开启权限后开始记录"));
    const std::vector<std::string> texts = guideSteps(name);
    for (int index = 0; index < 3; ++index) steps_[index]->setText(qtext(texts[static_cast<std::size_t>(index)]));
    ruleBox_->setVisible(application.has_value());
    dragRow_->setVisible(application.has_value());
    if (!application) {
        delete drag_;
        drag_ = nullptr;
        return;
    }
    const QUrl url = QUrl::fromLocalFile(QString::fromStdString(application->string()));
    if (!drag_) {
        drag_ = new ApplicationDragView(url);
        static_cast<QHBoxLayout*>(dragRow_->layout())->insertWidget(0, drag_, 0, Qt::AlignVCenter);
    } else {
        drag_->setApplicationUrl(url);
    }
    const QString help = qtext(dragHelp(name));
    drag_->setToolTip(help);
    drag_->setAccessibleName(help);
    hint_->setText(qtext(dragHint(name)));
}

// SettingsPrivacyPage

SettingsPrivacyPage::SettingsPrivacyPage(Actions actions, QWidget* parent)
    : SettingsScroll({}, parent), actions_(std::move(actions)) {
    header_ = new SettingsPageHeader(QString(), QString());
    permissionStatus_ = new SettingsStatusLine;
    authorize_ = new PanelActionButton(QString(), true);
    manage_ = new PanelActionButton(QString(), false);
    auto* buttons = new QWidget;
    auto* buttonRow = row(*buttons, 0);
    buttonRow->addWidget(authorize_);
    buttonRow->addWidget(manage_);
    buttons->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    accessibilityRow_ = new SettingsRow(QString(), "accessibility", permissionStatus_, buttons);
    for (PanelActionButton* button : {authorize_, manage_}) {
        QObject::connect(button, &QAbstractButton::clicked, this, [this] { requestAccessibility(actions_.permission); });
    }
    returnKey_ = new QShortcut(QKeySequence(Qt::Key_Return), this);
    enterKey_ = new QShortcut(QKeySequence(Qt::Key_Enter), this);
    for (QShortcut* key : {returnKey_, enterKey_}) {
        key->setContext(Qt::WindowShortcut);
        QObject::connect(key, &QShortcut::activated, authorize_, &QAbstractButton::click);
    }

    auto* modelDetail = new QWidget;
    auto* modelColumn = new QVBoxLayout(modelDetail);
    modelColumn->setContentsMargins(0, 0, 0, 0);
    modelColumn->setSpacing(3);
    modelStatus_ = new SettingsStatusLine;
    modelDetail_ = new SettingsDetail(QString(), DiagnosisInk::muted());
    modelColumn->addWidget(modelStatus_);
    modelColumn->addWidget(modelDetail_);
    modelButton_ = new PanelActionButton(QString(), false);
    modelRow_ = new SettingsRow(QString(), "cpu", modelDetail, modelButton_);
    QObject::connect(modelButton_, &QAbstractButton::clicked, this, [this] {
        if (actions_.openModelSettings) actions_.openModelSettings();
    });

    dataDetail_ = new SettingsDetail(QString(), DiagnosisInk::muted());
    dataRow_ = new SettingsRow(QString(), "internaldrive", dataDetail_, nullptr);

    guideBox_ = new QWidget;
    auto* guideColumn = new QVBoxLayout(guideBox_);
    guideColumn->setContentsMargins(0, 12, 0, 0);
    guide_ = new PermissionGuide;
    guideColumn->addWidget(guide_);

    nextTitle_ = new SettingsSectionTitle(std::string());
    launch_ = new SettingsLaunchRow(actions_.launch);
    widgets_ = new SettingsWidgetsRow;
    nextSteps_ = new SettingsGroup({launch_, new SettingsDivider, widgets_});

    add(header_);
    add(new SettingsGroup({accessibilityRow_, new SettingsDivider, modelRow_, new SettingsDivider, dataRow_}));
    add(guideBox_);
    add(nextTitle_);
    add(nextSteps_);
    setState(State{});
}

void SettingsPrivacyPage::setState(const State& state) {
    header_->setTexts(settingsPrivacyPageText("隐私与权限"), settingsPrivacyPageText("活动记录保存在本机。专注分类使用 Apple 端侧模型。"));

    const PermissionShown permission = permissionRow(state.accessibilityGranted);
    accessibilityRow_->setTitle(qtext(accessibilityRowTitle()));
    permissionStatus_->set(permission.symbol, qtext(permission.status), toneColor(permission.tone));
    PanelActionButton* shown = permission.prominent ? authorize_ : manage_;
    shown->setText(qtext(permission.button));
    shown->setAccessibleName(qtext(permission.buttonAccessibleName));
    authorize_->setVisible(permission.prominent);
    manage_->setVisible(!permission.prominent);
    accessibilityRow_->control()->adjustSize();
    returnKey_->setEnabled(permission.defaultButton);
    enterKey_->setEnabled(permission.defaultButton);

    const ModelRowShown model = MacHost::modelRow(state.modelIssue);
    modelRow_->setTitle(settingsPrivacyPageText("端侧模型"));
    modelStatus_->set(model.symbol, qtext(model.status), toneColor(model.tone));
    modelDetail_->set(settingsPrivacyPageText("用于判断 Deep Work；不可用时仍照常记录活动。"), DiagnosisInk::muted());
    modelButton_->setText(settingsPrivacyPageText("打开系统设置…"));
    modelButton_->setVisible(model.settingsButton);

    dataRow_->setTitle(settingsPrivacyPageText("数据位置"));
    dataDetail_->set(settingsPrivacyPageText("记录、分析与网站图标缓存只在这台 Mac 上；网站图标直接向该网站获取。"), DiagnosisInk::muted());

    guideBox_->setVisible(permission.guide);
    guide_->setState(state.name, guideApplication(state.application));
    nextTitle_->setTexts(Localization::localized("下一步"), std::nullopt);
    nextTitle_->setVisible(!permission.guide);
    nextSteps_->setVisible(!permission.guide);
    launch_->setState(state.launch);
    widgets_->retranslate();
}

}  // namespace MacHost
