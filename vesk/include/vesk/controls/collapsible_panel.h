#pragma once

#include <functional>
#include <vector>

#include "vesk/window/modeless_dialog.h"
#include "vesk/window/painted_control.h"

namespace vesk {

/// The bar at the top of a collapsible panel: an arrow, the title and two buttons that move the panel.
class PaneTitleBar final : public PaintedControl {
public:
    enum class Zone { None, Toggle, MoveUp, MoveDown };

    struct Look {
        WideString title;
        WideString toggleTooltip = L"Samenvouwen/Uitbreiden";
        WideString moveUpTooltip = L"Omhoog";
        WideString moveDownTooltip = L"Omlaag";
        bool collapsible = true;
        bool collapsed = false;
        bool highlighted = false;
        bool hasButtons = false;
        bool canMoveUp = true;
        bool canMoveDown = true;
    };

    /// Empty for a zone that the bar does not have.
    ItemRect ZoneRect(Zone zone) const;

    /// Invalidate the bar after a change.
    Look look;
    std::function<void(Zone zone)> onClick;

private:
    void OnAttached() override;
    void Draw(DeviceContext& context) override;
    void OnMouseMove(POINT point) override { SetHot(ZoneAt(point)); }
    void OnMouseLeave() override { SetHot(Zone::None); }
    void OnLButtonDown(POINT) override { SetCapture(Handle()); }
    void OnLButtonDoubleClick(POINT point) override { OnLButtonDown(point); }
    void OnLButtonUp(POINT point) override;

    // Icons are 5 by 4 dialog units.
    int IconWidth() const { return DluToPixelsX(5); }
    int IconHeight() const { return DluToPixelsY(4); }
    int ArrowInset() const { return DluToPixelsX(2); }
    bool IsUsable(Zone zone) const;
    Zone ZoneAt(POINT point) const;
    void SetHot(Zone zone);

    Zone hot_ = Zone::None;
    UniqueFont font_;
};

/// A titled child panel whose body folds away. It stands in a PaneStack or alone; alone, it sends its parent its key
/// as a command when the user has folded or unfolded it, and the parent places it again at its PanelHeight.
class CollapsiblePanel : public ModelessDialog {
public:
    CollapsiblePanel(WideString title, ItemId key, bool collapsed = false);

    /// Also the panel's id in its parent.
    ItemId Key() const { return key_; }
    void SetTitle(const WideString& title);
    void SetToggleTooltip(const WideString& text) { titleBar_.look.toggleTooltip = text; }
    void SetMoveTooltips(const WideString& up, const WideString& down) {
        titleBar_.look.moveUpTooltip = up;
        titleBar_.look.moveDownTooltip = down;
    }
    bool IsCollapsed() const { return titleBar_.look.collapsed; }
    void SetCollapsed(bool collapsed);
    /// A panel that cannot be folded is unfolded.
    void SetCollapsible(bool collapsible);
    /// The title bar and, unless folded, the body.
    int PanelHeight(int width);
    const PaneTitleBar& TitleBar() const { return titleBar_; }

    void LayoutAt(const ItemRect& area) final;

protected:
    /// Creates the controls of the body, and its layout.
    virtual void OnInitBody() {}
    /// These two follow the layout unless they are overridden.
    virtual int BodyHeight(int width) { return Layout().IsEmpty() ? 0 : Layout().NaturalSize(width).cy; }
    virtual void LayoutBody(const ItemRect& area) { Layout().LayOut(area); }

private:
    friend class PaneStack;

    void OnInit() final;
    int TitleHeight() const { return DluToPixelsY(16); }
    void ShowBody(bool show);

    ItemId key_;
    PaneTitleBar titleBar_;
    std::vector<NativeWindow> foldedControls_;
};

/// The height of a body of rows of square buttons.
int PanelRowsHeight(const NativeWindow& window, int rows);

}  // namespace vesk
