#pragma once

// The icon-review tool's state: the expression, shape, colour and frame of the mascot on show, the
// playback switch and the interface language, with the review command that outside scripts send.
// Main thread only; no Qt.

#include "MacHost/Composition/AppTheme.hpp"
#include "MacHost/Composition/Expression.hpp"
#include "Localization/Language.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace MacHost {

// The distributed notification that carries a review command as its text object.
inline constexpr std::string_view reviewCommandName = "app.tolvi.icon-review.frame";

// The frames of an expression: 0 to 540, nine seconds at 60 a second.
inline constexpr int lastReviewFrame = 540;

// "engaged|round|blue|120": an expression, a shape and a colour by their exact (case-sensitive)
// names, and a frame in decimal (an optional sign, then digits) from 0 to 540. Empty pieces are
// dropped; anything else is no command.
struct ReviewCommand {
    Expression state;
    TolviShape shape;
    TolviColor color;
    int frame;

    friend bool operator==(const ReviewCommand&, const ReviewCommand&) = default;
};
std::optional<ReviewCommand> parseReviewCommand(std::string_view text);

// The catalogue key of the caption under the language picker for an expression.
std::string_view captionKey(Expression state);
// "90 / 540" and "1.500 s" for frame 90.
std::string frameReadout(int frame);
std::string timeReadout(int frame);
// The status item's label for what it shows: "Tolvi 图标逐帧验收：engaged · round · blue · 第 120 帧".
std::string statusLabel(Expression state, const AppTheme& theme, int frame);
// The status item's label before anything is shown.
inline constexpr std::string_view statusTitle = "Tolvi 图标逐帧验收";

class IconReviewModel {
public:
    // Shows (expression, theme, frame) wherever the tool draws the mascot.
    using Render = std::function<void(Expression, const AppTheme&, int)>;

    explicit IconReviewModel(Localization::Language language);
    IconReviewModel(const IconReviewModel&) = delete;
    IconReviewModel& operator=(const IconReviewModel&) = delete;

    Expression state() const { return state_; }
    TolviShape shape() const { return shape_; }
    TolviColor color() const { return color_; }
    int frame() const { return frame_; }
    bool playing() const { return playing_; }
    Localization::Language language() const { return language_; }
    AppTheme theme() const { return {shape_, color_}; }

    // Every assignment renders, also of an equal value; `playing` alone does not. A new state first
    // sets the frame to 0, so each expression is reviewed from its start.
    void setState(Expression state);
    void setShape(TolviShape shape);
    void setColor(TolviColor color);
    // Clamped to 0...540.
    void setFrame(int frame);
    void setPlaying(bool playing);
    // Also becomes the process's preferred interface language.
    void setLanguage(Localization::Language language);
    void setRender(Render render) { render_ = std::move(render); }

    // One playback step: while playing, the next frame, 540 wrapping to 0.
    void tick();
    // Stops playback and moves by `frames`, clamped to 0...540.
    void step(int frames);
    // Stops playback and goes back to frame 0.
    void reset();
    // Stops playback, then sets the state, shape, colour and frame of the command in that order.
    void apply(const ReviewCommand& command);
    // Renders what the fields say, when there is a renderer.
    void refresh();

    // Observers hear every change of the fields above, after it; main thread only.
    std::uint64_t observe(std::function<void()> observer);
    void stopObserving(std::uint64_t token);

private:
    void changed();

    Expression state_ = Expression::ready;
    TolviShape shape_ = TolviShape::frame;
    TolviColor color_ = TolviColor::ink;
    int frame_ = 0;
    bool playing_ = false;
    Localization::Language language_;
    Render render_;
    std::map<std::uint64_t, std::function<void()>> observers_;
    std::uint64_t lastToken_ = 0;
};

}  // namespace MacHost
