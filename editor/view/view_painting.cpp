/*
 * Paints what goes under and over the scene: the desk with its page shadows, and see-through boxes
 * over selected bars. Lengths start out in page millimetres and pass through the viewport, so that
 * they can be compared with the paint rectangle in client pixels. A selection that runs over
 * several systems becomes one box in each.
 */
#include "editor/view/view_painting.h"

#include "editor/view/handles/staff_points.h"
#include "vesk/graphics/page_shadow.h"

namespace varnelo {
namespace {

constexpr Color ShadowColour{0, 0, 0, 56};
constexpr float ShadowReach = 26;  // Pixels.
constexpr uint8_t SelectionAlpha = 40;
/// How far a selected bar's box reaches beyond its outer lines, in staff units.
constexpr float BarBoxMargin = 0.25f;

}  // namespace

RectF PageRect(const Page& page) {
    return RectF::FromSize(page.Origin().x, page.Origin().y, page.score->pageWidth, page.score->pageHeight);
}

void PaintBackground(GraphicsContext& context, const Viewport& viewport, const Score& score, Color background) {
    const RectF area = ToRectF(context.PaintRect());
    std::vector<RectF> sheets;
    for (const Page& page : score.Pages()) {
        const RectF sheet = viewport.Matrix().TransformRect(PageRect(page));
        // Most repaints lie wholly on one page, which covers them itself.
        if (sheet.Inflated(-1).Intersection(area) == area) return;
        if (sheet.Inflated(ShadowReach).Intersects(area)) sheets.push_back(sheet);
    }
    // The desk comes first, since the fill takes up the whole area and would cover the shadows.
    context.FillRectWithBrush(area, background);
    for (const RectF& sheet : sheets) DrawPageShadow(sheet, context, ShadowColour);
}

void PaintBarRange(GraphicsContext& context, const Viewport& viewport, const Score& score, const BarRange& bars) {
    for (const System& system : score.Systems()) {
        // The part of the range that this system holds. For bars 3 to 9, a system of bars 6 to 11
        // gives 6 to 9; one of bars 12 to 15 gives 12 to 9, which is empty and skipped.
        const int first = std::max(bars.first, system.firstMeasure);
        const int last = std::min(bars.Last(), system.firstMeasure + system.measureCount - 1);
        if (first > last || (bars.staff != BarRange::AllStaves && !system.ShowsStaff(bars.staff))) continue;
        const RectF run = BarRect(score.measures[first], bars.staff).Union(BarRect(score.measures[last], bars.staff));
        const RECT box = viewport.PageRectToPixels(run.Inflated(0, BarBoxMargin * score.staffSize));
        // The extra pixel allows for the frame, which runs along the edge of the box.
        if (ToRectF(box).Inflated(1).Intersects(ToRectF(context.PaintRect()))) PaintSelectionBox(context, box);
    }
}

void PaintSelectionBox(GraphicsContext& context, const RECT& box) {
    context.FillRectWithBrush(ToRectF(box), SelectedColour.WithAlpha(SelectionAlpha));
    context.DrawRectangle(SelectedColour, ToRectF(box));
}

}  // namespace varnelo
