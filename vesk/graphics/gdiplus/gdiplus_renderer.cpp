/*
 * Implements Renderer on a GDI+ graphics object made from a device context or a raster image.
 * Drawing calls build the brushes, pens and paths they need and release them when done. The
 * transform is held both by the base class and by the graphics object, so that the clip methods
 * can lift it for a moment and put it back. Saved clips form a stack of regions. If no graphics
 * object can be made, the factories return null.
 */
#include "../renderer.h"
#include "gdiplus_objects.h"
#include "gdiplus_text.h"
#include "vesk/graphics/render_engine.h"
#include "vesk/image/gdiplus_bitmap.h"
#include "vesk/image/image_conversion.h"

namespace vesk {
namespace {

using UniqueGpRegion = UniqueHandle<Gdiplus::GpRegion*, flat::GdipDeleteRegion>;
using UniqueGpImageAttributes = UniqueHandle<Gdiplus::GpImageAttributes*, flat::GdipDisposeImageAttributes>;

Gdiplus::InterpolationMode InterpolationOf(ImageQuality quality) {
    switch (quality) {
        case ImageQuality::NearestNeighbour:
            return Gdiplus::InterpolationModeNearestNeighbor;
        case ImageQuality::HighQualityBilinear:
            return Gdiplus::InterpolationModeHighQualityBilinear;
        case ImageQuality::Bicubic:
            return Gdiplus::InterpolationModeBicubic;
        case ImageQuality::HighQualityBicubic:
            return Gdiplus::InterpolationModeHighQualityBicubic;
        default:
            // Serves for plain bilinear and for any value not listed above.
            return Gdiplus::InterpolationModeBilinear;
    }
}

UniqueGpImageAttributes MakeImageAttributes(float opacity) {
    UniqueGpImageAttributes attributes;
    flat::GdipCreateImageAttributes(attributes.put());
    // Mirroring keeps the edge pixels from being mixed with what lies outside the image.
    flat::GdipSetImageAttributesWrapMode(attributes.get(), Gdiplus::WrapModeTileFlipXY, colors::Black.Argb(), FALSE);
    if (!NearlyEqualEpsilon(opacity, 1)) {
        // GDI+ multiplies red, green, blue, alpha and 1 as a row by this matrix. It is the
        // identity but for the alpha entry, so an opacity of 0.5 turns an alpha of 200 into 100. A
        // fully opaque image goes without it.
        const Gdiplus::ColorMatrix fade{{{1}, {0, 1}, {0, 0, 1}, {0, 0, 0, opacity}, {0, 0, 0, 0, 1}}};
        flat::GdipSetImageAttributesColorMatrix(attributes.get(), Gdiplus::ColorAdjustTypeDefault, TRUE, &fade, nullptr,
                                                Gdiplus::ColorMatrixFlagsDefault);
    }
    return attributes;
}

class GdiPlusRenderer final : public Renderer {
public:
    GdiPlusRenderer(UniqueGpGraphics graphics, GdiPlusBitmap bitmap)
        : bitmap_(std::move(bitmap)), graphics_(std::move(graphics)) {
        // By default a printer's graphics object counts in a display unit instead of device
        // pixels.
        flat::GdipSetPageUnit(Graphics(), Gdiplus::UnitPixel);
        // Whole coordinates then lie on the edges of pixels rather than at their centres, so an
        // antialiased box from 0 to 10 covers exactly ten pixels without blurred borders.
        flat::GdipSetPixelOffsetMode(Graphics(), Gdiplus::PixelOffsetModeHalf);
        SetSmoothing(true, false);
    }

    void SetTransform(const Matrix4& transform) override {
        // The base class remembers the transform for Transform(), from which the clip methods
        // restore it.
        Renderer::SetTransform(transform);
        ApplyTransform(transform);
    }

    void SetSmoothing(bool antialias, bool clearType) override {
        flat::GdipSetSmoothingMode(Graphics(),
                                   antialias ? Gdiplus::SmoothingModeAntiAlias : Gdiplus::SmoothingModeNone);
        // ClearType takes precedence and applies to text even when antialiasing is off for shapes.
        flat::GdipSetTextRenderingHint(Graphics(), clearType   ? Gdiplus::TextRenderingHintClearTypeGridFit
                                                   : antialias ? Gdiplus::TextRenderingHintAntiAlias
                                                               : Gdiplus::TextRenderingHintSingleBitPerPixelGridFit);
    }

    // A region is read and set in world units, so both happen without the transform.
    void PushClip() override {
        // The reference stays valid because nothing else is added to the vector before its last
        // use.
        UniqueGpRegion& saved = savedClips_.emplace_back();
        flat::GdipCreateRegion(saved.put());
        ApplyTransform({});
        flat::GdipGetClip(Graphics(), saved.get());
        // ApplyTransform({}) changed only the graphics object, so Transform() still returns the
        // caller's matrix.
        ApplyTransform(Transform());
    }

    void PopClip() override {
        // A pop without a matching push changes nothing.
        if (savedClips_.empty()) {
            return;
        }
        ApplyTransform({});
        // Replacing, not intersecting, undoes whatever CombineClip or ResetClip did since the
        // push.
        flat::GdipSetClipRegion(Graphics(), savedClips_.back().get(), Gdiplus::CombineModeReplace);
        ApplyTransform(Transform());
        savedClips_.pop_back();
    }

    // The saved regions stay on the stack, so a later PopClip still restores its clip.
    void ResetClip() override { flat::GdipResetClip(Graphics()); }

    void CombineClip(const GraphicsPath& path, ClipOperation operation) override {
        const bool excludes = operation == ClipOperation::Exclude;
        // Unlike a region, the path is meant in the current coordinates, so here the transform
        // stays on.
        flat::GdipSetClipPath(Graphics(), MakeGpPath(path).get(),
                              excludes ? Gdiplus::CombineModeExclude : Gdiplus::CombineModeIntersect);
    }

    void Clear(const Color& color) override { flat::GdipGraphicsClear(Graphics(), color.Argb()); }

    void FillRect(const Paint& paint, const RectF& rect) override {
        flat::GdipFillRectangle(Graphics(), MakeGpBrush(paint, rect).get(), rect.left, rect.top, rect.Width(),
                                rect.Height());
    }

    void FillPath(const Paint& paint, const GraphicsPath& path) override {
        flat::GdipFillPath(Graphics(), MakeGpBrush(paint, path.GetBounds()).get(), MakeGpPath(path).get());
    }

    void StrokePath(const Paint& paint, const GraphicsPath& path, float width, const StrokeStyle* style) override {
        // A line reaches outside the bounds of its path by half its width, and further at mitred
        // corners. The margin of a whole width lets a gradient cover that part too.
        const UniqueGpBrush brush = MakeGpBrush(paint, path.GetBounds().Inflated(width));
        flat::GdipDrawPath(Graphics(), MakeGpPen(brush.get(), width, style).get(), MakeGpPath(path).get());
    }

    void DrawImage(const RasterImage& image, const RectF& rect, float opacity, ImageQuality quality) override {
        // Relies on the order of PixelFormat: formats up to Xrgb1555 are handed over as they are,
        // later ones are first converted to Bgra32.
        const bool sharable = image.Format() <= PixelFormat::Xrgb1555;
        // Kept in a variable of its own because the bitmap made below shares its pixels, which
        // must last until the drawing is done.
        const RasterImage converted = sharable ? RasterImage() : ConvertedImage(image, PixelFormat::Bgra32);
        flat::GdipSetInterpolationMode(Graphics(), InterpolationOf(quality));
        // The source box is the whole image in pixels, so rect alone decides how far it is
        // stretched.
        flat::GdipDrawImageRectRect(Graphics(), ShareWithGdiPlus(sharable ? image : converted).get(), rect.left,
                                    rect.top, rect.Width(), rect.Height(), 0, 0, static_cast<float>(image.Width()),
                                    static_cast<float>(image.Height()), Gdiplus::UnitPixel,
                                    MakeImageAttributes(opacity).get(), nullptr, nullptr);
    }

    void DrawText(const Paint& paint, std::wstring_view text, const FontSpec& font, const RectF& rect,
                  const TextFormat& format, TextSpacing spacing) override {
        // Whoever measures a text must also place it, on a printer as well.
        if (ActiveRenderEngine() != RenderEngine::GdiPlus) {
            // The base class draws the text when another engine is active.
            Renderer::DrawText(paint, text, font, rect, format, spacing);
            return;
        }
        DrawWithGdiPlus(Graphics(), MakeGpBrush(paint, rect).get(), text, font, rect, format, spacing);
    }

    // Waits until pending drawing is finished, so that the pixels or the context can then be used
    // by other means.
    void Flush() override { flat::GdipFlush(Graphics(), Gdiplus::FlushIntentionSync); }

private:
    Gdiplus::GpGraphics* Graphics() const { return graphics_.get(); }
    void ApplyTransform(const Matrix4& transform) {
        flat::GdipSetWorldTransform(Graphics(), MakeGpMatrix(transform).get());
    }

    // Declared before graphics_ and so destroyed after it, since the graphics object draws on this
    // bitmap. It is null when drawing on a device context.
    GdiPlusBitmap bitmap_;
    UniqueGpGraphics graphics_;
    std::vector<UniqueGpRegion> savedClips_;
};

}  // namespace

std::unique_ptr<Renderer> NewGdiPlusRenderer(HDC dc) {
    UniqueGpGraphics graphics;
    flat::GdipCreateFromHDC(dc, graphics.put());
    return graphics ? std::make_unique<GdiPlusRenderer>(std::move(graphics), nullptr) : nullptr;
}

std::unique_ptr<Renderer> NewGdiPlusRenderer(RasterImage& image) {
    GdiPlusBitmap bitmap = ShareWithGdiPlus(image);
    UniqueGpGraphics graphics;
    flat::GdipGetImageGraphicsContext(bitmap.get(), graphics.put());
    // The renderer takes over the bitmap along with the graphics object. The image itself stays
    // with the caller and must outlive the renderer, as its pixels are shared.
    return graphics ? std::make_unique<GdiPlusRenderer>(std::move(graphics), std::move(bitmap)) : nullptr;
}

}  // namespace vesk
