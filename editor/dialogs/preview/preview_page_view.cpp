/*
 * Draws one page of the score on a white sheet in the middle of a grey desk. The owner supplies
 * the paper and the scale through SetSheet and the page through ShowPage; both only store values
 * and ask for a repaint, and the geometry is worked out anew in DrawContent. The pages are held by
 * reference and must outlive the view.
 */
#include "editor/dialogs/preview/preview_page_view.h"

#include <cmath>

#include "vesk/graphics/gdiplus_canvas.h"

namespace varnelo {

void PreviewPageView::ShowPage(int index) {
    if (index < 0 || index >= pages_.PageCount()) return;
    index_ = index;
    InvalidateAll();
}

void PreviewPageView::SetSheet(SizeF paper, float scale) {
    // Absorbs rounding in computed sizes, so that an equal sheet does not cause a repaint.
    constexpr float Tolerance = 0.0001f;
    const bool same = std::abs(paper.width - paper_.width) <= Tolerance &&
                      std::abs(paper.height - paper_.height) <= Tolerance && std::abs(scale - scale_) <= Tolerance;
    paper_ = paper;
    scale_ = scale;
    if (!same) InvalidateAll();
}

void PreviewPageView::DrawContent(GraphicsContext& context) {
    constexpr Color Desk{172, 172, 172};
    constexpr int Border = 30;
    context.Clear(Desk);
    // Leaves the bare desk until a paper is set, which also keeps the divisions below from
    // dividing by zero, and when the border takes all the room.
    if (paper_.width <= 0 || paper_.height <= 0 || std::min(Width(), Height()) <= Border) return;

    const auto centred = [this](SizeF size, float factor) {
        return RectF::FromSize((Width() - size.width * factor) / 2, (Height() - size.height * factor) / 2,
                               size.width * factor, size.height * factor);
    };
    // The tighter direction decides. In a control of 630 by 830, paper of 210 by 297 allows 600 /
    // 210 = 2.86 and 800 / 297 = 2.69, so 2.69 is used.
    const float pixelsPerMillimetre = std::min((Width() - Border) / paper_.width, (Height() - Border) / paper_.height);
    const RectF sheet = centred(paper_, pixelsPerMillimetre);
    // The user's scale enlarges the page but not the sheet, so a page may reach beyond the paper.
    const float factor = pixelsPerMillimetre * scale_;
    const RectF page = centred(pages_.PageSize(), factor);

    const SavedGraphicsState state(context);
    context.FillRectWithBrush(sheet, colors::White);
    context.SetClip(sheet);
    context.SetClip(page);
    GdiPlusCanvas canvas(context, true);
    pages_.DrawPage(canvas, index_, Matrix4::Affine(factor, 0, 0, factor, page.left, page.top), sheet);
}

}  // namespace varnelo
