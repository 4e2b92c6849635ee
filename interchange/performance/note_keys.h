#pragma once

#include <unordered_map>
#include <unordered_set>

#include "score/model/score.h"

namespace varnelo {

/// The MIDI key of one note, as the editor reads it. A tied note has the key of the note that was struck.
int SoundingKey(const Note& note);

/// Tells quickly whether a range marking of one kind lies over an event.
class RangeIndex {
public:
    RangeIndex(const Score& score, RangeKind kind);

    const RangeMarking* Over(const Chord& chord) const;

private:
    RangeKind kind_;
    std::unordered_set<const StaffMeasure*> touched_;
};

/// The MIDI keys of the notes of one staff-measure at a time.
class NoteKeys {
public:
    explicit NoteKeys(const Score& score) : octaveLines_(score, RangeKind::OctaveLine) {}

    /// In the given key: a measure repeated by a simile sign is read in the key of the measure that repeats it.
    void Read(const StaffMeasure& staffMeasure, Key key);
    /// Also for a note elsewhere, and for one that is tied from another.
    int KeyOf(const Note& note) const;

private:
    RangeIndex octaveLines_;
    std::unordered_map<const Note*, int> keys_;
};

}  // namespace varnelo
