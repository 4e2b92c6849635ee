#pragma once

#include <span>
#include <vector>

#include "vesk/controls/toolbar_model.h"
#include "vesk/window/window.h"

namespace vesk {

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

    void EnableButton(CommandId command, bool enable) const;
    /// Takes the toolbar's height from the top of the owner's area and answers the rest.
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
        int width = 0;
        bool crowdedOut = false;
    };

    void Add(const ToolbarButtonRecord& record, bool hidden = false);
    bool IsOrdinary(int index) const;
    bool IsHidden(int index) const;
    int ShownWidth(int index) const;
    void SizeButtons();
    void MeasureItems();
    void Fit(int width);
    void SetItemState(int index, bool hidden, int width = 0) const;
    void ShowMoreMenu();
    void HookOwner();
    WideString WithShortcut(const WideString& text, CommandId command) const;

    Window* owner_ = nullptr;
    NativeWindow toolbar_;
    std::vector<Item> items_;
    std::vector<Shortcut> shortcuts_;
    UniqueImageList images_;
    UniqueImageList disabledImages_;
    bool measured_ = false;
    ScopedHandlers handlers_;
};

}  // namespace vesk
