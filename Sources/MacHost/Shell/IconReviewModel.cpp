#include "MacHost/Shell/IconReviewModel.hpp"

#include "Localization/Localization.hpp"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace MacHost {

namespace {

// An optional sign, then one or more decimal digits, nothing else; none when it is not one or
// does not fit.
std::optional<long long> decimal(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty() || text.size() > 18) return std::nullopt;
    long long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

}  // namespace

std::optional<ReviewCommand> parseReviewCommand(std::string_view text) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t bar = text.find('|', start);
        const std::size_t end = bar == std::string_view::npos ? text.size() : bar;
        if (end > start) pieces.push_back(text.substr(start, end - start));
        if (bar == std::string_view::npos) break;
        start = bar + 1;
    }
    if (pieces.size() != 4) return std::nullopt;
    const std::optional<Expression> state = expression(pieces[0]);
    if (!state) return std::nullopt;
    const std::optional<TolviShape> shape = tolviShape(pieces[1]);
    if (!shape) return std::nullopt;
    const std::optional<TolviColor> color = tolviColor(pieces[2]);
    if (!color) return std::nullopt;
    const std::optional<long long> frame = decimal(pieces[3]);
    if (!frame || *frame < 0 || *frame > lastReviewFrame) return std::nullopt;
    return ReviewCommand{*state, *shape, *color, static_cast<int>(*frame)};
}

std::string_view captionKey(Expression state) {
    switch (state) {
    case Expression::ready:
    case Expression::engaged:
    case Expression::noticing: return "design";
    case Expression::idle: return "waiting";
    case Expression::identifying: return "processing";
    case Expression::failed: return "failure";
    case Expression::daydreaming: return "uncertain";
    case Expression::absorbed: return "focused";
    }
    return "design";
}

std::string frameReadout(int frame) {
    char text[48];
    std::snprintf(text, sizeof text, "%lld / 540", static_cast<long long>(frame));
    return text;
}

std::string timeReadout(int frame) {
    char text[48];
    std::snprintf(text, sizeof text, "%.3f s", frame / 60.0);
    return text;
}

std::string statusLabel(Expression state, const AppTheme& theme, int frame) {
    std::string label(statusTitle);
    label += "：";
    label += text(state);
    label += " · ";
    label += text(theme.shape);
    label += " · ";
    label += text(theme.color);
    label += " · 第 ";
    label += std::to_string(frame);
    label += " 帧";
    return label;
}

IconReviewModel::IconReviewModel(Localization::Language language) : language_(language) {}

void IconReviewModel::setState(Expression state) {
    state_ = state;
    setFrame(0);
    refresh();
    changed();
}

void IconReviewModel::setShape(TolviShape shape) {
    shape_ = shape;
    refresh();
    changed();
}

void IconReviewModel::setColor(TolviColor color) {
    color_ = color;
    refresh();
    changed();
}

void IconReviewModel::setFrame(int frame) {
    frame_ = std::clamp(frame, 0, lastReviewFrame);
    refresh();
    changed();
}

void IconReviewModel::setPlaying(bool playing) {
    playing_ = playing;
    changed();
}

void IconReviewModel::setLanguage(Localization::Language language) {
    language_ = language;
    Localization::setPreference(language);
    refresh();
    changed();
}

void IconReviewModel::tick() {
    if (!playing_) return;
    setFrame((frame_ + 1) % (lastReviewFrame + 1));
}

void IconReviewModel::step(int frames) {
    setPlaying(false);
    // Summed wide: a huge step still clamps.
    setFrame(static_cast<int>(std::clamp<long long>(static_cast<long long>(frame_) + frames, 0, lastReviewFrame)));
}

void IconReviewModel::reset() {
    setPlaying(false);
    setFrame(0);
}

void IconReviewModel::apply(const ReviewCommand& command) {
    setPlaying(false);
    setState(command.state);
    setShape(command.shape);
    setColor(command.color);
    setFrame(command.frame);
}

void IconReviewModel::refresh() {
    if (render_) render_(state_, theme(), frame_);
}

std::uint64_t IconReviewModel::observe(std::function<void()> observer) {
    const std::uint64_t token = ++lastToken_;
    observers_.emplace(token, std::move(observer));
    return token;
}

void IconReviewModel::stopObserving(std::uint64_t token) { observers_.erase(token); }

void IconReviewModel::changed() {
    // An observer may stop observing while being told: work on a copy.
    const auto observers = observers_;
    for (const auto& [token, observer] : observers)
        if (observers_.count(token)) observer();
}

}  // namespace MacHost
