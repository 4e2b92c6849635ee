/*
 * Translates codes of the score model into the glyphs that draw them. FromList serves codes whose
 * glyphs are scattered or shared, FromRun those whose glyphs follow one another in the same order
 * as the codes. Both give NoGlyph for a code outside their range. The results depend on the order
 * of the enumerators, so reordering an enumeration means checking its lookup here.
 */
#include "score/engrave/symbols/glyph_lookup.h"

#include <initializer_list>

namespace varnelo {
namespace {

using enum Glyph;

/// The glyphs are those of the codes from 0 on.
template <class Code>
Glyph FromList(Code code, std::initializer_list<Glyph> glyphs) {
    // A negative code becomes a huge index and ends up as NoGlyph, like one past the end.
    const auto index = static_cast<size_t>(code);
    return index < glyphs.size() ? glyphs.begin()[index] : NoGlyph;
}

/// The codes from `firstCode` on have the glyphs from `first` to `last`.
template <class Code>
Glyph FromRun(Code code, Code firstCode, Glyph first, Glyph last) {
    // Uses 64 bits so that an extreme 32-bit code cannot overflow before the check. With firstCode
    // 1 and first at 40, code 3 gives 42, which counts only if last is at least 42.
    const int64_t index = static_cast<int64_t>(code) - static_cast<int64_t>(firstCode) + static_cast<int64_t>(first);
    return code >= firstCode && index <= static_cast<int64_t>(last) ? static_cast<Glyph>(index) : NoGlyph;
}

}  // namespace

Glyph ClefGlyph(Clef clef) {
    // NoGlyph holds the place of code 7, so that SmallTablatureClef answers to code 8. Codes 2 and
    // 3 share a glyph.
    return FromList(clef, {GClef, FClef, CClef, CClef, GClefOctaveDown, TablatureClef, PercussionClef, NoGlyph,
                           SmallTablatureClef});
}

Glyph TimeSignatureGlyph(TimeSignatureKind kind) {
    return FromList(kind, {CommonTime, AllaBreve, NoGlyph, FreeTime});
}

Glyph NoteheadGlyph(DurationCode duration) {
    // Must precede the clamp below, which would turn these longer codes into quarter heads.
    if (duration > DurationCode::SixtyFourth) {
        return NoGlyph;
    }
    // Codes from Quarter to SixtyFourth share the third entry.
    return FromList(std::min(duration, DurationCode::Quarter), {WholeHead, HalfHead, QuarterHead});
}

Glyph NoteheadShapeGlyph(NoteheadGroup shape, DurationCode duration) {
    // The duration picks the list and the shape the place in it, so all three lists must keep the
    // same order of shapes.
    switch (duration) {
        case DurationCode::Whole:
            return FromList(shape,
                            {WholeHead, CircledCrossHead, WhiteDiamondHead, WhiteTriangleUpHead, WhiteTriangleDownHead,
                             PlusWholeHead, CircledWholeHead, SlashedWholeHead, BackslashedWholeHead});
        case DurationCode::Half:
            return FromList(shape,
                            {HalfHead, CircledCrossHead, WhiteDiamondHead, WhiteTriangleUpHead, WhiteTriangleDownHead,
                             PlusHalfHead, CircledHalfHead, SlashedHalfHead, BackslashedHalfHead});
        default:
            // Only the first entry depends on the exact duration here; the other shapes have one
            // head for everything that is neither whole nor half.
            return FromList(shape, {NoteheadGlyph(duration), CrossHead, BlackDiamondHead, BlackTriangleUpHead,
                                    BlackTriangleDownHead, PlusQuarterHead, CircledQuarterHead, SlashedQuarterHead,
                                    BackslashedQuarterHead});
    }
}

Glyph RestGlyph(DurationCode duration, int staffPosition) {
    switch (duration) {
        case DurationCode::Whole:
            // Positions -2 to 7 take the plain rest, so -3 and 8 are the first to take the lined
            // one. For the half rest both limits lie one higher.
            return staffPosition < -2 || staffPosition > 7 ? WholeRestLined : WholeRest;
        case DurationCode::Half:
            return staffPosition < -1 || staffPosition > 8 ? HalfRestLined : HalfRest;
        default:
            return FromRun(duration, DurationCode::Quarter, QuarterRest, SixtyFourthRest);
    }
}

Glyph AccidentalGlyph(Accidental accidental) {
    // Code 3 has no glyph, but its place must stay or the double accidentals would move down by
    // one.
    return FromList(accidental, {Flat, Natural, Sharp, NoGlyph, DoubleSharp, DoubleFlat});
}

Glyph ArticulationGlyph(ArticulationKind kind) {
    // Kinds before Staccatissimo give NoGlyph, as do those that would run past DownBow.
    return FromRun(kind, ArticulationKind::Staccatissimo, Staccatissimo, DownBow);
}

Glyph DynamicGlyph(DynamicKind kind) {
    return FromRun(kind, DynamicKind::Ppp, Pianississimo, Forzando);
}

Glyph NavigationGlyph(JumpMark mark) {
    return FromList(mark, {NoGlyph, Coda, Segno, DalSegno, DaCapo, DalSegnoAlCoda, DaCapoAlCoda, Fine, DalSegnoAlFine,
                           DaCapoAlFine});
}

Glyph OrnamentGlyph(Ornament ornament) {
    // A new ornament inside the run needs its glyph at the matching place; adding only one of the
    // two shifts every later result.
    return FromRun(ornament, Ornament::TrillWave, TrillWave, InvertedTurn);
}

Glyph SimileGlyph(SimileKind kind) {
    return FromRun(kind, SimileKind::OneMeasure, SimileOneBar, SimileTwoBars);
}

Glyph BreathMarkGlyph(BreathMarkKind kind) {
    return FromRun(kind, BreathMarkKind::Comma, Comma, Caesura);
}

Glyph OctaveMarkGlyph(OctaveLineType type) {
    return FromRun(type, OctaveLineType::OctaveUp, OttavaAlta, QuindicesimaBassa);
}

Glyph ArpeggioGlyph(ArpeggioKind kind) {
    // Codes 1 to 3 share one wave, so the glyph alone does not tell these kinds apart.
    return FromList(kind, {NoGlyph, ArpeggioWave, ArpeggioWave, ArpeggioWave});
}

Glyph HandbellGlyph(HandbellKind kind) {
    return FromRun(kind, HandbellKind::Damp, HandbellDamp, HandbellTowerSwing);
}

}  // namespace varnelo
