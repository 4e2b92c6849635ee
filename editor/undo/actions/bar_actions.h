#pragma once

#include "editor/undo/edit_action.h"
#include "score/model/score.h"

namespace varnelo {

// Adding and removing bars. New bars take the time, keys and clefs of their neighbour but no repeat, volta or tempo
// mark. The final bar line stays last, and the score never loses its last bar.

Action NewAddBarAction(Score& score);
/// Removes so many bars from `first` on and puts empty ones there. With `likePrevious` those continue the bar before
/// them, as when inserting after a bar; otherwise they resemble the bar that was at `first`.
Action NewExchangeBarsAction(Score& score, int first, int removeCount, int insertCount, bool likePrevious = false);
/// Empties a block of bars and staves, and the staves linked to those.
Action NewClearCellAction(Score& score, const ScoreRange& range);
/// Splits a bar at x, in staff units from the start of its notes. Refused inside a tuplet and in strict formatting.
Action NewInsertBarlineAction(Score& score, Measure& measure, float x, BarlineStyle style);
/// Joins a bar and the next one. Refused in strict formatting and next to a multi-measure rest.
Action NewDeleteBarlineAction(Score& score, Measure& measure);
/// Makes an empty bar a rest of so many bars, which absorbs the empty bars after it and keeps their texts.
Action NewInsertMultiBarRestAction(Score& score, Measure& measure, int length);
/// With 0 it becomes an ordinary bar.
Action NewSetMultiBarRestLengthAction(Score& score, Measure& measure, int length);

// Signs on a bar

/// Asking for the break that the bar has removes it.
Action NewSetBarLayoutControlAction(Score& score, Measure& measure, BreakKind requested);
/// The bar line at the end, or with `atStart` the one that opens the score.
Action NewSetBarlineTypeAction(Score& score, Measure& measure, BarlineStyle style, bool atStart = false);
/// A begin repeat goes in front of the bar and the others behind it; repeats that meet become a double one.
Action NewPlaceRepeatAction(Score& score, Measure& measure, BarlineStyle style);
/// At its usual place: a segno at the start of the bar, the others at the end.
Action NewSetJumpMarkAction(Score& score, Measure& measure, JumpMark mark);
Action NewMoveJumpMarkAction(Score& score, Measure& measure, float offset);
Action NewMoveBarNumberAction(Score& score, Measure& measure, PointF offset);

/// The bars after it that have no mark of their own follow.
Action NewSetTempoAction(Score& score, Measure& measure, const TempoMark& mark);
Action NewRemoveTempoMarkAction(Score& score, Measure& measure);
Action NewMoveTempoMarkAction(Score& score, Measure& measure, PointF position);

/// Other brackets give way to it.
Action NewCreateVoltaAction(Score& score, int firstMeasure, int lastMeasure, VoltaPasses passes, bool openEnd);
Action NewDeleteVoltaAction(Score& score, MeasureSpan& volta);
/// No passes deletes the bracket.
Action NewSetRepeatSignValuesAction(Score& score, MeasureSpan& volta, VoltaPasses passes, bool openEnd);

/// Both also on the linked staves. A new mark replaces those that it overlaps.
Action NewCreateSimileAction(Score& score, StaffMeasure& staffMeasure, SimileKind kind);
Action NewDeleteSimileAction(Score& score, SimileMark& mark);

}  // namespace varnelo
