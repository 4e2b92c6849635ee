#pragma once

#include "score/engrave/symbols/glyph.h"
#include "score/model/events/event.h"
#include "score/model/markings/range_marking.h"
#include "score/model/markings/simile_mark.h"
#include "score/model/structure/measure.h"

// The symbol for each code of the model; NoGlyph for a code that has none.

namespace varnelo {

Glyph ClefGlyph(Clef clef);
Glyph TimeSignatureGlyph(TimeSignatureKind kind);
Glyph NoteheadGlyph(DurationCode duration);
Glyph NoteheadShapeGlyph(NoteheadGroup shape, DurationCode duration);
/// A whole or half rest outside the staff brings its own line.
Glyph RestGlyph(DurationCode duration, int staffPosition);
Glyph AccidentalGlyph(Accidental accidental);
/// The staccato dot is not a glyph.
Glyph ArticulationGlyph(ArticulationKind kind);
Glyph DynamicGlyph(DynamicKind kind);
Glyph NavigationGlyph(JumpMark mark);
Glyph OrnamentGlyph(Ornament ornament);
Glyph SimileGlyph(SimileKind kind);
Glyph BreathMarkGlyph(BreathMarkKind kind);
Glyph OctaveMarkGlyph(OctaveLineType type);
Glyph ArpeggioGlyph(ArpeggioKind kind);
Glyph HandbellGlyph(HandbellKind kind);

}  // namespace varnelo
