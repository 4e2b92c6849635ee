/*
 * Measures and paints a chord's name and fingering grid, for scores and palettes alike. Layout
 * stacks the name box on the grid box in coordinates that start at the top of the first string,
 * then lifts the result by GridHeight. Paint gives its painter the same lift before it draws the
 * grid, so the two must stay in step. The chord's owner and display flags decide in both what
 * takes up room and what is drawn.
 */
#include "score/engrave/objects/texts/chord_diagram_object.h"

#include "score/engrave/symbols/score_text.h"

namespace varnelo {
namespace {

// The grid is worked out from the top of its first string.
constexpr float FingerRadius = 0.065f;
constexpr float BarreHalfHeight = 0.039f;
/// The middle of the signs for open and silent strings.
constexpr float OpenStringY = -2 * FingerRadius;
// Ends a finger's radius left of the first string, so that the number keeps clear of a dot there.
constexpr RectF BaseFretBox{-0.319f, 0.02f, -FingerRadius, ChordDiagramObject::FretDistance};
constexpr float BaseFretSize = 0.192f;
constexpr float PaletteNameSize = 0.4f;
constexpr Color HiddenGridColour{128, 128, 128};
constexpr std::wstring_view Ellipsis = L"...";

float StringX(int string) {
    return ChordDiagramObject::StringDistance * static_cast<float>(string);
}

// The middle of a row, where fingers go. Row 0 lies just below the top line; row 2 gives 0.26 *
// 2.5 = 0.65.
float RowY(int row) {
    return ChordDiagramObject::FretDistance * (static_cast<float>(row) + 0.5f);
}

// Reaches half a line width past the outer strings, which closes the corners of the grid.
void DrawAcross(const Painter& painter, float width, float y) {
    painter.Line({-ThinLineWidth / 2, y}, {width + ThinLineWidth / 2, y}, ThinLineWidth);
}

}  // namespace

Color ChordDiagramObject::GetColour(const DrawSettings& settings) const {
    const Color colour = ElementObject::GetColour(settings);
    return dimmed ? LighterShade(colour) : colour;
}

// The lower limit keeps GridWidth from going negative, and the upper one bounds the index into the
// frets in DrawFingers.
int ChordDiagramObject::StringCount() const {
    return std::clamp<int>(Element().data.stringCount, 1, ChordSymbolData::MaxStrings);
}

RectF ChordDiagramObject::NameBox() const {
    if (!Shows(ChordDisplay::Name)) {
        return {};
    }
    const ChordSymbol& chord = Element();
    SizeF size = MeasurePaddedText(chord.data.name, chord.font);
    // In a palette the name claims only the grid's width, or that of its shortest form if wider;
    // DrawChordName shortens it to the width laid out.
    if (!IsInScore()) {
        const WideString shortest = chord.data.name.substr(0, UnitsForCharacters(chord.data.name, 1)).append(Ellipsis);
        size.width = std::max(GridWidth(), MeasurePaddedText(shortest, chord.font).width);
    }
    return {0, FingerRadius - size.height, size.width, FingerRadius};
}

RectF ChordDiagramObject::GridBox() const {
    const float bottom = Shows(ChordDisplay::TallBox) ? GridHeight + FretDistance : GridHeight;
    // The row above the grid holds the signs for open and silent strings, which reach up to
    // -0.195.
    RectF box{-FingerRadius, -FretDistance, GridWidth() + FingerRadius, bottom};
    if (Element().data.baseFret != 1) {
        box.IncludeRect(BaseFretBox);
    }
    return box.Inflated(ThinLineWidth);
}

void ChordDiagramObject::Layout() {
    RectF rect = NameBox();
    if (Shows(ChordDisplay::Diagram) || !IsInScore()) {
        const RectF grid = GridBox();
        // The name box reaches FingerRadius below its origin, so it dips into the row of signs and
        // stops just above them.
        rect.Offset(0, grid.top);
        rect.UnionInPlace(grid);
        rect.Offset(0, -GridHeight);
    }
    SetRect(rect, IsInScore() ? StaffSizeOf(Element().owner) : 1);
}

void ChordDiagramObject::Paint(const Painter& painter) const {
    if (Shows(ChordDisplay::Name)) {
        DrawChordName(painter);
    }
    const Painter grid = painter.At({0, -GridHeight});
    if (!Shows(ChordDisplay::Diagram)) {
        if (!IsInScore()) {
            DrawFretboard(grid.Coloured(HiddenGridColour));
        }
    } else if (Shows(ChordDisplay::AddEntry) && !IsInScore()) {
        DrawAddItem(grid);
    } else {
        DrawFretboard(grid);
    }
}

void ChordDiagramObject::DrawChordName(const Painter& painter) const {
    const ChordSymbol& chord = Element();
    const RectF box = RectInUnits();
    if (IsInScore()) {
        painter.Coloured(HighlightOr(chord.color)).Text(chord.data.name, chord.font, box, TextAlign::Centre);
    } else {
        const WideString name = TruncateTextToWidth(chord.data.name, chord.font, box.Width()).value_or(chord.data.name);
        painter.Text(name, DefaultTextFont(PaletteNameSize), box, TextAlign::Centre);
    }
}

void ChordDiagramObject::DrawFretboard(const Painter& painter) const {
    for (int string = 0; string < StringCount(); ++string) {
        painter.Line({StringX(string), 0}, {StringX(string), GridHeight}, ThinLineWidth);
    }
    for (int fret = 0; fret <= FretRows; ++fret) {
        DrawAcross(painter, GridWidth(), FretDistance * static_cast<float>(fret));
    }
    const int baseFret = Element().data.baseFret;
    if (baseFret == 1) {
        // Touches the top fret line, so that the two look like one line of double thickness.
        DrawAcross(painter, GridWidth(), -ThinLineWidth);  // The nut.
    } else {
        // Keeps two digits at most: 112 would show as 12.
        painter.Text(std::to_wstring(baseFret % 100), DefaultTextFont(BaseFretSize), BaseFretBox, TextAlign::Far);
    }
    DrawFingers(painter);
}

// A positive entry is a fret number, 0 an open string and a negative one a silent string.
void ChordDiagramObject::DrawFingers(const Painter& painter) const {
    const ChordSymbolData& data = Element().data;
    for (int string = 0; string < StringCount(); ++string) {
        const Painter above = painter.At({StringX(string), OpenStringY});
        const int fret = data.frets[string];
        if (fret > 0) {
            // With base fret 5, fret 7 falls in row 2. Frets from baseFret to baseFret + 4 land
            // inside the grid.
            painter.FillCircle({StringX(string), RowY(fret - data.baseFret)}, FingerRadius);
        } else if (fret == 0) {
            GraphicsPath ring;
            ring.AddCircle(0, 0, FingerRadius);
            ring.AddCircle(0, 0, FingerRadius - ThinLineWidth);
            above.Fill(ring);
        } else {
            above.Line({-FingerRadius, -FingerRadius}, {FingerRadius, FingerRadius}, ThinLineWidth);
            above.Line({FingerRadius, -FingerRadius}, {-FingerRadius, FingerRadius}, ThinLineWidth);
        }
    }
    for (int row = 0; row < FretRows; ++row) {
        // The bar is a flat rectangle between string centres that gets its whole thickness, 0.078,
        // from the inflation.
        if (const auto strings = data.HasBarre(row) ? data.FindFretRange(row) : std::nullopt) {
            painter.Fill(RectF{StringX(strings->first), RowY(row), StringX(strings->last), RowY(row)}.Inflated(
                0, BarreHalfHeight));
        }
    }
}

void ChordDiagramObject::DrawAddItem(const Painter& painter) const {
    GraphicsPath outline;
    outline.AddRectangle(0, 0, GridWidth(), GridHeight);
    painter.Stroke(outline, ThinLineWidth);
    DrawAcross(painter, GridWidth(), -ThinLineWidth);
    painter.CentredText(L"+", ScaledFontSpec(Element().font, 2), {0, 0, GridWidth(), GridHeight});
}

}  // namespace varnelo
