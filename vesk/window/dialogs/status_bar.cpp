/*
 * Keeps a status bar at the bottom of a window, with texts in its parts and a progress bar, zoom
 * controls or one further child set over them. Create comes first. The calls that add children
 * mostly note which part each belongs to, and Layout does the placing: it moves the bar, reads the
 * part rectangles anew and returns the area that is left. Commands, scrolling and drawing requests
 * from the children are passed on to the bar's parent.
 */
#include "vesk/window/status_bar.h"

#include <algorithm>

#include "vesk/core/system_info.h"
#include "vesk/graphics/gdi_objects.h"
#include "vesk/window/theme.h"

namespace vesk {
namespace {

constexpr int ProgressRange = 100;
constexpr int ChildPadding = 5;
constexpr ItemId PaintedChildId = 6013;
constexpr int StripHeight = 18;  // Pixels.

/// A strip from the window colour at the top to the given colour at the bottom.
UniqueBitmap MakeStrip(COLORREF bottom) {
    const BITMAPINFO info{.bmiHeader = {.biSize = sizeof(BITMAPINFOHEADER),
                                        .biWidth = 1,
                                        .biHeight = -StripHeight,
                                        .biPlanes = 1,
                                        .biBitCount = 32,
                                        .biCompression = BI_RGB}};
    void* bits = nullptr;
    UniqueBitmap bitmap(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!bitmap) return bitmap;
    const COLORREF top = GetSysColor(COLOR_WINDOW);
    // Dividing by StripHeight - 1 makes the last row exactly the bottom colour: from 255 to 240,
    // row 0 gives 255, row 9 gives 248 and row 17 gives 240.
    const auto mix = [](int from, int to, int row) { return from + (to - from) * row / (StripHeight - 1); };
    auto* pixels = static_cast<uint32_t*>(bits);
    for (int row = 0; row < StripHeight; ++row) {
        pixels[row] = mix(GetRValue(top), GetRValue(bottom), row) << 16 |
                      mix(GetGValue(top), GetGValue(bottom), row) << 8 | mix(GetBValue(top), GetBValue(bottom), row);
    }
    return bitmap;
}

/// Both are shared by every status bar and zoom control of the process, and go at exit. Before Windows 7 the strip
/// shades from the window colour to the face colour; from Windows 7 on, where the bars are of the window colour, it is
/// all of the window colour, so that the controls on a bar match it.
HBITMAP BackgroundStrip() {
    static const UniqueBitmap shaded = MakeStrip(GetSysColor(COLOR_BTNFACE));
    static const UniqueBitmap plain = MakeStrip(GetSysColor(COLOR_WINDOW));
    return IsWindows7OrLater() ? plain.get() : shaded.get();
}

}  // namespace

UniqueBrush StatusBarPattern(int height) {
    height = std::max(height, 1);
    const HBITMAP strip = BackgroundStrip();
    const UniqueDC target(CreateCompatibleDC(nullptr));
    const UniqueDC source(CreateCompatibleDC(nullptr));
    // A new memory DC holds a one-bit bitmap, so a bitmap compatible with it would have no
    // colours; the screen's DC gives the right format.
    const HDC display = GetDC(nullptr);
    UniqueBitmap stretched(CreateCompatibleBitmap(display, 1, height));
    ReleaseDC(nullptr, display);
    if (!strip || !target || !source || !stretched) return {};
    {
        // The inner block ends the selections, so that the bitmap is out of its DC before the
        // brush is made from it.
        const SelectedObject into(target.get(), stretched.get());
        const SelectedObject from(source.get(), strip);
        SetStretchBltMode(target.get(), COLORONCOLOR);
        StretchBlt(target.get(), 0, 0, 1, height, source.get(), 0, 0, 1, StripHeight, SRCCOPY);
    }
    // The brush keeps a copy of the pixels.
    return UniqueBrush(CreatePatternBrush(stretched.get()));
}

void FillStatusBarBackground(HDC dc, const RECT& area) {
    if (IsWindows7OrLater()) {
        FillRect(dc, &area, GetSysColorBrush(COLOR_WINDOW));
        return;
    }
    // The pattern is one pixel wide and as high as the area, so it repeats sideways and runs from
    // top to bottom once. That holds only if it starts at the area's corner, hence the brush
    // origin, which is put back for the next user of the DC.
    const UniqueBrush pattern = StatusBarPattern(area.bottom - area.top);
    POINT before{};
    SetBrushOrgEx(dc, area.left, area.top, &before);
    FillRect(dc, &area, pattern ? pattern.get() : GetSysColorBrush(COLOR_BTNFACE));
    SetBrushOrgEx(dc, before.x, before.y, nullptr);
}

void StatusBarPanel::Create(Window& owner) {
    constexpr DWORD BarStyle = WS_VISIBLE | WS_CLIPCHILDREN | SBARS_TOOLTIPS | SBARS_SIZEGRIP | CCS_NOMOVEY;
    owner_ = &owner;
    bar_.Reset(owner.CreateChildControl(NoItem, STATUSCLASSNAMEW, {}, BarStyle));
    SubclassControl(bar_, [](const SubclassMessage& message) {
        // The bar is the parent of the controls set in it, so their messages arrive here; the
        // answer of the bar's own parent is what they get back.
        const bool fromChild = message.id == WM_COMMAND || message.id == WM_HSCROLL || message.id == WM_DRAWITEM;
        if (fromChild) return NativeWindow(message.window).Parent().Send(message.id, message.wParam, message.lParam);
        if (message.id == WM_ERASEBKGND && Theme(message.window, L"TAB")) {
            const RECT area = NativeWindow(message.window).ClientRect().ToRect();
            FillStatusBarBackground(reinterpret_cast<HDC>(message.wParam), area);
            return LRESULT{TRUE};
        }
        return message.Forward();
    });
    // Makes the bar take its natural height.
    bar_.Send(WM_SIZE);
}

// Hides or shows the bar at once, but the room it takes changes only at the next Layout.
void StatusBarPanel::SetEnabled(bool enabled) {
    enabled_ = enabled;
    bar_.Show(enabled);
}

void StatusBarPanel::SetParts(const std::vector<int>& rightEdges) {
    bar_.Send(SB_SETPARTS, rightEdges.size(), rightEdges.data());
}

void StatusBarPanel::SetText(int part, const WideString& text) {
    WideString& kept = texts_[part] = text.substr(0, MaxShortTextLength);
    WideString padded = kept;
    // The spaces fill the text up to MaxShortTextLength and go before the first tab, or at the end
    // if there is none: for the five characters ab, tab, cd, that length less 5 goes between b and
    // the tab. The kept text stays unpadded, so GetText and TextWidth work with what was set.
    padded.insert(std::min(padded.find(L'\t'), padded.size()), MaxShortTextLength - kept.size(), L' ');
    bar_.Send(SB_SETTEXTW, part, padded.c_str());
}

WideString StatusBarPanel::GetText(int part) const {
    const auto found = texts_.find(part);
    return found != texts_.end() ? found->second : WideString();
}

int StatusBarPanel::TextWidth() const {
    std::vector<int> edges(bar_.Send(SB_GETPARTS));
    if (edges.size() <= 1) return bar_.MeasureText(GetText(0));
    bar_.Send(SB_GETPARTS, edges.size(), edges.data());
    // A last edge of -1, which means the end of the bar, loses in the maximum, so 100, 250 and -1
    // give 250.
    return std::ranges::max(edges);
}

// A second call makes no second control; it assigns the existing one to another part and ends
// right alignment.
void StatusBarPanel::CreateProgress(int part) {
    if (!progress_.Exists()) progress_ = Bar().CreateChildControl(NoItem, PROGRESS_CLASSW, {}, WS_VISIBLE);
    progressPart_ = part;
    progressMaxWidth_.reset();
}

void StatusBarPanel::CreateRightAlignedProgress(int maxWidth) {
    // Has to come first, since it clears the width set next.
    CreateProgress();
    progressMaxWidth_ = maxWidth;
}

void StatusBarPanel::SetProgress(double fraction) {
    const double percent = std::clamp(fraction, 0.0, 1.0) * ProgressRange;
    progress_.Send(PBM_SETPOS, static_cast<int>(percent));
    // From 99 percent on the bar is hidden; a fraction of 0.985 still shows, at position 98.
    progress_.Show(percent < ProgressRange - 1);
}

void StatusBarPanel::HostZoom(int part, const StatusZoomParts& parts) {
    zoomPart_ = part;
    zoom_ = parts;
}

void StatusBarPanel::HostChild(int part, HWND child) {
    extraPart_ = part;
    extra_ = child;
}

void StatusBarPanel::HostPaintedControl(int part, PaintedControl& control) {
    // The dialog's keyboard looks into the bar for it.
    SetWindowLongPtrW(bar_.Handle(), GWL_EXSTYLE, GetWindowLongPtrW(bar_.Handle(), GWL_EXSTYLE) | WS_EX_CONTROLPARENT);
    control.CreateIn(*owner_, bar_.Handle(), PaintedChildId, WS_VISIBLE | WS_TABSTOP);
    HostChild(part, control.Handle());
}

std::optional<ItemRect> StatusBarPanel::PartRect(int part) const {
    RECT rect = {};
    if (!bar_.Send(SB_GETRECT, part, &rect)) return std::nullopt;
    return ItemRect::From(rect);
}

ItemRect StatusBarPanel::Layout(const ItemRect& area) {
    if (!enabled_ || !bar_.Exists()) return area;
    const int height = bar_.ScreenRect().height;
    const ItemRect bar = {area.x, area.Bottom() - height, area.width, height};
    // Moved before the children, because the part rectangles follow the width of the bar.
    bar_.Move(bar);

    const bool themed = AreVisualStylesActive();
    PlaceProgress(bar, themed);
    PlaceZoom(height);
    if (const auto part = PartRect(extraPart_)) extra_.Move(part->Inset(ChildPadding, 0));
    // The bar moves and sizes only here, and its children have now found their places.
    tooltips_.FollowShownTool();
    return {area.x, area.y, area.width, area.height - height};
}

void StatusBarPanel::PlaceProgress(const ItemRect& bar, bool themed) {
    if (!progress_.Exists()) return;
    const auto centred = [&](int x, int width, int height) {
        progress_.Move({x, (bar.height - height) / 2, width, height});
    };
    if (progressMaxWidth_) {
        constexpr int GripRoom = 20;
        constexpr int LeastHeight = 5;
        // With a bar of 600, text up to 200, a dialog unit of 8 and a limit of 150, there is room
        // for 372, so the progress is 150 wide and starts at 430. Room below zero gives a width of
        // 0.
        const int room = bar.width - TextWidth() - bar_.DialogUnitWidth() - GripRoom;
        const int width = std::clamp(room, 0, *progressMaxWidth_);
        const int slim = bar.height - 2 * ChildPadding;
        centred(std::max(bar.width - width - GripRoom, 0), width, slim < LeastHeight ? bar.height : slim);
    } else if (const auto part = PartRect(progressPart_)) {
        relayoutAsked_ = false;
        centred(part->x, part->width, themed ? bar.height * 3 / 4 : bar.height);
    } else if (!std::exchange(relayoutAsked_, true)) {
        // Asked once until the part can be read, so that a part that never comes does not keep the frame busy.
        bar_.Parent().Post(RelayoutMessage);
    }
}

void StatusBarPanel::PlaceZoom(int height) const {
    constexpr float SliderColumns = 25;
    constexpr float ThumbColumns = 2.5f;
    constexpr int LabelSlack = 2;
    const auto part = PartRect(zoomPart_);
    if (!part || !zoom_.slider.Exists()) return;

    // The controls are set from right to left, each moving this edge by its own width: zoom in,
    // slider, zoom out, a gap, then the label.
    int right = part->Right() - bar_.DialogUnitWidth();
    const auto placeLeftwards = [&](const NativeWindow& child, int width, int top, int childHeight) {
        right -= width;
        child.Move({right, top, width, childHeight});
    };
    // In a narrow part the slider gives up room, so that the percentage stays whole and clear of the next part.
    const int others = zoom_.zoomInWidth + zoom_.zoomOutWidth + ChildPadding + zoom_.labelWidth + LabelSlack;
    // A part from 400 to 700, a dialog unit of 8 and 87 for the others leave the slider 205, or
    // its 25 columns if those are less.
    const int sliderWidth = std::clamp(right - part->x - others, 0, bar_.ColumnsToPixels(SliderColumns));
    // The buttons and the label are as high as the bar.
    const int top = 0;
    placeLeftwards(zoom_.zoomIn, zoom_.zoomInWidth, top, height);
    const bool tabThemed = static_cast<bool>(Theme(bar_.Handle(), L"TAB"));
    placeLeftwards(zoom_.slider, sliderWidth, part->y + 1, tabThemed ? part->height : part->height - 2);
    placeLeftwards(zoom_.zoomOut, zoom_.zoomOutWidth, top, height);
    right -= ChildPadding;
    placeLeftwards(zoom_.label, zoom_.labelWidth + LabelSlack, top, height);
    zoom_.slider.Send(TBM_SETTHUMBLENGTH, bar_.ColumnsToPixels(ThumbColumns));
}

}  // namespace vesk
