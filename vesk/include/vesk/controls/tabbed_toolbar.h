#pragma once

#include <optional>
#include <vector>

#include "vesk/controls/share_icon_row.h"
#include "vesk/controls/toolbar_layout.h"
#include "vesk/controls/toolbar_model.h"
#include "vesk/window/menu.h"
#include "vesk/window/painted_control.h"

namespace vesk {

/// The strip across the top of a main window: a row of tabs, led by one that opens the whole menu, over the buttons of
/// the current tab.
///
/// A click is posted to the owner as a command. A tab change, a press on a drop-down button and one on the arrow of a
/// split button are sent, so that the owner can open a menu at GetButtonAnchor. The owner passes the commands
/// toolbar_command::ToggleCollapsed, share_command::Hide and share_command::Show back to the toolbar.
class TabbedToolbar final : public PaintedControl {
public:
    static constexpr int ControlId = 1045;

    /// Takes the menu that the owner's GetMenu answers now as its full menu.
    void Create(Window& owner, ToolbarTabTable table);
    void SetShortcuts(Shortcuts shortcuts);
    void SetBeta(bool beta);
    const ToolbarModel& Model() const { return model_; }

    void SetButtonSecondCommand(CommandId command, CommandId second);
    void SetButtonHidden(CommandId command, bool hidden);
    /// A disabled button is drawn grey but still sends its command.
    void SetButtonDisabled(CommandId command, bool disabled);
    void SetButtonChecked(CommandId command, bool checked);
    void SetButtonImage(CommandId command, Picture picture);
    bool IsButtonChecked(CommandId command) const;
    /// False for a button that is hidden or has no room on its tab.
    bool IsButtonShown(CommandId command) const;
    struct ButtonTexts {
        WideString label;
        WideString tooltip;
        Picture picture = Picture::None;
    };
    /// Those of the first button of the command on any tab; nothing when no button has it.
    std::optional<ButtonTexts> GetButtonTexts(CommandId command) const;

    /// The Menu tab is 0, and never current.
    int CurrentTab() const { return model_.CurrentIndex(); }
    /// Sends the tab's command when that changes the current tab.
    void SelectTab(int index);
    void SetTabHidden(CommandId tabCommand, bool hidden);

    /// Takes the toolbar's height from the top of the owner's area and answers the rest. In a small client area (the
    /// whole of it, by default the area's size) the toolbar offers to fold its buttons away.
    ItemRect Layout(const ItemRect& area, std::optional<SIZE> client = std::nullopt);
    /// Lay the owner out again afterwards.
    void ToggleCollapsed();
    bool IsCollapsed() const { return collapsible_ && collapsed_; }
    void ShowShareIcons(bool show);

    /// A button of the current tab, in the coordinates that PopupMenu::TrackAtClientPoint takes.
    std::optional<ItemRect> GetButtonAnchor(CommandId command) const;
    /// Points the owner's balloon at a button of the current tab, or at the overflow button that stands for it.
    void ShowButtonCallout(CommandId command, const WideString& text);

    /// The message loop offers key messages here first; true swallows the message. Tapping Alt opens the menu.
    bool PreTranslateMessage(const MSG& message);
    void ShowMenuPopup();

    ToolbarTarget HitTest(POINT point) const;
    /// In the toolbar's client area.
    ItemRect TargetRect(ToolbarTarget target) const;

private:
    void Draw(DeviceContext& context) override;
    void OnSize() override { Arrange(); }
    void OnLButtonDown(POINT point) override;
    void OnLButtonDoubleClick(POINT point) override { OnLButtonDown(point); }
    void OnLButtonUp(POINT point) override;
    void OnRButtonDown(POINT point) override;
    void OnMouseMove(POINT point) override;
    void OnMouseEnter() override;
    void OnMouseLeave() override;
    void OnCaptureLost() override;

    void Arrange();
    /// Until the program has ended once, the labels of the other tabs are grey, to draw the eye to the current one.
    bool IsFirstRun() const;
    void SetHot(ToolbarTarget target);
    WideString TooltipOf(ToolbarTarget target) const;
    bool OpensMenu(ToolbarTarget target) const;
    bool IsStillOn(ToolbarTarget target, POINT point) const;
    void OpenMenuOf(ToolbarTarget target);
    void Activate(ToolbarTarget target);
    /// The help and overflow menus end here: at the window's right end, short of the expand/collapse element.
    int MenuRightEnd() const;
    void Track(HMENU menu, POINT point, UINT alignment) const;
    void ShowHelpMenu() const;
    void ShowOverflowMenu() const;
    void ShowShareMenu(POINT point);

    ToolbarModel model_;
    ToolbarMetrics metrics_;
    TabRowLayout row_;
    UniqueFont font_;
    /// The same at ClearType's natural quality, by which the tabs and buttons are measured.
    UniqueFont measuringFont_;
    StringMap<int> textWidths_;
    HMENU menuBar_ = nullptr;
    ToolbarTarget hot_;
    ToolbarTarget pressed_;
    int emphasisedTab_ = -1;  // On the first run, until a tab is pressed.
    bool menuOpen_ = false;   // The target whose menu is open keeps its pressed look.
    bool collapsible_ = false;
    bool collapsed_ = false;
    bool beta_ = false;
    bool sharesWanted_ = true;
    bool altArmed_ = true;
};

}  // namespace vesk
