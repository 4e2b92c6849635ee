/*
 * Sets the positions of chords and the widths of bars. `RespaceBar` and `StretchBar` each hand
 * their way of moving chords to `Rearrange`, which notes where other objects lie, moves the
 * chords, parts those too close and then places the objects anew. `SpreadVoice` handles one voice
 * and only ever pushes right.
 */
#include "editor/undo/edits/bar_spacing.h"

#include <algorithm>
#include "editor/undo/edits/linked.h"
#include "score/engrave/layout/note_geometry.h"
#include "score/engrave/layout/spacing.h"
#include "score/model/editing/positions.h"
#include "score/model/traversal.h"

namespace varnelo {
namespace {

void SetX(Chord& chord, float x) {
    if (chord.x == x) return;
    chord.x = x;
    chord.MarkDirty();
}

/// Moves the chords by `move`, and with them whatever lies between them.
template <class Move>
void Rearrange(Journal& journal, Measure& measure, float width, Move move) {
    journal.Touch(measure);
    std::vector<PlacementSet> placements;
    // Must be built before the move, while the chords are still at their old positions.
    for (const StaffMeasure& staffMeasure : measure.staffMeasures) placements.emplace_back(staffMeasure);
    move();
    ForEachChord(measure, [](Chord& chord) {
        if (chord.previous) SetX(chord, std::max(chord.x, chord.previous->x + NoteheadWidth));
    });
    for (const PlacementSet& placement : placements) placement.Apply(width - MeasureMargin);
    measure.SetWidth(width);
}

}  // namespace

void SpreadVoice(Journal& journal, Voice& voice) {
    journal.Touch(*voice.owner);
    float free = MeasureMargin;
    for (Chord& chord : voice.events) {
        float left = 0;
        float right = 0;
        // Linked staves can draw the same chord wider, for instance with other accidentals, so the
        // largest extents count.
        for (const Chord* each : WithLinked(chord)) {
            left = std::max(left, LeftExtent(*each));
            right = std::max(right, RightExtent(*each));
        }
        // With `free` at 3 and a left extent of 0.5, a chord at 3.2 goes to 3.5, while one at 4
        // stays.
        SetX(chord, std::max(chord.x, free + left));
        free = chord.x + right + EventGap;
    }
    Measure& measure = *voice.owner->measure;
    if (!voice.IsEmpty() && free > measure.width) measure.SetWidth(free);
}

void RespaceBar(Journal& journal, Measure& measure, float width) {
    // A bar with events is spaced even when the width stays, since its rhythm may have changed.
    if (!measure.HasEvents() && measure.width == width) return;
    Rearrange(journal, measure, width, [&] {
        std::vector<EventPosition> positions;
        Spacing::Allocate(measure, width, true, positions);
        for (const auto& [chord, x] : positions) SetX(*chord, x);
    });
}

void StretchBar(Journal& journal, Measure& measure, float oldWidth, float width) {
    // The margins do not scale. Were the margin 1, going from 12 to 22 would give a factor of 20 /
    // 10 = 2, and a chord at 4 would go to 7. The lower limit keeps the divisor above zero in a
    // very narrow bar.
    const float factor = (width - 2 * MeasureMargin) / std::max(oldWidth - 2 * MeasureMargin, EventGap);
    Rearrange(journal, measure, width, [&] {
        ForEachChord(measure, [&](Chord& chord) {
            SetX(chord, std::max(MeasureMargin + (chord.x - MeasureMargin) * factor, MeasureMargin));
        });
    });
    // Notes that stood close together no longer fit as they were, but do when they are spaced by their time.
    if (measure.width > width + PositionTolerance) RespaceBar(journal, measure, width);
}

}  // namespace varnelo
