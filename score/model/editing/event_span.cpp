/*
 * Walks a voice from a given chord until the wanted ticks are used up, and answers questions about
 * the chords it met from that one list of entries.
 */
#include "score/model/editing/event_span.h"

#include <algorithm>

#include "score/model/events/event.h"
#include "score/model/events/tuplet.h"

namespace varnelo {

// Three chords of 480 ticks and a span of 720 give two entries: the first with nothing remaining,
// the second with 240. Zero ticks give none, and if the voice ends early, `TicksUsed` is less than
// was asked for.
EventSpan::EventSpan(Chord& first, int ticks) {
    for (Chord* chord = &first; chord && ticks > 0; chord = chord->next) {
        const int written = DurationToTicks(chord->GetDuration());
        entries_.push_back({chord, written, std::max(written - ticks, 0)});
        ticks -= written;
    }
}

const EventTickEntry* EventSpan::Find(const Chord& chord) const {
    const auto entry = std::ranges::find(entries_, &chord, &EventTickEntry::event);
    return entry == entries_.end() ? nullptr : &*entry;
}

bool EventSpan::Contains(const Chord& chord) const {
    return Find(chord) != nullptr;
}

bool EventSpan::ContainsWhole(const Chord& chord) const {
    const EventTickEntry* entry = Find(chord);
    return entry && entry->remaining == 0;
}

int EventSpan::TicksUsed() const {
    int used = 0;
    for (const EventTickEntry& entry : entries_) used += entry.ticks - entry.remaining;
    return used;
}

bool EventSpan::KeepsTuplets() const {
    if (entries_.empty()) return true;
    const Tuplet* atStart = entries_.front().event->tuplet;
    const Tuplet* atEnd = entries_.back().event->tuplet;
    if (!atStart || !atEnd) return atStart == atEnd;
    const bool untouched = !Contains(*atStart->first) && !Contains(*atStart->last);
    const bool swallowed = ContainsWhole(*atStart->first) && ContainsWhole(*atStart->last);
    return !atStart->enclosing && (untouched || swallowed);
}

}  // namespace varnelo
