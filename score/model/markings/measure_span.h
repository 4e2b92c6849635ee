#pragma once

#include <vector>

#include "score/model/base/defaults.h"
#include "score/model/base/layout_object_list.h"
#include "score/model/theory/volta_passes.h"

namespace varnelo {

enum class SpanPosition { Outside, Inside, First, Last };

/// A volta bracket over a run of measures. The score owns it, placed or not.
class MeasureSpan : public SegmentedLayout, Pinned {
public:
    MeasureSpan(VoltaPasses voltaPasses, bool isOpenEnded) : passes(voltaPasses), openEnd(isOpenEnded) {}

    void SetRange(Measure& firstMeasure, Measure& lastMeasure);
    void ClearRange();
    /// A span that is not placed is not written, drawn or played.
    bool IsPlaced() const { return first != nullptr; }
    /// The only measure of a span is its first.
    SpanPosition PositionOf(const Measure& measure) const;

    void SetValues(VoltaPasses voltaPasses, bool isOpenEnded);
    void MarkDirty();

    Measure* first = nullptr;
    Measure* last = nullptr;
    VoltaPasses passes;
    /// The bracket has no closing hook.
    bool openEnd;
    FontSpec font = DefaultTextFont(0.5f, FontStyle::Bold);
    /// Two for each segment; filled by layout.
    std::vector<LinkAnchor> anchors;
};

/// Another range for a span; without measures, no range at all.
struct SpanChange {
    MeasureSpan* span = nullptr;
    Measure* first = nullptr;
    Measure* last = nullptr;
    /// The span was made for this change. Whoever drops the change while the span is not placed deletes it.
    bool created = false;

    /// Swaps the span's range with this one, so that a second call undoes the first.
    void Exchange();
};

/// What must give way to a new span over the measures `first` to `last`. Nothing is applied, but a span that has to be
/// split gets its second half made, not placed.
std::vector<SpanChange> PlanSpanChanges(Score& score, int first, int last);

}  // namespace varnelo
