#include "vesk/window/tooltips.h"

#include <algorithm>

#include "vesk/graphics/gdi_objects.h"

namespace vesk {
namespace {

using namespace std::chrono_literals;

constexpr DWORD BalloonStyle = TTS_BALLOON | TTS_CLOSE;
constexpr int BalloonWidth = 300;
constexpr auto BalloonLifetime = 15s;

HWND CreateTipWindow(HWND owner, DWORD style, DWORD extendedStyle) {
    return CreateWindowExW(extendedStyle, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | style, CW_USEDEFAULT,
                           CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr, GetModuleHandleW(nullptr),
                           nullptr);
}

TOOLINFOW Tool(HWND control, UINT flags = 0, const wchar_t* text = nullptr) {
    return {.cbSize = TTTOOLINFOW_V2_SIZE,
            .uFlags = TTF_IDISHWND | flags,
            .hwnd = (NativeWindow(control).Style() & WS_CHILD) ? GetParent(control) : control,
            .uId = reinterpret_cast<UINT_PTR>(control),
            .lpszText = const_cast<wchar_t*>(text)};
}

bool CanBeSeen(const NativeWindow& control) {
    return control.IsVisible() && !IsIconic(control.Root());
}

void ShowTrackedAt(const NativeWindow& tip, HWND control, POINT screenPoint) {
    TOOLINFOW tool = Tool(control);
    tip.Send(TTM_TRACKPOSITION, 0, MAKELPARAM(screenPoint.x, screenPoint.y));
    tip.Send(TTM_TRACKACTIVATE, TRUE, &tool);
}

/// The balloons on show, and the hook that watches the user for as long as there are any.
struct BalloonWatch {
    std::vector<Balloon*> balloons;
    UniqueHandle<HHOOK, UnhookWindowsHookEx> hook;

    static BalloonWatch& Get() {
        static auto& watch = *new BalloonWatch;
        return watch;
    }
};

bool IsUserAction(UINT message) {
    switch (message) {
        case WM_MOVE:
        case WM_SIZE:
        case WM_NCLBUTTONDOWN:
        case WM_KEYDOWN:
        case WM_COMMAND:
        case WM_LBUTTONDOWN:
        case WM_QUIT:  // The thread's loop ends, and its balloons with it.
            return true;
        default:
            return false;
    }
}

}  // namespace

WideString KeyedTooltipText(const WideString& text, CommandId command, Shortcuts shortcuts) {
    const auto key = FindShortcutKey(shortcuts, command);
    return key ? text + L" (" + FormatKeyName(*key) + L")" : text;
}

void Tooltips::Set(HWND control, const WideString& text) {
    if (!control) return;
    if (!tip_.Exists()) {
        tip_.Reset(CreateTipWindow(control, TTS_ALWAYSTIP, WS_EX_TOPMOST));
        texts_.clear();
    }
    TOOLINFOW tool = Tool(control, TTF_SUBCLASS, text.c_str());
    const bool isNew = texts_.insert_or_assign(control, text).second;
    tip_.Send(isNew ? TTM_ADDTOOLW : TTM_UPDATETIPTEXTW, 0, &tool);
}

WideString Tooltips::Get(HWND control) const {
    const auto found = texts_.find(control);
    return found != texts_.end() ? found->second : WideString();
}

void Tooltips::FollowShownTool() const {
    constexpr int Indent = 20;
    TOOLINFOW tool = {.cbSize = TTTOOLINFOW_V2_SIZE};
    if (!tip_.Exists() || !tip_.IsVisible() || !tip_.Send(TTM_GETCURRENTTOOLW, 0, &tool)) return;
    const ItemRect control = NativeWindow(reinterpret_cast<HWND>(tool.uId)).ScreenRect();
    SetWindowPos(tip_, nullptr, control.x + Indent, control.y + control.height / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Balloon::Show(HWND target, const BalloonContent& content, std::optional<ItemRect> anchor) {
    Hide();
    tip_.Reset(CreateTipWindow(target, BalloonStyle, 0));
    target_ = target;
    anchor_ = anchor;
    text_ = content.text;
    TOOLINFOW tool = Tool(target, TTF_TRACK | TTF_PARSELINKS, text_.c_str());
    tip_.Send(TTM_SETMAXTIPWIDTH, 0, target_.ScaleForDpi(BalloonWidth));
    tip_.Send(TTM_ADDTOOLW, 0, &tool);
    if (!content.title.empty()) tip_.Send(TTM_SETTITLEW, content.icon, content.title.c_str());

    BalloonWatch& watch = BalloonWatch::Get();
    watch.balloons.push_back(this);
    if (!watch.hook) watch.hook.reset(SetWindowsHookExW(WH_GETMESSAGE, WatchMessages, nullptr, GetCurrentThreadId()));
    timeout_.StartOnce(BalloonLifetime, [this] { Hide(); });
    Position();
}

void Balloon::Hide() {
    BalloonWatch& watch = BalloonWatch::Get();
    std::erase(watch.balloons, this);
    if (watch.balloons.empty()) watch.hook.reset();
    timeout_.Stop();
    tip_.Reset();
    text_.clear();
}

void Balloon::Position() {
    constexpr int StemDrop = 2;
    if (!IsShown()) return;
    if (!CanBeSeen(target_)) return Hide();
    const POINT centre = anchor_.value_or(target_.ClientRect()).Centre();
    ShowTrackedAt(tip_, target_, target_.ToScreen({centre.x, centre.y + StemDrop}));
}

LRESULT CALLBACK Balloon::WatchMessages(int code, WPARAM wParam, LPARAM lParam) noexcept {
    const LRESULT result = CallNextHookEx(nullptr, code, wParam, lParam);
    if (code == HC_ACTION && wParam == PM_REMOVE && IsUserAction(reinterpret_cast<const MSG*>(lParam)->message)) {
        const std::vector<Balloon*>& balloons = BalloonWatch::Get().balloons;
        while (!balloons.empty()) balloons.back()->Hide();
    }
    return result;
}

namespace {

/// Window styles and tool flags of the tips at a point.
struct TipKind {
    DWORD style;
    DWORD extendedStyle;
    UINT toolFlags;
};

TipKind KindOf(const TrackingTipStyle& style) {
    switch (style.shape) {
        case TipShape::Balloon:
            // A bold tip lets the mouse through to what it explains.
            return {BalloonStyle, 0, TTF_TRACK | TTF_PARSELINKS | (style.boldFontHeight != 0 ? TTF_TRANSPARENT : 0u)};
        case TipShape::MenuItem:
            return {TTS_ALWAYSTIP, WS_EX_TOPMOST, TTF_TRACK | TTF_ABSOLUTE | TTF_CENTERTIP};
        case TipShape::Hover:
            return {TTS_ALWAYSTIP, WS_EX_TOPMOST, TTF_TRACK | TTF_ABSOLUTE};
        case TipShape::Plain:
            break;
    }
    return {TTS_CLOSE, WS_EX_TRANSPARENT, TTF_TRACK | TTF_ABSOLUTE | TTF_PARSELINKS};
}

}  // namespace

void TrackingTip::Create(HWND tool) {
    tool_ = tool;
    const TipKind kind = KindOf(style_);
    tip_.Reset(CreateTipWindow(tool, kind.style, kind.extendedStyle));
    TOOLINFOW info = Tool(tool, kind.toolFlags | (style_.centred ? TTF_CENTERTIP : 0), L"");
    // A menu item's tip is as wide as its text: it names a file, which has no place to wrap.
    if (style_.shape != TipShape::MenuItem) tip_.Send(TTM_SETMAXTIPWIDTH, 0, tool_.ScaleForDpi(style_.maxWidth));
    tip_.Send(TTM_ADDTOOLW, 0, &info);
    if (style_.boldFontHeight != 0) {
        font_ = CreateGdiFont(tip_.FontDescription().lfFaceName, style_.boldFontHeight, true);
        tip_.SetFont(font_.get());
    }
    text_.clear();
}

void TrackingTip::ShowAt(HWND tool, POINT screenPoint, const WideString& text, const WideString& title) {
    if (!CanBeSeen(tool)) return Hide();
    if (!IsShown() || tool != tool_.Handle()) Create(tool);
    UpdateText(text);
    if (!title.empty()) tip_.Send(TTM_SETTITLEW, TTI_NONE, title.c_str());
    if (style_.shape == TipShape::Plain) {
        MONITORINFO monitor = {sizeof monitor};
        GetMonitorInfoW(MonitorFromPoint(screenPoint, MONITOR_DEFAULTTONEAREST), &monitor);
        screenPoint.x = std::min(screenPoint.x, monitor.rcWork.right - tool_.ScaleForDpi(style_.maxWidth));
    }
    ShowTrackedAt(tip_, tool, screenPoint);
}

void TrackingTip::UpdateText(const WideString& text) {
    if (!IsShown() || text == text_) return;
    text_ = text;
    TOOLINFOW tool = Tool(tool_, 0, text_.c_str());
    tip_.Send(TTM_UPDATETIPTEXTW, 0, &tool);
}

void TrackingTip::Hide() {
    tip_.Reset();
    text_.clear();
}

void TextTip::ShowAt(HWND window, POINT clientPoint, const WideString& text, bool centred) {
    Hide();
    const NativeWindow owner(window);
    tip_.Reset(CreateTipWindow(window, BalloonStyle, 0));
    if (!tip_.Exists()) return;
    text_ = text;
    const int width = MeasureTextExtent(owner.Font(), text_).cx;
    const int height = owner.MeasureTextHeight(text_, width);
    TOOLINFOW tool{.cbSize = TTTOOLINFOW_V2_SIZE,
                   .uFlags = TTF_TRACK | TTF_ABSOLUTE | TTF_PARSELINKS | (centred ? TTF_CENTERTIP : 0u),
                   .hwnd = window,
                   .uId = 1,
                   .rect = {clientPoint.x, clientPoint.y, clientPoint.x + width, clientPoint.y + height},
                   .lpszText = text_.data()};
    tip_.Send(TTM_SETMAXTIPWIDTH, 0, owner.ScaleForDpi(BalloonWidth));
    tip_.Send(TTM_ADDTOOLW, 0, &tool);
    const POINT screen = owner.ToScreen(clientPoint);
    tip_.Send(TTM_TRACKPOSITION, 0, MAKELPARAM(screen.x, screen.y));
    tip_.Send(TTM_TRACKACTIVATE, TRUE, &tool);
}

void ShowWebsiteTip(HWND window, POINT clientPoint, TrackingTip& tip) {
    constexpr int LogoId = 128;
    const NativeWindow owner(window);
    const POINT below = owner.ToScreen({clientPoint.x, clientPoint.y + owner.CaptionToolbarHeight()});
    tip.ShowAt(GetDlgItem(window, LogoId), below, L"Klik om naar onze website te gaan");
}

void MenuTips::OnMenuSelect(HWND owner, WPARAM wParam) {
    tip_.Hide();
    const UINT flags = HIWORD(wParam);
    const auto found = texts_.find(LOWORD(wParam));
    if (!(flags & MF_MOUSESELECT) || (flags & MF_POPUP) || found == texts_.end() || found->second.empty()) return;
    const POINT cursor = GetCursorScreenPos();
    tip_.ShowAt(owner, {cursor.x, cursor.y + GetSystemMetrics(SM_CYCURSOR) * 2 / 3}, found->second);
}

}  // namespace vesk
