#include "vesk/audio/midi_sequence.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <limits>
#include <map>
#include <utility>

#include "vesk/core/memory.h"

namespace vesk {
namespace {

constexpr int64_t NanosecondsPerMillisecond = 1'000'000;

/// An array of more events than this may take at most half of the physical memory that is free.
constexpr size_t LargestUncheckedEventCount = 62'500;

bool MayHoldEvents(size_t count) {
    return count <= LargestUncheckedEventCount || count * sizeof(MidiEvent) <= AvailablePhysicalMemory() / 2;
}

template <typename Number>
int32_t SaturateToInt32(Number value) {
    using Limits = std::numeric_limits<int32_t>;
    return static_cast<int32_t>(std::clamp<Number>(value, Limits::min(), Limits::max()));
}

double MillisecondsPerTick(const MidiTempoEntry& tempo, int division) {
    return tempo.microsecondsPerQuarter / (std::max(division, 1) * 1000.0);
}

template <typename Entry>
void InsertByTime(std::vector<Entry>& map, const Entry& entry) {
    map.insert(std::ranges::upper_bound(map, entry.time, {}, &Entry::time), entry);
}

template <typename Entry>
int32_t LastTime(const std::vector<Entry>& entries) {
    return entries.empty() ? 0 : entries.back().time;
}

/// Drops each entry that has the time or the values of the last one kept.
template <typename Entry>
void RemoveRepeatedEntries(std::vector<Entry>& map) {
    std::vector<Entry> kept;
    for (const Entry& entry : map) {
        if (!kept.empty()) {
            Entry sameValues = kept.back();
            sameValues.time = entry.time;
            if (entry.time == kept.back().time || entry == sameValues) continue;
        }
        kept.push_back(entry);
    }
    map = std::move(kept);
}

/// Shows `isRedundant` every event in order and removes those it names, but never the track's last.
template <typename Predicate>
void RemoveEvents(std::vector<MidiEvent>& events, Predicate isRedundant) {
    size_t kept = 0;
    for (size_t index = 0; index < events.size(); ++index) {
        if (index + 1 == events.size() || !isRedundant(events[index])) events[kept++] = events[index];
    }
    events.resize(kept);
}

constexpr size_t SlotCount = MidiChannelCount * MidiKeyCount;

/// A number for the event's channel and its key, program or controller.
size_t SlotOf(const MidiEvent& event) {
    return static_cast<size_t>(event.Channel() * MidiKeyCount + event.ClampedKey());
}

/// Notes that a slot was used at the event's time, and tells whether it had been already.
class SameTimeDetector {
public:
    bool Repeats(const MidiEvent& event) {
        const auto [entry, isNew] = lastTime_.try_emplace(SlotOf(event), event.time);
        return std::exchange(entry->second, event.time) == event.time && !isNew;
    }

private:
    std::map<size_t, int32_t> lastTime_;
};

void RemoveDuplicateNoteOns(std::vector<MidiEvent>& events) {
    std::vector<MidiEvent> kept;
    SameTimeDetector later;
    for (auto event = events.rbegin(); event != events.rend(); ++event) {
        const bool isSuperseded = event->IsNoteMessage() && later.Repeats(*event) && event->IsNoteOn();
        if (!isSuperseded) kept.push_back(*event);
    }
    events.assign(kept.rbegin(), kept.rend());
}

void RemoveOrphanNoteOffs(std::vector<MidiEvent>& events) {
    std::bitset<SlotCount> sounding;
    RemoveEvents(events, [&](const MidiEvent& event) {
        if (!event.IsNoteMessage()) return false;
        const bool wasSounding = sounding[SlotOf(event)];
        sounding[SlotOf(event)] = event.IsNoteOn();
        return event.IsNoteOff() && !wasSounding;
    });
}

/// A channel's program is chosen once: a later change to a program that it had before goes. What the import reads of
/// programs is the first change of a track, which stays.
void RemoveRedundantProgramChanges(std::vector<MidiEvent>& events) {
    std::bitset<SlotCount> chosen;
    RemoveEvents(events, [&](const MidiEvent& event) {
        if (event.Message() != MidiMessage::ProgramChange) return false;
        const bool before = chosen[SlotOf(event)];
        chosen[SlotOf(event)] = true;
        return before;
    });
}

/// Those from 120 on are commands to the channel, not values that stay in force.
bool HoldsAValue(const MidiEvent& control) {
    return control.data1 < static_cast<uint8_t>(MidiController::AllSoundOff);
}

/// A controller is redundant after its channel's last note, or when one of the same number came before it at the same
/// time. Two are kept that the import reads: a channel command (all notes off and the like) after the last note, which
/// ends the notes still held, and the sustain pedal, which goes only where it repeats the value it was just given, at
/// that time or after the last note; dropped otherwise, the closing let-up or a pedal pressed again as it is let up
/// would take the pedal mark with it.
void RemoveRedundantControllers(std::vector<MidiEvent>& events) {
    std::array<int32_t, MidiChannelCount> lastNoteOn{};
    for (const MidiEvent& event : events) {
        if (event.IsNoteOn()) lastNoteOn[event.Channel()] = event.time;
    }
    struct Given {
        int32_t time = 0;
        int value = -1;
    };
    std::vector<Given> given(SlotCount);
    RemoveEvents(events, [&](const MidiEvent& event) {
        if (event.Message() != MidiMessage::ControlChange) return false;
        Given& last = given[SlotOf(event)];
        const bool sameTime = last.value >= 0 && last.time == event.time;
        const bool afterNotes = event.time > lastNoteOn[event.Channel()];
        const bool isRedundant = event.IsControl(MidiController::Sustain)
                                     ? last.value == event.data2 && (sameTime || afterNotes)
                                     : sameTime || (afterNotes && HoldsAValue(event));
        last = {event.time, event.data2};
        return isRedundant;
    });
}

}  // namespace

bool MidiEventBefore(const MidiEvent& a, const MidiEvent& b) {
    if (a.time != b.time) return a.time < b.time;
    if (a.IsNoteMessage() != b.IsNoteMessage()) return !a.IsNoteMessage();
    const auto isProgram = [](const MidiEvent& event) { return event.Message() == MidiMessage::ProgramChange; };
    if (isProgram(a)) return b.Message() == MidiMessage::ControlChange || a.Channel() < b.Channel();
    if (isProgram(b)) return false;
    return a.Channel() < b.Channel();
}

void MidiTrack::AddEvent(const MidiEvent& event) {
    const size_t needed = events.size() + 1;
    if (needed >= events.capacity()) {
        size_t capacity = std::max(events.capacity(), FirstCapacity);
        while (capacity <= needed) capacity *= 2;
        if (!MayHoldEvents(capacity) || !ReserveGuarded(events, capacity)) return;
    }
    events.push_back(event);
}

// A bottom-up merge that takes from the later run only what is strictly before, so that events the order does not
// tell apart keep theirs, even where it ranks them only in part.
bool MidiTrack::SortEvents() {
    const size_t count = events.size();
    if (count < 2) return true;
    std::vector<MidiEvent> merged;
    if (!ResizeGuarded(merged, count)) return false;
    for (size_t width = 1; width < count; width *= 2) {
        for (size_t first = 0; first < count; first += 2 * width) {
            const size_t middle = std::min(first + width, count), end = std::min(first + 2 * width, count);
            size_t earlier = first, later = middle;
            for (size_t out = first; out < end; ++out) {
                const bool takeLater =
                    later < end && (earlier == middle || MidiEventBefore(events[later], events[earlier]));
                merged[out] = events[takeLater ? later++ : earlier++];
            }
        }
        events.swap(merged);
    }
    return true;
}

void MidiSequence::ReserveEvents(int trackIndex, size_t count) {
    MidiTrack* track = FindTrack(trackIndex);
    if (track == nullptr || track->events.capacity() >= count) return;
    track->events = {};
    if (MayHoldEvents(count)) (void)ReserveGuarded(track->events, count);
}

bool MidiTrack::HasNoteEvents() const {
    return std::ranges::any_of(events, &MidiEvent::IsNoteMessage);
}

void MidiSequence::Clear() {
    std::ranges::fill(tracks_, MidiTrack());
    tempoMap_.clear();
    timeSignatures_.clear();
    keySignatures_.clear();
}

void MidiSequence::AddTempoChange(MidiTempoEntry entry) {
    entry.microsecondsPerQuarter = std::clamp(entry.microsecondsPerQuarter, 1, MidiTempoEntry::Slowest);
    InsertByTime(tempoMap_, entry);
}

void MidiSequence::AddTimeSignature(const MidiTimeSignatureEntry& entry) {
    InsertByTime(timeSignatures_, entry);
}

void MidiSequence::AddKeySignature(const MidiKeySignatureEntry& entry) {
    InsertByTime(keySignatures_, entry);
}

MidiKeySignatureEntry MidiSequence::KeySignatureAt(int32_t tick) const {
    const auto after = std::ranges::upper_bound(keySignatures_, tick, {}, &MidiKeySignatureEntry::time);
    return after == keySignatures_.begin() ? MidiKeySignatureEntry() : *std::prev(after);
}

int32_t MidiSequence::LastEventTick() const {
    int32_t last = std::max({LastTime(tempoMap_), LastTime(timeSignatures_), LastTime(keySignatures_)});
    for (const MidiTrack& track : tracks_) last = std::max(last, LastTime(track.events));
    return last;
}

MidiTrack* MidiSequence::FindTrack(int index) {
    return index >= 0 && index < GetTrackCount() ? &tracks_[static_cast<size_t>(index)] : nullptr;
}

const MidiTrack* MidiSequence::FindTrack(int index) const {
    return const_cast<MidiSequence&>(*this).FindTrack(index);
}

double MidiSequence::NanosecondsPerTick(int32_t microsecondsPerQuarter) const {
    return microsecondsPerQuarter * 1000.0 / division_;
}

int64_t MidiSequence::TicksToNanoseconds(int32_t tick) const {
    MidiTempoEntry inForce;
    double nanoseconds = 0;
    for (const MidiTempoEntry& entry : tempoMap_) {
        if (tick < entry.time) break;
        nanoseconds += NanosecondsPerTick(inForce.microsecondsPerQuarter) * (entry.time - inForce.time);
        inForce = entry;
    }
    nanoseconds += NanosecondsPerTick(inForce.microsecondsPerQuarter) * (tick - inForce.time);
    constexpr double Longest = 9e18;
    return static_cast<int64_t>(std::min(nanoseconds + 0.5, Longest));
}

int32_t MidiSequence::NanosecondsToTicks(int64_t nanoseconds) const {
    MidiTempoEntry inForce;
    double remaining = static_cast<double>(nanoseconds);
    for (const MidiTempoEntry& entry : tempoMap_) {
        const double segment = NanosecondsPerTick(inForce.microsecondsPerQuarter) * (entry.time - inForce.time);
        if (segment > remaining) break;
        remaining -= segment;
        inForce = entry;
    }
    return SaturateToInt32(inForce.time + remaining / NanosecondsPerTick(inForce.microsecondsPerQuarter) + 0.5);
}

int32_t MidiSequence::TicksToMilliseconds(int32_t tick) const {
    return SaturateToInt32(TicksToNanoseconds(tick) / NanosecondsPerMillisecond);
}

int32_t MidiSequence::MillisecondsToTicks(int32_t milliseconds) const {
    return NanosecondsToTicks(milliseconds * NanosecondsPerMillisecond);
}

void MidiSequence::Tidy() {
    for (MidiTrack& track : tracks_) {
        RemoveDuplicateNoteOns(track.events);
        RemoveOrphanNoteOffs(track.events);
        RemoveRedundantProgramChanges(track.events);
        RemoveRedundantControllers(track.events);
    }
    TidyTimeSignatures();
    RemoveRepeatedEntries(keySignatures_);
}

void MidiSequence::TidyTimeSignatures() {
    if (!timeSignatures_.empty() && timeSignatures_.front().time != 0) AddTimeSignature({});
    RemoveRepeatedEntries(timeSignatures_);
}

int32_t TicksToMillisecondsAt(std::span<const MidiTempoEntry> tempoMap, int32_t tick, int division) {
    MidiTempoEntry inForce;
    double milliseconds = 0;
    for (const MidiTempoEntry& entry : tempoMap) {
        if (entry.time > tick) break;
        milliseconds += MillisecondsPerTick(inForce, division) * (entry.time - inForce.time);
        inForce = entry;
    }
    return SaturateToInt32(milliseconds + MillisecondsPerTick(inForce, division) * (tick - inForce.time));
}

int32_t MillisecondsToTicksAt(std::span<const MidiTempoEntry> tempoMap, int32_t milliseconds, int division) {
    MidiTempoEntry inForce;
    double remaining = milliseconds;
    for (const MidiTempoEntry& entry : tempoMap) {
        const double segment = MillisecondsPerTick(inForce, division) * (entry.time - inForce.time);
        if (segment > remaining) break;
        remaining -= segment;
        inForce = entry;
    }
    return SaturateToInt32(inForce.time + remaining / MillisecondsPerTick(inForce, division));
}

}  // namespace vesk
