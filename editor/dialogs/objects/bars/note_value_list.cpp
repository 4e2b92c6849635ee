/*
 * Fills a combo box with fourteen note values, each carrying its length in ticks, and reads the
 * chosen length back from that data rather than from the text.
 */
#include "editor/dialogs/objects/bars/note_value_list.h"

#include "score/model/theory/duration.h"

namespace varnelo {

void FillNoteValueList(const ComboBox& list, int selectedTicks) {
    using enum DurationCode;
    for (const int dots : {0, 1}) {
        for (const DurationCode code : {Whole, Half, Quarter, Eighth, Sixteenth, ThirtySecond, SixtyFourth}) {
            list.AddString(WideString(dots ? DottedDurationName(code) : DurationName(code)),
                           DurationToTicks(code, dots));
        }
    }
    list.SelectData(selectedTicks);
}

// A caller that passes 0 can recognise an empty selection, as no entry has 0 ticks.
int SelectedNoteValue(const ComboBox& list, int fallbackTicks) {
    return list.GetSel() == NoSelection ? fallbackTicks : static_cast<int>(list.SelectedData());
}

}  // namespace varnelo
