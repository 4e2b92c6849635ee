#pragma once

#include <unordered_map>

#include "score/model/score.h"

namespace varnelo::musicxml {

/// The time that voices pass over without a rest. It takes room on the page.
class SkippedTime {
public:
    void Add(const Chord& following, double ticks) { before_[&following] += ticks; }
    double Before(const Chord& chord) const;
    /// In ticks from the start of the measure, with the skipped time counted in.
    double OnsetOf(const Chord& chord) const;

private:
    std::unordered_map<const Chord*, double> before_;
};

/// The least width in which its events stand at ease, in staff units.
float NeededWidth(const Measure& measure, const SkippedTime& skipped);

/// Makes every measure as wide as its events ask for.
void SizeMeasures(Score& score, const SkippedTime& skipped);

/// Spreads the events of every measure over its width by their time, with room for what stands around them. Events
/// that start together get the same x.
void SpaceEvents(Score& score, const SkippedTime& skipped);

/// Puts the whole rests that fill their measure alone back in the middle, once the layout has given the last measure of
/// a line the room left over on it.
void CentreLoneWholeRests(Score& score);

/// Moves rests up or down where another voice has an event in their place. The score must have been laid out.
void SeparateRests(Score& score);

}  // namespace varnelo::musicxml
