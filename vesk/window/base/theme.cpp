#include "vesk/window/theme.h"

#include "vesk/core/dynamic_library.h"

namespace vesk {
namespace {

ThemeApi LoadThemeApi() {
    ThemeApi api;
    static const auto styles = DynamicLibrary::System(L"UxTheme.dll");
    styles.ResolveExport("OpenThemeData", api.OpenThemeData);
    styles.ResolveExport("CloseThemeData", api.CloseThemeData);
    styles.ResolveExport("DrawThemeBackground", api.DrawThemeBackground);
    styles.ResolveExport("GetThemeColor", api.GetThemeColor);
    styles.ResolveExport("GetThemeSysColorBrush", api.GetThemeSysColorBrush);
    styles.ResolveExport("GetThemePartSize", api.GetThemePartSize);
    styles.ResolveExport("GetThemeBackgroundContentRect", api.GetThemeBackgroundContentRect);
    styles.ResolveExport("GetThemeFont", api.GetThemeFont);
    styles.ResolveExport("IsAppThemed", api.IsAppThemed);
    styles.ResolveExport("DrawThemeParentBackground", api.DrawThemeParentBackground);
    styles.ResolveExport("SetWindowTheme", api.SetWindowTheme);
    styles.ResolveExport("IsThemeBackgroundPartiallyTransparent", api.IsThemeBackgroundPartiallyTransparent);
    styles.ResolveExport("DrawThemeTextEx", api.DrawThemeTextEx);
    styles.ResolveExport("GetThemeSysFont", api.GetThemeSysFont);
    styles.ResolveExport("IsThemeActive", api.IsThemeActive);
    styles.ResolveExport("DrawThemeIcon", api.DrawThemeIcon);
    styles.ResolveExport("EnableThemeDialogTexture", api.EnableThemeDialogTexture);

    static const auto composition = DynamicLibrary::System(L"dwmapi.dll");
    composition.ResolveExport("DwmIsCompositionEnabled", api.DwmIsCompositionEnabled);
    composition.ResolveExport("DwmSetWindowAttribute", api.DwmSetWindowAttribute);
    composition.ResolveExport("DwmExtendFrameIntoClientArea", api.DwmExtendFrameIntoClientArea);
    composition.ResolveExport("DwmDefWindowProc", api.DwmDefWindowProc);
    return api;
}

}  // namespace

const ThemeApi& ThemeApi::Get() {
    static const ThemeApi api = LoadThemeApi();
    return api;
}

bool AreVisualStylesActive() {
    const ThemeApi& api = ThemeApi::Get();
    return api.IsThemeActive && api.IsThemeActive() && Theme(GetDesktopWindow(), L"window");
}

bool IsCompositionEnabled() {
    const auto isEnabled = ThemeApi::Get().DwmIsCompositionEnabled;
    BOOL enabled = FALSE;
    return isEnabled && SUCCEEDED(isEnabled(&enabled)) && enabled;
}

bool IsHighContrast() {
    HIGHCONTRASTW contrast{sizeof contrast, 0, nullptr};
    return SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof contrast, &contrast, 0) &&
           (contrast.dwFlags & HCF_HIGHCONTRASTON);
}

// A theme opens only where the library has the functions used below, and for a window.

void Theme::Open(HWND window, const wchar_t* classList) {
    Close();
    const ThemeApi& api = ThemeApi::Get();
    const bool complete = api.OpenThemeData && api.CloseThemeData && api.DrawThemeBackground && api.GetThemeColor &&
                          api.GetThemePartSize && api.GetThemeBackgroundContentRect && api.GetThemeFont;
    if (window && complete) handle_ = api.OpenThemeData(window, classList);
}

void Theme::Close() {
    if (handle_) ThemeApi::Get().CloseThemeData(handle_);
    handle_ = nullptr;
}

bool Theme::DrawBackground(HDC dc, int part, int state, const RECT& rect) const {
    return handle_ && SUCCEEDED(ThemeApi::Get().DrawThemeBackground(handle_, dc, part, state, &rect, nullptr));
}

bool Theme::DrawOverParent(HWND control, HDC dc, int part, int state, const RECT& rect) const {
    const ThemeApi& api = ThemeApi::Get();
    if (handle_ && api.IsThemeBackgroundPartiallyTransparent(handle_, part, state)) {
        RECT behind = rect;
        api.DrawThemeParentBackground(control, dc, &behind);
    }
    return DrawBackground(dc, part, state, rect);
}

RECT Theme::ContentRect(HDC dc, int part, int state, const RECT& rect) const {
    RECT content = rect;
    if (handle_) ThemeApi::Get().GetThemeBackgroundContentRect(handle_, dc, part, state, &rect, &content);
    return content;
}

std::optional<COLORREF> Theme::GetColor(int part, int state, int property) const {
    COLORREF color = 0;
    if (!handle_ || FAILED(ThemeApi::Get().GetThemeColor(handle_, part, state, property, &color))) return std::nullopt;
    return color;
}

std::optional<SIZE> Theme::PartSize(HDC dc, int part, int state) const {
    SIZE size = {};
    if (!handle_ || FAILED(ThemeApi::Get().GetThemePartSize(handle_, dc, part, state, nullptr, TS_TRUE, &size))) {
        return std::nullopt;
    }
    return size;
}

}  // namespace vesk
