/*
 * Paints the sheet of a page with its number and watermark, and the heading texts that stand on
 * it. Both objects are laid out with a scale of 1, and the sheet takes its size from the score.
 * The white sheet is filled first because it would cover whatever was painted before it.
 */
#include "score/engrave/objects/page/page_object.h"

#include "score/engrave/objects/page/watermark.h"
#include "vesk/core/features.h"

namespace varnelo {
namespace {

// In millimetres.
constexpr float PageNumberSize = 4.23333f;
constexpr float PageNumberMargin = 12.7f;

TextAlign AlignmentOf(HeadingKind kind) {
    switch (kind) {
        case HeadingKind::Left:
            return TextAlign::Near;
        case HeadingKind::Right:
            return TextAlign::Far;
        default:
            return TextAlign::Centre;
    }
}

}  // namespace

// The first page does not consult the page number mode: it shows its number only in output, when
// the footer is empty, and not on a single page with the feature switched on.
bool PageObject::ShowPageNumber(bool forOutput) const {
    const Score& score = *page_->score;
    if (page_->index == 0) {
        return forOutput && score.Heading(HeadingKind::Footer).text.empty() &&
               !(score.PageCount() == 1 && IsFeatureOn(Feature::Nopagenum));
    }
    // The index counts from 0, so index 2 is page 3 and odd.
    const bool odd = page_->index % 2 == 0;
    switch (score.pageNumberMode) {
        case PageNumberMode::None:
            return false;
        case PageNumberMode::OddPages:
            return odd;
        case PageNumberMode::EvenPages:
            return !odd;
        default:
            return true;
    }
}

void PageObject::Layout() {
    SetRect({0, 0, page_->score->pageWidth, page_->score->pageHeight}, 1);
}

void PageObject::Paint(const Painter& painter) const {
    const RectF& sheet = GetRect();
    painter.Coloured(colors::White).Fill(sheet);
    if (ShowPageNumber(painter.ForOutput())) {
        painter.Text(std::to_wstring(page_->index + 1), DefaultTextFont(PageNumberSize),
                     {0, 0, sheet.right, sheet.bottom - PageNumberMargin}, TextAlign::Centre, TextAlign::Far);
    }
    const Watermark& watermark = page_->score->watermark;
    if (painter.ForOutput() || watermark.showOnScore) {
        DrawWatermark(painter, sheet.Size(), watermark);
    }
}

void HeadingTextObject::Layout() {
    SetRect({0, 0, Element().width, Element().height}, 1);
}

void HeadingTextObject::Paint(const Painter& painter) const {
    painter.Text(Element().text, Element().font, GetRect(), AlignmentOf(Element().kind));
}

}  // namespace varnelo
