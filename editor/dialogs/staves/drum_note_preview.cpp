/*
 * Paints a numbered five-line staff with one quarter note on it. ShowNote only stores the shape
 * and position and asks for a repaint; DrawContent then puts the origin at the control's centre
 * and scales the drawing so that the staff is one unit high.
 */
#include "editor/dialogs/staves/drum_note_preview.h"

#include "score/engrave/symbols/glyph_lookup.h"
#include "vesk/core/format.h"
#include "vesk/graphics/gdiplus_canvas.h"

// Lengths are in staff units, from the middle of the staff.

namespace varnelo {
namespace {

constexpr int TopLinePosition = 8;
constexpr float HalfSpace = 0.125f;

// Y grows downwards, so higher positions give smaller values: with the middle line at 4, position
// 8 gives (4 - 8) * 0.125 = -0.5.
float PositionY(int position) {
    return static_cast<float>(MiddleLinePosition - position) * HalfSpace;
}

void DrawLineAt(const Painter& painter, int position, float halfLength) {
    painter.Line({-halfLength, PositionY(position)}, {halfLength, PositionY(position)}, ThinLineWidth);
}

void DrawPreviewStaff(const Painter& painter) {
    const FontSpec font = DefaultTextFont(2 * HalfSpace);
    for (int position = 0; position <= TopLinePosition; position += 2) {
        DrawLineAt(painter, position, 0.5f);
        // The number's box runs from -0.825 to -0.5 and so ends where the line begins.
        painter.CentredText(Format(L"%d", position), font,
                            RectF::FromSize(-0.825f, PositionY(position) - HalfSpace, 0.325f, 2 * HalfSpace));
    }
}

void DrawPreviewNote(const Painter& painter, NoteheadGroup shape, int position) {
    constexpr float HalfLedger = 0.25f;
    // Position 12 gets ledger lines at 10 and 12, and position 11 only the one at 10. Inside the
    // staff neither loop runs.
    for (int line = TopLinePosition + 2; line <= position; line += 2) DrawLineAt(painter, line, HalfLedger);
    for (int line = -2; line >= position; line -= 2) DrawLineAt(painter, line, HalfLedger);

    const Painter note = painter.At({0, PositionY(position)});
    note.Fill(NoteheadShapeGlyph(shape, DurationCode::Quarter));

    constexpr float HalfHead = 0.1625f;
    constexpr float StemStart = 0.05f;
    const bool down = position >= MiddleLinePosition;
    // From the middle line up, the stem hangs at the head's left edge from 0.05 to 1; below it,
    // the stem stands at the right edge from -1 to -0.05.
    note.Fill(RectF::FromSize(down ? -HalfHead : HalfHead - ThinLineWidth, down ? StemStart : -1, ThinLineWidth,
                              1 - StemStart));
}

}  // namespace

void DrumKitPreviewControl::ShowNote(NoteheadGroup shape, int position) {
    shape_ = shape;
    position_ = position;
    InvalidateAll();
}

float DrumKitPreviewControl::StaffHeight() const {
    // The staff is 12 mm high: about 45 pixels at 96 DPI, which makes the natural height 118.
    constexpr float Inches = 12 / 25.4f;
    return static_cast<float>(GetDpi()) * Inches;
}

int DrumKitPreviewControl::NaturalHeight() const {
    // Notes at positions -4 and 12 are centred one unit from the middle, and 1.3 units each way
    // leave room for their heads.
    return RoundFloat(2.6f * StaffHeight());
}

void DrumKitPreviewControl::DrawContent(GraphicsContext& context) {
    context.Clear(colors::White);
    if (shape_ == NoteheadGroup::None) return;
    const SavedGraphicsState state(context);
    GdiPlusCanvas canvas(context);
    const float scale = StaffHeight();
    const Painter painter(canvas, Matrix4::Affine(scale, 0, 0, scale, Width() / 2.0f, Height() / 2.0f), colors::Black);
    DrawPreviewStaff(painter);
    DrawPreviewNote(painter, shape_, position_);
}

}  // namespace varnelo
