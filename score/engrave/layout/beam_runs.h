#pragma once

#include <vector>

#include "score/model/score.h"

namespace varnelo {

/// Neighbouring events, from left to right.
using EventRun = std::vector<Event*>;

/// The chords of a voice that are beamed together, by the beats of its measure. Every run has at least two; one in a
/// tuplet may hold rests.
std::vector<EventRun> FindBeamRuns(const Voice& voice);

/// The same for the grace events of a chord, which know no beats.
std::vector<EventRun> FindGraceBeamRuns(const Chord& chord);

}  // namespace varnelo
