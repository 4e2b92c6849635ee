/*
 * Offers drawing and text calls on a device context or an image and hands them to a renderer
 * picked at construction. Transform and smoothing are kept here as well as in the renderer, so
 * that they can be saved and restored; the clip lives in the renderer alone. Paints are simplified
 * before they reach it, and without a renderer the drawing calls do nothing. Lines and rectangles
 * are first aligned to pixels, while paths are stroked as given. Text is drawn and measured with
 * the same font in world units.
 */
#include "vesk/graphics/graphics_context.h"

#include "renderer.h"
#include "text/text_layout.h"
#include "vesk/graphics/bitmaps.h"
#include "vesk/graphics/render_engine.h"

namespace vesk {
namespace {

// GDI+ is used both when the coverage engine is not the active one and when that engine returns no
// renderer for the target.
template <class Target>
std::unique_ptr<Renderer> NewRenderer(Target& target) {
    auto renderer = ActiveRenderEngine() == RenderEngine::Coverage ? NewCoverageRenderer(target) : nullptr;
    return renderer ? std::move(renderer) : NewGdiPlusRenderer(target);
}

/// Calls `draw` with the plainest form of the paint, if there is anything to draw with and on.
template <class Draw>
void WithPaint(const std::unique_ptr<Renderer>& renderer, const Paint& paint, const Draw& draw) {
    // The callbacks use the renderer without checking it, so they may run only after the test
    // here.
    if (const Paint simplified = paint.Simplified(); renderer && simplified.kind != PaintKind::None) {
        draw(simplified);
    }
}

/// The first `count` characters of the text, a surrogate pair counting as one.
std::wstring_view FirstCharacters(std::wstring_view text, size_t count) {
    size_t end = 0;
    for (; count > 0 && end < text.size(); --count) {
        const bool pair = IS_HIGH_SURROGATE(text[end]) && end + 1 < text.size() && IS_LOW_SURROGATE(text[end + 1]);
        end += pair ? 2 : 1;
    }
    return text.substr(0, end);
}

}  // namespace

GraphicsContext::GraphicsContext(HDC dc) : GraphicsContext(dc, DeviceContext(dc).PaintRect()) {}

// A null device context gives a context without a renderer: it draws nothing, but it has the
// screen's resolution and a font and can still measure text.
GraphicsContext::GraphicsContext(HDC dc, const RECT& paintRect)
    : dc_(dc),
      paintRect_(paintRect),
      dotsPerInch_(dc ? static_cast<float>(GetDeviceCaps(dc, LOGPIXELSY)) : ScreenDotsPerInch()),
      renderer_(dc ? NewRenderer(dc) : nullptr),
      font_(FontSpecFromGdiFont(static_cast<HFONT>(GetCurrentObject(dc, OBJ_FONT)))) {}

GraphicsContext::GraphicsContext(RasterImage& image)
    : paintRect_{0, 0, image.Width(), image.Height()},
      dotsPerInch_(ScreenDotsPerInch()),
      renderer_(NewRenderer(image)),
      font_(FontSpecFromGdiFont(nullptr)) {}

// Defined here because destroying the renderer through its unique_ptr needs the complete Renderer
// type.
GraphicsContext::~GraphicsContext() = default;

SIZE GraphicsContext::GetSurfaceSize() const {
    return DeviceContext(dc_, paintRect_).GetSurfaceSize();
}

void GraphicsContext::Flush() {
    if (renderer_) {
        renderer_->Flush();
    }
}

// The other transform calls end up here, which keeps the stored matrix and the renderer's in step.
// The matrix is stored even without a renderer, so later relative changes build on it.
void GraphicsContext::SetTransform(const Matrix4& matrix) {
    state_.transform = matrix;
    if (renderer_) {
        renderer_->SetTransform(matrix);
    }
}

void GraphicsContext::MultiplyTransform(const Matrix4& matrix) {
    // The new matrix stands on the left of the current one; swapping the operands would change the
    // result as soon as scaling and moving are mixed.
    SetTransform(matrix * state_.transform);
}

void GraphicsContext::Translate(float dx, float dy) {
    Matrix4 moved = state_.transform;
    moved.Translate(dx, dy);
    SetTransform(moved);
}

void GraphicsContext::Scale(float sx, float sy) {
    MultiplyTransform(Matrix4::Affine(sx, 0, 0, sy, 0, 0));
}

// Saves the state and opens a clip level together, so each call needs its RestoreState; a lone
// PopClip in between would upset the pairing.
void GraphicsContext::SaveState() {
    savedStates_.push_back(state_);
    PushClip();
}

void GraphicsContext::RestoreState() {
    // A restore without a matching save is ignored as a whole, so it does not take away a clip
    // level that was opened by PushClip.
    if (savedStates_.empty()) {
        return;
    }
    state_ = savedStates_.back();
    savedStates_.pop_back();
    PopClip();
    // The renderer still has the transform and smoothing of the state just dropped and has to be
    // told the restored ones.
    ApplyState();
}

void GraphicsContext::ApplyState() {
    if (renderer_) {
        renderer_->SetTransform(state_.transform);
        renderer_->SetSmoothing(state_.antialias, state_.clearType);
    }
}

void GraphicsContext::PushClip() {
    if (renderer_) {
        renderer_->PushClip();
    }
}

void GraphicsContext::PopClip() {
    if (renderer_) {
        renderer_->PopClip();
    }
}

// Intersects with the clip in force and does not replace it, so successive calls can only make the
// area smaller.
void GraphicsContext::SetClip(const RectF& rect) {
    IntersectClipPath(RectanglePath(rect));
}

void GraphicsContext::IntersectClipPath(const GraphicsPath& path) {
    if (renderer_) {
        renderer_->CombineClip(path, ClipOperation::Intersect);
    }
}

void GraphicsContext::ExcludeClipPath(const GraphicsPath& path) {
    if (renderer_) {
        renderer_->CombineClip(path, ClipOperation::Exclude);
    }
}

void GraphicsContext::ResetClip() {
    if (renderer_) {
        renderer_->ResetClip();
    }
}

// Also switches ClearType off, so a caller that wants both has to ask for ClearType afterwards.
// The call below sends both settings to the renderer.
void GraphicsContext::SetAntialias(bool on) {
    state_.antialias = on;
    SetClearTypeText(false);
}

void GraphicsContext::SetClearTypeText(bool on) {
    state_.clearType = on;
    ApplyState();
}

void GraphicsContext::Clear(const Color& color) {
    if (renderer_) {
        renderer_->Clear(color);
    }
}

void GraphicsContext::FillRect(const Paint& paint, float x, float y, float width, float height) {
    FillRectWithBrush(RectF::FromSize(x, y, width, height), paint);
}

void GraphicsContext::FillRectWithBrush(const RectF& rect, const Paint& paint) {
    // Rectangles may come with their edges swapped, as those of the page shadow's upper and left
    // bands do, so they are put in order before filling.
    WithPaint(renderer_, paint, [&](const Paint& plain) { renderer_->FillRect(plain, rect.Normalized()); });
}

void GraphicsContext::FillPath(const Paint& paint, const GraphicsPath& path) {
    WithPaint(renderer_, paint, [&](const Paint& plain) { renderer_->FillPath(plain, path); });
}

void GraphicsContext::FillTriangle(const Paint& paint, PointF a, PointF b, PointF c) {
    GraphicsPath triangle;
    triangle.AddPolygon(std::array{a, b, c});
    FillPath(paint, triangle);
}

void GraphicsContext::FillGradientRectV(const RectF& rect, const Color& top, const Color& bottom) {
    FillRectWithBrush(rect, MakeLinearGradientBrush(top, bottom, rect.TopLeft(), {rect.left, rect.bottom}));
}

void GraphicsContext::FillGradientRectH(const RectF& rect, const Color& left, const Color& right) {
    FillRectWithBrush(rect, MakeLinearGradientBrush(left, right, rect.TopLeft(), {rect.right, rect.top}));
}

void GraphicsContext::StrokePath(const Paint& paint, const GraphicsPath& path, float width, const StrokeStyle* style) {
    WithPaint(renderer_, paint, [&](const Paint& plain) { renderer_->StrokePath(plain, path, width, style); });
}

// A stroke of odd width covers whole pixels only if it runs through pixel centres; an even one
// does so on their borders and is left alone. Under scaling or rotation, units and pixels no
// longer match, so the points stay as they are.
void GraphicsContext::StrokeOnPixels(const Paint& paint, std::vector<PointF> points, bool closed, float width,
                                     const StrokeStyle* style) {
    if (IsTranslation(state_.transform) && RoundFloat(width) % 2 == 1) {
        const PointF shift = state_.transform.TransformPoint({});
        for (PointF& point : points) {
            // Rounding is done in device pixels and the shift taken off again. With a shift of
            // 0.3, x = 10 becomes 10.2, which lands on 10.5 and fills the pixel from 10 to 11 at
            // width 1.
            point = PointF{std::floor(point.x + shift.x) + 0.5f, std::floor(point.y + shift.y) + 0.5f} - shift;
        }
        // A horizontal or vertical line also begins and ends on the border of a pixel.
        if (points.size() == 2 && (points[0].x == points[1].x || points[0].y == points[1].y)) {
            // Both ends move back by half a pixel along the line. One from x = 10 to 20 was
            // snapped to 10.5 and 20.5 and now covers exactly the pixels 10 to 19.
            const PointF back = points[0].y == points[1].y ? PointF{0.5f, 0} : PointF{0, 0.5f};
            points = {points[0] - back, points[1] - back};
        }
    }
    GraphicsPath path;
    closed ? path.AddPolygon(points) : path.AddLines(points);
    StrokePath(paint, path, width, style);
}

void GraphicsContext::DrawLine(const Paint& paint, float x1, float y1, float x2, float y2, float width,
                               const StrokeStyle* style) {
    StrokeOnPixels(paint, {{x1, y1}, {x2, y2}}, false, width, style);
}

// The right and bottom edges are snapped like the others, so at width 1 a rectangle from 0 to 10
// marks pixels 0 and 10 and is eleven pixels wide in all.
void GraphicsContext::DrawRectangle(const Paint& paint, const RectF& rect, float width, const StrokeStyle* style) {
    StrokeOnPixels(paint, {rect.TopLeft(), {rect.right, rect.top}, rect.BottomRight(), {rect.left, rect.bottom}}, true,
                   width, style);
}

void GraphicsContext::DrawBlackFrame(float x, float y, float width, float height) {
    DrawRectangle(colors::Black, RectF::FromSize(x, y, width, height));
}

void GraphicsContext::DrawLineInLineColor(float x1, float y1, float x2, float y2) {
    DrawLine(lineColor, x1, y1, x2, y2, lineWidth, &lineStyle);
}

void GraphicsContext::DrawRectInLineColor(const RectF& rect) {
    DrawRectangle(lineColor, rect, lineWidth, &lineStyle);
}

// A polyline of only two points is treated like a single line, including the half pixel taken off
// a horizontal or vertical one.
void GraphicsContext::DrawPolylineInLineColor(std::span<const POINT> points) {
    std::vector<PointF> corners;
    for (const POINT& point : points) {
        corners.push_back({static_cast<float>(point.x), static_cast<float>(point.y)});
    }
    StrokeOnPixels(lineColor, std::move(corners), false, lineWidth, &lineStyle);
}

// Null stands for the font currently selected into the device context, read at the time of the
// call; later selections are not followed.
void GraphicsContext::SetFontFromGdiFont(HFONT font) {
    font_ = FontSpecFromGdiFont(font ? font : static_cast<HFONT>(GetCurrentObject(dc_, OBJ_FONT)));
}

// Converted anew on each use, so drawing and measuring both follow a change of font at once.
FontSpec GraphicsContext::WorldFont() const {
    return InWorldUnits(font_, dotsPerInch_);
}

// The spacing chosen here must match the one used for measuring: typographic text goes with
// MeasureTextTypographic, padded text with MeasureTextFormatted.
void GraphicsContext::DrawTextWith(TextSpacing spacing, const RectF& rect, const TextFormat& format,
                                   std::wstring_view text, const Paint& paint) {
    if (!text.empty()) {
        WithPaint(renderer_, paint,
                  [&](const Paint& plain) { renderer_->DrawText(plain, text, WorldFont(), rect, format, spacing); });
    }
}

void GraphicsContext::DrawTextTypographic(const RectF& rect, const TextFormat& format, std::wstring_view text,
                                          const Paint& paint) {
    DrawTextWith(TextSpacing::Typographic, rect, format, text, paint);
}

void GraphicsContext::DrawTextTypographicN(size_t count, const RectF& rect, const TextFormat& format,
                                           std::wstring_view text, const Paint& paint) {
    DrawTextTypographic(rect, format, FirstCharacters(text, count), paint);
}

void GraphicsContext::DrawTextFormatted(const RectF& rect, const TextFormat& format, std::wstring_view text,
                                        const Paint& paint) {
    DrawTextWith(TextSpacing::Padded, rect, format, text, paint);
}

// The rectangle has no size, so only its corner counts and the format must neither wrap nor clip.
// DrawString does the same with padded spacing, which sets its text slightly further right from
// the same point.
void GraphicsContext::DrawStringAt(PointF topLeft, std::wstring_view text, const Paint& paint) {
    DrawTextTypographic(RectF::FromSize(topLeft.x, topLeft.y, 0, 0), UnboundedText, text, paint);
}

void GraphicsContext::DrawString(std::wstring_view text, int x, int y) {
    DrawTextFormatted(RectF::FromSize(static_cast<float>(x), static_cast<float>(y), 0, 0), UnboundedText, text,
                      textColor);
}

void GraphicsContext::DrawTextInRect(std::wstring_view text, const RectF& rect, TextAlign hAlign, TextAlign vAlign) {
    DrawTextFormatted(rect, {.hAlign = hAlign, .vAlign = vAlign, .trimming = TextTrimming::Character}, text, textColor);
}

// Stroking comes first so that the fill covers the inner half of the stroke: with an opaque fill,
// a stroke 4 wide shows 2 outside the letters. The winding rule keeps overlapping contours of a
// glyph filled. The origin is rounded up, so 10.2 becomes 11.
void GraphicsContext::DrawOutlinedText(std::wstring_view text, PointF point, const TextFormat& format,
                                       const Paint& stroke, const Paint& fill, float strokeWidth) {
    GraphicsPath outlines(FillMode::Winding);
    AddTextToPath(outlines, text, WorldFont(), RectF::FromSize(std::ceil(point.x), std::ceil(point.y), 0, 0), format);
    StrokePath(stroke, outlines, strokeWidth);
    FillPath(fill, outlines);
}

SizeF GraphicsContext::MeasureTextTypographic(std::wstring_view text, float wrapWidth) const {
    return MeasureString(text, WorldFont(), TextSpacing::Typographic, wrapWidth);
}

SizeF GraphicsContext::MeasureTextTypographicN(size_t count, std::wstring_view text, float wrapWidth) const {
    return MeasureTextTypographic(FirstCharacters(text, count), wrapWidth);
}

SizeF GraphicsContext::MeasureTextFormatted(std::wstring_view text, float wrapWidth) const {
    return MeasureString(text, WorldFont(), TextSpacing::Padded, wrapWidth);
}

// Rounded up so that the text fits into the whole number returned: a width of 41.2 gives 42. The
// padding is included, as in DrawString.
int GraphicsContext::MeasureStringWidth(std::wstring_view text) const {
    return CeilFloat(MeasureTextFormatted(text).width);
}

int GraphicsContext::MeasureStringHeight(std::wstring_view text, int wrapWidth) const {
    return CeilFloat(MeasureTextFormatted(text, static_cast<float>(wrapWidth)).height);
}

void GraphicsContext::DrawRasterImage(const RasterImage& image, float x, float y, float width, float height,
                                      float opacity, ImageQuality quality) {
    if (renderer_ && image.IsValid()) {
        renderer_->DrawImage(image, RectF::FromSize(x, y, width, height), opacity, quality);
    }
}

void GraphicsContext::DrawGdiBitmap(HBITMAP bitmap, float x, float y, float width, float height) {
    // The converted image is a temporary that ends with this statement, and the conversion is
    // repeated on each call.
    DrawRasterImage(BitmapToRasterImage(bitmap), x, y, width, height);
}

}  // namespace vesk
