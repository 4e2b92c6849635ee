#pragma once

#include <map>
#include <vector>

#include "vesk/window/owned_window.h"
#include "vesk/window/painted_control.h"
#include "vesk/window/tooltips.h"
#include "vesk/window/window.h"

namespace vesk {

/// What a status bar and the controls in it stand on: a strip of 18 pixels, one wide, stretched to the height of the
/// area. The brush repeats every height pixels from the device context's origin.
UniqueBrush StatusBarPattern(int height);
/// Under a visual style: the window colour from Windows 7 on, before it the stretched strip.
void FillStatusBarBackground(HDC dc, const RECT& area);

/// The children of a status bar that make up a zoom control. The two buttons and the label keep their widths.
struct StatusZoomParts {
    NativeWindow label;
    NativeWindow zoomOut;
    Trackbar slider{nullptr};
    NativeWindow zoomIn;
    int labelWidth = 0;
    int zoomOutWidth = 0;
    int zoomInWidth = 0;
};

/// The status bar of a frame, with room for a progress bar, a zoom control and one more child. Commands and scroll
/// messages from its children go on to the frame.
class StatusBarPanel {
public:
    void Create(Window& owner);
    /// For creating children in the bar.
    DialogItems Bar() const { return DialogItems(bar_.Handle()); }
    void SetEnabled(bool enabled);
    bool IsEnabled() const { return enabled_; }

    /// The right edge of each part; -1 reaches the end of the bar.
    void SetParts(const std::vector<int>& rightEdges);
    /// Keeps the first 259 characters. The bar holds each text padded with spaces to that length: before its first tab,
    /// so that a centred or right-aligned text keeps its place.
    void SetText(int part, const WideString& text);
    /// As it was set, without the padding.
    WideString GetText(int part) const;
    /// The width of the text when there is one part, else the right edge of the parts.
    int TextWidth() const;

    /// Fills a part.
    void CreateProgress(int part = 1);
    /// Stands at the right end, in the room that the text leaves.
    void CreateRightAlignedProgress(int maxWidth);
    /// The bar disappears when the work is all but done.
    void SetProgress(double fraction);
    NativeWindow ProgressBar() const { return progress_; }
    /// For the progress bar.
    void AddTooltip(const WideString& text) { tooltips_.Set(progress_, text); }

    void HostZoom(int part, const StatusZoomParts& parts);
    void HostChild(int part, HWND child);
    /// Creates the control in the bar, in the tab order, and places it in the part.
    void HostPaintedControl(int part, PaintedControl& control);

    /// Takes the bar's height from the bottom of the area and returns the rest.
    ItemRect Layout(const ItemRect& area);

private:
    std::optional<ItemRect> PartRect(int part) const;
    void PlaceProgress(const ItemRect& bar, bool themed);
    void PlaceZoom(int height) const;

    Window* owner_ = nullptr;
    OwnedWindow bar_;
    std::map<int, WideString> texts_;
    Tooltips tooltips_;
    bool enabled_ = true;
    NativeWindow progress_;
    int progressPart_ = 0;
    /// A layout that could not read the progress part's place has asked the frame for another.
    bool relayoutAsked_ = false;
    std::optional<int> progressMaxWidth_;
    StatusZoomParts zoom_;
    int zoomPart_ = 0;
    NativeWindow extra_;
    int extraPart_ = 0;
};

}  // namespace vesk
