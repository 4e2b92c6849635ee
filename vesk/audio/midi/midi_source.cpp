#include "vesk/audio/midi_source.h"

#include <windows.h>
#include <mmsystem.h>

#include <algorithm>
#include <array>
#include <ranges>

namespace vesk {
namespace {

constexpr uint32_t TempoEvent = static_cast<uint32_t>(MEVT_TEMPO) << 24;
constexpr uint32_t NoOpEvent = static_cast<uint32_t>(MEVT_NOP) << 24;

/// The controllers whose last value before a seek is sent again, in this order.
constexpr std::array ChasedControllers = {MidiController::Sustain, MidiController::Modulation,
                                          MidiController::Portamento, MidiController::Pan, MidiController::Expression};

bool IsPlayable(const MidiEvent& event) {
    return !event.silent && !event.IsControl(MidiController::Volume);
}

MidiStreamRecord RecordOf(const MidiEvent& event, int32_t time) {
    return {static_cast<uint32_t>(event.ShortMessage() | MEVT_F_CALLBACK), time, true, event.tag};
}

void AddTempoRecords(const std::vector<MidiTempoEntry>& map, int32_t start, std::vector<MidiStreamRecord>& records) {
    auto entry = std::ranges::upper_bound(map, start, {}, &MidiTempoEntry::time);
    if (entry != map.begin()) --entry;
    for (; entry != map.end(); ++entry) {
        const auto word = static_cast<uint32_t>(entry->microsecondsPerQuarter | TempoEvent | MEVT_F_CALLBACK);
        records.push_back({word, std::max(entry->time, start)});
    }
}

/// Appends, at `start`, a copy of the last of each chased kind of controller among `past`.
void AddChasedControllers(std::span<const MidiEvent> past, int32_t start, std::vector<MidiEvent>& events) {
    for (const MidiController controller : ChasedControllers) {
        const auto last = std::find_if(past.rbegin(), past.rend(), [controller](const MidiEvent& event) {
            return event.IsControl(controller) ||
                   (controller == MidiController::Modulation && event.IsControl(MidiController::ModulationFine));
        });
        if (last == past.rend()) continue;
        MidiEvent copy = *last;
        copy.time = start;
        events.push_back(copy);
    }
}

// The controllers in force at the start are chased from every event up to and including it, and their copies are
// sorted in among the events of that tick; a controller at the start itself is then heard twice, as the copy and as
// itself.
void AddTrackRecords(const MidiTrack& track, int32_t start, std::vector<MidiStreamRecord>& records) {
    const auto first = std::ranges::find_if(track.events, [start](const auto& event) { return event.time >= start; });
    const auto after =
        std::find_if(first, track.events.end(), [start](const auto& event) { return event.time > start; });
    MidiTrack ahead{{first, track.events.end()}};
    const size_t own = ahead.events.size();
    AddChasedControllers({track.events.begin(), after}, start, ahead.events);
    if (ahead.events.size() != own) (void)ahead.SortEvents();
    for (const MidiEvent& event : ahead.events) {
        if (IsPlayable(event)) records.push_back(RecordOf(event, std::max(event.time, start)));
    }
}

}  // namespace

MidiSource::MidiSource(MidiSequence sequence) : sequence_(std::move(sequence)), length_(sequence_.GetLength()) {
    Seek(0);
}

void MidiSource::Seek(int32_t milliseconds) {
    position_ = std::max(milliseconds, 0);
    const int32_t start = sequence_.MillisecondsToTicks(position_);
    records_.clear();
    next_ = 0;
    // Tempos are added first, so that each precedes the notes of its own tick; of the tracks, the one nearer the head
    // of the list goes first at a tick.
    AddTempoRecords(sequence_.TempoMap(), start, records_);
    for (const MidiTrack& track : std::views::reverse(sequence_.Tracks())) AddTrackRecords(track, start, records_);
    std::ranges::stable_sort(records_, {}, &MidiStreamRecord::time);
}

// When `maxCount` cuts a window short the position stays where it was: moved on, say to a tempo change not yet sent,
// the events still waiting before it would be sent late, at that later time.
std::vector<MidiStreamRecord> MidiSource::ReadEvents(size_t maxCount, int32_t windowMs) {
    const int32_t end = position_ + std::min(windowMs, INT32_MAX - position_);
    const int32_t endTick = sequence_.MillisecondsToTicks(end);
    std::vector<MidiStreamRecord> due;
    while (due.size() < maxCount && next_ < records_.size() && records_[next_].time <= endTick) {
        due.push_back(records_[next_++]);
    }
    if (due.size() < maxCount) {
        position_ = end;
        due.push_back({NoOpEvent, endTick});
    }
    return due;
}

bool MidiSource::IsAtEnd() const {
    return position_ >= length_ && next_ == records_.size();
}

}  // namespace vesk
