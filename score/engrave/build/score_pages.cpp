/*
 * Builds a score into a scene of its own and draws single pages from it, onto a canvas or into a
 * bitmap. Construction and each later update build over the same root, so drawing shows the score
 * as it was at the last build, while page count and page size are read from the score at the time
 * of the call.
 */
#include "score/engrave/build/score_pages.h"

#include "score/engrave/build/scene_build.h"
#include "vesk/graphics/gdiplus_canvas.h"
#include "vesk/graphics/graphics_context.h"

namespace varnelo {

ScorePages::ScorePages(Score& score, LayoutObjectOwner* owner) : score_(score) {
    Update();
    // A scene is built without an owner, so only an owner that there is needs a visit to every object.
    if (owner) root_.SetOwnerRecursive(owner);
}

void ScorePages::Update() {
    BuildScene(score_, root_);
}

int ScorePages::PrintedPageCount() const {
    const int count = PageCount();
    // One trailing page at most is dropped: of three pages where the last two have no events, two
    // are printed.
    return count > 1 && !score_.GetPage(count - 1)->HasEvents() ? count - 1 : count;
}

void ScorePages::DrawPage(Canvas& canvas, int pageIndex, const Matrix4& transform) const {
    DrawPage(canvas, pageIndex, transform, transform.TransformBounds({0, 0, score_.pageWidth, score_.pageHeight}));
}

void ScorePages::DrawPage(Canvas& canvas, int pageIndex, const Matrix4& transform, const RectF& clip) const {
    const Page* page = score_.GetPage(pageIndex);
    // A page that is in the score but has no object in the scene yet draws nothing either.
    if (const LayoutObject* sheet = page ? FindObject(root_, page->layout) : nullptr) {
        sheet->DrawTree(canvas, transform, clip);
    }
}

RasterImage ScorePages::RenderPage(int pageIndex, float dotsPerInch, bool forOutput) const {
    constexpr float MillimetresPerInch = 25.4f;
    if (!score_.GetPage(pageIndex)) return {};
    // Pixels per millimetre: 254 dots per inch give 10, so a page 210 wide becomes 2100 pixels
    // wide, at 10000 dots per metre.
    const float scale = dotsPerInch / MillimetresPerInch;
    RasterImage image(PixelFormat::Bgr24, CeilFloat(score_.pageWidth * scale), CeilFloat(score_.pageHeight * scale));
    if (!image.IsValid()) return image;
    const int dotsPerMetre = RoundFloat(scale * 1000);
    image.SetResolution(dotsPerMetre, dotsPerMetre);
    image.FillColour(colors::White);
    {
        // The block ends the canvas and then the context before the image is returned.
        GraphicsContext context(image);
        GdiPlusCanvas canvas(context, forOutput);
        DrawPage(canvas, pageIndex, Matrix4::Affine(scale, 0, 0, scale, 0, 0));
    }
    return image;
}

}  // namespace varnelo
