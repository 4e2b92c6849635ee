#pragma once

#include <vector>

#include "score/model/base/records.h"

namespace varnelo {

struct EventTickEntry {
    Chord* event = nullptr;
    /// As written, without tuplets or tremolos.
    int ticks = 0;
    /// The part of it beyond the span.
    int remaining = 0;
};

/// The chords of a voice that a stretch of written time covers; it plans a change of duration.
class EventSpan {
public:
    EventSpan(Chord& first, int ticks);

    const std::vector<EventTickEntry>& Entries() const { return entries_; }
    bool Contains(const Chord& chord) const;
    bool ContainsWhole(const Chord& chord) const;
    int TicksUsed() const;
    /// Whether replacing the span leaves no tuplet cut open.
    bool KeepsTuplets() const;

private:
    const EventTickEntry* Find(const Chord& chord) const;

    std::vector<EventTickEntry> entries_;
};

}  // namespace varnelo
