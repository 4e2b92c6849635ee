#include "vesk/controls/caption_toolbar.h"

#include <algorithm>

#include "vesk/core/system_info.h"
#include "vesk/window/theme.h"

namespace vesk {
namespace {

constexpr int ButtonColumns = 14;  // Horizontal dialog units.

// Pixels.
constexpr int IconMargin = 2;
constexpr int IconMarginOnWindows10 = 6;
constexpr int IconAndSeparatorSpacing = 11;
constexpr int AccessoryMargin = 8;
/// The frame's pointer to its toolbar.
constexpr wchar_t ToolbarProperty[] = L"CaptionToolbar";
/// How far the glass, and the top row of a composited frame's borders, reach below the caption band.
constexpr int GlassBelowCaption = 4;

CaptionMode CurrentMode(HWND frame) {
    if (IsVistaOrLater() && IsCompositionEnabled()) return CaptionMode::Composited;
    if (!Theme(frame, L"WINDOW")) return CaptionMode::Classic;
    return IsVistaOrLater() ? CaptionMode::Themed : CaptionMode::ThemedBeforeVista;
}

}  // namespace

int CompositedFrame::HitTest(POINT point) const {
    constexpr int Grid[3][3] = {
        {HTTOPLEFT, HTCAPTION, HTTOPRIGHT}, {HTLEFT, HTCLIENT, HTRIGHT}, {HTBOTTOMLEFT, HTBOTTOM, HTBOTTOMRIGHT}};
    const int column = (point.x >= border) + (point.x >= window.cx - border);
    const int row = (point.y >= captionBottom) + (point.y >= window.cy - verticalBorder);
    const int hit = Grid[row][column];
    if (hit == HTCAPTION && point.y < verticalBorder) return HTTOP;
    return hit == HTCLIENT && point.y < captionBottom + menuHeight ? HTMENU : hit;
}

CaptionToolbar::~CaptionToolbar() {
    if (frame_.Exists() && GetPropW(frame_, ToolbarProperty) == this) RemovePropW(frame_, ToolbarProperty);
}

int CaptionToolbar::GetTopInset(HWND window) {
    const auto* toolbar = static_cast<const CaptionToolbar*>(GetPropW(window, ToolbarProperty));
    return toolbar ? toolbar->TopInset() : 0;
}

int CaptionToolbar::TopInset() const {
    if (mode_ != CaptionMode::Composited) return 0;
    return GlassHeight() + (GetMenu(frame_) ? GetSystemMetrics(SM_CYMENU) : 0);
}

void CaptionToolbar::Attach(Window& frame, Shortcuts shortcuts) {
    frame_ = frame.Handle();
    SetPropW(frame_, ToolbarProperty, this);
    shortcuts_ = shortcuts;
    subclass_.Attach(frame_, [this](const SubclassMessage& message) { return OnMessage(message); });
    mouse_.Attach(frame);
    const auto keepTaken = [this](WPARAM, LPARAM) { return std::exchange(taken_, false) ? Handled : NotHandled; };
    handlers_.Clear();
    handlers_ += frame.OnMessage(WM_NCLBUTTONDOWN, keepTaken);
    handlers_ += frame.OnMessage(WM_NCLBUTTONUP, keepTaken);
    // The second press of a double click comes as a message of its own, which the tracker does not report.
    handlers_ += frame.OnMessage(WM_NCLBUTTONDBLCLK, [this, keepTaken](WPARAM wParam, LPARAM lParam) {
        OnPress(true, FromScreen(lParam));
        return keepTaken(wParam, lParam);
    });
    UpdateMode();
}

void CaptionToolbar::AddButton(CommandId command, Picture picture, const WideString& tooltip) {
    buttons_.push_back({command, picture, tooltip});
    Redraw();
}

void CaptionToolbar::EnableButton(CommandId command, bool enabled) {
    for (Button& button : buttons_) {
        if (button.command == command && std::exchange(button.enabled, enabled) != enabled) Redraw();
    }
}

void CaptionToolbar::SetAccessory(CaptionAccessory* accessory) {
    accessory_ = accessory;
    Redraw();
}

void CaptionToolbar::ReadMetrics() {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize =
        offsetof(NONCLIENTMETRICSW, lfMessageFont) + sizeof(LOGFONTW);  // The size that every system knows.
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, metrics.cbSize, &metrics, 0);
    titleFont_.reset(CreateFontIndirectW(&metrics.lfCaptionFont));
    borderWidth_ = metrics.iBorderWidth;
    captionHeight_ = metrics.iCaptionHeight;
    captionButtonWidth_ = metrics.iCaptionWidth;
}

void CaptionToolbar::UpdateMode() {
    mode_ = CurrentMode(frame_);
    ReadMetrics();

    if (mode_ == CaptionMode::Composited) {
        const MARGINS glass{0, 0, GlassHeight(), 0};
        if (const auto extend = ThemeApi::Get().DwmExtendFrameIntoClientArea) extend(frame_, &glass);
    }
    frame_.SetCaptionToolbarHeight(TopInset());
    SetWindowPos(frame_, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int CaptionToolbar::Border() const {
    // The window manager's frame around glass is wider than the border that the metrics give.
    constexpr int GlassBorder = 3;
    if (mode_ == CaptionMode::Classic) return GetSystemMetrics(SM_CXFRAME);
    return borderWidth_ + (mode_ == CaptionMode::Composited ? GlassBorder : 0);
}

int CaptionToolbar::VerticalBorder() const {
    return mode_ == CaptionMode::Classic ? GetSystemMetrics(SM_CYDLGFRAME) + 1 : borderWidth_;
}

int CaptionToolbar::SystemButtonsWidth() const {
    const DWORD style = frame_.Style();
    const bool close = style & WS_SYSMENU;
    const bool sizing = style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
    const bool help = !sizing && (GetWindowLongPtrW(frame_, GWL_EXSTYLE) & WS_EX_CONTEXTHELP);
    const int count = (close ? 1 : 0) + (sizing ? 2 : 0) + (help ? 1 : 0);
    // The window manager's buttons are wider than the metrics say, by this many pixels.
    constexpr int GlassButtonExtra = 6;
    const int wider = mode_ == CaptionMode::Composited ? GlassButtonExtra : 0;
    return count * (captionButtonWidth_ + wider) + Border();
}

ItemRect CaptionToolbar::Band() const {
    // The style draws a maximised window's caption this much lower.
    constexpr int MaximisedDrop = 3;
    const int border = Border();
    const int top = VerticalBorder() + (mode_ == CaptionMode::Themed && IsZoomed(frame_) ? MaximisedDrop : 0);
    return {border, top, frame_.ScreenRect().width - 2 * border - SystemButtonsWidth(), captionHeight_};
}

ItemRect CaptionToolbar::ButtonRect(int index) const {
    const ItemRect band = Band();
    // Square: as tall as wide, even where that reaches past a thin caption.
    const int size = frame_.DluToPixelsX(ButtonColumns);
    const int first = band.x + (IsWindows10OrLater() ? IconMarginOnWindows10 : IconMargin) +
                      GetSystemMetrics(SM_CXSMICON) + IconAndSeparatorSpacing;
    return {first + index * (size + 1), band.y + (band.height - size) / 2, size, size};
}

int CaptionToolbar::GlassHeight() const {
    return Band().Bottom() + GlassBelowCaption;
}

int CaptionToolbar::StripWidth() const {
    constexpr int IconAndSeparators = 42;  // Pixels.
    return static_cast<int>(buttons_.size()) * (frame_.DluToPixelsX(ButtonColumns) + 1) + IconAndSeparators;
}

int CaptionToolbar::StripEnd() const {
    return ButtonRect(static_cast<int>(buttons_.size())).x;
}

ItemRect CaptionToolbar::AccessoryRect() const {
    const ItemRect band = Band();
    const int width = accessory_ ? accessory_->Width() : 0;
    const int x = band.Right() - AccessoryMargin - width;
    return width > 0 && x > StripEnd() + AccessoryMargin ? ItemRect{x, band.y + 1, width, band.height - 2} : ItemRect{};
}

int CaptionToolbar::ButtonAt(POINT point) const {
    for (int index = 0; index < std::ssize(buttons_); ++index) {
        if (ButtonRect(index).Contains(point)) return index;
    }
    return NoButton;
}

POINT CaptionToolbar::FromScreen(LPARAM screenPoint) const {
    const ItemRect window = frame_.ScreenRect();
    const POINT point = PointFromParam(screenPoint);
    return {point.x - window.x, point.y - window.y};
}

LRESULT CaptionToolbar::OnMessage(const SubclassMessage& message) {
    if (mode_ == CaptionMode::Composited) {
        if (const std::optional<LRESULT> answer = OnCompositedMessage(message)) return *answer;
    }
    switch (message.id) {
        case WM_NCPAINT:
            return mode_ == CaptionMode::Composited ? message.Forward() : PaintFrame(message);
        case WM_NCACTIVATE:
        case WM_SETTEXT:
        case WM_SETICON:
            return ChangeCaption(message);
        case WM_NCHITTEST:
            return HitTest(message);
        case WM_THEMECHANGED:
        case WM_DWMCOMPOSITIONCHANGED:
            // The frame's other listeners, such as its toolbar, still hear of the change.
            message.Forward();
            UpdateMode();
            return 0;
        case WM_SETTINGCHANGE:
            ReadMetrics();
            Redraw();
            break;
    }
    return message.Forward();
}

std::optional<LRESULT> CaptionToolbar::OnCompositedMessage(const SubclassMessage& message) {
    // The window manager looks after the system's own buttons.
    const auto windowManager = ThemeApi::Get().DwmDefWindowProc;
    LRESULT answer = 0;
    if (windowManager && windowManager(frame_, message.id, message.wParam, message.lParam, &answer)) return answer;
    if (message.id == WM_NCCALCSIZE && message.wParam) {
        RECT& client = reinterpret_cast<NCCALCSIZE_PARAMS*>(message.lParam)->rgrc[0];
        client = {client.left + Border(), client.top, client.right - Border(), client.bottom - VerticalBorder()};
        return 0;
    }
    if (message.id == WM_ERASEBKGND) {
        const HDC dc = reinterpret_cast<HDC>(message.wParam);
        const SavedDC saved(dc);
        ExcludeClipRect(dc, 0, 0, frame_.ClientRect().width, Band().Bottom() + 1);
        return message.Forward();
    }
    if (message.id != WM_PAINT && message.id != WM_SIZE) return std::nullopt;
    answer = message.Forward();
    Redraw();
    return answer;
}

/// The system draws the borders and its buttons around the band.
LRESULT CaptionToolbar::PaintFrame(const SubclassMessage& message) {
    const ItemRect window = frame_.ScreenRect();
    const RECT whole = window.ToRect();
    const RECT band = Band().Moved(window.x, window.y).ToRect();
    const UniqueRegion rest(CreateRectRgnIndirect(&whole));
    if (message.wParam > NULLREGION)
        CombineRgn(rest.get(), rest.get(), reinterpret_cast<HRGN>(message.wParam), RGN_AND);
    CombineRgn(rest.get(), rest.get(), UniqueRegion(CreateRectRgnIndirect(&band)).get(), RGN_DIFF);
    SubclassMessage{message.window, message.id, reinterpret_cast<WPARAM>(rest.get()), message.lParam}.Forward();
    Redraw();
    return 0;
}

LRESULT CaptionToolbar::ChangeCaption(const SubclassMessage& message) {
    const bool onGlass = mode_ == CaptionMode::Composited;
    // Off glass a new title is drawn as on an active window.
    if (message.id == WM_NCACTIVATE)
        active_ = message.wParam;
    else if (!onGlass)
        active_ = true;
    // The system does not paint its own caption over the strip of a window that seems hidden. On glass it paints no
    // caption on activation.
    const bool conceal = (message.id == WM_SETTEXT || (message.id == WM_NCACTIVATE && !onGlass)) &&
                         !IsWindows10OrLater() && !IsRunningUnderWine() && frame_.IsVisible();
    if (conceal) SetWindowLongPtrW(frame_, GWL_STYLE, frame_.Style() & ~WS_VISIBLE);
    const LRESULT answer = message.Forward();
    if (conceal) SetWindowLongPtrW(frame_, GWL_STYLE, frame_.Style() | WS_VISIBLE);
    // A new title on glass may need the frame redrawn around it; an open accessory would lose its drawing to that.
    const bool redrawWhole = onGlass && message.id == WM_SETTEXT && !(accessory_ && accessory_->IsOpen());
    if (redrawWhole) {
        RedrawWindow(frame_, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
    } else {
        Redraw();
    }
    return answer;
}

LRESULT CaptionToolbar::HitTest(const SubclassMessage& message) const {
    const POINT point = FromScreen(message.lParam);
    const ItemRect window = frame_.ScreenRect();
    const int captionBottom = GlassHeight();
    const CompositedFrame composited{{window.width, window.height},
                                     Border(),
                                     VerticalBorder(),
                                     captionBottom,
                                     frame_.CaptionToolbarHeight() - captionBottom};
    const LRESULT hit = mode_ == CaptionMode::Composited ? composited.HitTest(point) : message.Forward();
    // As a menu, the strip and the accessory get the mouse without dragging the window.
    const ItemRect accessory = AccessoryRect();
    const bool overAccessory = !accessory.IsEmpty() && point.x >= accessory.x;
    return hit == HTCAPTION && (point.x < StripEnd() || overAccessory) ? HTMENU : hit;
}

void CaptionToolbar::OnPress(bool down, POINT point) {
    taken_ = accessory_ && (down ? accessory_->OnMouseDown(point) : accessory_->OnMouseUp(point));
    const int index = ButtonAt(point);
    if (taken_ || index == NoButton) return;
    taken_ = true;
    SetHot(index);
    tipDelay_.Stop();
    tip_.Hide();
    pressed_ = down && buttons_[index].enabled;
    Redraw();
    if (!down && buttons_[index].enabled) frame_.SendCommand(buttons_[index].command);
}

void CaptionToolbar::OnMove(POINT point) {
    SetHot(accessory_ && accessory_->OnMouseMove(point) ? NoButton : ButtonAt(point));
}

void CaptionToolbar::OnLeave() {
    if (accessory_) accessory_->OnMouseLeave();
    SetHot(NoButton);
}

void CaptionToolbar::SetHot(int index) {
    if (std::exchange(hot_, index) == index) return;
    pressed_ = false;
    tipDelay_.Stop();
    tip_.Hide();
    Redraw();
    if (index == NoButton) return;
    tipDelay_.StartOnce(std::chrono::milliseconds(GetDoubleClickTime()), [this, index] {
        const ItemRect window = frame_.ScreenRect();
        const ItemRect button = ButtonRect(index).Moved(window.x, window.y);
        tip_.ShowAt(frame_, {button.x, button.Bottom() + button.height / 2},
                    KeyedTooltipText(buttons_[index].tooltip, buttons_[index].command, shortcuts_));
    });
}

}  // namespace vesk
