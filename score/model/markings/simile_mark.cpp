/*
 * Follows a chain of simile marks back to the measure whose music is really played, one mark per
 * round.
 */
#include "score/model/markings/simile_mark.h"

#include "score/model/score.h"

namespace varnelo {

int SimileMark::SourceMeasure(int measureIndex) const {
    if (!owner || !owner->IsInScore()) return -1;
    const Score& score = *owner->GetScore();
    // Every round goes further back, so the walk ends.
    for (const SimileMark* mark = this; mark;) {
        const int first = mark->owner->MeasureIndex();
        if (measureIndex < first || measureIndex >= first + mark->MeasureCount()) break;
        // Without multi-measure rests between, a two-measure mark owned by measure 4 sends measure
        // 5 to 3.
        measureIndex = score.MeasureIndexBack(measureIndex, mark->MeasureCount());
        const StaffMeasure* source = score.GetStaffMeasureAt(measureIndex, owner->StaffIndex());
        if (!source) return -1;
        mark = source->GetSimileMark();
    }
    return measureIndex;
}

}  // namespace varnelo
