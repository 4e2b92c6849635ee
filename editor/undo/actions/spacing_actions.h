#pragma once

#include "editor/undo/edit_action.h"
#include "score/model/score.h"

namespace varnelo {

// Widths and positions, in staff units. None of these changes the rhythm.

/// For a bar line that is dragged: the whole width up to it. The contents stretch along, and on the last bar of a
/// system the line is never overrun.
Action NewSetBarWidthAction(Score& score, Measure& measure, float width);
/// To the next system by a break on it, or to the previous one by narrowing that until the bar fits.
Action NewMoveBarAction(Score& score, int measureIndex, bool toNextSystem);
Action NewTidyBarWidthAction(Score& score, int barsPerLine);
/// Spaces the events by their rhythm within the widths that the bars have. Null when there are none.
Action AutoLayoutBarBeats(Score& score, int firstMeasure = 0, int measureCount = AtEnd);
/// Gives the bars the width that their rhythm asks for, shares out what is left of each line, spaces their events and
/// lifts chord symbols clear of the notes.
Action NewAutoLayoutScoreAction(Score& score, int firstMeasure = 0, int measureCount = AtEnd);
/// Clears every break.
Action NewFreeFlowScoreAction(Score& score);
/// Shrinks the bars that are wider than their line.
Action NewAdjustScoreAction(Score& score);
/// Pulls texts, dynamics and the like back inside their page.
Action NewMovePageAttachmentsAction(Score& score);

}  // namespace varnelo
