/*
 * Sizes and paints staff texts, tempo words, dynamics and handbell marks. The text classes share
 * one padded measurement but differ in units: staff texts are laid out at scale 1, tempo words in
 * staff units, and palette items in the units of their frame. The glyph classes only choose a
 * glyph and its size.
 */
#include "score/engrave/objects/texts/text_objects.h"

#include "score/engrave/symbols/glyph_lookup.h"
#include "score/engrave/symbols/score_text.h"

namespace varnelo {
namespace {

/// Room for the caret after a staff text, in millimetres.
constexpr float CaretRoom = 1;
// Of a palette item, in its own units.
constexpr float FrameMargin = 6;
constexpr float FrameLineWidth = 1;

/// Empty for an empty text.
RectF PaddedTextBox(const WideString& text, const FontSpec& font, float extraWidth = 0) {
    const SizeF size = MeasurePaddedText(text, font);
    return text.empty() ? RectF{} : RectF{0, 0, size.width + extraWidth, size.height};
}

float SymbolSizeAt(const StaffMeasure* place) {
    const Score* score = place ? place->GetScore() : nullptr;
    return score ? score->staffSize * score->spacingFactor : DefaultStaffSize;
}

}  // namespace

void StaffTextObject::Layout() {
    SetRect(PaddedTextBox(Element().text, Element().font, CaretRoom), 1);
}

void StaffTextObject::Paint(const Painter& painter) const {
    painter.Text(Element().text, Element().font, GetRect());
}

RectF BarTextObject::TextBox() const {
    return PaddedTextBox(Element().text, Element().font);
}

void BarTextObject::Layout() {
    SetRect(TextBox(), StaffSizeOf(Element().owner));
}

void BarTextObject::Paint(const Painter& painter) const {
    // Uses the text's own box and not GetRect, because in FittedBarTextObject the latter is the
    // whole frame.
    painter.Text(Element().text, Element().font, TextBox());
}

// Both values are stored before Place because Layout reads them.
void FittedBarTextObject::SetFrame(const RectF& frame, float maxScale) {
    frame_ = frame.Size();
    maxScale_ = maxScale;
    Place(frame.TopLeft());
}

void FittedBarTextObject::Layout() {
    const RectF text = Scaled(TextBox(), DefaultStaffSize);
    fitScale_ = 1;
    if (!text.IsEmpty()) {
        // The tighter direction decides. A 112 by 52 frame leaves 100 by 40, so text of 50 by 10
        // gets min(2, 4) = 2. A frame side below 12 makes the scale negative, and Paint then
        // leaves the text out.
        fitScale_ = std::min((frame_.width - 2 * FrameMargin) / text.Width(),
                             (frame_.height - 2 * FrameMargin) / text.Height());
    }
    if (maxScale_ > 0) {
        fitScale_ = std::min(fitScale_, maxScale_);
    }
    SetRect({0, 0, frame_.width, frame_.height}, 1);
}

void FittedBarTextObject::Paint(const Painter& painter) const {
    if (drawFrame) {
        GraphicsPath frame;
        frame.AddRectangle(0, 0, frame_.width, frame_.height);
        painter.Stroke(frame, FrameLineWidth);
    }
    if (fitScale_ > 0) {
        // Centres the text on the origin, scales it, then moves it to the frame's centre.
        // DefaultStaffSize has to match the factor used in Layout.
        BarTextObject::Paint(
            painter.At(GetRect().Centre()).Scaled(fitScale_ * DefaultStaffSize).At(-TextBox().Centre()));
    }
}

void DynamicObject::Layout() {
    SetGlyph(DynamicGlyph(Element().kind), SymbolSizeAt(Element().owner));
}

void HandbellSymbolElement::Layout() {
    SetGlyph(HandbellGlyph(Element().kind), SymbolSizeAt(Element().owner));
}

}  // namespace varnelo
