/*
 * Places volta brackets over measures and plans how existing ones make room for a new one.
 * PlanSpanChanges only describes the new ranges; calling Exchange on a change applies it, and
 * calling it again reverts it.
 */
#include "score/model/markings/measure_span.h"

#include <utility>

#include "score/model/score.h"

namespace varnelo {

void MeasureSpan::SetRange(Measure& firstMeasure, Measure& lastMeasure) {
    // The old range has to be marked dirty while its measures are still known.
    ClearRange();
    first = &firstMeasure;
    last = &lastMeasure;
    if (first->index > last->index) std::swap(first, last);
    MarkDirty();
}

void MeasureSpan::ClearRange() {
    MarkDirty();
    FreeLayout();
    first = last = nullptr;
}

SpanPosition MeasureSpan::PositionOf(const Measure& measure) const {
    if (!IsPlaced()) return SpanPosition::Outside;
    if (&measure == first) return SpanPosition::First;
    if (&measure == last) return SpanPosition::Last;
    return measure.index > first->index && measure.index < last->index ? SpanPosition::Inside : SpanPosition::Outside;
}

void MeasureSpan::SetValues(VoltaPasses voltaPasses, bool isOpenEnded) {
    passes = voltaPasses;
    openEnd = isOpenEnded;
    MarkDirty();
}

void MeasureSpan::MarkDirty() {
    MarkLayout();
    if (!IsPlaced()) return;
    first->MarkDirty();
    last->MarkDirty();
}

void SpanChange::Exchange() {
    // The span's current range is stored in this change before SetRange or ClearRange overwrites
    // it.
    Measure* const newFirst = std::exchange(first, span->first);
    Measure* const newLast = std::exchange(last, span->last);
    if (newFirst && newLast) {
        span->SetRange(*newFirst, *newLast);
    } else {
        span->ClearRange();
    }
}

std::vector<SpanChange> PlanSpanChanges(Score& score, int first, int last) {
    // Collected first, because splitting a span adds a new one to the score, which must not happen
    // during the walk over its spans.
    std::vector<MeasureSpan*> overlapping;
    for (MeasureSpan& span : score.measureSpans) {
        if (span.IsPlaced() && span.first->index <= last && span.last->index >= first) overlapping.push_back(&span);
    }

    std::vector<SpanChange> changes;
    for (MeasureSpan* span : overlapping) {
        const bool startsBefore = span->first->index < first;
        const bool endsAfter = span->last->index > last;
        if (startsBefore) changes.push_back({span, span->first, score.GetMeasure(first - 1)});
        if (endsAfter) {
            // A new span over 4 to 5 turns one over 2 to 8 into 2 to 3 and a new tail over 6 to 8.
            // If nothing remains in front, the span itself becomes the tail.
            MeasureSpan* tail = startsBefore ? &score.NewMeasureSpan(span->passes, span->openEnd) : span;
            changes.push_back({tail, score.GetMeasure(last + 1), span->last, startsBefore});
        }
        if (!startsBefore && !endsAfter) changes.push_back({span});
    }
    return changes;
}

}  // namespace varnelo
