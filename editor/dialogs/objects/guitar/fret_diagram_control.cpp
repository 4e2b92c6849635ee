/*
 * Draws a chord's diagram centred in the control, at a scale taken from the control's height, and
 * turns a left click into a string index and a row. Painting and hit testing both go through Scale
 * and Grid, so a click matches what is drawn only as long as the two keep sharing them.
 */
#include "editor/dialogs/objects/guitar/fret_diagram_control.h"

#include "score/engrave/objects/texts/chord_diagram_object.h"
#include "vesk/graphics/gdiplus_canvas.h"

namespace varnelo {

float FretDiagramControl::Scale() const {
    constexpr float GridShare = 2.0f / 3;
    constexpr int SpareDlu = 8;
    return (GridShare * static_cast<float>(Height()) - static_cast<float>(DluToPixelsY(SpareDlu))) /
           ChordDiagramObject::GridHeight;
}

RectF FretDiagramControl::Grid() const {
    // A chord without frets counts as one string, so the width becomes zero and not negative. Six
    // strings have five gaps.
    const int gaps = std::max<int>(chord_.Frets().size(), 1) - 1;
    const float width = ChordDiagramObject::StringDistance * Scale() * static_cast<float>(gaps);
    const float height = ChordDiagramObject::GridHeight * Scale();
    return RectF::FromSize(std::round((static_cast<float>(Width()) - width) / 2),
                           std::round((static_cast<float>(Height()) - height) / 2), width, height);
}

void FretDiagramControl::DrawContent(GraphicsContext& context) {
    context.Clear(colors::White);
    ChordSymbol symbol;
    symbol.data = chord_;
    symbol.data.displayFlags = ChordDisplay::Diagram;
    ChordDiagramObject diagram(symbol);
    diagram.dimmed = !IsEnabled();
    diagram.Place({});

    const SavedGraphicsState saved(context);
    GdiPlusCanvas canvas(context);
    diagram.Draw(canvas, Matrix4::Affine(Scale(), 0, 0, Scale(), Grid().left, Grid().bottom) * context.GetTransform());
}

void FretDiagramControl::OnLButtonDown(POINT point) {
    const PointF inGrid =
        (PointF{static_cast<float>(point.x), static_cast<float>(point.y)} - Grid().TopLeft()) / Scale();
    const int string = RoundFloat(inGrid.x / ChordDiagramObject::StringDistance);
    // Strings go by the nearest line, rows by the space between lines: half a fret below the top
    // line gives row 1, half a fret above it gives floor(-0.5) + 1 = 0.
    const int row = FloorFloat(inGrid.y / ChordDiagramObject::FretDistance) + 1;
    if (string >= 0 && string < std::ssize(chord_.Frets()) && row >= 0 && row <= ChordDiagramObject::FretRows) {
        onClick(string, row);
    }
}

}  // namespace varnelo
