#pragma once

#include <windows.h>

#include <optional>
#include <string_view>

#include "vesk/core/color.h"
#include "vesk/core/font_spec.h"
#include "vesk/core/unique_handle.h"
#include "vesk/graphics/paint.h"
#include "vesk/graphics/stroke_style.h"

namespace vesk {

/// Selects a GDI object into a device context and puts the previous one back when it ends.
class SelectedObject {
public:
    SelectedObject(HDC dc, HGDIOBJ object) : dc_(dc), previous_(object ? SelectObject(dc, object) : nullptr) {}
    SelectedObject(const SelectedObject&) = delete;
    SelectedObject& operator=(const SelectedObject&) = delete;
    ~SelectedObject() {
        if (previous_) {
            SelectObject(dc_, previous_);
        }
    }

private:
    HDC dc_;
    HGDIOBJ previous_;
};

/// Puts the whole state of a device context (objects, colours, modes, clip) back when it ends.
class SavedDC {
public:
    explicit SavedDC(HDC dc) : dc_(dc), state_(SaveDC(dc)) {}
    SavedDC(const SavedDC&) = delete;
    SavedDC& operator=(const SavedDC&) = delete;
    ~SavedDC() { RestoreDC(dc_, state_); }

private:
    HDC dc_;
    int state_;
};

/// The device context of a window's client area, or of the screen, borrowed for a scope.
class ClientDC {
public:
    explicit ClientDC(HWND window = nullptr) : window_(window), dc_(GetDC(window)) {}
    ClientDC(const ClientDC&) = delete;
    ClientDC& operator=(const ClientDC&) = delete;
    ~ClientDC() { ReleaseDC(window_, dc_); }

    HDC get() const { return dc_; }

private:
    HWND window_;
    HDC dc_;
};

/// The device context of a whole window, its frame and caption included, borrowed for a scope.
class WindowDC {
public:
    explicit WindowDC(HWND window) : window_(window), dc_(GetWindowDC(window)) {}
    WindowDC(const WindowDC&) = delete;
    WindowDC& operator=(const WindowDC&) = delete;
    ~WindowDC() { ReleaseDC(window_, dc_); }

    HDC get() const { return dc_; }

private:
    HWND window_;
    HDC dc_;
};

/// BeginPaint and EndPaint around the painting of a WM_PAINT message.
class PaintScope {
public:
    explicit PaintScope(HWND window) : window_(window) { BeginPaint(window, &paint_); }
    PaintScope(const PaintScope&) = delete;
    PaintScope& operator=(const PaintScope&) = delete;
    ~PaintScope() { EndPaint(window_, &paint_); }

    HDC Dc() const { return paint_.hdc; }
    /// The part of the client area to paint.
    const RECT& Area() const { return paint_.rcPaint; }

private:
    HWND window_;
    PAINTSTRUCT paint_ = {};
};

/// One colour for both GDI and a GraphicsContext. The default one paints nothing.
class SolidBrush {
public:
    SolidBrush() = default;
    explicit SolidBrush(const Color& color);
    explicit SolidBrush(COLORREF color) { SetColor(color); }

    void SetColor(COLORREF color);
    const Color& GetColor() const { return color_; }
    HBRUSH Handle() const;
    operator Paint() const { return brush_ ? Paint(color_) : Paint(); }

private:
    Color color_ = colors::Transparent;
    UniqueBrush brush_;
};

UniquePen CreateGdiPen(int width, COLORREF color);

struct PenDescription {
    Color color{};  ///< Transparent for the null pen.
    DashStyle dashStyle = DashStyle::Solid;
    float width = 0;
};
std::optional<PenDescription> GetPenStyle(HPEN pen);

/// `height` as in LOGFONT: negative for the character height, positive for the cell height.
UniqueFont CreateGdiFont(std::wstring_view face, int height, bool bold = false, bool italic = false,
                         bool underline = false);
UniqueFont CreateGdiFontWeight(std::wstring_view face, int height, int weight, BYTE pitchAndFamily = FF_SWISS);
/// Of normal weight, rendered as `quality` asks (PROOF_QUALITY, CLEARTYPE_QUALITY).
UniqueFont CreateGdiFontOfQuality(std::wstring_view face, int height, BYTE quality);
/// A size in world units is taken as the cell height in pixels.
UniqueFont CreateGdiFont(const FontSpec& font, HDC dc);
/// The same font with its size in pixels; the dialog font for a handle that is no font.
FontSpec FontSpecFromGdiFont(HFONT font);

/// How a font made from a window's font differs from it.
struct FontChanges {
    std::wstring_view face{};
    std::optional<bool> bold{};
    std::optional<bool> italic{};
    bool clearUnderline = false;
    bool clearStrikeout = false;
};

/// These start from the window's font, or from the 8-point dialog font when it has none.
UniqueFont CreateDialogFontScaled(HWND window, float scale, const FontChanges& changes = {});
UniqueFont CreateDialogFontOffset(HWND window, int extraHeight, bool bold, bool underline = false);

/// The size of one line of text on the screen.
SIZE MeasureTextExtent(HFONT font, std::wstring_view text);

void SetHandCursor();
void SetResourceCursor(int resourceId);

/// The system's colour dialog. Its custom colours last as long as the process. False when cancelled.
[[nodiscard]] bool ChooseColour(COLORREF& color, HWND owner);

}  // namespace vesk
