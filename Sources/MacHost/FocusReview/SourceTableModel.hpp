#pragma once

// What the departure-source table shows: the title, the header cells, one line per drawn source
// (its icon, name, count, mean breakpoint, last occurrence and bar share), the empty text and the
// footnote. Bars are measured against the peak count of all sources, those beyond the limit
// included. A plain value; the SourceTable widget draws it.

#include "MacHost/FocusReview/AttemptGlyph.hpp"
#include "MacHost/FocusReview/Diagnosis.hpp"
#include "Platform/Foundation/Calendar.hpp"

#include <array>
#include <string>
#include <vector>

namespace MacHost {

class SourceTableModel {
public:
    struct Fields {
        std::vector<Diagnosis::Source> sources;
        // Gives the time zone of the last-occurrence column.
        Platform::Calendar calendar;
        // The most source lines drawn.
        int limit = 0;
        // Already in the interface language.
        std::string title;
        // The last occurrence as a short weekday name instead of a time of day.
        bool weekday = false;

        bool operator==(const Fields&) const = default;
    };

    enum class BarInk { coral, away };

    struct Line {
        std::string id;
        AttemptSource icon;
        std::string name;
        int count = 0;
        std::string countText;
        std::string meanText;
        std::string latestText;
        // count / peak, at most 1 for the peak source.
        double share = 0;
        BarInk ink = BarInk::away;

        bool operator==(const Line&) const = default;
    };

    explicit SourceTableModel(const Fields& fields);

    std::string title;
    // The largest count when it is at least 2, else 1.
    int peak = 1;
    std::vector<Line> lines;
    // "来源", "", "次数", "平均断点", "最近".
    std::array<std::string, 5> header;
    std::string emptyText;
    std::string footnote;
    // No source at all: the empty text instead of the header, the rule and the lines.
    bool empty = true;

    // The widths of the five cells of a line `lineWidth` wide; the second takes what is left.
    bool operator==(const SourceTableModel&) const = default;

    static std::array<double, 5> cellWidths(double lineWidth);
    // A bar's width in a bar cell `cellWidth` wide: the share of the cell, at least `minimumBar`.
    static double barWidth(double cellWidth, double share);

    static constexpr std::array<double, 5> fixedCells{124, 0, 30, 52, 42};
    static constexpr double cellSpacing = 8;
    static constexpr double lineHeight = 26;
    static constexpr double minimumBar = 4;
    static constexpr double barHeight = 6;
    static constexpr double iconSize = 16;
    static constexpr double iconSpacing = 6;
};

}  // namespace MacHost
