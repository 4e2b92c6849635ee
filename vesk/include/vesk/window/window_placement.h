#pragma once

#include "vesk/window/dialog.h"

namespace vesk {

/// Stores whether the window is maximised and the rectangle it has when it is not.
void StoreWindowPlacement(HWND window, const WideString& section);

/// Shows the window where it was stored, or centred at the default size. It moves to its owner's monitor when it would
/// appear on another.
void RestoreWindowPlacement(HWND window, const WideString& section, SIZE defaultSize);

/// The same for a window that keeps a minimum size and gets UpdateLayout whenever it is resized.
void RestoreResizableWindow(Window& window, const WideString& section, SIZE defaultSize, SIZE minimumSize);
void RestoreResizableWindow(Window& window, const WideString& section, CharSize defaultSize, CharSize minimumSize);

/// Centres the window that holds `window` (a sheet around its page, say) on the window that owns that one, without
/// resizing it. Where the owner is the narrower or the lower, the holder starts a little way in from its corner.
void CentreParentOnGrandparent(HWND window);

/// Moves `window` beside `anchor`: 2 dialog units right of its right edge and `topOffset` dialog units (of the anchor)
/// below its top, then kept 3 dialog units inside the work area of the anchor's monitor. Its size, the activation and
/// the order of the windows stay as they are.
void PlaceBesideWindow(const NativeWindow& anchor, HWND window, int topOffset);

/// Answers WM_GETMINMAXINFO.
void ApplyMinimumTrackSize(MINMAXINFO& limits, SIZE minimum);

/// A resizable modeless window that remembers its placement.
class ToolWindow : public Dialog {
public:
    explicit ToolWindow(WideString section) : section_(std::move(section)) {}

    /// Creates and shows the window, or activates it when it is open.
    bool Open(HWND owner, CharSize defaultSize, CharSize minimumSize);
    void Close() { End(IDCANCEL); }
    /// Saves the placement; an override must call it.
    void OnDestroy() override { SaveWindowPlacement(section_); }

private:
    WideString section_;
};

/// The grip in the bottom right corner of a resizable window.
class SizeGrip {
public:
    void Create(Window& owner);
    /// Hides the grip while the owner is maximised.
    void Place(POINT bottomRight) const;

private:
    NativeWindow grip_;
};

}  // namespace vesk
