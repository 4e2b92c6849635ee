/*
 * Puts a zoom control on a status bar: a value button, a minus and a plus button, and a slider.
 * Steps, slider moves and chosen levels end in SetZoom, which updates the display through ShowZoom
 * and then sends the change command to the bar's parent; ShowZoom by itself sends nothing. The
 * bar's subclass handles the slider's scrolling and drawing and the children's backgrounds, while
 * the children's subclasses handle hovering, clicks and button painting. The levels are sorted
 * from high to low before the children are created, because front and back serve as the limits.
 */
#include "vesk/controls/zoom_control.h"

#include <algorithm>

#include "../control_drawing.h"
#include "pictures/controls.h"
#include "vesk/core/format.h"
#include "vesk/core/system_info.h"
#include "vesk/graphics/gdi_objects.h"
#include "vesk/window/dialog_template.h"
#include "vesk/window/menu.h"
#include "vesk/window/theme.h"

namespace vesk {
namespace {

using namespace std::chrono_literals;

enum Control { ZoomOutId = 96, ZoomInId = 97, ValueId = 98, SliderId = 99 };

constexpr int StepSize = 10;
// Pixels at 96 dpi: the room that the measured text leaves for the arrow, the text's end and the arrow's start, both
// from the value button's right edge.
constexpr int ArrowRoom = 16;
// One less than ArrowRoom, so the widest measured text still has a pixel free on its left.
constexpr int ValueTextEnd = 15;
constexpr int ArrowStart = 14;
// A held button steps at once, and again at every tick from this one on.
constexpr auto RepeatTick = 25ms;
// 11 ticks of 25 ms put the first repeated step 275 ms after the press, so a short click steps
// just once.
constexpr int FirstRepeatTick = 11;
constexpr COLORREF PressedFill = RGB(192, 192, 192);
constexpr COLORREF HotFill = RGB(220, 220, 220);
constexpr COLORREF IdleThumb = RGB(170, 170, 170);
constexpr COLORREF HotThumb = RGB(150, 150, 150);

}  // namespace

void ZoomControl::Create(StatusBarPanel& bar, int part, ZoomOptions options) {
    options_ = std::move(options);
    if (options_.levels.empty()) options_.levels = ZoomOptions().levels;
    // From here on front is the highest level and back the lowest; the slider's range, the
    // clamping and the menu's order depend on it.
    std::ranges::sort(options_.levels, std::greater());
    bar_ = bar.Bar();
    CreateChildren();
    barSubclass_.Attach(bar_, [this](const SubclassMessage& message) { return OnBarMessage(message); });
    const HWND children[] = {parts_.label, parts_.zoomOut, parts_.slider, parts_.zoomIn};
    for (size_t index = 0; index < std::size(children); ++index) {
        childSubclasses_[index].Attach(children[index],
                                       [this](const SubclassMessage& message) { return OnChildMessage(message); });
        tooltips_.Set(children[index], L"Stel zoomschaal in");
    }
    // Replaces the general text that the loop gave these two buttons; the value button and the
    // slider keep it.
    SetButtonTooltips(L"Uitzoomen", L"Inzoomen");
    // Shows the lowest level without a command, so that creating the control does not change the
    // frame's zoom.
    ShowZoom(options_.levels.back());
    // Comes last, as the panel receives the child windows together with the widths that
    // CreateChildren measured.
    bar.HostZoom(part, parts_);
}

void ZoomControl::CreateChildren() {
    valueFont_ = CreateGdiFontOfQuality(DialogFontFace, bar_.DluToPixelsX(9), PROOF_QUALITY);
    signFont_ = CreateGdiFontOfQuality(DialogFontFace, bar_.DluToPixelsX(16), PROOF_QUALITY);
    parts_.label = bar_.CreateChildControl(ValueId, WC_BUTTONW, {}, WS_VISIBLE | BS_OWNERDRAW);
    parts_.zoomOut = bar_.CreateChildControl(ZoomOutId, WC_BUTTONW, L"\u2212", WS_VISIBLE | BS_OWNERDRAW);
    parts_.slider =
        Trackbar(bar_.CreateChildControl(SliderId, TRACKBAR_CLASSW, {}, WS_VISIBLE | TBS_FIXEDLENGTH | TBS_DOWNISLEFT));
    parts_.zoomIn = bar_.CreateChildControl(ZoomInId, WC_BUTTONW, L"+", WS_VISIBLE | BS_OWNERDRAW);
    parts_.slider.SetRange(options_.levels.back(), options_.levels.front());
    // Measures a template with three digits and the automatic prefix, so the button keeps its
    // width when the value changes.
    const SIZE value = MeasureTextExtent(valueFont_.get(), L" Auto: 000%");
    parts_.labelWidth = value.cx + bar_.ScaleForDpi(ArrowRoom);
    valueTextHeight_ = value.cy;
    parts_.zoomOutWidth = MeasureTextExtent(signFont_.get(), L"\u2212").cx;
    parts_.zoomInWidth = MeasureTextExtent(signFont_.get(), L"+").cx;
}

void ZoomControl::SetButtonTooltips(const WideString& zoomOut, const WideString& zoomIn) {
    tooltips_.Set(parts_.zoomOut, zoomOut);
    tooltips_.Set(parts_.zoomIn, zoomIn);
}

void ZoomControl::ShowZoom(int percentage, bool automatic) {
    // Callers may pass values outside the levels: Step and OnSliderScroll count on being clamped
    // here.
    percentage = std::clamp(percentage, options_.levels.back(), options_.levels.front());
    automatic_ = automatic;
    parts_.slider.SetPos(percentage);
    parts_.label.SetText(Format(automatic ? L"Auto: %d%%" : L"%d%%", percentage));
    parts_.label.InvalidateAll();
}

void ZoomControl::SetZoom(int percentage) {
    // The display changes before the command goes out, so a frame that reads the control while
    // handling it finds the new value.
    ShowZoom(percentage, percentage == Automatic);
    SendToFrame(options_.changeCommand);
}

void ZoomControl::SendToFrame(CommandId command) const {
    const NativeWindow frame = bar_.Parent();
    frame.Send(WM_COMMAND, MAKEWPARAM(command, 0), frame.Handle());
}

void ZoomControl::Step(int direction) {
    // Moves to the next multiple of 10 in either direction: from 87, up gives 97 / 10 * 10 = 90
    // and down gives 86 / 10 * 10 = 80. From 90 the results are 100 and 80, as the - 1 keeps an
    // exact multiple from staying put.
    SetZoom((direction > 0 ? Zoom() + StepSize : Zoom() - 1) / StepSize * StepSize);
}

/// The slider and the value label stand on the bar's strip while a style draws the bar, and on the scroll-bar colour
/// without one; the two buttons let the bar show through.
LRESULT ZoomControl::ChildBackground(HWND child, HDC dc) {
    if (!Theme(bar_.Handle(), L"TAB")) return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_SCROLLBAR));
    SetBkMode(dc, TRANSPARENT);
    if (child == parts_.zoomIn || child == parts_.zoomOut) return reinterpret_cast<LRESULT>(GetStockObject(NULL_BRUSH));
    const int height = NativeWindow(child).ClientRect().height;
    // The brush is kept in a member because the child paints with it after this returns. It is
    // made again only when a child of another height asks.
    if (!pattern_ || patternHeight_ != height) {
        pattern_ = StatusBarPattern(height);
        patternHeight_ = height;
    }
    return reinterpret_cast<LRESULT>(pattern_.get());
}

LRESULT ZoomControl::OnBarMessage(const SubclassMessage& message) {
    const bool fromSlider = reinterpret_cast<HWND>(message.lParam) == parts_.slider;
    if (message.id == WM_HSCROLL && fromSlider) {
        // The position arrives in 16 bits, and the cast keeps its sign.
        OnSliderScroll(LOWORD(message.wParam), static_cast<int16_t>(HIWORD(message.wParam)));
        return 0;
    }
    const HWND from = reinterpret_cast<HWND>(message.lParam);
    const bool fromButton = from == parts_.label || from == parts_.zoomIn || from == parts_.zoomOut;
    if ((message.id == WM_CTLCOLORSTATIC && fromSlider) || (message.id == WM_CTLCOLORBTN && fromButton)) {
        return ChildBackground(from, reinterpret_cast<HDC>(message.wParam));
    }
    if (message.id == WM_NOTIFY) {
        // For WM_NOTIFY, lParam points to a header instead of holding the sender's handle, so the
        // sender is read from there.
        const auto* header = reinterpret_cast<const NMHDR*>(message.lParam);
        if (header->hwndFrom == parts_.slider && header->code == NM_CUSTOMDRAW) {
            return OnSliderDraw(*reinterpret_cast<const NMCUSTOMDRAW*>(header));
        }
    }
    return message.Forward();
}

void ZoomControl::OnSliderScroll(int code, int reported) {
    int level = Zoom();
    // While the thumb is dragged the message carries the position; the other codes start from the
    // current zoom.
    if (code == TB_THUMBTRACK || code == TB_THUMBPOSITION) level = reported;
    if (code == TB_PAGEUP || code == TB_PAGEDOWN) {
        RECT channel{};
        parts_.slider.Send(TBM_GETCHANNELRECT, 0, &channel);
        const int x = parts_.slider.FromScreen(GetCursorScreenPos()).x - channel.left;
        const int range = options_.levels.front() - options_.levels.back();
        // A click beside the thumb jumps to the pointer instead of moving a page. With levels from
        // 25 to 400 and a channel of 150 pixels, a click 50 pixels in gives 25 + 50 * 375 / 150 =
        // 150. Multiplying first keeps the integer division from losing the fraction early.
        level = options_.levels.back() + std::max(x, 0) * range / std::max(WidthOf(channel), 1);
    }
    SetZoom(level);
}

bool ZoomControl::IsThumbLit() const {
    // During a drag the slider holds the mouse capture, and the thumb stays lit even when the
    // pointer strays from it.
    if (GetCapture() == parts_.slider.Handle()) return true;
    if (hot_ != parts_.slider) return false;
    RECT thumb{};
    parts_.slider.Send(TBM_GETTHUMBRECT, 0, &thumb);
    return ItemRect::From(thumb).Contains(parts_.slider.FromScreen(GetCursorScreenPos()));
}

LRESULT ZoomControl::OnSliderDraw(const NMCUSTOMDRAW& draw) const {
    // Asks for a notification per part; without this answer the thumb's stage below would not
    // arrive.
    if (draw.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
    if (draw.dwDrawStage != CDDS_ITEMPREPAINT || draw.dwItemSpec != TBCD_THUMB) return CDRF_DODEFAULT;
    DeviceContext(draw.hdc).FillRect(IsThumbLit() ? HotThumb : IdleThumb, draw.rc);
    // Keeps the slider from drawing its own thumb over the fill; the other parts get their default
    // drawing.
    return CDRF_SKIPDEFAULT;
}

LRESULT ZoomControl::OnChildMessage(const SubclassMessage& message) {
    if (message.id == WM_MOUSEMOVE) {
        // Milliseconds the pointer rests before the child counts as hovered.
        constexpr DWORD HoverTime = 10;
        // Requested anew on each move, because a tracking request ends once its hover or leave
        // message has been sent.
        TRACKMOUSEEVENT tracking{sizeof tracking, TME_HOVER | TME_LEAVE, message.window, HoverTime};
        TrackMouseEvent(&tracking);
    }
    const bool enters = (message.id == WM_MOUSEMOVE || message.id == WM_MOUSEHOVER) && hot_ != message.window;
    if (enters || message.id == WM_MOUSELEAVE) {
        // A leave message may arrive after another child has become hot, so it clears hot_ only if
        // that still names this window.
        if (enters || hot_ == message.window) hot_ = enters ? message.window : nullptr;
        NativeWindow(message.window).InvalidateAll();
    }
    // The thumb lights up only under the pointer.
    if (message.window == parts_.slider && message.id == WM_MOUSEMOVE) {
        // Relies on hot_ having been updated above. The slider is repainted only when the result
        // differs from the last one, not on every move.
        const bool lit = IsThumbLit();
        if (lit != std::exchange(thumbLit_, lit)) parts_.slider.InvalidateAll();
    }
    // Swallowed, so that turning the wheel over a child does not change the zoom.
    if (message.id == WM_MOUSEWHEEL) return 0;
    return message.window == parts_.slider ? message.Forward() : OnButtonMessage(message);
}

/// The buttons never see a click themselves: they neither take the focus nor send the frame their ids.
LRESULT ZoomControl::OnButtonMessage(const SubclassMessage& message) {
    switch (message.id) {
        case WM_PAINT:
            PaintButton(message.window);
            return 0;
        // PaintButton fills the whole button from a buffer, so erasing first would only add
        // flicker.
        case WM_ERASEBKGND:
            return TRUE;
        case WM_LBUTTONDOWN:
        // The second press of a quick pair arrives as a double click and has to step like the
        // first.
        case WM_LBUTTONDBLCLK:
            PressButton(message.window);
            return 0;
        case WM_LBUTTONUP:
        // Leaving ends the repetition too: the mouse is not captured here, so a release outside
        // the button would not arrive.
        case WM_MOUSELEAVE:
            repeat_.Stop();
            NativeWindow(message.window).InvalidateAll();
            return 0;
        default:
            return message.Forward();
    }
}

void ZoomControl::PressButton(HWND button) {
    if (button == parts_.label) return ShowLevelMenu();
    const int direction = button == parts_.zoomIn ? 1 : -1;
    repeatTicks_ = 0;
    repeat_.StartRepeating(RepeatTick, [this, direction] {
        if (++repeatTicks_ >= FirstRepeatTick) Step(direction);
    });
    // PaintButton uses the pressed colour while repeat_ runs, hence a repaint here and another
    // when it stops.
    NativeWindow(button).InvalidateAll();
    Step(direction);
}

void ZoomControl::ShowLevelMenu() {
    // Each level is its own item id. Fitting to the screen takes an id of its own: -1 is how the system marks an item
    // that opens a submenu.
    PopupMenu menu;
    for (const int level : options_.levels)
        menu.AppendAction(level, Format(L"%d%%", level), [this, level] { SetZoom(level); });
    menu.AppendSeparator().AppendAction(L"Aanpassen aan Scherm", [this] { SendToFrame(options_.fitCommand); });
    menu.TrackAtScreenPoint(bar_.Parent(), parts_.label.ScreenRect().TopLeft());
}

void ZoomControl::PaintButton(const NativeWindow& button) const {
    const PaintScope paint(button);
    RECT rect = button.ClientRect().ToRect();
    MemoryDC context(paint.Dc(), rect);
    FillStatusBarBackground(context.Dc(), rect);
    // The value button never starts repeat_ itself, so it normally shows the hover colour alone.
    if (hot_ == button) context.FillRect(repeat_.IsRunning() ? PressedFill : HotFill, rect);
    if (button.Handle() == parts_.label.Handle()) {
        // The arrow is a square as high as the text, level with its top.
        const int textTop = (rect.bottom - valueTextHeight_) / 2;
        // At 96 dpi, with a button 24 high and text 12 high, the arrow covers rows 6 to 18 and
        // runs from 14 to 2 pixels before the right edge.
        DrawPictureIn(context.Dc(), picture::ZoomMenuArrow,
                      {rect.right - button.ScaleForDpi(ArrowStart), textTop,
                       rect.right - button.ScaleForDpi(ArrowStart) + valueTextHeight_, textTop + valueTextHeight_});
        // Moved in only after the arrow is drawn, since the arrow's place is measured from the
        // full right edge.
        rect.right -= button.ScaleForDpi(ValueTextEnd);
        const SelectedObject font(context.Dc(), valueFont_.get());
        DrawLabel(context.Dc(), button.GetText(), rect, DT_RIGHT | DT_VCENTER | DT_SINGLELINE,
                  GetSysColor(COLOR_BTNTEXT));
    } else {
        const SelectedObject font(context.Dc(), signFont_.get());
        DrawLabel(context.Dc(), button.GetText(), rect, CentredLine, GetSysColor(COLOR_GRAYTEXT));
    }
    // Everything above went into the memory context; this brings it to the window in one step.
    context.Flush();
}

}  // namespace vesk
