#pragma once

#include <vector>

#include "score/model/score.h"

// What the markings that run on over systems have in common. Lengths are in staff units.

namespace varnelo {

/// Between a broken line and the header or bar line where it breaks.
inline constexpr float BreakGap = 0.1f;

float BarlineWidth(BarlineStyle style);

// Where a marking resumes on a system and where it breaks off, from the system's origin.
float ResumeX(const System& system);
float BreakX(const System& system);

/// Notes that what starts in a measure must be placed again when any measure up to the other one changes.
void DependOn(Measure& first, const Measure& last);

/// The systems that a marking touches between two measures, on which it now depends.
std::vector<System*> SystemsSpanned(Measure& first, const Measure& last);

/// Gives a marking a segment on each of those systems, from where it resumes to where it breaks off.
void CutAtSystemBreaks(SegmentedLayout& marking, std::vector<LinkAnchor>& anchors, Measure& first, const Measure& last);

}  // namespace varnelo
