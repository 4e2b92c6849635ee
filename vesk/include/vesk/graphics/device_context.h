#pragma once

#include <windows.h>

#include <optional>
#include <string_view>
#include <vector>

#include "vesk/core/font_spec.h"
#include "vesk/core/strings.h"
#include "vesk/graphics/gdi_objects.h"
#include "vesk/graphics/graphics_context.h"

namespace vesk {

enum class GradientDirection { Vertical, Horizontal };

/// Plain GDI drawing on a borrowed device context, for one drawing pass. An ampersand in a text is an ordinary
/// character.
class DeviceContext {
public:
    /// Without a paint rectangle, the bounds of the clip region serve as one.
    explicit DeviceContext(HDC dc);
    DeviceContext(HDC dc, const RECT& paintRect) : dc_(dc), paintRect_(paintRect) {}
    DeviceContext(const DeviceContext&) = delete;
    DeviceContext& operator=(const DeviceContext&) = delete;
    virtual ~DeviceContext() = default;

    HDC Dc() const { return dc_; }
    const RECT& PaintRect() const { return paintRect_; }
    /// One more than the client area of the window, or than the paint rectangle when there is no window.
    virtual SIZE GetSurfaceSize() const;

    void FillPaintRect(COLORREF color) { FillRect(color, paintRect_); }
    void FillRect(COLORREF color, const RECT& rect);
    void FillRectXYWH(COLORREF color, int x, int y, int width, int height);
    void FillRectWithGdiBrush(const SolidBrush& brush, int x, int y, int width, int height);
    void FrameRectWithGdiBrush(const SolidBrush& brush, int x, int y, int width, int height);
    void FillTriangle(const SolidBrush& brush, POINT a, POINT b, POINT c);
    /// `first` lies at the top or the left.
    void FillGradient(const RECT& rect, GradientDirection direction, COLORREF first, COLORREF second);
    /// By the system alone: false when it cannot, and then nothing is drawn.
    [[nodiscard]] bool TryFillGradient(const RECT& rect, GradientDirection direction, COLORREF first, COLORREF second);
    /// A vertical gradient drawn without the system's help, one solid line per pixel row.
    void FillGradientRows(const RECT& rect, COLORREF top, COLORREF bottom);
    void FillGradientBand(int y, int width, int height, COLORREF top, COLORREF bottom);

    // In the selected pen.
    void SelectBlackPen();
    void DrawLine(int x1, int y1, int x2, int y2);
    void DrawRectOutline(int x1, int y1, int x2, int y2);

    /// The font stays selected until another is set or this object ends.
    void SetFont(const FontSpec& font);

    int MeasureTextWidth(std::wstring_view text) const;
    int MeasureWrappedTextWidth(std::wstring_view text, int maxWidth) const;
    /// The length of the longest prefix whose wrapped width fits; at least 1 unless the text is empty.
    size_t FitTextPrefix(std::wstring_view text, int width) const;

    // These three also break words that are wider than the box. The drawing ones return the height used.
    int MeasureWrappedTextHeight(std::wstring_view text, int width) const;
    int DrawWrappedText(std::wstring_view text, int x, int y, int width, int height);
    int DrawWrappedTextRight(std::wstring_view text, int width, int height);

    void DrawTextCentred(std::wstring_view text, int x, int y, int width, int height);
    /// One line, centred both ways.
    void DrawLineOfTextCentred(std::wstring_view text, int x, int y, int width, int height);
    // These three leave the background as it is.
    void DrawTextTransparent(std::wstring_view text, int x, int y);
    void DrawTextEllipsis(std::wstring_view text, int x, int y, int width, int height);
    void DrawTextCentredTransparent(std::wstring_view text, int x, int y, int width, int height);

    void StretchBitmap(HBITMAP bitmap, int x, int y, int width, int height);
    void DrawIcon(HICON icon, int x, int y);

private:
    int MeasureWidth(std::wstring_view text, int maxWidth, UINT flags) const;
    WideString BreakWideWords(std::wstring_view text, int width) const;
    int DrawInBox(std::wstring_view text, int x, int y, int width, int height, UINT flags) const;

    HDC dc_;
    RECT paintRect_{};
    UniqueFont font_;
    std::optional<SelectedObject> fontSelection_;
};

/// An off-screen copy of a paint rectangle, in the coordinates of its target.
class BackBuffer {
public:
    BackBuffer(HDC target, const RECT& paintRect);
    BackBuffer(const BackBuffer&) = delete;
    BackBuffer& operator=(const BackBuffer&) = delete;
    ~BackBuffer();

    /// Copies the paint rectangle to the target.
    void CopyToTarget() const;
    /// False when no buffer could be made and drawing goes straight to the target.
    bool IsBuffered() const { return bitmap_ && memory_; }

protected:
    /// The target itself when no buffer could be made.
    HDC BufferDc() const { return bitmap_ && memory_ ? memory_.get() : target_; }
    HDC TargetDc() const { return target_; }

private:
    HDC target_;
    RECT area_;
    UniqueBitmap bitmap_;
    UniqueDC memory_;
};

/// Flicker-free GDI painting: draw on it, then Flush. Its text has a transparent background.
class MemoryDC final : private BackBuffer, public DeviceContext {
public:
    MemoryDC(HDC target, const RECT& paintRect) : BackBuffer(target, paintRect), DeviceContext(BufferDc(), paintRect) {}
    explicit MemoryDC(const DeviceContext& target) : MemoryDC(target.Dc(), target.PaintRect()) {}

    SIZE GetSurfaceSize() const override { return DeviceContext(TargetDc(), PaintRect()).GetSurfaceSize(); }
    void Flush() { CopyToTarget(); }
    using BackBuffer::IsBuffered;
};

/// Flicker-free smooth painting: draw on it, then Flush. This is also the fastest way to draw on a window.
class MemoryGraphicsContext final : private BackBuffer, public GraphicsContext {
public:
    MemoryGraphicsContext(HDC target, const RECT& paintRect)
        : BackBuffer(target, paintRect), GraphicsContext(BufferDc(), paintRect) {}

    void Flush() {
        GraphicsContext::Flush();
        CopyToTarget();
    }
};

}  // namespace vesk
