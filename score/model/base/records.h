#pragma once

#include "score/model/namespace.h"

// The records of a score point at each other in both directions; these declarations break the cycles.
namespace varnelo {

class Chord;
class Event;
class GraceEvent;
class Link;
class Measure;
class MeasureSpan;
class Note;
class NoteLink;
class Page;
class RangeMarking;
class Score;
class ScorePart;
class ShiftSlide;
class Slur;
class Staff;
class StaffMeasure;
class StringArticulationGroup;
class System;
class Tuplet;
class Voice;

/// Base of every record that others point at: it keeps its address for life.
class Pinned {
public:
    Pinned(const Pinned&) = delete;
    Pinned& operator=(const Pinned&) = delete;

protected:
    Pinned() = default;
    ~Pinned() = default;
};

}  // namespace varnelo
