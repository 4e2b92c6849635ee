#pragma once

#include <memory>
#include <vector>

#include "score/model/events/event.h"
#include "score/model/events/tuplet.h"

namespace varnelo {

inline constexpr int VoiceCount = 4;

/// One of the four rhythmic layers of a staff-measure. The order of its chords is the music; it follows their x.
class Voice : Pinned {
public:
    bool IsEmpty() const { return events.empty(); }
    Chord* FirstEvent() const { return events.First(); }
    Chord* LastEvent() const { return events.Last(); }
    Chord* EventAt(int index) const { return events.At(index); }
    int EventCount() const { return events.Count(); }
    int IndexOf(const Chord& chord) const { return events.IndexOf(chord); }
    /// The same voice of the same staff in the neighbouring measure.
    Voice* Next() const;
    Voice* Previous() const;

    /// After every chord whose x is not greater. A chord that lands inside a tuplet joins it.
    Chord& InsertEvent(std::unique_ptr<Chord> chord);
    Chord& InsertEventAt(std::unique_ptr<Chord> chord, float x);
    /// At an index whatever its x: for putting a chord back among others of the same x.
    Chord& InsertEventAtIndex(std::unique_ptr<Chord> chord, int index);
    /// The chord leaves its tuplets, which are trimmed for good, and takes its slurs along. What else points at it is
    /// the caller's; `RemovedChord` takes care of everything and can be undone.
    std::unique_ptr<Chord> RemoveEvent(Chord& chord);
    /// Moves a chord from another voice into this one, with the tuplets that it starts or ends and all that is glued to
    /// it. The caller moves the rest of those tuplets too, in the order of the music.
    void ReattachEvent(Chord& chord, float dx);
    /// The same at an index whatever its x, and without what is glued to it.
    void TakeOverEvent(Chord& chord, int index);
    /// Chords of equal x keep their order.
    void SortByPosition();

    struct NearestEvents {
        Chord* nearest = nullptr;  ///< The earlier one of two that are as near.
        std::vector<Chord*> hits;
    };
    /// Among the chords that lie less than the tolerance from x.
    NearestEvents FindNearestEvent(float x, float tolerance) const;

    bool IsLoneWholeRest() const { return events.size() == 1 && events.front().IsWholeRest(); }
    float TotalTicks() const;
    /// Never below 0.
    int RemainingTicks() const;
    /// No room is left for the shortest value.
    bool IsFull() const;

    /// Also marks the staff-measure, the measure and the score.
    void MarkDirty();
    /// Frees the beams and clears the events' pointers to them.
    void ClearBeams();

    /// For a voice that leaves the score or comes back: unhooks its slurs and tuplets from the rest, or hooks them in.
    void ReleaseLinks();
    void RestoreLinks();

    StaffMeasure* owner = nullptr;
    int number = 0;
    /// Its notes, stems and beams must be placed again; cleared by layout.
    bool dirty = true;

    OwnedList<Chord> events;
    /// Those that start here, by first chord and then from the inside out.
    OwnedList<Tuplet> tuplets;
    /// Those that end here but start in an earlier measure.
    std::vector<Tuplet*> foreignTuplets;
    /// While the voice is out of the score: those that led into or out of it.
    OwnedList<Tuplet> releasedTuplets;
    OwnedList<BeamGroup> beams;

private:
    int IndexAfter(float x) const;
    Chord& Link(std::unique_ptr<Chord> chord, int index);
    std::unique_ptr<Chord> Unlink(Chord& chord);
    void MarkChanged(bool startedOrEmptied);
};

}  // namespace varnelo
