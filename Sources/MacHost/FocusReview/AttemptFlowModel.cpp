#include "MacHost/FocusReview/AttemptFlowModel.hpp"

#include "Localization/Localized.hpp"
#include "MacHost/FocusReview/DiagnosisFormat.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace MacHost {
namespace {

using Outcome = AttemptFlowModel::Outcome;
using Branch = AttemptFlowModel::Branch;

constexpr double nodeY = 76;
constexpr double rowHeight = 24;
constexpr double calloutGap = 4;

struct Figures {
    int total = 0;
    int shallow = 0;
    int demanding = 0;
    int entered = 0;
    int pending = 0;
    double unit = 50;
    std::vector<Branch> first;
    std::vector<Branch> losses;
    double canvasHeight = 88;
};

Figures figuresOf(const Diagnosis& diagnosis) {
    Figures f;
    f.total = static_cast<int>(diagnosis.attempts.size());
    f.shallow = diagnosis.count(Outcome::shallow);
    f.demanding = f.total - f.shallow;
    f.entered = diagnosis.count(Outcome::deepWork);
    f.pending = diagnosis.count(Outcome::pending) + diagnosis.count(Outcome::judging);
    f.unit = f.total >= 2 ? 50.0 / f.total : 50.0;
    if (f.shallow >= 1) {
        f.first.push_back({Outcome::shallow, f.shallow, static_cast<double>(f.shallow) / f.total});
    }
    for (Outcome outcome : {Outcome::interrupted, Outcome::away, Outcome::short_, Outcome::unconfirmed}) {
        const int count = diagnosis.count(outcome);
        if (count > 0) {
            const double share = f.demanding < 1 ? 0.0 : static_cast<double>(count) / f.demanding;
            f.losses.push_back({outcome, count, share});
        }
    }
    if (!f.first.empty() || !f.losses.empty()) {
        double thickest = 6;
        for (const auto* list : {&f.first, &f.losses}) {
            for (const Branch& branch : *list) thickest = std::max(thickest, f.unit * branch.count);
        }
        f.canvasHeight = 82 + thickest;
    }
    return f;
}

AttemptFlowModel::Layout layoutOf(const Figures& f, double width) {
    return AttemptFlowModel::Layout(width, f.unit, f.total, f.demanding, f.entered, f.pending, f.first,
                                    f.losses);
}

int decimalDigits(int count) {
    int digits = 1;
    for (long long value = std::llabs(count); value >= 10; value /= 10) ++digits;
    return digits;
}

std::string percent(const char* format, double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

AttemptFlowModel::Bracket bracket(AttemptFlowModel::Ink ink, double x, double y, double height,
                                  double opacity = 1) {
    AttemptFlowModel::Bracket result;
    result.ink = ink;
    result.opacity = opacity;
    result.x = x;
    result.y = y;
    result.height = height;
    return result;
}

}  // namespace

AttemptFlowModel::Layout::Layout(double width, double unit_, int total_, int demanding_, int entered_,
                                 int pending_, const std::vector<Branch>& first,
                                 const std::vector<Branch>& losses)
    : x0(3), x1(0.47 * width), x2(width - 4), unit(unit_), total(total_), demanding(demanding_),
      entered(entered_), pending(pending_) {
    if (!first.empty()) nodes.push_back({first.front(), 0.27 * width, nodeY});
    const std::size_t n = losses.size();
    for (std::size_t i = 0; i < n; ++i) {
        const double x = n == 1 ? 0.78 * width
                                : width * (0.64 + 0.3 * static_cast<double>(i) / static_cast<double>(n - 1));
        nodes.push_back({losses[i], x, nodeY});
    }
    rows = 1;
    if (nodes.empty()) return;

    std::vector<double> widths;
    double sum = 0;
    for (const Node& node : nodes) {
        widths.push_back(calloutWidth(node.branch, width));
        sum += widths.back();
    }
    const std::size_t count = nodes.size();
    if (width >= sum + calloutGap * static_cast<double>(count - 1)) {
        std::vector<double> left(count);
        for (std::size_t i = 0; i < count; ++i) left[i] = std::max(0.0, nodes[i].x - widths[i] / 2);
        for (std::size_t i = 1; i < count; ++i) {
            left[i] = std::max(left[i], left[i - 1] + widths[i - 1] + calloutGap);
        }
        double bound = width;
        for (std::size_t i = count; i-- > 0;) {
            left[i] = std::min(left[i], bound - widths[i]);
            bound = left[i] - calloutGap;
        }
        for (std::size_t i = 0; i < count; ++i) callouts.push_back({nodes[i].branch, left[i], widths[i], 0});
        return;
    }
    int row = 0;
    double cursor = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const double wished = nodes[i].x - widths[i] / 2;
        double left = std::max(wished, cursor);
        if (left + widths[i] > width) {
            ++row;
            left = std::max(0.0, std::min(wished, width - widths[i]));
        }
        callouts.push_back({nodes[i].branch, left, widths[i], row});
        cursor = left + widths[i] + calloutGap;
    }
    rows = row + 1;
}

double AttemptFlowModel::estimatedWidth(const std::string& text) {
    double width = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    for (std::size_t i = 0; i < size;) {
        const unsigned char lead = bytes[i];
        std::size_t length = 1;
        char32_t scalar = lead;
        if (lead >= 0xF0) {
            length = 4;
            scalar = lead & 0x07;
        } else if (lead >= 0xE0) {
            length = 3;
            scalar = lead & 0x0F;
        } else if (lead >= 0xC0) {
            length = 2;
            scalar = lead & 0x1F;
        }
        for (std::size_t k = 1; k < length && i + k < size; ++k) scalar = (scalar << 6) | (bytes[i + k] & 0x3F);
        width += scalar > 0x2E80 ? 10.5 : 6.0;
        i += length;
    }
    return width;
}

double AttemptFlowModel::calloutWidth(const Branch& branch, double layoutWidth) {
    const double width = estimatedWidth(DiagnosisFormat::label(branch.outcome)) + 10 +
                         7.0 * decimalDigits(branch.count) + 10 + 30 + 10 + 4;
    return std::min(width, layoutWidth);
}

std::string AttemptFlowModel::pillText(int count, int total) {
    if (total < 1) return "\u25B8 \u2014";
    return "\u25B8 " + percent("%.1f%%", static_cast<double>(count) / total * 100);
}

std::string AttemptFlowModel::shareText(double share) { return percent("%.0f%%", share * 100); }

std::vector<AttemptFlowModel::Curve> AttemptFlowModel::bandCurves(double thickness, Point from, Point to) {
    const double n = std::round(thickness / 2);
    const int curves = n < 2 ? 1 : static_cast<int>(n);
    const double spread = std::max(thickness - 1, 0.0);
    const double xm = (from.x + to.x) / 2;
    std::vector<Curve> result;
    result.reserve(static_cast<std::size_t>(curves));
    for (int k = 0; k < curves; ++k) {
        const double f = n < 2 ? 0.5 : static_cast<double>(k) / (curves - 1);
        const double ya = from.y + spread * f;
        const double yb = to.y + spread * f;
        result.push_back({{from.x, ya}, {xm, ya}, {xm, yb}, {to.x, yb}});
    }
    return result;
}

double AttemptFlowModel::viewHeightFor(const Diagnosis& diagnosis, double width) {
    const Figures f = figuresOf(diagnosis);
    return f.canvasHeight + rowHeight * layoutOf(f, width).rows;
}

AttemptFlowModel::AttemptFlowModel(const Diagnosis& diagnosis, double width) {
    const Figures f = figuresOf(diagnosis);
    total = f.total;
    shallow = f.shallow;
    demanding = f.demanding;
    entered = f.entered;
    pending = f.pending;
    unit = f.unit;
    first = f.first;
    losses = f.losses;
    canvasHeight = f.canvasHeight;
    for (Outcome outcome : {Outcome::pending, Outcome::judging}) {
        const int count = diagnosis.count(outcome);
        if (count > 0) notes.push_back(std::to_string(count) + " " + DiagnosisFormat::label(outcome));
    }
    layout = layoutOf(f, width);
    viewHeight = canvasHeight + rowHeight * layout.rows;

    std::optional<std::string> note;
    if (!notes.empty()) {
        std::string joined;
        for (const std::string& text : notes) joined += (joined.empty() ? "" : " \u00B7 ") + text;
        note = joined;
    }
    stages[0] = {Localization::localized("尝试"), total, std::nullopt};
    stages[1] = {Localization::localized("深度任务"), demanding, std::nullopt};
    stages[2] = {Localization::localized("满 30 分"), entered, note};

    const double T = unit * total;
    const double D = unit * demanding;
    const double E = unit * entered;
    const double P = unit * pending;
    const Layout& l = layout;
    pills[0] = {pillText(demanding, total), {(l.x0 + l.x1) / 2, D / 2 + 4}};
    pills[1] = {pillText(entered, demanding), {(l.x1 + l.x2) / 2, std::max((E + P) / 2, 2.0) + 4}};

    for (const Placed& placed : l.callouts) {
        callouts.push_back({placed, DiagnosisFormat::label(placed.branch.outcome),
                            DiagnosisFormat::count(placed.branch.count), shareText(placed.branch.share),
                            {placed.x + placed.width / 2, canvasHeight + rowHeight * placed.row + 10}});
    }

    bands.push_back({Ink::progress, Outcome::unconfirmed, 1, bandCurves(D, {l.x0, 4.5}, {l.x1, 4.5})});
    if (E > 0) bands.push_back({Ink::progress, Outcome::unconfirmed, 1, bandCurves(E, {l.x1, 4.5}, {l.x2, 4.5})});
    if (P > 0) {
        bands.push_back(
            {Ink::progress, Outcome::unconfirmed, 0.45, bandCurves(P, {l.x1, E + 4.5}, {l.x2, E + 4.5})});
    }
    if (E + P == 0) dashedLine = Line{{l.x1, 5}, {l.x2, 5}};

    double a = D + 4;
    double b = E + 4 + P;
    for (const Node& node : l.nodes) {
        const double t = unit * node.branch.count;
        const bool isShallow = node.branch.outcome == Outcome::shallow;
        const Point from = isShallow ? Point{l.x0, a + 0.5} : Point{l.x1, b + 0.5};
        (isShallow ? a : b) += t;
        bands.push_back({Ink::outcome, node.branch.outcome, 1, bandCurves(t, from, {node.x, node.y + 0.5})});
        Bracket end = bracket(Ink::outcome, node.x, node.y, std::max(t, 2.0));
        end.outcome = node.branch.outcome;
        brackets.push_back(end);
    }
    brackets.push_back(bracket(Ink::ink, l.x0, 4, std::max(T, 2.0), 0.7));
    brackets.push_back(bracket(Ink::progress, l.x1, 4, std::max(D, 2.0)));
    if (E + P > 0) {
        brackets.push_back(bracket(Ink::progress, l.x2, 4, E + P));
    } else {
        placeholder = Placeholder{l.x2 - 4, 4, 8, 16};
    }

    accessibilityLabel = Localization::localized("尝试") + " " + std::to_string(total) + ", " +
                         Localization::localized("深度任务") + " " + std::to_string(demanding) + ", " +
                         Localization::localized("满 30 分") + " " + std::to_string(entered);
    for (const auto* list : {&first, &losses}) {
        for (const Branch& branch : *list) {
            if (!accessibilityValue.empty()) accessibilityValue += ", ";
            accessibilityValue += DiagnosisFormat::label(branch.outcome) + " " + std::to_string(branch.count);
        }
    }
}

}  // namespace MacHost
