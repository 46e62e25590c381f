#pragma once

// The small views the review and activity pages share: the week strip over the activity log model,
// the selected day's heading, the card of labelled figures, the empty-list placeholder and the
// search field. Main thread only; they repaint on palette changes. Motion is skipped while the
// desktop asks for reduced motion.

#include "MacHost/FocusReview/ActivityStrip.hpp"
#include "MacHost/Shell/PanelStyle.hpp"

#include <QAbstractButton>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLineEdit;
class QVariantAnimation;

namespace MacHost {

class ActivityLogModel;

// One line of panel text in one colour; its accessible name is the text.
class PanelTextLine : public QWidget {
public:
    PanelTextLine(QString text, PanelType type, AdaptiveColor color, QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    void setText(QString text);
    void setColor(AdaptiveColor color);
    void setType(PanelType type);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString text_;
    PanelType type_;
    AdaptiveColor color_;
};

// One day of the week strip: weekday, bars, day of the month and, for attempts, "part/total".
// Checked while it is the chosen day.
class ActivityDayColumn : public QAbstractButton {
public:
    struct Fields {
        Domain::TimeRange day{};
        Platform::Calendar calendar{"UTC"};
        bool chosen = false;
        bool today = false;
        std::optional<ActivityStrip::Value> value{};
        double maximum = 0;
        ActivityStrip::Metric metric = ActivityStrip::Metric::foreground;
    };

    explicit ActivityDayColumn(Fields fields, QWidget* parent = nullptr);

    const Fields& fields() const { return fields_; }
    // New fields; the bars move to their new heights over 0.3 s and the chosen background fades
    // over 0.15 s, unless motion is reduced or the column is not shown.
    void setFields(Fields fields);

    QString weekday() const { return weekday_; }
    QString dayNumber() const { return dayNumber_; }
    // "part/total" or "—"; none for the foreground metric.
    std::optional<QString> counts() const;
    // The heights the bars end at: total, then part; none without a value.
    std::optional<std::pair<double, double>> barHeights() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;
    void changeEvent(QEvent* event) override;
    // A click never toggles the column; only the model's choice of day checks it.
    void nextCheckState() override {}

private:
    void refreshTexts();

    Fields fields_;
    QString weekday_;
    QString dayNumber_;
    // The drawn heights of the total and part bars.
    std::pair<double, double> drawn_{0, 0};
    QVariantAnimation* motion_ = nullptr;
    // The drawn opacity of the chosen background.
    double chosenShown_ = 0;
    QVariantAnimation* choice_ = nullptr;
};

// The week strip: the previous-week button, seven day columns and the next-week button, following
// the model's day, week and kept analyses.
class ActivityWeekStrip : public QWidget {
public:
    ActivityWeekStrip(std::shared_ptr<ActivityLogModel> log, ActivityStrip::Metric metric, QWidget* parent = nullptr);
    ~ActivityWeekStrip() override;

    QAbstractButton* previousButton() const { return previous_; }
    QAbstractButton* nextButton() const { return next_; }
    const std::vector<ActivityDayColumn*>& columns() const { return columns_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refresh();

    std::shared_ptr<ActivityLogModel> log_;
    ActivityStrip::Metric metric_;
    QAbstractButton* previous_;
    QAbstractButton* next_;
    std::vector<ActivityDayColumn*> columns_;
    std::vector<std::function<void()>> stops_;
};

// The selected day's title, a progress indicator while it loads and "回到今天" away from today.
class ActivityDayHeading : public QWidget {
public:
    explicit ActivityDayHeading(std::shared_ptr<ActivityLogModel> log, QWidget* parent = nullptr);
    ~ActivityDayHeading() override;

    // The title of `day` for `log`; also the accessible name of each strip column.
    static std::string title(const Domain::TimeRange& day, const ActivityLogModel& log);

    QString titleText() const;
    QWidget* progress() const { return progress_; }
    QAbstractButton* todayButton() const { return today_; }

private:
    void refresh();

    std::shared_ptr<ActivityLogModel> log_;
    PanelTextLine* title_;
    QWidget* progress_;
    QAbstractButton* today_;
    std::vector<std::function<void()>> stops_;
};

class RollingText;

// A card with a row of labelled figures, separated by hairlines.
class InstrumentCard : public QWidget {
public:
    struct Item {
        std::string symbol;
        std::string label;
        // Already formatted by the caller.
        std::string value;
        // DiagnosisInk::ink when none.
        std::optional<AdaptiveColor> tint{};
    };

    explicit InstrumentCard(std::vector<Item> items, QWidget* parent = nullptr);

    const std::vector<Item>& items() const { return items_; }
    // New figures for the same items: each changed value rolls in (the old text moves up and fades,
    // the new one comes from below) unless motion is reduced or the card is not shown. Items of a
    // different count, symbol or label rebuild the row.
    void setItems(std::vector<Item> items);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void build();

    std::vector<Item> items_;
    std::vector<QWidget*> figures_;
    std::vector<RollingText*> values_;
};

// The placeholder of an empty or failed list: a symbol, a title (already localized) and, when
// given, an action view under it.
class ActivityLogEmpty : public QWidget {
public:
    ActivityLogEmpty(std::string symbol, QString title, QWidget* action = nullptr, QWidget* parent = nullptr);

    const std::string& symbol() const { return symbol_; }
    QString title() const;

private:
    std::string symbol_;
    PanelTextLine* title_;
};

// A search field with a clear button while it holds text. It writes only its binding: every change
// of the text is handed to `write`.
class ActivitySearchField : public QWidget {
public:
    ActivitySearchField(QString text, std::function<void(const QString&)> write, QString prompt,
                        std::optional<QString> hint = std::nullopt, QWidget* parent = nullptr);

    QLineEdit* field() const { return field_; }
    QAbstractButton* clearButton() const { return clear_; }
    // Shows `text` without handing it back to the binding.
    void setText(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QLineEdit* field_;
    QAbstractButton* clear_;
    std::function<void(const QString&)> write_;
};

}  // namespace MacHost
