#pragma once

#include <optional>
#include <vector>

#include "vesk/window/painted_control.h"

namespace vesk {

struct TipButton {
    WideString text;
    /// Sent to the owner after the banner has closed; 0 only closes it.
    CommandId command;
    bool primary = true;
};

/// A yellow strip with a hint, a few buttons and a close cross. Showing and hiding it asks the owner for UpdateLayout.
class TipBanner : public PaintedControl {
public:
    static constexpr ItemId ControlId = 9599;

    /// Creates the banner hidden.
    void Create(Window& owner);
    /// Replaces what a banner that is already shown says. The close cross sends closeCommand, unless it is 0.
    void ShowTipBanner(const WideString& message, std::vector<TipButton> buttons = {}, CommandId closeCommand = {});
    /// The same with a title, which the banner's tooltip gives; without one the tooltip repeats the message.
    void ShowTitledTipBanner(const WideString& title, const WideString& message, std::vector<TipButton> buttons = {},
                             CommandId closeCommand = {});
    void Hide();
    bool IsShown() const { return shown_; }
    const WideString& Message() const { return message_; }
    const WideString& Title() const { return title_; }
    CommandId CloseCommand() const { return closeCommand_; }
    /// When shown, takes its height from the top of the area. Returns the rest.
    ItemRect Layout(const ItemRect& area) const;

    /// One rectangle for each button, then that of the close cross.
    std::vector<ItemRect> Regions() const { return Arrange().regions; }

protected:
    void Draw(DeviceContext& dc) override;
    void OnSize() override { InvalidateAll(); }
    void OnMouseMove(POINT point) override;
    void OnMouseLeave() override;
    void OnLButtonDown(POINT point) override;
    void OnLButtonUp(POINT point) override;

private:
    struct Arrangement {
        ItemRect message;
        /// A message that does not fit on one line is broken into several.
        bool wrapped = false;
        std::vector<ItemRect> regions;
    };

    Arrangement Arrange() const;
    std::optional<size_t> RegionAt(POINT point) const;
    void SetHighlight(std::optional<size_t> hot, std::optional<size_t> pressed);
    void DrawButton(DeviceContext& dc, const TipButton& button, const ItemRect& rect, bool hot) const;
    void DrawCloseCross(DeviceContext& dc, bool hot, bool pressed) const;
    /// One step of the close cross, in pixels.
    int CrossUnit() const;

    WideString title_;
    WideString message_;
    std::vector<TipButton> buttons_;
    CommandId closeCommand_ = {};
    bool shown_ = false;
    std::optional<size_t> hot_;
    std::optional<size_t> pressed_;
};

}  // namespace vesk
