#pragma once

#include <windows.h>
#include <dwmapi.h>
#include <uxtheme.h>

#include <optional>

namespace vesk {

/// The visual-style and desktop-composition functions, bound once at run time. Any of them may be null.
struct ThemeApi {
    static const ThemeApi& Get();

    decltype(&::OpenThemeData) OpenThemeData;
    decltype(&::CloseThemeData) CloseThemeData;
    decltype(&::DrawThemeBackground) DrawThemeBackground;
    decltype(&::GetThemeColor) GetThemeColor;
    decltype(&::GetThemeSysColorBrush) GetThemeSysColorBrush;
    decltype(&::GetThemePartSize) GetThemePartSize;
    decltype(&::GetThemeBackgroundContentRect) GetThemeBackgroundContentRect;
    decltype(&::GetThemeFont) GetThemeFont;
    decltype(&::IsAppThemed) IsAppThemed;
    decltype(&::DrawThemeParentBackground) DrawThemeParentBackground;
    decltype(&::SetWindowTheme) SetWindowTheme;
    decltype(&::IsThemeBackgroundPartiallyTransparent) IsThemeBackgroundPartiallyTransparent;
    decltype(&::DrawThemeTextEx) DrawThemeTextEx;
    decltype(&::GetThemeSysFont) GetThemeSysFont;
    decltype(&::IsThemeActive) IsThemeActive;
    decltype(&::DrawThemeIcon) DrawThemeIcon;
    decltype(&::EnableThemeDialogTexture) EnableThemeDialogTexture;

    decltype(&::DwmIsCompositionEnabled) DwmIsCompositionEnabled;
    decltype(&::DwmSetWindowAttribute) DwmSetWindowAttribute;
    decltype(&::DwmExtendFrameIntoClientArea) DwmExtendFrameIntoClientArea;
    decltype(&::DwmDefWindowProc) DwmDefWindowProc;
};

bool AreVisualStylesActive();
bool IsCompositionEnabled();
/// The user asked for the system's high-contrast colours.
bool IsHighContrast();

/// An open class of the visual style. It is empty under the classic look, and then draws nothing.
class Theme {
public:
    Theme() = default;
    Theme(HWND window, const wchar_t* classList) { Open(window, classList); }
    ~Theme() { Close(); }
    Theme(const Theme&) = delete;
    Theme& operator=(const Theme&) = delete;

    void Open(HWND window, const wchar_t* classList);
    void Close();
    explicit operator bool() const { return handle_ != nullptr; }
    HTHEME Handle() const { return handle_; }

    /// False when nothing was drawn.
    bool DrawBackground(HDC dc, int part, int state, const RECT& rect) const;
    /// The same, with the parent's background behind a part that does not cover its rectangle.
    bool DrawOverParent(HWND control, HDC dc, int part, int state, const RECT& rect) const;
    RECT ContentRect(HDC dc, int part, int state, const RECT& rect) const;
    std::optional<COLORREF> GetColor(int part, int state, int property) const;
    std::optional<SIZE> PartSize(HDC dc, int part, int state) const;

private:
    HTHEME handle_ = nullptr;
};

}  // namespace vesk
