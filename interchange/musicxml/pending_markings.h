#pragma once

#include <set>
#include <vector>

#include "interchange/musicxml/note_reading.h"
#include "score/model/score.h"

// What has been read, but can be given a place only once the notes have theirs.

namespace varnelo::musicxml {

struct PendingDynamic {
    DynamicKind kind = DynamicKind::None;
    Placement side = Placement::Above;
};

struct EventDynamics {
    Chord* event = nullptr;
    std::vector<PendingDynamic> marks;
};

struct PendingWords {
    WideString text;
    FontSpec font;
    Placement side = Placement::Above;
    /// The staff's place in its part.
    int staff = 0;
    /// Null until a note of that staff follows.
    Chord* anchor = nullptr;
};

/// An octave line, a hairpin or a pedal line.
struct PendingLine {
    RangeKind kind = RangeKind::Hairpin;
    int32_t subtype = 0;
    int number = 1;
    Placement side = Placement::Above;
    /// Where its two directions stood.
    StaffMeasure* startMeasure = nullptr;
    StaffMeasure* endMeasure = nullptr;
    /// The events of its staff that were read between them; both null when there were none.
    Chord* firstEvent = nullptr;
    Chord* lastEvent = nullptr;
    /// The event that was read last when it stopped.
    Chord* precedingEvent = nullptr;
    /// Set for an octave line, which is attached before the others.
    RangeMarking* marking = nullptr;
    /// Counts the lines of the import in the order they were opened.
    int opened = 0;
};

struct EventLyrics {
    Chord* event = nullptr;
    std::vector<Syllable> lines;
};

/// Each in the order of the document.
struct PendingMarkings {
    std::vector<EventDynamics> dynamics;
    std::vector<PendingWords> words;
    std::vector<PendingLine> lines;
    int linesOpened = 0;
    std::vector<EventLyrics> lyrics;
    /// Unpitched notes, which keep their written place under an octave line.
    std::set<const Note*> unshiftedNotes;
};

}  // namespace varnelo::musicxml
