#pragma once

// The geometry and texts of the attempt flow: how one day's attempts pass from all attempts to the
// attempts on demanding tasks to the attempts that reached 30 minutes of deep work, with the
// attempts that left the flow branching off at each stage. A plain value of a diagnosis and a width;
// the AttemptFlow widget only draws it.

#include "MacHost/FocusReview/Diagnosis.hpp"

#include <optional>
#include <string>
#include <vector>

namespace MacHost {

class AttemptFlowModel {
public:
    using Outcome = Diagnosis::Outcome;

    struct Point {
        double x = 0;
        double y = 0;
        bool operator==(const Point&) const = default;
    };

    // The attempts that left a stage with one outcome.
    struct Branch {
        Outcome outcome = Outcome::unconfirmed;
        int count = 0;
        // Of the stage the branch leaves from, 0 to 1.
        double share = 0;
        bool operator==(const Branch&) const = default;
    };

    // A callout placed on the page.
    struct Placed {
        Branch branch;
        double x = 0;  // left edge
        double width = 0;
        int row = 0;  // 0 for the first callout row
        bool operator==(const Placed&) const = default;
    };

    // Where a branch ends: its horizontal centre and the top of its end bracket.
    struct Node {
        Branch branch;
        double x = 0;
        double y = 0;
        bool operator==(const Node&) const = default;
    };

    struct Layout {
        Layout() = default;
        Layout(double width, double unit, int total, int demanding, int entered, int pending,
               const std::vector<Branch>& first, const std::vector<Branch>& losses);

        double x0 = 0;  // stage 1
        double x1 = 0;  // stage 2
        double x2 = 0;  // stage 3
        double unit = 0;  // thickness of one attempt
        int total = 0;
        int demanding = 0;
        int entered = 0;
        int pending = 0;
        std::vector<Node> nodes;
        std::vector<Placed> callouts;  // in the order of `nodes`
        int rows = 1;
    };

    // Which colour a stroke takes.
    enum class Ink { progress, ink, faint, outcome };

    struct Curve {
        Point start;
        Point control1;
        Point control2;
        Point end;
        bool operator==(const Curve&) const = default;
    };

    // A band of fine curves, stroked as one path at 0.8 of `opacity` and line width 0.7.
    struct Band {
        Ink ink = Ink::progress;
        Outcome outcome = Outcome::unconfirmed;  // with Ink::outcome
        double opacity = 1;
        std::vector<Curve> curves;
    };

    // (x + 2.5, y) → (x, y) → (x, y + height) → (x + 2.5, y + height), line width 1.6, round.
    struct Bracket {
        Ink ink = Ink::progress;
        Outcome outcome = Outcome::unconfirmed;  // with Ink::outcome
        double opacity = 1;
        double x = 0;
        double y = 0;
        double height = 0;
    };

    struct Stage {
        std::string title;
        int count = 0;
        std::optional<std::string> note;
    };

    struct Pill {
        std::string text;
        Point centre;
    };

    struct Callout {
        Placed placed;
        std::string label;
        std::string count;
        std::string share;
        Point centre;
    };

    // The dashed line from stage 2 to stage 3 and the dashed placeholder at stage 3, drawn when no
    // attempt reached stage 3.
    struct Line {
        Point from;
        Point to;
    };
    struct Placeholder {
        double x = 0;
        double y = 0;
        double width = 0;
        double height = 0;
    };

    // `width` is the width the diagram is drawn in. Texts are in the current interface language.
    AttemptFlowModel(const Diagnosis& diagnosis, double width);

    // The figures taken from the diagnosis.
    int total = 0;
    int shallow = 0;
    int demanding = 0;
    int entered = 0;
    int pending = 0;
    double unit = 0;
    std::vector<Branch> first;
    std::vector<Branch> losses;
    std::vector<std::string> notes;

    Layout layout;
    Stage stages[3];
    Pill pills[2];
    std::vector<Callout> callouts;

    // In drawing order: demanding, entered, pending, then one per node.
    std::vector<Band> bands;
    // The node brackets, then stage 1, stage 2 and, when something reached it, stage 3.
    std::vector<Bracket> brackets;
    std::optional<Line> dashedLine;
    std::optional<Placeholder> placeholder;

    double canvasHeight = 0;
    // Canvas and callout rows.
    double viewHeight = 0;

    std::string accessibilityLabel;
    std::string accessibilityValue;

    // The canvas height and the view height for a diagnosis laid out in `width`.
    static double viewHeightFor(const Diagnosis& diagnosis, double width);

    // A callout's width estimated from its texts, at most `layoutWidth`.
    static double calloutWidth(const Branch& branch, double layoutWidth);
    // 10.5 per scalar above U+2E80, 6 per other scalar.
    static double estimatedWidth(const std::string& text);
    // "▸ 75.0%", or "▸ —" when total is below 1.
    static std::string pillText(int count, int total);
    // "33%".
    static std::string shareText(double share);
    // A band of `thickness` from `from` to `to`.
    static std::vector<Curve> bandCurves(double thickness, Point from, Point to);
};

}  // namespace MacHost
