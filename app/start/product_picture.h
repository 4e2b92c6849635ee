#pragma once

#include "app/help/web_pages.h"
#include "vesk/graphics/svg_picture.h"
#include "vesk/window/painted_control.h"
#include "vesk/window/theme.h"
#include "vesk/window/timer.h"

namespace varnelo {

/// The product's picture with its name, its version and a link to its distributor.
class ProductPicture final : public SmoothControl {
public:
    /// On the splash screen it moves, and a click beside the link cancels its owner.
    enum class Use { Splash, AboutBox };

    explicit ProductPicture(Use use);

    /// In pixels.
    SIZE SizeAt(float scale) const;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void OnAttached() override;
    void DrawContent(GraphicsContext& context) override;
    void OnMouseMove(POINT point) override;
    void OnLButtonDown(POINT point) override;

    void DrawTexts(GraphicsContext& context);
    /// The moving chevrons, on the splash screen only.
    void DrawAnimation(GraphicsContext& context) const;
    Color LinkColour() const;
    bool IsOnLink(POINT point) const;
    float Scale() const { return static_cast<float>(Width()) / SizeAt(1).cx; }

    Use use_;
    Distributor distributor_ = Distributor::Read();
    /// A distributor's own picture; usually there is none.
    RasterImage replacement_;
    SvgPicture logo_;
    RectF link_;  // In the picture's own pixels.
    Theme textStyle_;
    Timer frames_;
    std::chrono::milliseconds clock_{};
};

}  // namespace varnelo
