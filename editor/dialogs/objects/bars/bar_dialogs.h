#pragma once

#include <functional>
#include <optional>

#include "editor/undo/score_editor.h"

namespace varnelo {

// A `Run...Dialog` only asks, and answers nothing when it is cancelled. The functions that take an editor also apply
// the answer, as one undo step, and tell whether the score changed.

/// The answer is always numeric.
std::optional<TimeSignature> RunTimeSignatureDialog(HWND owner, const TimeSignature& current);
bool EditTimeSignature(ScoreEditor& editor, Measure& measure);

/// The answer always sets a tempo.
std::optional<TempoMark> RunTempoMarkDialog(HWND owner, const TempoMark& current);
/// Sets the tempo of a measure, and gives it to every further tempo mark within so many measures.
bool EditTempoMark(ScoreEditor& editor, Measure& first, int measureCount = 1);
/// Changes the same marks without asking. The first measure gets one if it has none.
bool ChangeAllTempos(ScoreEditor& editor, Measure& first, int measureCount,
                     const std::function<void(TempoMark&)>& change);

/// The number of bars.
std::optional<int> RunMultiMeasureRestDialog(HWND owner, int bars = 2);
/// Changes the length of the measure's rest, or makes it one.
bool EditMultiMeasureRest(ScoreEditor& editor, Measure& measure);

std::optional<int> RunInsertBarsDialog(HWND owner);
bool InsertBarsCommand(ScoreEditor& editor, Measure& measure, bool after);

/// Over the bars from `first` to `last`.
bool AskAndCreateVolta(ScoreEditor& editor, int first, int last);
bool VoltaCommand(ScoreEditor& editor, MeasureSpan& volta);
bool EditTuplet(ScoreEditor& editor, Tuplet& tuplet);
/// For the systems on which the range lies.
bool SystemMarginsCommand(ScoreEditor& editor, const ScoreRange& range);

enum class PasteStaffChoice { OnlySelection = 1, OverwriteFollowing = 2, InsertAll = 3 };

/// For a clipboard that holds more bars than are selected.
std::optional<PasteStaffChoice> RunPasteStaffOptionsDialog(HWND owner, int clipboardBars, int selectedBars);

}  // namespace varnelo
