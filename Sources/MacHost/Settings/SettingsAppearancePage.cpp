#include "MacHost/Settings/SettingsAppearancePage.hpp"
#include "MacHost/Shell/PanelFont.hpp"

#include "Localization/Localization.hpp"
#include "Localization/Localized.hpp"
#include "Localization/Mascot.hpp"
#include "MacHost/Composition/TolviColor.hpp"
#include "MacHost/Composition/TolviShape.hpp"
#include "MacHost/FocusReview/DiagnosisCard.hpp"
#include "MacHost/FocusReview/DiagnosisInk.hpp"
#include "MacHost/Shell/PanelMascot.hpp"

#include <QButtonGroup>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace MacHost {
namespace {

QString lookup(std::string_view key) { return QString::fromStdString(Localization::localized(key)); }

QString catalogueName(std::string_view list, std::size_t index) {
    return QString::fromStdString(
        Localization::Mascot::text(list, static_cast<std::int64_t>(index), Localization::language()));
}

PanelType tileType() { return panelType(11, QFont::Normal, 17.6); }

QColor settingsAppearancePageRgb(std::uint32_t value) { return QColor::fromRgb(static_cast<QRgb>(value | 0xFF000000u)); }

// A grid of `columns` flexible columns, 8 apart both ways; one accessibility container.
QWidget* grid(const char* identifier) {
    auto* box = new QWidget;
    box->setObjectName(QString::fromLatin1(identifier));
    auto* layout = new QGridLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(8);
    layout->setVerticalSpacing(8);
    return box;
}

void place(QWidget& grid, QWidget* tile, std::size_t index, int columns) {
    auto* layout = static_cast<QGridLayout*>(grid.layout());
    const int i = static_cast<int>(index);
    layout->addWidget(tile, i / columns, i % columns);
    layout->setColumnStretch(i % columns, 1);
    layout->setColumnMinimumWidth(i % columns, 10);
}

// A tile's name: one line, centred, shrunk down to 0.75 of its size when the room is short.
class TileName : public QWidget {
public:
    TileName() { setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed); }

    void setText(const QString& text) {
        text_ = text;
        updateGeometry();
        update();
    }

    QSize sizeHint() const override {
        const PanelType type = tileType();
        return {static_cast<int>(std::ceil(QFontMetricsF(type.font).horizontalAdvance(text_))),
                static_cast<int>(std::ceil(type.lineHeight))};
    }
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        PanelType type = tileType();
        const double natural = QFontMetricsF(type.font).horizontalAdvance(text_);
        if (natural > width() && natural > 0) type.font = panelFont(type.size * std::max(0.75, width() / natural), type.weight);
        QPainter painter(this);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(type.font);
        painter.setPen(PanelStyle::resolve(DiagnosisInk::ink(), *this));
        const QString shown = QFontMetricsF(type.font).elidedText(text_, Qt::ElideRight, width());
        painter.drawText(QRectF(rect()), Qt::AlignCenter | Qt::TextSingleLine, shown);
    }
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) update();
        QWidget::changeEvent(event);
    }

private:
    QString text_;
};

}  // namespace

AppearanceStripColors appearanceStripColors(bool dark) {
    if (dark) return {0xF0F0F2, 0x363638};
    return {0x242426, 0xE8E8EB};
}

// AppearanceStrip

AppearanceStrip::AppearanceStrip(const AppTheme& theme, bool dark, QWidget* parent) : QWidget(parent), dark_(dark) {
    setFixedSize(168, 28);
    // The strip shows; it takes no clicks.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 0, 8, 0);
    row->setSpacing(8);
    row->addStretch(1);
    sample_ = new MenuBarSample(theme, dark);
    sample_->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(sample_, 0, Qt::AlignVCenter);
    retranslate();
}

void AppearanceStrip::setTheme(const AppTheme& theme) { sample_->set(theme, dark_); }

void AppearanceStrip::retranslate() {
    label_ = dark_ ? lookup("深色背景") : lookup("浅色背景");
    sample_->setAccessibleName(dark_ ? lookup("深色菜单栏预览，示例时间 0:10") : lookup("浅色菜单栏预览，示例时间 0:10"));
    update();
}

void AppearanceStrip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const AppearanceStripColors colors = appearanceStripColors(dark_);
    const QRectF area(rect());
    QPainterPath shape;
    shape.addRoundedRect(area, 6, 6);
    painter.fillPath(shape, settingsAppearancePageRgb(colors.background));
    QPainterPath border;
    border.addRoundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), 5.5, 5.5);
    painter.strokePath(border, QPen(PanelStyle::resolve(DiagnosisInk::cardLine(), *this), 1));
    // The label on one line, shrunk down to 0.8 of its size when the room is short.
    PanelType type = tileType();
    const double room = width() - 10 - 8 - 8 - sample_->width();
    const double natural = QFontMetricsF(type.font).horizontalAdvance(label_);
    if (natural > room && natural > 0) {
        type.font = panelFont(type.size * std::max(0.8, room / natural), type.weight);
    }
    painter.setPen(settingsAppearancePageRgb(colors.foreground));
    drawPanelText(painter, type, label_, 10, (height() - type.lineHeight) / 2, room);
}

void AppearanceStrip::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) update();
    QWidget::changeEvent(event);
}

// AppearanceTile

AppearanceTile::AppearanceTile(const AppTheme& theme, QWidget* parent) : ChoiceCard(false, 8, parent), theme_(theme) {
    setCheckable(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(4, 12, 4, 8);
    column->setSpacing(6);
    mascot_ = new PanelMascot(theme, Expression::idle, false);
    mascot_->setFixedSize(26, 26);
    mascot_->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(mascot_, 0, Qt::AlignHCenter);
    auto* title = new TileName;
    title->setAttribute(Qt::WA_TransparentForMouseEvents);
    title_ = title;
    column->addWidget(title_);
}

void AppearanceTile::set(const AppTheme& theme, const QString& name, bool chosen) {
    theme_ = theme;
    name_ = name;
    mascot_->set(theme, Expression::idle, false);
    static_cast<TileName*>(title_)->setText(name);
    setAccessibleName(name);
    setChecked(chosen);
    setSelected(chosen);
}

// SettingsAppearancePage

SettingsAppearancePage::SettingsAppearancePage(Actions actions, QWidget* parent)
    : SettingsScroll({}, parent), actions_(std::move(actions)) {
    header_ = new SettingsPageHeader(QString());
    add(header_);

    auto* card = new DiagnosisCard(14, 10);
    previewTitle_ = new CardTitle({.symbol = "menubar.rectangle",
                                   .title = QString(),
                                   .tint = DiagnosisInk::muted(),
                                   .badge = std::nullopt,
                                   .badgeColor = DiagnosisInk::muted()});
    card->add(previewTitle_);
    previewBox_ = new QWidget;
    auto* previewRow = new QHBoxLayout(previewBox_);
    previewRow->setContentsMargins(0, 0, 0, 0);
    previewRow->setSpacing(16);
    preview_ = new PanelMascot(AppTheme{}, Expression::idle, false);
    preview_->setFixedSize(44, 44);
    previewRow->addWidget(preview_, 0, Qt::AlignVCenter);
    auto* strips = new QWidget;
    strips->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* stripRow = new QHBoxLayout(strips);
    stripRow->setContentsMargins(0, 0, 0, 0);
    stripRow->setSpacing(8);
    lightStrip_ = new AppearanceStrip(AppTheme{}, false);
    darkStrip_ = new AppearanceStrip(AppTheme{}, true);
    stripRow->addWidget(lightStrip_);
    stripRow->addWidget(darkStrip_);
    previewRow->addWidget(strips, 0, Qt::AlignVCenter);
    previewRow->addStretch(1);
    card->add(previewBox_);
    add(card);

    shapeTitle_ = new SettingsSectionTitle(std::string());
    add(shapeTitle_);
    shapeGrid_ = grid("tolvi.shape");
    shapeGroup_ = new QButtonGroup(this);
    shapeGroup_->setExclusive(true);
    for (std::size_t i = 0; i < allShapes.size(); ++i) {
        auto* tile = new AppearanceTile(AppTheme{});
        shapeTiles_.at(i) = tile;
        shapeGroup_->addButton(tile);
        place(*shapeGrid_, tile, i, 4);
        const TolviShape shape = allShapes[i];
        QObject::connect(tile, &QAbstractButton::clicked, this, [this, shape] {
            if (actions_.pickShape) actions_.pickShape(shape);
        });
    }
    add(shapeGrid_);

    colorTitle_ = new SettingsSectionTitle(std::string());
    add(colorTitle_);
    colorGrid_ = grid("tolvi.color");
    colorGroup_ = new QButtonGroup(this);
    colorGroup_->setExclusive(true);
    for (std::size_t i = 0; i < allColors.size(); ++i) {
        auto* tile = new AppearanceTile(AppTheme{});
        colorTiles_.at(i) = tile;
        colorGroup_->addButton(tile);
        place(*colorGrid_, tile, i, 6);
        const TolviColor color = allColors[i];
        QObject::connect(tile, &QAbstractButton::clicked, this, [this, color] {
            if (actions_.pickColor) actions_.pickColor(color);
        });
    }
    add(colorGrid_);
    setTheme(AppTheme{});
}

void SettingsAppearancePage::setTheme(const AppTheme& theme) {
    header_->setTexts(lookup("外观"), lookup("菜单栏角色的形状与颜色，保存后立即生效"));
    const QString cardTitle = lookup("菜单栏预览 · 随系统外观");
    if (previewTitle_->fields().title != cardTitle) {
        // A title row keeps its fields: a new language gets a new row in the same place.
        auto* replacement = new CardTitle({.symbol = "menubar.rectangle",
                                           .title = cardTitle,
                                           .tint = DiagnosisInk::muted(),
                                           .badge = std::nullopt,
                                           .badgeColor = DiagnosisInk::muted()});
        QLayout* layout = previewTitle_->parentWidget() ? previewTitle_->parentWidget()->layout() : nullptr;
        if (layout) delete layout->replaceWidget(previewTitle_, replacement);
        delete previewTitle_;
        previewTitle_ = replacement;
    }
    preview_->set(theme, Expression::idle, false);
    preview_->setAccessibleName(QString());
    lightStrip_->setTheme(theme);
    darkStrip_->setTheme(theme);
    lightStrip_->retranslate();
    darkStrip_->retranslate();
    shapeTitle_->setTexts(Localization::localized("形状"), std::nullopt);
    colorTitle_->setTexts(Localization::localized("颜色"), std::nullopt);
    shapeGrid_->setAccessibleName(lookup("形状"));
    colorGrid_->setAccessibleName(lookup("颜色"));
    for (std::size_t i = 0; i < allShapes.size(); ++i)
        shapeTiles_[i]->set({allShapes[i], theme.color}, catalogueName("shapes", i), allShapes[i] == theme.shape);
    for (std::size_t i = 0; i < allColors.size(); ++i)
        colorTiles_[i]->set({theme.shape, allColors[i]}, catalogueName("colors", i), allColors[i] == theme.color);
}

}  // namespace MacHost
