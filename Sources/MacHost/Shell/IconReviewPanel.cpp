#include "MacHost/Shell/IconReviewPanel.hpp"

#include "Localization/Localization.hpp"
#include "Localization/Mascot.hpp"
#include "MacHost/Shell/MenuBarIconView.hpp"
#include "MacHost/Shell/MenuBarStatusView.hpp"
#include "MacHost/Shell/PanelStyle.hpp"

#include <QComboBox>
#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QGridLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <string_view>
#include <utility>

namespace MacHost {

namespace {

QString catalogue(std::string_view key, std::optional<std::int64_t> index = std::nullopt) {
    return QString::fromStdString(Localization::Mascot::text(key, index, Localization::language()));
}

QColor accentColor(const AppTheme& theme, bool dark) {
    const Rgb rgb = theme.accent(dark ? Appearance::dark : Appearance::light);
    return QColor::fromRgbF(static_cast<float>(rgb.red), static_cast<float>(rgb.green), static_cast<float>(rgb.blue));
}

QLabel* secondaryLabel(double size, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setFont(panelType(size, QFont::Normal).font);
    label->setWordWrap(true);
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// A picker: its title, then the combo box, on one row of a grid whose titles line up.
QComboBox* picker(QGridLayout* grid, QLabel*& title, QWidget* parent) {
    const int row = grid->rowCount();
    title = new QLabel(parent);
    auto* box = new QComboBox(parent);
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(8);
    grid->addWidget(title, row, 0);
    grid->addWidget(box, row, 1);
    return box;
}

QGridLayout* pickerGrid(QVBoxLayout* column) {
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(14);
    grid->setColumnStretch(1, 1);
    column->addLayout(grid);
    return grid;
}

}  // namespace

// StatusSizePreview

StatusSizePreview::StatusSizePreview(IconReviewModel& model, bool dark, QWidget* parent)
    : QWidget(parent), model_(model), dark_(dark), status_(new MenuBarStatusView(this)) {
    setFixedSize(110, 30);
    PanelStyle::forceDark(*this, dark_);
    observation_ = model_.observe([this] {
        if (isVisible()) sync();
    });
    sync();
}

StatusSizePreview::~StatusSizePreview() {
    model_.stopObserving(observation_);
    status_->icon().animator().stopObserving();
    status_->icon().stopAnimation();
}

void StatusSizePreview::sync() {
    const AppTheme theme = model_.theme();
    status_->update(theme, model_.state());
    // The panel fixes the frame: the 18-wide status view in the middle of the bar.
    status_->setGeometry((width() - MenuBarStatusView::contentWidth) / 2, 0, MenuBarStatusView::contentWidth, height());
    status_->icon().showReviewFrame(model_.state(), theme, model_.frame());
}

void StatusSizePreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), dark_ ? QColor::fromRgbF(0.12f, 0.12f, 0.12f) : QColor(Qt::white));
}

void StatusSizePreview::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Hidden previews skip the model's changes; they catch up when shown.
    sync();
}

// IconReviewPanel

IconReviewPanel::IconReviewPanel(IconReviewModel& model, std::function<void()> quit, QWidget* parent)
    : QWidget(parent), model_(model) {
    setFixedWidth(340);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(14);

    title_ = new QLabel(this);
    title_->setFont(panelType(18, QFont::DemiBold).font);
    column->addWidget(title_);
    isolated_ = secondaryLabel(12, this);
    column->addWidget(isolated_);

    auto* previews = new QHBoxLayout;
    previews->setSpacing(12);
    light_ = new StatusSizePreview(model_, false, this);
    dark_ = new StatusSizePreview(model_, true, this);
    previews->addWidget(light_);
    previews->addWidget(dark_);
    previews->addStretch();
    column->addLayout(previews);
    menubar_ = secondaryLabel(11, this);
    column->addWidget(menubar_);

    language_ = picker(pickerGrid(column), languageTitle_, this);
    for (Localization::Language language : Localization::Language::allCases())
        language_->addItem(QString::fromUtf8(language.name().data(), static_cast<int>(language.name().size())));
    caption_ = secondaryLabel(10, this);
    column->addWidget(caption_);
    QGridLayout* pickers = pickerGrid(column);
    state_ = picker(pickers, stateTitle_, this);
    shape_ = picker(pickers, shapeTitle_, this);
    color_ = picker(pickers, colorTitle_, this);
    for (std::size_t i = 0; i < allExpressions.size(); ++i) state_->addItem(QString());
    for (std::size_t i = 0; i < allShapes.size(); ++i) shape_->addItem(QString());
    for (std::size_t i = 0; i < allColors.size(); ++i) color_->addItem(QString());

    auto* readout = new QHBoxLayout;
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(panelType(12, QFont::Normal).font.pointSizeF());
    frameText_ = new QLabel(this);
    timeText_ = new QLabel(this);
    for (QLabel* label : {frameText_, timeText_}) {
        label->setFont(mono);
        label->setForegroundRole(QPalette::PlaceholderText);
    }
    readout->addWidget(frameText_);
    readout->addStretch();
    readout->addWidget(timeText_);
    column->addLayout(readout);

    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setRange(0, lastReviewFrame);
    slider_->setSingleStep(1);
    column->addWidget(slider_);

    // Two rows of two: four buttons in one row are squeezed below their texts at the panel's width.
    auto* buttons = new QGridLayout;
    buttons->setSpacing(8);
    previous_ = new QPushButton(this);
    play_ = new QPushButton(this);
    next_ = new QPushButton(this);
    reset_ = new QPushButton(this);
    int position = 0;
    for (QPushButton* button : {previous_, play_, next_, reset_}) {
        button->setFont(panelType(11, QFont::Normal).font);
        buttons->addWidget(button, position / 2, position % 2);
        ++position;
    }
    column->addLayout(buttons);
    column->addWidget(new PanelRule(this));
    quit_ = new QPushButton(this);
    quit_->setFont(panelType(11, QFont::Normal).font);
    column->addWidget(quit_, 0, Qt::AlignRight);

    QObject::connect(language_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < static_cast<int>(Localization::Language::count))
            model_.setLanguage(Localization::Language::allCases()[static_cast<std::size_t>(index)]);
    });
    QObject::connect(state_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < static_cast<int>(allExpressions.size()))
            model_.setState(allExpressions[static_cast<std::size_t>(index)]);
    });
    QObject::connect(shape_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < static_cast<int>(allShapes.size())) model_.setShape(allShapes[static_cast<std::size_t>(index)]);
    });
    QObject::connect(color_, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < static_cast<int>(allColors.size())) model_.setColor(allColors[static_cast<std::size_t>(index)]);
    });
    QObject::connect(slider_, &QSlider::valueChanged, this, [this](int value) {
        model_.setPlaying(false);
        model_.setFrame(value);
    });
    QObject::connect(previous_, &QPushButton::clicked, this, [this] { model_.step(-1); });
    QObject::connect(play_, &QPushButton::clicked, this, [this] { model_.setPlaying(!model_.playing()); });
    QObject::connect(next_, &QPushButton::clicked, this, [this] { model_.step(1); });
    QObject::connect(reset_, &QPushButton::clicked, this, [this] { model_.reset(); });
    QObject::connect(quit_, &QPushButton::clicked, this, [quit = std::move(quit)] {
        if (quit) quit();
    });

    observation_ = model_.observe([this] { sync(); });
    sync();
}

IconReviewPanel::~IconReviewPanel() { model_.stopObserving(observation_); }

void IconReviewPanel::sync() {
    title_->setText(QStringLiteral("Tolvi · ") + catalogue("review"));
    isolated_->setText(catalogue("isolated"));
    menubar_->setText(catalogue("menubar"));
    languageTitle_->setText(catalogue("language"));
    caption_->setText(catalogue(captionKey(model_.state())));
    stateTitle_->setText(catalogue("expression"));
    shapeTitle_->setText(catalogue("shape"));
    colorTitle_->setText(catalogue("color"));
    for (int i = 0; i < state_->count(); ++i) state_->setItemText(i, catalogue("states", i));
    for (int i = 0; i < shape_->count(); ++i) shape_->setItemText(i, catalogue("shapes", i));
    for (int i = 0; i < color_->count(); ++i) color_->setItemText(i, catalogue("colors", i));
    previous_->setText(catalogue("previous"));
    play_->setText(catalogue(model_.playing() ? "pause" : "play"));
    next_->setText(catalogue("next"));
    reset_->setText(catalogue("reset"));
    quit_->setText(catalogue("quit"));

    {
        const QSignalBlocker blockLanguage(language_);
        const QSignalBlocker blockState(state_);
        const QSignalBlocker blockShape(shape_);
        const QSignalBlocker blockColor(color_);
        const QSignalBlocker blockSlider(slider_);
        language_->setCurrentIndex(static_cast<int>(static_cast<Localization::Language::Value>(model_.language())));
        state_->setCurrentIndex(static_cast<int>(model_.state()));
        shape_->setCurrentIndex(static_cast<int>(model_.shape()));
        color_->setCurrentIndex(static_cast<int>(model_.color()));
        slider_->setValue(model_.frame());
    }
    frameText_->setText(QString::fromStdString(frameReadout(model_.frame())));
    timeText_->setText(QString::fromStdString(timeReadout(model_.frame())));

    // Tinted with the theme's accent, as the panel's scheme shows it.
    QPalette tinted = palette();
    tinted.setColor(QPalette::Highlight, accentColor(model_.theme(), PanelStyle::isDark(*this)));
    if (tinted != palette()) setPalette(tinted);
}

void IconReviewPanel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ApplicationPaletteChange) sync();
}

}  // namespace MacHost

namespace MacHost {

IconReviewWindow::IconReviewWindow(IconReviewModel& model, std::function<void()> quit, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint) {
    setWindowTitle(QStringLiteral("Tolvi 图标验收"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    panel_ = new IconReviewPanel(model, std::move(quit));
    scroll->setWidget(panel_);
    scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    layout->addWidget(scroll);
    resize(360, 430);
}

}  // namespace MacHost
