#pragma once

#include <windows.h>

#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "vesk/core/color.h"
#include "vesk/core/font_spec.h"
#include "vesk/core/geometry.h"
#include "vesk/graphics/fonts.h"
#include "vesk/graphics/graphics_path.h"
#include "vesk/graphics/paint.h"
#include "vesk/graphics/stroke_style.h"
#include "vesk/graphics/text_format.h"

namespace vesk {

class RasterImage;
class Renderer;

enum class ImageQuality {
    NearestNeighbour = 0,
    Bilinear = 1,
    HighQualityBilinear = 2,
    Bicubic = 3,
    HighQualityBicubic = 4
};

/// Smooth drawing on a device context or in a raster image, with a transform, a clip and a current font.
///
/// Device units are pixels, and pixel (0, 0) is the square from (0, 0) to (1, 1). Wherever a Paint is asked for, a
/// Color or a SolidBrush will do. A context whose target is unusable draws nothing. One thread uses it at a time.
class GraphicsContext {
public:
    /// Draws on the device context, inside the clip region that it has now. GDI calls may be mixed with the context's.
    explicit GraphicsContext(HDC dc);
    GraphicsContext(HDC dc, const RECT& paintRect);
    /// Draws straight into the image's pixels, which must stay where they are meanwhile.
    explicit GraphicsContext(RasterImage& image);
    GraphicsContext(const GraphicsContext&) = delete;
    GraphicsContext& operator=(const GraphicsContext&) = delete;
    virtual ~GraphicsContext();

    bool HasGraphics() const { return renderer_ != nullptr; }
    /// Null when drawing in an image.
    HDC Dc() const { return dc_; }
    const RECT& PaintRect() const { return paintRect_; }
    /// One more than the client area of the window, or than the paint rectangle when there is no window.
    SIZE GetSurfaceSize() const;
    /// Waits until everything drawn so far has reached the target.
    void Flush();

    // Transform. Each new step applies to points before the earlier ones do.
    const Matrix4& GetTransform() const { return state_.transform; }
    void SetTransform(const Matrix4& matrix);
    void MultiplyTransform(const Matrix4& matrix);
    void Translate(float dx, float dy);
    void Scale(float sx, float sy);

    /// Transform, clip and smoothing. Restoring or popping more than was saved does nothing.
    void SaveState();
    void RestoreState();
    void PushClip();
    void PopClip();
    /// Narrows the clip to the rectangle.
    void SetClip(const RectF& rect);
    void IntersectClipPath(const GraphicsPath& path);
    void ExcludeClipPath(const GraphicsPath& path);
    void ResetClip();

    bool IsAntialiased() const { return state_.antialias; }
    void SetAntialias(bool on);
    void SetClearTypeText(bool on);

    /// Replaces every pixel inside the clip, alpha included.
    void Clear(const Color& color);
    void FillRect(const Paint& paint, float x, float y, float width, float height);
    void FillRectWithBrush(const RectF& rect, const Paint& paint);
    void FillPath(const Paint& paint, const GraphicsPath& path);
    void FillTriangle(const Paint& paint, PointF a, PointF b, PointF c);
    void FillGradientRectV(const RectF& rect, const Color& top, const Color& bottom);
    void FillGradientRectH(const RectF& rect, const Color& left, const Color& right);
    void StrokePath(const Paint& paint, const GraphicsPath& path, float width, const StrokeStyle* style = nullptr);

    // Lines for controls. While the transform does not scale, a pen of odd width runs through the middle of the pixels
    // that the coordinates name, so that it is crisp.
    void DrawLine(const Paint& paint, float x1, float y1, float x2, float y2, float width = 1,
                  const StrokeStyle* style = nullptr);
    void DrawRectangle(const Paint& paint, const RectF& rect, float width = 1, const StrokeStyle* style = nullptr);
    void DrawBlackFrame(float x, float y, float width, float height);
    void DrawLineInLineColor(float x1, float y1, float x2, float y2);
    void DrawRectInLineColor(const RectF& rect);
    void DrawPolylineInLineColor(std::span<const POINT> points);

    /// At first the font selected in the device context.
    const FontSpec& GetFont() const { return font_; }
    void SetFont(const FontSpec& font) { font_ = font; }
    void SetFontFromGdiFont(HFONT font);

    void DrawTextTypographic(const RectF& rect, const TextFormat& format, std::wstring_view text, const Paint& paint);
    /// Only the first `count` characters, a surrogate pair counting as one.
    void DrawTextTypographicN(size_t count, const RectF& rect, const TextFormat& format, std::wstring_view text,
                              const Paint& paint);
    /// Padded text (see TextSpacing).
    void DrawTextFormatted(const RectF& rect, const TextFormat& format, std::wstring_view text, const Paint& paint);
    /// Typographic text from the top left corner of its line.
    void DrawStringAt(PointF topLeft, std::wstring_view text, const Paint& paint);
    /// Padded text in textColor.
    void DrawString(std::wstring_view text, int x, int y);
    /// Padded text in textColor, wrapped and clipped.
    void DrawTextInRect(std::wstring_view text, const RectF& rect, TextAlign hAlign = TextAlign::Near,
                        TextAlign vAlign = TextAlign::Near);
    /// Strokes the outlines of the letters and then fills them; either paint may be none.
    void DrawOutlinedText(std::wstring_view text, PointF point, const TextFormat& format, const Paint& stroke,
                          const Paint& fill, float strokeWidth);

    SizeF MeasureTextTypographic(std::wstring_view text, float wrapWidth = UnlimitedWidth) const;
    SizeF MeasureTextTypographicN(size_t count, std::wstring_view text, float wrapWidth = UnlimitedWidth) const;
    SizeF MeasureTextFormatted(std::wstring_view text, float wrapWidth = UnlimitedWidth) const;
    /// Padded, rounded up.
    int MeasureStringWidth(std::wstring_view text) const;
    int MeasureStringHeight(std::wstring_view text, int wrapWidth) const;

    void DrawRasterImage(const RasterImage& image, float x, float y, float width, float height, float opacity = 1,
                         ImageQuality quality = ImageQuality::Bilinear);
    /// A 32-bit DIB section is taken to hold premultiplied alpha; any other bitmap is opaque.
    void DrawGdiBitmap(HBITMAP bitmap, float x, float y, float width, float height);

    Color textColor{};
    Color lineColor{};
    StrokeStyle lineStyle{};
    float lineWidth = 1;

private:
    struct State {
        Matrix4 transform{};
        bool antialias = true;
        bool clearType = false;
    };

    void ApplyState();
    FontSpec WorldFont() const;
    void DrawTextWith(TextSpacing spacing, const RectF& rect, const TextFormat& format, std::wstring_view text,
                      const Paint& paint);
    void StrokeOnPixels(const Paint& paint, std::vector<PointF> points, bool closed, float width,
                        const StrokeStyle* style);

    HDC dc_ = nullptr;
    RECT paintRect_{};
    float dotsPerInch_;
    std::unique_ptr<Renderer> renderer_;
    FontSpec font_;
    State state_;
    std::vector<State> savedStates_;
};

/// Draws without smoothing while it lives, and turns smoothing on when it ends.
class AliasedScope {
public:
    explicit AliasedScope(GraphicsContext& context) : context_(context) { context_.SetAntialias(false); }
    AliasedScope(const AliasedScope&) = delete;
    AliasedScope& operator=(const AliasedScope&) = delete;
    ~AliasedScope() { context_.SetAntialias(true); }

private:
    GraphicsContext& context_;
};

/// Puts the transform, clip and smoothing of a context back when it ends.
class SavedGraphicsState {
public:
    explicit SavedGraphicsState(GraphicsContext& context) : context_(context) { context_.SaveState(); }
    SavedGraphicsState(const SavedGraphicsState&) = delete;
    SavedGraphicsState& operator=(const SavedGraphicsState&) = delete;
    ~SavedGraphicsState() { context_.RestoreState(); }

private:
    GraphicsContext& context_;
};

}  // namespace vesk
