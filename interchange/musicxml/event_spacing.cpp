#include "interchange/musicxml/event_spacing.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "score/engrave/layout/note_geometry.h"

namespace varnelo::musicxml {
namespace {

// In staff units.
/// Before the first event, and around each event.
constexpr float EventRoom = 0.65f;

/// A slide out of the event, and its dots.
float RoomAfter(const Chord& chord) {
    return RightExtent(chord);
}

float FixedRoom(const Chord& chord) {
    return RoomAfter(chord) + LeftExtent(chord) + EventRoom;
}

/// In ticks: the shortest event of the measure, and no longer than a beat. None when the measure lacks a staff.
std::optional<float> ShortestDuration(const Score& score, const Measure& measure) {
    float shortest = static_cast<float>(WholeTicks) / static_cast<float>(std::max(measure.timeSignature.unit, 1));
    if (measure.staffMeasures.Count() < score.StaffCount()) return std::nullopt;
    for (const StaffMeasure& staffMeasure : measure.staffMeasures) {
        for (const Voice& voice : staffMeasure.voices) {
            for (const Chord& chord : voice.events) shortest = std::min(shortest, chord.TicksWithTuplets());
        }
    }
    return shortest;
}

void SpaceVoice(Voice& voice, float available, float shortest, std::vector<EventPosition>& positions) {
    if (voice.events.empty()) return;
    float fixed = 0;
    float total = 0;
    for (const Chord& chord : voice.events) {
        fixed += FixedRoom(chord);
        total += chord.TicksWithTuplets();
    }
    const float steps = std::ceil(total / shortest);
    const float step = steps > 0 ? (available - fixed) / steps : 0;
    float x = voice.IsLoneWholeRest() ? available * 0.5f : EventRoom;
    for (Chord& chord : voice.events) {
        const float placed = x + LeftExtent(chord);
        positions.push_back({&chord, placed});
        x = placed + RoomAfter(chord) + chord.TicksWithTuplets() / shortest * step + EventRoom;
    }
}

}  // namespace

void SpaceEvents(Score& score) {
    std::vector<EventPosition> positions;
    for (Measure& measure : score.measures) {
        const float available = measure.width + measure.extraWidth - MeasureMargin;
        if (available <= 0) continue;
        const std::optional<float> shortest = ShortestDuration(score, measure);
        // A measure whose events take no time at all has nothing to share out.
        if (!shortest || *shortest <= 0) continue;
        for (StaffMeasure& staffMeasure : measure.staffMeasures) {
            for (Voice& voice : staffMeasure.voices) SpaceVoice(voice, available, *shortest, positions);
        }
    }
    score.SetEventPositions(positions);
}

}  // namespace varnelo::musicxml
