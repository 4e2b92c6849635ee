#pragma once

#include "score/model/score.h"

// Keeping markings clear of the music of a laid-out score. Heights are in staff units, down from the top line.

namespace varnelo::musicxml {

/// Moves a height up or down, as the side says, until it is beyond the heads and stem of the event.
float ClearEvent(const Chord& event, Placement side, float y);
/// The same for every event from one x to another.
float ClearEventsInRange(const StaffMeasure& staffMeasure, Placement side, float left, float right, float y);

/// Where a dynamic that belongs to the event at x stands, with the left edge of its sign `left` from x: the offset it
/// is drawn at, and a height beyond the staff on that side that clears the music under the sign.
struct DynamicPlace {
    float dx = 0;
    float y = 0;
};
DynamicPlace PlaceDynamicAt(const StaffMeasure& staffMeasure, DynamicKind kind, Placement side, float x,
                            float left = -NoteheadWidth);

}  // namespace varnelo::musicxml
