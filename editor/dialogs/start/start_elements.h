#pragma once

#include <optional>

#include "score/model/namespace.h"
#include "vesk/window/elements/buttons.h"

namespace varnelo {

// The things that can be clicked on the start screen.

inline constexpr Color StartPageColour{43, 87, 154};

struct StartButtonColours {
    Color text;
    Color hovered;
    Color pressed;
    /// Behind the button at rest; none leaves its column's ground.
    std::optional<Color> ground = std::nullopt;
    Color description = {128, 128, 128};
};

/// A row that lights up under the mouse: a picture, a text, and a description under that.
class StartButton : public PaintedControlBase {
public:
    StartButton(WideString text, StartButtonColours colours, Picture picture = Picture::None,
                WideString description = {});

    /// Drawn in the picture's place, at its size, while the button is lit.
    void SetHotPicture(Picture picture) { hotImage_ = picture; }

    void PaintElement(GraphicsContext& context) override;

protected:
    /// A button that is disabled reads as plain text.
    Color TextColor() const override { return colours_.text; }

private:
    void PaintTextWithDescription(GraphicsContext& context, const RectF& area);

    StartButtonColours colours_;
    ElementImage image_;
    ElementImage hotImage_;
    WideString description_;
};

/// A check box for a dark ground.
class StartCheckBox : public PaintedCheckBox {
public:
    explicit StartCheckBox(WideString text);
};

}  // namespace varnelo
