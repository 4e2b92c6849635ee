/*
 * Gives the ties of a chord their side, their offset from the head and their length. PlaceTie
 * settles direction and offset before it calls SpanTie, because the length is reckoned from the
 * horizontal offset. A tie whose second note stands on another system runs to the end of the line
 * and gets a continuation on the target's staff-measure.
 */
#include "score/engrave/layout/ties.h"

#include "score/engrave/layout/note_geometry.h"
#include "score/engrave/layout/stems.h"
#include "score/engrave/layout/system_breaks.h"
#include "score/engrave/symbols/symbol_metrics.h"

namespace varnelo {
namespace {

/// From the centre of a head to the end of a tie below it.
constexpr PointF UnderHead{0.1f, 0.17f};
constexpr PointF UnderDigit{0.1f, 0.3575f};
/// Where other heads or another voice may be in the way.
constexpr PointF BesideHead{0.195f, 0.1f};

void SpanTie(Tie& tie, const Chord& chord) {
    constexpr float ShortestTie = 0.1f;
    constexpr float EndOfLineGap = 0.05f;
    // Cleared first, so that a tie without a second note keeps no length or continuation from an
    // earlier layout.
    tie.continuation = nullptr;
    tie.length = 0;
    tie.continuationEnd = 0;
    const Note* second = tie.SecondNote();
    if (!second) return;

    const Event& target = *second->event;
    const System& system = *chord.GetMeasure()->system;
    const bool broken = target.GetMeasure()->system != &system;
    const float endX = broken ? system.Width() / system.score->staffSize - EndOfLineGap : LineX(target);
    // The offset comes off both ends: a span of 2 with an offset of 0.1 gives 1.8. Very close
    // notes still get 0.1.
    tie.length = std::max(endX - LineX(chord) - 2 * tie.xOffset, ShortestTie);
    if (broken) {
        DependOn(*chord.GetMeasure(), *target.GetMeasure());
        tie.continuation = target.GetStaffMeasure();
        tie.continuationEnd = std::max(target.XFromMeasureStart() - tie.continuationStart, ShortestTie);
    }
}

void PlaceTie(Tie& tie, const Chord& chord) {
    const bool numbered = chord.GetStaffType() == StaffType::Numbered;
    const StemDirection byVoice = VoiceStemDirection(chord);
    const bool alone = byVoice == StemDirection::Automatic && (chord.notes.Count() == 1 || numbered);
    if (!tie.HasFixedDirection()) {
        // Away from the stem, or from the other voice.
        const bool below = alone ? !chord.StemPointsDown() : byVoice == StemDirection::Down;
        tie.direction = below ? Placement::Below : Placement::Above;
    }
    const PointF offset = numbered ? UnderDigit : alone ? UnderHead : BesideHead;
    const float overDots = numbered ? OctaveDotsRoom(*tie.firstNote) : 0;
    tie.xOffset = offset.x;
    // Heights count down, so a tie above has a negative offset, and on a numbered staff it also
    // rises past the octave dots.
    tie.yOffset = tie.direction == Placement::Below ? offset.y : -offset.y - overDots;
    SpanTie(tie, chord);
}

}  // namespace

void PlaceTies(const Chord& chord) {
    for (const Note& note : chord.notes) {
        if (note.tie) PlaceTie(*note.tie, chord);
    }
}

}  // namespace varnelo
