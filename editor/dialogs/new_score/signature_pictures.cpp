/*
 * Draws small pieces of staff with a key or a time signature. DrawStaff paints the lines and hands
 * back a painter whose unit, in both directions, is the height of the staff: y is 0 at the top
 * line and 1 at the bottom line. Everything after that is placed in those units.
 */
#include "editor/dialogs/new_score/signature_pictures.h"

#include "score/engrave/objects/measure/signature_objects.h"
#include "score/engrave/symbols/glyph_lookup.h"
#include "vesk/graphics/gdiplus_canvas.h"

namespace varnelo {
namespace {

constexpr int StaffSpaces = 4;
constexpr Color StaffLineColour{150, 150, 150};

/// Draws the lines of a staff across an area, on whole pixels, and answers a painter in staff units from its top left.
Painter DrawStaff(GdiPlusCanvas& canvas, SIZE area, float shareOfHeight) {
    // Rounding the space, not the whole height, keeps the lines equally far apart. For half of 100
    // pixels the space is 12.5, rounded to 13; the staff is then 52 high and its lines lie at 24,
    // 37, 50, 63 and 76.
    const float space = std::round(shareOfHeight * static_cast<float>(area.cy) / StaffSpaces);
    const float height = space * StaffSpaces;
    const float top = std::floor((static_cast<float>(area.cy) - height) / 2);
    for (int line = 0; line <= StaffSpaces; ++line) {
        canvas.FillRect(StaffLineColour, 0, top + space * static_cast<float>(line), static_cast<float>(area.cx), 1);
    }
    // The extra half pixel puts the origin in the middle of the top line, which is one pixel
    // thick.
    return {canvas, Matrix4::Affine(height, 0, 0, height, 0, top + 0.5f) * canvas.Context().GetTransform(),
            colors::Black};
}

// Positions count half spaces upwards from the bottom line: 0 gives 1, 8 gives 0, and the clef at
// 2 gives 0.75, the second line from below.
float HeightOfPosition(int position) {
    return 1 - static_cast<float>(position) / (2 * StaffSpaces);
}

void DrawKey(const Painter& staff, Key key) {
    constexpr int ClefPosition = 2;
    constexpr float ClefLeft = 0.15f;
    constexpr float KeyLeft = 1.05f;
    staff.At({ClefLeft, HeightOfPosition(ClefPosition)}).Fill(Glyph::GClef);

    const int count = KeyAccidentalCount(key);
    // A key without accidentals skips the loop, and with it the division by zero.
    for (int index = 0; index < count; ++index) {
        const float x = KeyLeft + KeySignatureWidth(key) * static_cast<float>(index) / static_cast<float>(count);
        staff.At({x, HeightOfPosition(KeyAccidentalPosition(Clef::Treble, index, key))})
            .Fill(AccidentalGlyph(KeyAccidental(key)));
    }
}

}  // namespace

RasterImage DrawKeyPicture(Key key, SIZE size) {
    RasterImage image(PixelFormat::Bgra32, size.cx, size.cy);
    {
        GraphicsContext context(image);
        context.Clear(colors::Transparent);
        GdiPlusCanvas canvas(context);
        DrawKey(DrawStaff(canvas, size, 0.5f), key);
    }
    return image;
}

void TimeSignaturePicture::DrawContent(GraphicsContext& context) {
    FillParentBackground(context.Dc(), context.PaintRect());
    const SavedGraphicsState saved(context);
    GdiPlusCanvas canvas(context);
    constexpr float StaffShare = 0.8f;
    const Painter staff = DrawStaff(canvas, {Width(), Height()}, StaffShare);
    // Half the width in staff heights: a control of 160 by 100 has a staff 80 high, so its middle
    // is at 1.
    const float middle = static_cast<float>(Width()) / (2 * StaffShare * static_cast<float>(Height()));
    PaintTimeSignature(staff.At({middle - TimeSignatureBounds(signature_).Centre().x, 0}), signature_);
}

}  // namespace varnelo
