#pragma once

#include "editor/undo/edit_action.h"
#include "score/model/score.h"

namespace varnelo {

// What joins notes or runs over a range. Making, deleting and changing the kind are repeated on the linked staves; a
// direction is for one staff. A record that has left the score is skipped.

/// Takes the note's tie away.
Action NewSetTieAction(Score& score, Note& note);
/// Ties the note to the one of its pitch that the score has in the next event; nothing where there is none.
Action NewSetTieActionFromScore(Score& score, Note& note);
Action NewSetTieDirectionAction(Score& score, Tie& tie, Placement direction);

/// Between two events of one staff and voice, in either order.
Action NewCreateSlurAction(Score& score, Event& first, Event& last, bool atStems);
Action NewDeleteSlurAction(Score& score, Slur& slur);
Action NewSetSlurDirectionAction(Score& score, Slur& slur, Placement direction);

// Each leads to the next chord and replaces the link of its class that starts at the note.
Action NewCreateGlissandoAction(Score& score, Note& note, LinkKind kind);
Action NewCreateShiftSlideAction(Score& score, Note& note, bool showText);
Action NewCreateStringArticulationAction(Score& score, Note& note, StringArticulationKind kind, bool showSymbol);
/// Any of the three.
Action NewDeleteNoteLinkAction(Score& score, NoteLink& link);
Action NewSetShiftSlideTextAction(Score& score, ShiftSlide& slide, bool showText);
Action NewSetStringArticulationAction(Score& score, StringArticulationGroup& group, StringArticulationKind kind);
Action NewSetStringArticulationSymbolAction(Score& score, StringArticulationGroup& group, bool showSymbol);
Action NewSetStringArticulationDirectionAction(Score& score, StringArticulationGroup& group, Placement direction);

// Hairpins and lines. Both anchors must lie on one staff. With `trim`, the lines of the same kind give way.

/// Linked staves that are hidden at either end are shown.
Action NewCreateRangeMarkingAction(Score& score, RangeKind kind, int32_t subtype, const SpanAnchor& start,
                                   const SpanAnchor& end, bool trim = true);
/// A copy on a linked staff goes too as long as it has the same ends.
Action NewDeleteRangeMarkingAction(Score& score, RangeMarking& marking);
/// On this staff only.
Action NewMoveRangeMarkingAction(Score& score, RangeMarking& marking, const SpanAnchor& start, const SpanAnchor& end,
                                 bool trim = true);

}  // namespace varnelo
