#pragma once

#include <windows.h>
#include <commctrl.h>

#include <map>
#include <optional>

#include "vesk/core/strings.h"
#include "vesk/core/unique_handle.h"
#include "vesk/window/keys.h"
#include "vesk/window/owned_window.h"
#include "vesk/window/timer.h"

namespace vesk {

/// "Opslaan (Ctrl+S)", or the bare text for a command without a shortcut.
WideString KeyedTooltipText(const WideString& text, CommandId command, Shortcuts shortcuts);

/// The hover tips of some controls. Every Window has one behind AddTooltip.
class Tooltips {
public:
    /// Sets or replaces a control's text; an empty text shows nothing.
    void Set(HWND control, const WideString& text);
    WideString Get(HWND control) const;
    /// Whether the control has been given a text.
    bool Has(HWND control) const { return texts_.contains(control); }
    /// Whether the tip window has been made, by the first Set.
    bool Exists() const { return tip_.Exists(); }
    /// Keeps a tip on show with its control after the control has moved: 20 pixels in, at its vertical middle.
    void FollowShownTool() const;

private:
    OwnedWindow tip_;
    std::map<HWND, WideString> texts_;
};

struct BalloonContent {
    WideString text;
    WideString title = {};
    /// A TTI_ value; shown only with a title.
    int icon = TTI_NONE;
};

/// A balloon that points at a control until the user types or clicks anywhere, or 15 seconds have passed.
class Balloon {
public:
    Balloon() = default;
    ~Balloon() { Hide(); }
    Balloon(const Balloon&) = delete;
    Balloon& operator=(const Balloon&) = delete;

    /// `anchor` is a part of the target's client area; without one the balloon points at the middle.
    void Show(HWND target, const BalloonContent& content, std::optional<ItemRect> anchor = {});
    void Hide();
    /// Follows the target, and disappears when it can no longer be seen.
    void Position();
    bool IsShown() const { return tip_.Exists(); }
    const WideString& Text() const { return text_; }

private:
    static LRESULT CALLBACK WatchMessages(int code, WPARAM wParam, LPARAM lParam) noexcept;

    OwnedWindow tip_;
    NativeWindow target_;
    std::optional<ItemRect> anchor_;
    WideString text_;
    Timer timeout_;
};

enum class TipShape {
    /// Its top left corner at the position, kept on the monitor; the mouse passes through it.
    Plain,
    /// With a stem that points at the position.
    Balloon,
    /// Centred below the position, above the open menus, as wide as its text.
    MenuItem,
    /// A hover tip that its owner places itself: its top left corner at the position, above other windows, shown
    /// whether or not its owner is active.
    Hover,
};

struct TrackingTipStyle {
    TipShape shape = TipShape::Plain;
    bool centred = false;
    /// In pixels; 0 keeps the system's regular font.
    int boldFontHeight = 0;
    /// In pixels at 96 dpi.
    int maxWidth = 300;
};

/// A tip that its owner shows at a point and takes away again.
class TrackingTip {
public:
    explicit TrackingTip(TrackingTipStyle style = {}) : style_(style) {}

    /// Shows the tip, or moves it and changes its text. Nothing appears while the tool cannot be seen.
    void ShowAt(HWND tool, POINT screenPoint, const WideString& text, const WideString& title = {});
    void UpdateText(const WideString& text);
    void Hide();
    bool IsShown() const { return tip_.Exists(); }
    const WideString& Text() const { return text_; }

private:
    void Create(HWND tool);

    TrackingTipStyle style_;
    UniqueFont font_;
    OwnedWindow tip_;
    NativeWindow tool_;
    WideString text_;
};

/// A balloon that explains a word or two at a point of a window: its tool is the text's own measured rectangle there.
class TextTip {
public:
    /// Replaces any earlier text. `clientPoint` is in the window's client area; a centred tip has its stem in the
    /// middle of the tool.
    void ShowAt(HWND window, POINT clientPoint, const WideString& text, bool centred = false);
    void Hide() { tip_.Reset(); }
    bool IsShown() const { return tip_.Exists(); }

private:
    OwnedWindow tip_;
    WideString text_;
};

/// The hint of the product logo, item 128 of the window, just below `clientPoint`: a point measured from below the
/// window's caption toolbar.
void ShowWebsiteTip(HWND window, POINT clientPoint, TrackingTip& tip);

/// Tips for the items of a window's menus.
class MenuTips {
public:
    /// A tip holds at most 259 characters.
    void Set(CommandId command, const WideString& text) { texts_[command] = text.substr(0, MaxShortTextLength); }
    /// Empty when the command has no tip.
    WideString Text(CommandId command) const {
        const auto found = texts_.find(command);
        return found == texts_.end() ? WideString() : found->second;
    }
    void Clear() { texts_.clear(); }
    /// Takes WM_MENUSELECT.
    void OnMenuSelect(HWND owner, WPARAM wParam);

private:
    std::map<int, WideString> texts_;
    TrackingTip tip_{{.shape = TipShape::MenuItem}};
};

}  // namespace vesk
