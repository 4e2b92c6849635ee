// The verb that prints every music symbol on a staff, where the program puts it, to judge the outlines by eye.
#include "score/engrave/scene/painter.h"
#include "score/engrave/symbols/glyph_cache.h"
#include "score/engrave/symbols/glyph_table.h"
#include "tools/scoretool/verbs.h"
#include "vesk/graphics/pdf_document.h"

namespace varnelo {
namespace {

// Millimetres.
constexpr float StaffSize = 7;
// Eight cells of 25 mm and two margins of 5 mm make the 210 mm width of an A4 page. Twelve rows of
// 24 mm end at 293 of its 297 mm, so a larger cell or another row would run off the page.
constexpr float CellWidth = 25;
constexpr float CellHeight = 24;
constexpr float PageMargin = 5;
constexpr int Columns = 8;
constexpr int Rows = 12;

// Staff units from the top left of a cell's staff.
constexpr float StaffLength = 2.6f;
// The distance from the middle of a head to its stem, to the right for an up stem and to the left
// for a down stem.
constexpr float StemX = 0.1525f;
// Three and a half of the gaps between staff lines, which are 0.25 each.
constexpr float StemLength = 0.875f;
constexpr float FlagSize = 0.7f;

/// A head and its stem, to which a symbol is attached.
enum class Holder { None, Head, StemmedHead, TwoStems };

/// Where a symbol stands, and what is drawn with it so that one can see whether it fits.
struct SymbolPlace {
    // In staff units with y downwards: 0 is the top line and 1 the bottom line.
    PointF origin;
    Holder holder = Holder::None;
    PointF headAt{};
    /// A symbol that is drawn again and again, such as a wave; a count of 1 draws it once.
    int count = 1;
    // From one copy to the next in staff units, before the scale is applied.
    PointF step{};
    float scale = 1;
};

// Both ends count. The ranges rest on the order of the Glyph enumerators, so a glyph inserted
// between two others falls into the range around it.
bool Between(Glyph glyph, Glyph first, Glyph last) {
    return glyph >= first && glyph <= last;
}

// The G, F and C clefs have their origin on the line they name: 0.75 is the second line from
// below, 0.25 the second from above and 0.5 the middle one.
SymbolPlace PlaceClef(Glyph glyph) {
    switch (glyph) {
        case Glyph::GClef:
        case Glyph::GClefOctaveDown:
            return {{0.2f, 0.75f}};
        case Glyph::FClef:
            return {{0.2f, 0.25f}};
        case Glyph::CClef:
            return {{0.2f, 0.5f}};
        case Glyph::PercussionClef:
            return {{0.2f, 0.5f}};
        default:
            return {{0.2f, 0}};  // Tablature clefs stand centred on the staff from its top line.
    }
}

SymbolPlace PlaceSymbol(Glyph glyph) {
    // Takes everything up to the percussion clef, so the clefs must stay at the front of the
    // enumeration.
    if (glyph <= Glyph::PercussionClef) return PlaceClef(glyph);
    if (Between(glyph, Glyph::Digit0, Glyph::FreeTime)) return {{0.8f, 0}};
    if (glyph == Glyph::Brace) return {{0.5f, 0}};
    if (Between(glyph, Glyph::WholeHead, Glyph::QuarterHead) ||
        Between(glyph, Glyph::CircledCrossHead, Glyph::BackslashedWholeHead)) {
        return {{1.2f, 0.5f}, Holder::TwoStems};
    }
    if (Between(glyph, Glyph::WholeRest, Glyph::SixtyFourthRest)) return {{1.2f, 0}};
    if (Between(glyph, Glyph::Flag, Glyph::StackedFlag)) {
        // The origin is the top of the stem that DrawHolder draws from this head: 0.75 - 0.875 =
        // -0.125, just above the staff.
        return {{1.0f + StemX, 0.75f - StemLength}, Holder::StemmedHead, {1.0f, 0.75f}, 1, {}, FlagSize};
    }
    if (Between(glyph, Glyph::Sharp, Glyph::DoubleFlat)) return {{0.7f, 0.5f}, Holder::Head, {1.3f, 0.5f}};
    if (Between(glyph, Glyph::Staccatissimo, Glyph::DownBow)) return {{1.2f, -0.25f}, Holder::Head, {1.2f, 0.375f}};
    if (Between(glyph, Glyph::Pianississimo, Glyph::Forzando)) return {{0.4f, 1.5f}};
    if (Between(glyph, Glyph::Coda, Glyph::DaCapoAlFine)) return {{0.1f, -0.35f}};
    // Eight copies 0.225 apart put the last origin at 0.375 + 7 * 0.225 = 1.95, still within the
    // staff's length of 2.6.
    if (glyph == Glyph::TrillWave) return {{0.375f, -0.3f}, Holder::None, {}, 8, {0.225f, 0}};
    if (Between(glyph, Glyph::Trill, Glyph::InvertedTurn)) return {{1.2f, -0.3f}, Holder::Head, {1.2f, 0.375f}};
    if (Between(glyph, Glyph::SimileOneBar, Glyph::SimileTwoBars)) return {{1.3f, 0}};
    if (Between(glyph, Glyph::Comma, Glyph::Caesura)) return {{1.5f, 0}};
    if (Between(glyph, Glyph::OttavaAlta, Glyph::QuindicesimaBassa)) return {{0.2f, -0.2f}};
    if (Between(glyph, Glyph::Pedal, Glyph::PedalUp)) return {{0.2f, 1.6f}};
    if (glyph == Glyph::Vibrato) return {{0.2f, -0.2f}, Holder::None, {}, 10, {0.22f, 0}};
    if (glyph == Glyph::ArpeggioWave) return {{1.0f, 0.125f}, Holder::None, {}, 4, {0, 0.25f}};
    if (glyph == Glyph::GlissandoWave) return {{0.375f, 0.5f}, Holder::None, {}, 8, {0.25f, 0}};
    if (Between(glyph, Glyph::TremoloStroke, Glyph::BuzzRoll)) {
        // A single stroke is shown three times, at heights 0.1, 0.2875 and 0.475, all on the stem,
        // which runs from 0.75 up to -0.125. The other glyphs of the range are drawn once.
        const int strokes = glyph == Glyph::TremoloStroke ? 3 : 1;
        return {{1.2f + StemX, 0.1f}, Holder::StemmedHead, {1.2f, 0.75f}, strokes, {0, 0.1875f}};
    }
    return {{0.4f, 1.5f}};  // Handbell marks stand on their baseline, like words.
}

void DrawHolder(const Painter& staff, const SymbolPlace& place) {
    if (place.holder == Holder::None) return;
    if (place.holder == Holder::TwoStems) {
        // The head is the symbol itself; an up stem on the right and a down stem on the left must both touch it.
        const PointF head = place.origin;
        staff.Line({head.x + StemX, head.y}, {head.x + StemX, head.y - StemLength}, ThinLineWidth);
        staff.Line({head.x - StemX, head.y}, {head.x - StemX, head.y + StemLength}, ThinLineWidth);
        return;
    }
    const PointF head = place.headAt;
    staff.At(head).Fill(Glyph::QuarterHead);
    if (place.holder == Holder::StemmedHead) {
        staff.Line({head.x + StemX, head.y}, {head.x + StemX, head.y - StemLength}, ThinLineWidth);
    }
}

void DrawCell(const Painter& cell, Glyph glyph) {
    constexpr Color Guide{200, 0, 0};
    constexpr Color Ink{0, 90, 200};
    constexpr float StaffTop = 0.85f;
    const Painter staff = cell.At({0.3f, StaffTop});
    for (int line = 0; line < 5; ++line) {
        const float y = static_cast<float>(line) * 0.25f;
        staff.Line({0, y}, {StaffLength, y}, ThinLineWidth);
    }
    const SymbolPlace place = PlaceSymbol(glyph);
    // Drawn before the symbol, so that the symbol lies over its head and stem.
    DrawHolder(staff, place);

    const Painter symbol = staff.At(place.origin);
    // The painter is scaled already, so the step is divided by the scale to keep its length in
    // staff units: at a scale of 0.5, a step of 0.2 is passed as 0.4.
    symbol.Scaled(place.scale).Repeat(glyph, place.count, place.step / place.scale);
    // Scaled by hand because the box is drawn with the unscaled painter, which keeps its line
    // equally thin for every symbol. For a repeated symbol the box surrounds the first copy only.
    const RectF bounds = Scaled(GetGlyphBounds(glyph), place.scale);
    symbol.Coloured(Ink).Polyline(std::array{PointF{bounds.left, bounds.top}, PointF{bounds.right, bounds.top},
                                             PointF{bounds.right, bounds.bottom}, PointF{bounds.left, bounds.bottom},
                                             PointF{bounds.left, bounds.top}},
                                  0.005f);
    // A cross marks the symbol's origin, the point that PlaceSymbol sets. It comes after the
    // symbol, so the ink does not cover it.
    constexpr float Arm = 0.06f;
    symbol.Coloured(Guide).Line({-Arm, 0}, {Arm, 0}, 0.008f);
    symbol.Coloured(Guide).Line({0, -Arm}, {0, Arm}, 0.008f);

    const auto index = static_cast<size_t>(glyph);
    // The glyph's number is also its index in the outline table, so the table must keep the order
    // of the enumeration.
    const WideString label = WideString(std::to_wstring(index)) + L" " + GlyphOutlineTable[index].fileName;
    const FontSpec font(L"Liberation Sans", 0.2f, FontSizeUnit::DrawingUnits);
    constexpr float LabelTop = 2.7f;  // Below the dynamics, which stand lowest.
    // Measured from the cell's top left, not the staff's. The label ends at 3.0, within the cell's
    // height of 24 / 7, or about 3.43 units.
    cell.Text(label, font, {0.1f, LabelTop, CellWidth / StaffSize, LabelTop + 0.3f});
}

}  // namespace

VerbError PrintSymbols(Paths paths) {
    PdfDocument document(paths[0], PdfPageSize(PaperId::A4, false));
    PdfCanvas canvas(document);
    constexpr float PointsPerMillimetre = 72 / 25.4f;
    constexpr int PerPage = Columns * Rows;
    for (size_t first = 0; first < GlyphCount; first += PerPage) {
        document.BeginPage();
        for (size_t index = first; index < std::min(first + PerPage, GlyphCount); ++index) {
            // The remainder and quotient are taken as whole numbers before the conversion. With 96
            // cells to a page, glyph 100 is the fifth on the second page: column 4, row 0.
            const auto column = static_cast<float>((index - first) % Columns);
            const auto row = static_cast<float>((index - first) / Columns);
            // Makes one drawing unit the height of a staff, 7 mm or about 19.8 points; the offsets
            // below are in points as well.
            const float scale = StaffSize * PointsPerMillimetre;
            const Matrix4 origin =
                Matrix4::Affine(scale, 0, 0, scale, (PageMargin + column * CellWidth) * PointsPerMillimetre,
                                (PageMargin + row * CellHeight) * PointsPerMillimetre);
            DrawCell(Painter(canvas, origin, colors::Black), static_cast<Glyph>(index));
        }
        document.EndPage();
    }
    // A report about the glyphs takes precedence as the error, and Finish is then not called.
    if (!InstalledGlyphs().report.empty()) return InstalledGlyphs().report;
    return document.Finish() ? VerbError() : L"cannot be written";
}

}  // namespace varnelo
