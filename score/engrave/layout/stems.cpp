/*
 * Sets the direction and length of stems and picks the heads that change sides. ComputeStem
 * handles one event: outside a beam group it works out the stem itself, while inside one it leaves
 * direction and length as they stand. It then displaces seconds, which depends on the direction,
 * so a beamed event needs its direction before the call. The other methods also serve groups:
 * GroupStemDirection finds one direction for a run of events, and StemLength takes a flag for
 * beamed ones.
 */
#include "score/engrave/layout/stems.h"

#include "score/engrave/objects/notes/stem_object.h"
#include "score/engrave/symbols/symbol_metrics.h"

namespace varnelo {
namespace {

/// From a line to the next space.
constexpr float PositionHeight = 0.125f;
constexpr float GraceStemLength = 0.525f;

StemDirection DownIf(bool down) {
    return down ? StemDirection::Down : StemDirection::Up;
}

bool IsNumbered(const Event& event) {
    return event.GetStaffType() == StaffType::Numbered;
}

int PlainStemPositions(const Event& event) {
    constexpr int Octave = 7;
    constexpr int ToUnderline = 4;
    if (IsNumbered(event)) return ToUnderline;
    // Seven positions make 0.875 staff units. Each flag beyond those of a thirty-second adds one,
    // so a sixty-fourth gets 8 positions, or 1.0.
    return Octave + std::max(FlagCount(event.durationCode) - FlagCount(DurationCode::ThirtySecond), 0);
}

/// The stem that the tremolo strokes of an event need; 0 without any.
float TremoloStemLength(const Event& event, bool beamed) {
    constexpr float AroundStrokes = 0.5f;
    const TremoloKind kind = event.GetTremoloKind();
    const int strokes = TremoloStrokeCount(kind);
    // A two-note tremolo that has no partner counts as having no strokes.
    if (strokes == 0 || (IsTwoNoteTremolo(kind) && !event.IsTremoloPair())) return 0;
    const float atEnd = beamed ? BeamRoom(event) : IsTwoNoteTremolo(kind) ? 0 : FlagRoom(event);
    return atEnd + static_cast<float>(strokes - 1) * TremoloStrokeDistance + AroundStrokes;
}

/// Away from the note that lies furthest from the middle line; the halves of a tremolo agree.
StemDirection NaturalDirection(Event& event) {
    if (event.IsTremoloPair()) {
        // Both halves pass the pair in the same order, because GroupStemDirection reads the voice
        // and staff type from the front event.
        Event* first = event.StartsTremoloPair() ? &event : event.Preceding();
        return GroupStemDirection(std::array{first, first->Following()});
    }
    // Comparing the sum with twice the middle line avoids a division. Outer notes equally far
    // above and below it give a stem that points down.
    return DownIf(event.notes.back().staffPosition + event.notes.front().staffPosition >= 2 * MiddleLinePosition);
}

void ComputeFreeStem(Event& event) {
    if (event.IsGrace()) {
        event.stemDirection = GraceStemDirection(event);
        event.stemLength = GraceStemLength;
        return;
    }
    // Rests and whole notes return early but keep these values; DisplaceSeconds still needs a
    // direction for a chord of whole notes.
    event.stemDirection = NaturalDirection(event);
    event.stemLength = Event::DefaultStemLength;
    const bool needsStem = event.durationCode > DurationCode::Whole || event.GetTremoloKind() != TremoloKind::None;
    if (event.IsRest() || !needsStem) return;

    // A direction fixed on the event comes before that of its voice, and the natural one stays
    // when both are Automatic.
    const StemDirection chosen =
        event.fixedStem != StemDirection::Automatic ? event.fixedStem : VoiceStemDirection(event);
    if (chosen != StemDirection::Automatic) event.stemDirection = chosen;
    event.stemLength = StemLength(event, false);
}

/// Of two heads a second apart, the one further along the stem changes sides.
void DisplaceSeconds(const Event& event) {
    const int count = event.notes.Count();
    const Note* before = nullptr;
    for (int index = 0; index < count; ++index) {
        // The walk begins at the head furthest from the stem's end: the lowest for a stem up, the
        // highest for a stem down.
        Note& note = event.notes[event.StemPointsDown() ? count - 1 - index : index];
        // The flag is written for every note, which also clears old values. With a stem up and
        // positions 0, 1 and 2, only the middle head moves, since a head next to a displaced one
        // stays. Equal positions count as a second too.
        note.displaced = before && !before->displaced && std::abs(note.staffPosition - before->staffPosition) <= 1 &&
                         !IsNumbered(event);
        before = &note;
    }
}

}  // namespace

StemDirection VoiceStemDirection(const Event& event) {
    const StaffMeasure& staffMeasure = *event.GetStaffMeasure();
    if (!staffMeasure.HasSeveralVoices() && !staffMeasure.GetScore()->stemsByVoice) return StemDirection::Automatic;
    // Voices 0 and 2 point up, 1 and 3 down.
    return DownIf(event.VoiceIndex() % 2 != 0);
}

bool LieHigh(std::span<Event* const> events) {
    int64_t sum = 0;
    for (const Event* event : events) {
        for (const Note& note : event->notes) sum += note.staffPosition - MiddleLinePosition;
    }
    // A balanced sum, or a run without notes, counts as high, so GroupStemDirection points such
    // stems down.
    return sum >= 0;
}

StemDirection GroupStemDirection(std::span<Event* const> events) {
    const Event& first = *events.front();
    if (IsNumbered(first)) return StemDirection::Down;
    const StemDirection chosen = first.beamDirection;
    // Where voices decide, the first event's own beam direction still wins and the others are not
    // asked. Otherwise a chosen direction holds only if all events share it.
    if (const StemDirection byVoice = VoiceStemDirection(first); byVoice != StemDirection::Automatic) {
        return chosen == StemDirection::Automatic ? byVoice : chosen;
    }
    const bool agreed = std::ranges::all_of(events, [&](const Event* event) { return event->beamDirection == chosen; });
    return agreed && chosen != StemDirection::Automatic ? chosen : DownIf(LieHigh(events));
}

StemDirection GraceStemDirection(const Event& event) {
    return DownIf(IsNumbered(event) || VoiceStemDirection(event) == StemDirection::Down);
}

float StemLength(const Event& event, bool beamed) {
    int positions = PlainStemPositions(event);
    // A free stem reaches at least to the middle line. With a stem up and the top note 10
    // positions below that line, the length is 1.25 instead of 0.875.
    if (!beamed && !event.notes.empty() && event.GetStaffType() != StaffType::Tablature) {
        const bool up = event.EffectiveStemDirection() == StemDirection::Up;
        positions = std::max(positions, up ? MiddleLinePosition - event.notes.back().staffPosition
                                           : event.notes.front().staffPosition - MiddleLinePosition);
    }
    return std::max(static_cast<float>(positions) * PositionHeight, TremoloStemLength(event, beamed));
}

float FlagRoom(const Event& event) {
    return FlagDistance * static_cast<float>(event.IsGrace() ? 1 : FlagCount(event.durationCode));
}

float BeamRoom(const Event& event) {
    const int beams = event.IsGrace() ? 1 : FlagCount(event.durationCode);
    // Beams have one gap fewer than their number, and without beams the result must not become a
    // negative gap.
    return beams > 0 ? static_cast<float>(beams) * (BeamThickness + BeamGap) - BeamGap : 0;
}

bool HasStem(const Event& event) {
    return event.durationCode > DurationCode::Whole && (!event.IsRest() || IsNumbered(event));
}

float OuterNoteY(const Event& event, bool lowest) {
    const Note* note = lowest ? event.notes.First() : event.notes.Last();
    // An event without notes is measured from the middle line.
    return note ? note->LineOffset() : event.GetStaff()->LineOffset(MiddleLinePosition);
}

float StemEndY(const Event& event) {
    const bool down = event.StemPointsDown();
    // The length counts from the outer note on the side to which the stem points, and y grows
    // downwards.
    return OuterNoteY(event, down) + (down ? event.stemLength : -event.stemLength);
}

void ComputeStem(Event& event) {
    if (event.notes.empty()) return;
    if (!event.GetBeamGroup()) ComputeFreeStem(event);
    DisplaceSeconds(event);
}

}  // namespace varnelo
