#pragma once

#include <span>
#include <vector>

#include "vesk/controls/toolbar_model.h"
#include "vesk/graphics/device_context.h"
#include "vesk/window/window.h"

namespace vesk {

/// Where a toolbar button's disabled picture comes from: one of the program's pictures or, without one, a cell of the
/// system's large standard toolbar bitmap.
struct ToolbarImageSource {
    Picture picture = Picture::None;
    int standardCell = 0;
};

/// The system toolbar of a secondary window. Buttons that do not fit move into the menu of a "Meer..." button.
class WindowToolbar {
public:
    static constexpr int ControlId = 89;

    /// The shortcuts are named in tooltips and in the menu.
    void Create(Window& owner, std::span<const ToolbarButtonRecord> buttons, Shortcuts shortcuts = {});
    void AddSuiteButton();
    /// What is added after it stands at the right.
    void AddSpacer();
    /// With a spacer before it.
    void AddHelpButton();
    /// Comes last. The toolbar handles its command itself.
    void AddMoreButton();

    /// The disabled pictures: a copy of the toolbar's own, in which the first two buttons that are not checked get a
    /// greyed picture from their source (the sources are by button index).
    void SetDisabledImages(std::span<const ToolbarImageSource> sources);
    void EnableButton(CommandId command, bool enable) const;
    /// Fits the buttons to the owner's client width and answers what of the area lies below the toolbar.
    ItemRect Layout(const ItemRect& area);
    /// The commands of the buttons that the last layout hid for lack of room.
    std::vector<int> CrowdedOutCommands() const;
    NativeWindow Control() const { return toolbar_; }

private:
    struct Item {
        int command;
        WideString label;
        WideString tooltip;
        bool isSeparator;
    };

    void Add(const ToolbarButtonRecord& record, bool hidden = false);
    bool IsOrdinary(int index) const;
    bool IsHidden(int index) const;
    // A button's application data: the width it had when the layout hid it for lack of room, else 0.
    int HiddenWidth(int index) const;
    void SetHiddenWidth(int index, int width) const;
    int ShownWidth(int index) const;
    int CountedWidth(int index) const;
    int LabelRoomShortfall() const;
    void SizeButtons();
    void Fit(int available);
    void SetButtonState(int index, bool hidden, int width = 0) const;
    void PaintBackground();
    void CopyBackground(HDC target) const;
    void ShowMoreMenu();
    void HookOwner();
    WideString WithShortcut(const WideString& text, CommandId command) const;

    Window* owner_ = nullptr;
    NativeWindow toolbar_;
    std::vector<Item> items_;
    std::vector<Shortcut> shortcuts_;
    UniqueImageList images_;
    UniqueImageList disabledImages_;
    // The painted background, one pixel shorter than the toolbar; the bitmap outlives the context it is selected in.
    UniqueBitmap backgroundBitmap_;
    UniqueDC background_;
    bool laidOut_ = false;
    ScopedHandlers handlers_;
};

/// White at the top to a shade of the button face at the bottom, or plain from Windows 8 on. Where the system cannot
/// draw the gradient, it is drawn line by line.
void PaintWindowToolbarBackground(DeviceContext& context, const RECT& area, bool flat);

}  // namespace vesk
