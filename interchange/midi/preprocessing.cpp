/*
 * Reshapes a sequence into the tracks that are to be notated, one for each staff, with the clef
 * choice for each at the same index. Tracks come either from regrouping the events by channel or
 * from the user's entries, which may split a track into an upper and a lower half; the note times
 * are then quantized. Splitting and quantizing pair note-ons with note-offs by key and rely on
 * events being in time order, so each step that moves events sorts them again.
 */
#include "interchange/midi/preprocessing.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>

#include "interchange/import_status.h"
#include "score/model/theory/duration.h"
#include "vesk/core/format.h"

namespace varnelo {
namespace {

// The sort is stable so that a note-on stays ahead of its own note-off when both fall on the same
// tick.
void SortByTime(MidiTrack& track) {
    std::ranges::stable_sort(track.events, {}, &MidiEvent::time);
}

std::vector<MidiTrack> SplitChannelsIntoTracks(const MidiSequence& source) {
    std::vector<MidiTrack> tracks(MidiChannelCount);
    for (const MidiTrack& track : source.Tracks()) {
        for (const MidiEvent& event : track.events) tracks[event.Channel()].AddEvent(event);
    }
    for (int channel = 0; channel < MidiChannelCount; ++channel) {
        tracks[channel].name = Format(L"Kanaal#%d", channel + 1);
        tracks[channel].SortEvents();
    }
    // Erasing comes after naming, so a name keeps its channel's number: notes on channels 0 and 9
    // alone give `Kanaal#1` and `Kanaal#10`.
    std::erase_if(tracks, [](const MidiTrack& track) { return !track.HasNoteEvents(); });
    return tracks;
}

/// Counts and adds up the keys of the notes that start, or end, before a time.
class KeyTotals {
public:
    struct Total {
        int64_t count = 0;
        int64_t sum = 0;
    };

    explicit KeyTotals(std::vector<MidiEvent> events) : events_(std::move(events)) {
        std::ranges::sort(events_, {}, &MidiEvent::time);
        // `sums_[n]` is the sum of the first n keys, which is why it starts with a 0 and is one
        // longer than `events_`. Keys 60, 64 and 67 give 0, 60, 124, 191.
        for (const MidiEvent& event : events_) sums_.push_back(sums_.back() + event.ClampedKey());
    }

    Total Before(int32_t time) const {
        // Events exactly at `time` are left out.
        const auto count = std::ranges::lower_bound(events_, time, {}, &MidiEvent::time) - events_.begin();
        return {count, sums_[count]};
    }

private:
    std::vector<MidiEvent> events_;
    std::vector<int64_t> sums_{0};
};

struct Halves {
    MidiTrack upper;
    MidiTrack lower;

    void AddToBoth(const MidiEvent& event) {
        upper.AddEvent(event);
        lower.AddEvent(event);
    }
};

/// A note goes down when it lies below the mean of the notes that are held with it, or alone below middle C.
Halves SplitAutomatically(const MidiTrack& track) {
    constexpr int MiddleC = 60;
    const std::vector<size_t> noteOffs = FindNoteOffs(track);
    std::vector<MidiEvent> ons;
    std::vector<MidiEvent> offs;
    for (size_t index = 0; index < noteOffs.size(); ++index) {
        if (noteOffs[index] == NoNoteOff) continue;
        ons.push_back(track.events[index]);
        offs.push_back(track.events[noteOffs[index]]);
    }
    const KeyTotals started(std::move(ons));
    const KeyTotals ended(std::move(offs));

    Halves halves;
    for (size_t index = 0; index < noteOffs.size(); ++index) {
        const MidiEvent& event = track.events[index];
        if (!event.IsNoteMessage()) halves.AddToBoth(event);
        // Skips note-offs, which are added together with their note-on, and drops a note-on that
        // never ends.
        if (noteOffs[index] == NoNoteOff) continue;
        const MidiEvent& off = track.events[noteOffs[index]];
        const KeyTotals::Total begun = started.Before(off.time);
        const KeyTotals::Total over = ended.Before(event.time);
        // Started before this note ends, less ended before it starts, leaves the notes that
        // overlap it, itself included. A note that ends on the very tick where this one starts
        // still counts.
        const int64_t count = begun.count - over.count;
        const int key = event.ClampedKey();
        // Multiplying the key by the count avoids a rounded mean. For 48, 64 and 67 held together
        // the sum is 179: 48 * 3 = 144 goes down, 64 * 3 = 192 goes up. A note of no length does
        // not count itself, so the count can be 0, and it then goes down.
        const bool goesUp = count == 1 ? key >= MiddleC : count > 1 && key * count >= begun.sum - over.sum;
        MidiTrack& half = goesUp ? halves.upper : halves.lower;
        half.events.insert(half.events.end(), {event, off});
    }
    SortByTime(halves.upper);
    SortByTime(halves.lower);
    return halves;
}

// A note-on and its note-off carry the same key, so they land in the same half. With a split at
// 60, key 60 goes up and 59 goes down.
Halves SplitAtFixedKey(const MidiTrack& track, int lowestUpperKey) {
    Halves halves;
    for (const MidiEvent& event : track.events) {
        if (event.IsNoteMessage()) {
            (event.ClampedKey() >= lowestUpperKey ? halves.upper : halves.lower).AddEvent(event);
        } else {
            halves.AddToBoth(event);
        }
    }
    SortByTime(halves.upper);
    SortByTime(halves.lower);
    return halves;
}

// A split gives two tracks, upper first, even when one half has no notes.
std::vector<MidiTrack> SplitTrackAtKey(MidiTrack track, int split) {
    if (split == MidiImportTrackEntry::NoSplit) return {std::move(track)};
    Halves halves =
        split == MidiImportTrackEntry::AutomaticSplit ? SplitAutomatically(track) : SplitAtFixedKey(track, split);
    halves.upper.name = (track.name + L" High").substr(0, MaxShortTextLength);
    halves.lower.name = (track.name + L" Low").substr(0, MaxShortTextLength);
    return {std::move(halves.upper), std::move(halves.lower)};
}

/// The tracks the user ticked, tidied, in the order of their entries; a `trackIndex` with no track adds nothing.
std::vector<std::pair<const MidiImportTrackEntry*, MidiTrack>> TakeChosenTracks(const MidiSequence& tidied,
                                                                                const MidiImportOptions& options) {
    // Holds copies of the tracks, because the caller empties the sequence next, but only pointers
    // to the entries, so `options` must outlive the result.
    std::vector<std::pair<const MidiImportTrackEntry*, MidiTrack>> chosen;
    for (const MidiImportTrackEntry& entry : options.entries) {
        const MidiTrack* track = tidied.FindTrack(entry.trackIndex);
        if (entry.import && track) chosen.emplace_back(&entry, *track);
    }
    return chosen;
}

void SplitChosenTracks(std::vector<std::pair<const MidiImportTrackEntry*, MidiTrack>> chosen, PreparedMidi& prepared) {
    for (auto& [entry, chosenTrack] : chosen) {
        // More staves than an import takes fail it anyway; the tracks beyond are not worth preparing.
        if (prepared.sequence.GetTrackCount() > MostImportedStaves) return;
        for (MidiTrack& track : SplitTrackAtKey(std::move(chosenTrack), entry->split)) {
            // Drums are recognised only under the automatic choice; a clef the user picked stands.
            const bool isDrums = entry->clef == MidiClefChoice::Automatic && FirstChannel(track) == MidiDrumChannel;
            prepared.clefs.push_back(isDrums ? MidiClefChoice::Percussion : entry->clef);
            prepared.sequence.AppendTrackCopy(std::move(track));
        }
    }
}

struct Span {
    int start;
    int end;
};

/// A remainder of half the grid or more, rounded down, goes up: on an odd grid one tick short of the middle already
/// does.
int SnapToGrid(int ticks, int grid) {
    // With a grid of 120, 290 leaves 50 and becomes 240, while 300 leaves 60 and becomes 360.
    const int remainder = ticks % grid;
    return ticks - remainder + (remainder >= grid / 2 ? grid : 0);
}

/// A note keeps at least one step of the grid.
Span QuantizeSpan(int grid, Span span) {
    // Start and length are snapped separately, and the end follows from them. On a grid of 120, a
    // note from 50 to 90 becomes 0 to 120. A note of no length stays so.
    const int start = SnapToGrid(span.start, grid);
    const int length = span.end - span.start;
    return {start, length == 0 ? start : start + std::max(SnapToGrid(length, grid), grid)};
}

/// The triplet grid, if there is one, wins when it lies nearer at both ends.
void QuantizeNote(MidiEvent& on, MidiEvent& off, int grid, int tripletGrid) {
    const Span played{on.time, off.time};
    Span best = QuantizeSpan(grid, played);
    if (tripletGrid > 0) {
        const Span triplet = QuantizeSpan(tripletGrid, played);
        const auto isNearer = [&](int Span::*end) {
            return std::abs(triplet.*end - played.*end) < std::abs(best.*end - played.*end);
        };
        // A tie at either end keeps the plain grid. With grids of 120 and 80, a note from 82 to
        // 158 becomes 120 to 240 or 80 to 160, and the triplet wins.
        if (isNearer(&Span::start) && isNearer(&Span::end)) best = triplet;
    }
    on.time = best.start;
    off.time = best.end;
}

void QuantizeNoteTimes(const MidiImportOptions& options, MidiSequence& sequence) {
    if (options.quantization == MidiQuantization::None) return;
    // Each finer value halves the grid: a division of 480 gives 120 for sixteenths, and 80 for
    // their triplets.
    const int grid = sequence.GetDivision() >> (static_cast<int>(options.quantization) - 1);
    const int tripletGrid = options.triplets ? 2 * grid / 3 : 0;
    // A grid of 0 cannot be divided by and a grid of 1 moves nothing, so such a low division
    // leaves the times alone. A `tripletGrid` of 0 means that there is none.
    if (grid <= 1 || tripletGrid == 1) return;
    for (MidiTrack& track : sequence.Tracks()) {
        std::array<MidiEvent*, MidiKeyCount> sounding{};
        for (MidiEvent& event : track.events) {
            if (!event.IsNoteMessage()) continue;
            // A second note-on of a key replaces the first, which then keeps its time; a note-off
            // closes the key.
            MidiEvent* on = std::exchange(sounding[event.ClampedKey()], event.IsNoteOn() ? &event : nullptr);
            if (on && event.IsNoteOff()) QuantizeNote(*on, event, grid, tripletGrid);
        }
        // Sorting has to wait until the loop is over, since `sounding` points into the events.
        SortByTime(track);
    }
}

}  // namespace

PreparedMidi PreprocessMidiForImport(const MidiSequence& source, const MidiImportOptions& options,
                                     const std::function<void(double)>& progress) {
    const auto report = [&progress](double fraction) {
        if (progress) progress(fraction);
    };
    report(0);
    PreparedMidi prepared;
    if (options.channelsAsStaves) {
        prepared.sequence = source;
        prepared.sequence.SetTrackCount(0);
        for (MidiTrack& track : SplitChannelsIntoTracks(source)) {
            prepared.sequence.AppendTrackCopy(std::move(track));
            prepared.clefs.push_back(MidiClefChoice::Automatic);
        }
    } else {
        MidiSequence tidied = source;
        tidied.Tidy();
        auto chosen = TakeChosenTracks(tidied, options);
        // The chosen tracks were copied out above, so the sequence can now be stripped of its
        // tracks and keep what the measure grid reads: division, tempo map and signatures.
        prepared.sequence = std::move(tidied);
        prepared.sequence.SetTrackCount(0);
        if (chosen.empty()) return prepared;
        report(0.1);
        SplitChosenTracks(std::move(chosen), prepared);
    }
    report(0.2);
    QuantizeNoteTimes(options, prepared.sequence);
    report(0.3);
    return prepared;
}

// Walks backwards, remembering the nearest later note-off of each key. The result has one entry
// for each event, `NoNoteOff` for those that are not a note-on or never end. Two note-ons of a key
// with no note-off between them share the next one.
std::vector<size_t> FindNoteOffs(const MidiTrack& track) {
    std::array<size_t, MidiKeyCount> nextOff;
    nextOff.fill(NoNoteOff);
    std::vector<size_t> noteOffs(track.events.size(), NoNoteOff);
    for (size_t index = track.events.size(); index-- > 0;) {
        const MidiEvent& event = track.events[index];
        if (event.IsNoteOff()) nextOff[event.ClampedKey()] = index;
        if (event.IsNoteOn()) noteOffs[index] = nextOff[event.ClampedKey()];
    }
    return noteOffs;
}

}  // namespace varnelo
