#pragma once

#include <memory>
#include <vector>

#include "score/model/events/event.h"
#include "score/model/events/tuplet.h"

namespace varnelo {

/// Frees an event of all that points at it from elsewhere, and remembers how to undo that: its slurs and its notes'
/// links are detached, and the objects and marking ends glued to it stay behind at its position.
class EventConnections {
public:
    /// Call while the event is still in its staff-measure.
    void Cut(Event& event);
    /// Call when every event that was cut is back.
    void Restore();

private:
    struct CutSlur {
        Slur* slur;
        Event* first;
        Event* last;
    };
    struct UngluedEnd {
        MarkingEnd end;
        Attachment position;
    };

    void Unglue(Event& event, StaffMeasure& staffMeasure);

    std::vector<CutSlur> slurs_;
    std::vector<DetachedNoteLink> links_;
    std::vector<UngluedObject> objects_;
    std::vector<UngluedEnd> ends_;
};

/// A chord taken out of its voice with its grace events, leaving a consistent score behind.
class RemovedChord {
public:
    explicit RemovedChord(Chord& chord);

    /// Puts everything back as it was. Call once.
    Chord& Restore();
    /// For giving the chord up for good.
    std::unique_ptr<Chord> TakeChord() { return std::move(chord_); }

private:
    Voice* voice_;
    int index_;
    EventConnections connections_;
    TupletTrim tuplets_;
    std::unique_ptr<Chord> chord_;
};

}  // namespace varnelo
