#include "vesk/window/native_window.h"

#include <shlwapi.h>

#include <algorithm>

#include "vesk/core/geometry.h"
#include "vesk/graphics/gdi_objects.h"
#include "vesk/window/dialog_template.h"

namespace vesk {
namespace {

constexpr wchar_t CaptionToolbarHeightProperty[] = L"CaptionToolbarHeight";
constexpr int UnitsPerColumn = 4;
constexpr int UnitsPerLine = 8;
constexpr int MeasuringLimit = 0x8000;  // Pixels: the tallest a measured text may come out.

/// One character of the nearest dialog's font, in pixels.
SIZE CharacterSize(NativeWindow window) {
    for (; window.Exists(); window = window.Parent()) {
        RECT character = {0, 0, UnitsPerColumn, UnitsPerLine};
        if (MapDialogRect(window, &character) && character.right > 0) return {character.right, character.bottom};
    }
    constexpr SIZE StandardCharacter = {6, 13};
    return {window.ScaleForDpi(StandardCharacter.cx), window.ScaleForDpi(StandardCharacter.cy)};
}

/// A device context with the window's font in it.
class FontDC {
public:
    explicit FontDC(const NativeWindow& window) : dc_(window), font_(dc_.get(), window.Font()) {}

    HDC get() const { return dc_.get(); }

    SIZE Measure(std::wstring_view text, int width, UINT flags) const {
        if (text.empty()) return {};
        RECT bounds = {0, 0, width, MeasuringLimit};
        DrawTextW(get(), text.data(), static_cast<int>(text.size()), &bounds, flags | DT_CALCRECT | DT_NOPREFIX);
        return {bounds.right, bounds.bottom};
    }

private:
    ClientDC dc_;
    SelectedObject font_;
};

void ChangeStyleBits(HWND window, int index, DWORD remove, DWORD add) {
    const auto style = static_cast<DWORD>(GetWindowLongW(window, index));
    SetWindowLongW(window, index, static_cast<LONG>((style & ~remove) | add));
    SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

ItemRect DesktopRect() {
    return NativeWindow(GetDesktopWindow()).ScreenRect();
}

/// As much of the rectangle as fits in the area, moved into it.
ItemRect ClampedTo(ItemRect rect, const ItemRect& area) {
    rect.width = std::min(rect.width, area.width);
    rect.height = std::min(rect.height, area.height);
    rect.x = std::clamp(rect.x, area.x, area.Right() - rect.width);
    rect.y = std::clamp(rect.y, area.y, area.Bottom() - rect.height);
    return rect;
}

}  // namespace

bool NativeWindow::Contains(HWND other) const {
    for (; other; other = GetParent(other)) {
        if (other == handle_) return true;
    }
    return false;
}

bool NativeWindow::Post(UINT message, WPARAM wParam, LPARAM lParam) const {
    if (!handle_) return false;
    constexpr int Attempts = 1000;
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        if (PostMessageW(handle_, message, wParam, lParam)) return true;
        // Waiting only helps when another thread is emptying the queue.
        const DWORD thread = GetWindowThreadProcessId(handle_, nullptr);
        if (thread == 0 || thread == GetCurrentThreadId()) break;
        Sleep(1);
    }
    return false;
}

void NativeWindow::SendCommand(CommandId command) const {
    Send(WM_COMMAND, MAKEWPARAM(command, 0));
}

void NativeWindow::PostCommand(CommandId command) const {
    Post(WM_COMMAND, MAKEWPARAM(command, 0));
}

WideString NativeWindow::GetText() const {
    WideString text(Send(WM_GETTEXTLENGTH), L'\0');
    text.resize(Send(WM_GETTEXT, text.size() + 1, text.data()));
    return text;
}

void NativeWindow::SetText(const WideString& text) const {
    Send(WM_SETTEXT, 0, text.c_str());
}

HFONT NativeWindow::Font() const {
    return reinterpret_cast<HFONT>(Send(WM_GETFONT));
}

void NativeWindow::SetFont(HFONT font) const {
    Send(WM_SETFONT, font, TRUE);
}

LOGFONTW NativeWindow::FontDescription() const {
    LOGFONTW font = {};
    if (GetObjectW(Font(), sizeof font, &font) != 0) return font;
    constexpr int PointSize = 8;
    constexpr int PointsPerInch = 72;
    font.lfHeight = -MulDiv(PointSize, GetDpi(), PointsPerInch);
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfPitchAndFamily = FF_SWISS;
    CopyToBuffer(font.lfFaceName, DialogFontFace);
    return font;
}

void NativeWindow::Enable(bool enable) const {
    if (!handle_) return;
    if (!enable && (Style() & WS_CHILD) && Contains(GetFocus())) {
        constexpr WPARAM ToPreviousControl = 1;
        // Sent, not posted: disabling takes the focus away, and a later move would start from no control at all.
        Root().Send(WM_NEXTDLGCTL, ToPreviousControl);
    }
    EnableWindow(handle_, enable);
}

void NativeWindow::Show(bool show) const {
    if (handle_) ShowWindow(handle_, show ? SW_SHOW : SW_HIDE);
}

bool NativeWindow::HasClass(std::wstring_view className) const {
    wchar_t name[64] = {};
    GetClassNameW(handle_, name, std::size(name));
    return EqualsNoCase(name, className);
}

DWORD NativeWindow::Style() const {
    return static_cast<DWORD>(GetWindowLongW(handle_, GWL_STYLE));
}

void NativeWindow::ChangeStyle(DWORD remove, DWORD add) const {
    ChangeStyleBits(handle_, GWL_STYLE, remove, add);
}

void NativeWindow::ChangeExtendedStyle(DWORD remove, DWORD add) const {
    ChangeStyleBits(handle_, GWL_EXSTYLE, remove, add);
}

void NativeWindow::InvalidateAll() const {
    if (handle_) InvalidateRect(handle_, nullptr, FALSE);
}

void NativeWindow::Invalidate(const ItemRect& area) const {
    const RECT rect = area.ToRect();
    if (handle_) InvalidateRect(handle_, &rect, FALSE);
}

void NativeWindow::SetIcons(int bigIconId, int smallIconId) const {
    const auto load = [](int id, int sizeMetric) {
        const int size = GetSystemMetrics(sizeMetric);
        return LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), IMAGE_ICON, size, size, LR_SHARED);
    };
    Send(WM_SETICON, ICON_BIG, load(bigIconId, SM_CXICON));
    Send(WM_SETICON, ICON_SMALL, load(smallIconId, SM_CXSMICON));
}

void NativeWindow::ClearTopmost() const {
    SetWindowPos(handle_, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE);
}

void NativeWindow::ForceForeground() const {
    // The system lets any window come to the front while Alt is down.
    const bool pressAlt = GetKeyState(VK_MENU) >= 0;
    if (pressAlt) keybd_event(VK_MENU, 0, KEYEVENTF_EXTENDEDKEY, 0);
    SetForegroundWindow(handle_);
    if (pressAlt) keybd_event(VK_MENU, 0, KEYEVENTF_EXTENDEDKEY | KEYEVENTF_KEYUP, 0);
}

int NativeWindow::GetDpi() const {
    return GetDeviceCaps(ClientDC(handle_).get(), LOGPIXELSX);
}

int NativeWindow::ScaleForDpi(int pixels) const {
    return MulDiv(pixels, GetDpi(), USER_DEFAULT_SCREEN_DPI);
}

int NativeWindow::DluToPixelsX(int units) const {
    return MulDiv(units, CharacterSize(*this).cx, UnitsPerColumn);
}

int NativeWindow::DluToPixelsY(int units) const {
    return MulDiv(units, CharacterSize(*this).cy, UnitsPerLine);
}

ItemRect NativeWindow::DluToPixels(const ItemRect& units) const {
    return {DluToPixelsX(units.x), DluToPixelsY(units.y), DluToPixelsX(units.width), DluToPixelsY(units.height)};
}

int NativeWindow::ColumnsToPixels(float columns) const {
    return DluToPixelsX(RoundFloat(columns * UnitsPerColumn));
}

int NativeWindow::LinesToPixels(float lines) const {
    return DluToPixelsY(static_cast<int>(lines * UnitsPerLine));
}

ItemRect NativeWindow::ClientRect() const {
    RECT rect = {};
    GetClientRect(handle_, &rect);
    return ItemRect::From(rect);
}

ItemRect NativeWindow::ScreenRect() const {
    RECT rect = {};
    GetWindowRect(handle_, &rect);
    return ItemRect::From(rect);
}

ItemRect NativeWindow::RectInParent() const {
    const ItemRect rect = ScreenRect();
    const POINT origin = Parent().FromScreen(rect.TopLeft());
    return {origin.x, origin.y, rect.width, rect.height};
}

POINT NativeWindow::ToScreen(POINT clientPoint) const {
    if (handle_) ClientToScreen(handle_, &clientPoint);
    return clientPoint;
}

POINT NativeWindow::FromScreen(POINT screenPoint) const {
    if (handle_) ScreenToClient(handle_, &screenPoint);
    return screenPoint;
}

void NativeWindow::Move(const ItemRect& rect) const {
    SetWindowPos(handle_, nullptr, rect.x, rect.y, std::max(rect.width, 0), std::max(rect.height, 0),
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS);
}

void NativeWindow::MoveClamped(ItemRect rect) const {
    Move(ClampedTo(rect, DesktopRect()));
}

void NativeWindow::ResizeClientArea(int width, int height) const {
    const auto resize = [this](int outerWidth, int outerHeight) {
        SetWindowPos(handle_, nullptr, 0, 0, outerWidth, outerHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    };
    // A window that is smaller than its own frame does not tell how thick the frame is.
    if (ClientRect().IsEmpty()) resize(width + GetSystemMetrics(SM_CXMIN), height + GetSystemMetrics(SM_CYMIN));
    const ItemRect outer = ScreenRect();
    const ItemRect client = ClientRect();
    resize(outer.width + width - client.width, outer.height + height - client.height);
}

void NativeWindow::ResizeClientArea(CharSize size) const {
    ResizeClientArea(ColumnsToPixels(size.columns), LinesToPixels(size.lines));
}

void NativeWindow::SetClientSizeDlu(int width, int height) const {
    ResizeClientArea(DluToPixelsX(width), DluToPixelsY(height));
}

void NativeWindow::CentreOnScreen() const {
    constexpr int EdgeMargin = 10;  // Pixels kept free at each edge of the screen.
    const ItemRect desktop = DesktopRect();
    ItemRect rect = ScreenRect();
    rect.x = desktop.Centre().x - rect.width / 2;
    rect.y = desktop.Centre().y - rect.height / 2;
    Move(ClampedTo(rect, desktop.Inset(EdgeMargin, EdgeMargin)));
}

void NativeWindow::CentreOnParent() const {
    const NativeWindow parent = Parent();
    if (!parent.Exists() || IsIconic(parent)) return CentreOnScreen();
    const POINT centre = parent.ScreenRect().Centre();
    const ItemRect rect = ScreenRect();

    // The caption has to stay within reach.
    MONITORINFO monitor = {sizeof monitor};
    GetMonitorInfoW(MonitorFromWindow(parent, MONITOR_DEFAULTTONEAREST), &monitor);
    const int top = std::max<int>(centre.y - rect.height / 2, monitor.rcWork.top);
    SetWindowPos(handle_, HWND_TOP, centre.x - rect.width / 2, top, 0, 0,
                 SWP_NOSIZE | SWP_NOOWNERZORDER | SWP_NOACTIVATE);
}

int NativeWindow::CaptionToolbarHeight() const {
    return HandleToLong(GetPropW(handle_, CaptionToolbarHeightProperty));
}

void NativeWindow::SetCaptionToolbarHeight(int height) const {
    SetPropW(handle_, CaptionToolbarHeightProperty, LongToHandle(height));
}

int NativeWindow::MeasureText(std::wstring_view text) const {
    return FontDC(*this).Measure(text, MeasuringLimit, 0).cx;
}

int NativeWindow::MeasureTextHeight(std::wstring_view text, int wrapWidth) const {
    return FontDC(*this).Measure(text, std::max(wrapWidth, 1), DT_WORDBREAK).cy;
}

FontExtent NativeWindow::GetFontExtent() const {
    TEXTMETRICW metrics = {};
    if (handle_) GetTextMetricsW(FontDC(*this).get(), &metrics);
    return {metrics.tmAscent, metrics.tmDescent};
}

WideString NativeWindow::CompactPathToWidth(const WideString& path, int width) const {
    wchar_t buffer[MAX_PATH];
    CopyToBuffer(buffer, path);
    PathCompactPathW(FontDC(*this).get(), buffer, std::max(width, 0));
    return buffer;
}

POINT GetCursorScreenPos() {
    POINT position = {};
    GetCursorPos(&position);
    return position;
}

}  // namespace vesk
