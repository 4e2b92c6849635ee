#include "editor/dialogs/new_score/template_thumbnail.h"

#include "score/engrave/build/score_pages.h"
#include "vesk/graphics/bitmaps.h"
#include "vesk/graphics/gdiplus_canvas.h"
#include "vesk/graphics/page_shadow.h"

namespace varnelo {
namespace {

// In millimetres.
constexpr float SheetMargin = 15;
constexpr float ShadowInset = 5;

constexpr Color ShadowColour = colors::Black.WithAlpha(120);

/// Draws an empty sheet in the middle of the image, and leaves the context in millimetres from its corner.
void DrawSheet(GraphicsContext& context, SIZE size, SizeF page) {
    const PointF room{static_cast<float>(size.cx), static_cast<float>(size.cy)};
    const float scale = std::min(room.x / (page.width + 2 * SheetMargin), room.y / (page.height + 2 * SheetMargin));
    const PointF corner = (room - PointF{page.width, page.height} * scale) / 2;
    context.Clear(colors::White);
    context.SetTransform(Matrix4::Affine(scale, 0, 0, scale, std::round(corner.x), std::round(corner.y)));

    const RectF sheet{0, 0, page.width, page.height};
    DrawPageShadow(sheet.Inflated(-ShadowInset), context, ShadowColour);
    context.FillRectWithBrush(sheet, colors::White);
}

}  // namespace

RasterImage DrawThumbnailPlaceholder(SIZE size) {
    // A tall blank sheet, which stands at the top left of the picture with its margin.
    constexpr SizeF Page{279, 432};
    const float scale = std::min(static_cast<float>(size.cx) / (Page.width + 2 * SheetMargin),
                                 static_cast<float>(size.cy) / (Page.height + 2 * SheetMargin));
    RasterImage image(PixelFormat::Bgra32, size.cx, size.cy);
    {
        GraphicsContext context(image);
        context.Clear(colors::White);
        context.SetTransform(Matrix4::Affine(scale, 0, 0, scale, SheetMargin * scale, SheetMargin * scale));
        const RectF sheet{0, 0, Page.width, Page.height};
        DrawPageShadow(sheet.Inflated(-ShadowInset), context, ShadowColour);
        context.FillRectWithBrush(sheet, colors::White);
    }
    return image;
}

RasterImage RenderTemplateThumbnail(const TemplateSource& source, SIZE size, TaskContext& task) {
    Score score;
    if (!LoadTemplate(source, score) || task.IsCancelled()) return {};
    const ScorePages pages(score);
    if (task.IsCancelled()) return {};

    // No line is drawn thinner than a pixel, which at the thumbnail's own size would make a staff a grey bar.
    constexpr int Oversampling = 3;
    const SIZE large{size.cx * Oversampling, size.cy * Oversampling};
    RasterImage image(PixelFormat::Bgra32, large.cx, large.cy);
    if (!image.IsValid() || task.IsCancelled()) return {};
    {
        GraphicsContext context(image);
        DrawSheet(context, large, pages.PageSize());
        GdiPlusCanvas canvas(context, true);
        pages.DrawPage(canvas, 0, Matrix4(context.GetTransform()));
    }
    return ResampleWithAlpha(image, size.cx, size.cy);
}

}  // namespace varnelo
