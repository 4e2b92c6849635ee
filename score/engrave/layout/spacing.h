#pragma once

#include <vector>

#include "score/model/score.h"

// Where events and bar lines go when the program spaces them. Lengths are in staff units. What layout derived for the
// events counts, so lay the score out first for the best result.

namespace varnelo {

/// Its events end to end, each with the least gap after it.
float NaturalWidth(const Voice& voice);
/// The least width in which every voice fits.
float PackedWidth(const Measure& measure);

namespace Spacing {

/// Plans the events of a measure over a width by their time, and appends them to the list for
/// `Score::SetEventPositions`. With `keepLeastGap`, a measure that is too crowded for that is spaced voice by voice.
void Allocate(const Measure& measure, float width, bool keepLeastGap, std::vector<EventPosition>& positions);

}  // namespace Spacing

/// Spreads the events of every measure over its width and extra width. This is an edit.
void RespaceAll(Score& score);

/// A width for each measure, so that lines of at most so many measures are filled evenly. Empty for a count below 1.
std::vector<float> PlanMeasureWidths(const Score& score, int measuresPerLine);

struct ChordSymbolPosition {
    ChordSymbol* symbol = nullptr;
    Attachment position;
};
/// Heights at which the chord symbols of a laid-out measure clear the events that they are glued to.
std::vector<ChordSymbolPosition> PlanChordSymbolHeights(const Measure& measure);

}  // namespace varnelo
