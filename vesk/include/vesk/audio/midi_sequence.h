#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "vesk/audio/midi_event.h"
#include "vesk/core/strings.h"

namespace vesk {

struct MidiTempoEntry {
    static constexpr int32_t Default = 500'000;
    static constexpr int32_t Slowest = 0xFFFFFF;

    int32_t time = 0;
    int32_t microsecondsPerQuarter = Default;

    double QuartersPerMinute() const { return 60'000'000.0 / microsecondsPerQuarter; }
    bool operator==(const MidiTempoEntry&) const = default;
};

struct MidiTimeSignatureEntry {
    int32_t time = 0;
    uint8_t numerator = 4;
    uint8_t denominatorPower = 2;  // 2 is a quarter note.
    uint8_t clocksPerClick = 24;
    uint8_t thirtySecondsPerQuarter = 8;

    bool operator==(const MidiTimeSignatureEntry&) const = default;
};

struct MidiKeySignatureEntry {
    int32_t time = 0;
    int8_t sharpsOrFlats = 0;  // Negative counts flats.
    uint8_t mode = 0;          // 0 major, 1 minor.

    bool operator==(const MidiKeySignatureEntry&) const = default;
};

/// A list of channel events. Playing and writing need them in order of time.
struct MidiTrack {
    /// Room for this many events is made for a track's first; the room doubles whenever the track fills it.
    static constexpr size_t FirstCapacity = 2048;

    std::vector<MidiEvent> events;
    WideString name;

    /// Adds a copy at the end. When the track is full and a larger block is refused (see `ReserveGuarded`) or cannot
    /// be had, the event is dropped; the events already there stay.
    void AddEvent(const MidiEvent& event);
    /// Sorts by `MidiEventBefore`; equal events keep their order. False, and left as it was, when there is no memory
    /// for the work.
    bool SortEvents();
    bool HasNoteEvents() const;

    bool operator==(const MidiTrack&) const = default;
};

/// Timed MIDI data, as a plain value: tracks of channel events with their tempo, metre and key maps.
/// The tracks form a list with a head and a tail; they are numbered from the tail, so 0 is the last track of the list
/// and `GetTrackCount() - 1` its head. `SetTrackCount` adds and removes tracks at the head, so tracks made by it are
/// numbered in the order made; `AppendTrackCopy` adds at the tail, so the track appended last is number 0. A file
/// holds the tracks head first. `MidiSource` plays one; at one tick the track nearer the head goes first.
class MidiSequence {
public:
    explicit MidiSequence(int trackCount = 0) { SetTrackCount(trackCount); }

    /// Empties the tracks and the maps. The number of tracks, the division and the texts stay.
    void Clear();

    /// Adds empty tracks, or removes tracks, at the head of the list.
    void SetTrackCount(int count) { tracks_.resize(static_cast<size_t>(count)); }
    int GetTrackCount() const { return static_cast<int>(tracks_.size()); }
    MidiTrack& GetTrack(int index) { return tracks_[static_cast<size_t>(index)]; }
    const MidiTrack& GetTrack(int index) const { return tracks_[static_cast<size_t>(index)]; }
    /// Null when there is no track of that number.
    MidiTrack* FindTrack(int index);
    const MidiTrack* FindTrack(int index) const;
    /// In order of number: from the tail of the list to its head.
    std::span<MidiTrack> Tracks() { return tracks_; }
    std::span<const MidiTrack> Tracks() const { return tracks_; }
    /// Adds the track at the tail of the list, where it takes number 0 and the others move up by one.
    void AppendTrackCopy(MidiTrack track) { tracks_.insert(tracks_.begin(), std::move(track)); }
    /// Makes room for `count` events in a track about to be filled. A track with less room loses the events it has.
    void ReserveEvents(int trackIndex, size_t count);

    /// The maps stay in order of time; a new entry goes after those of the same time.
    /// The tempo is brought within what a file can hold.
    void AddTempoChange(MidiTempoEntry entry);
    void AddTimeSignature(const MidiTimeSignatureEntry& entry);
    void AddKeySignature(const MidiKeySignatureEntry& entry);
    const std::vector<MidiTempoEntry>& TempoMap() const { return tempoMap_; }
    const std::vector<MidiTimeSignatureEntry>& TimeSignatures() const { return timeSignatures_; }
    const std::vector<MidiKeySignatureEntry>& KeySignatures() const { return keySignatures_; }
    /// The last entry at or before `tick`; C major when there is none.
    MidiKeySignatureEntry KeySignatureAt(int32_t tick) const;

    /// Ticks per quarter note, at least 1.
    int GetDivision() const { return division_; }
    void SetDivision(int division) { division_ = std::max(division, 1); }
    /// The format of the file it was read from: 0 or 1.
    int GetFormat() const { return format_; }
    void SetFormat(int format) { format_ = format; }
    const WideString& GetCopyright() const { return copyright_; }
    void SetCopyright(std::wstring_view text) { copyright_ = text.substr(0, MaxShortTextLength); }
    const WideString& GetTitle() const { return title_; }
    void SetTitle(std::wstring_view text) { title_ = text.substr(0, MaxShortTextLength); }

    /// The time of the last event or map entry.
    int32_t LastEventTick() const;
    /// In milliseconds.
    int32_t GetLength() const { return TicksToMilliseconds(LastEventTick()); }

    int64_t TicksToNanoseconds(int32_t tick) const;
    int32_t NanosecondsToTicks(int64_t nanoseconds) const;
    int32_t TicksToMilliseconds(int32_t tick) const;
    int32_t MillisecondsToTicks(int32_t milliseconds) const;

    /// Removes the doubled, orphaned and redundant events and map entries that files tend to hold.
    void Tidy();
    /// The part of `Tidy` that leaves the tracks alone: the metre starts in 4/4 at tick 0 unless it says otherwise
    /// there, and a signature at the time of the one before it, or the same as that one, is dropped.
    void TidyTimeSignatures();

    bool operator==(const MidiSequence&) const = default;

private:
    double NanosecondsPerTick(int32_t microsecondsPerQuarter) const;

    std::vector<MidiTrack> tracks_;
    std::vector<MidiTempoEntry> tempoMap_;
    std::vector<MidiTimeSignatureEntry> timeSignatures_;
    std::vector<MidiKeySignatureEntry> keySignatures_;
    int format_ = 0;
    int division_ = 48;
    WideString copyright_;
    WideString title_;
};

/// Time through a tempo map alone, in whole milliseconds and ticks, both truncated; the tempo before the map's first
/// entry is `MidiTempoEntry::Default`. A sequence's own conversions round to the nearest tick instead.
int32_t TicksToMillisecondsAt(std::span<const MidiTempoEntry> tempoMap, int32_t tick, int division);
int32_t MillisecondsToTicksAt(std::span<const MidiTempoEntry> tempoMap, int32_t milliseconds, int division);

}  // namespace vesk
