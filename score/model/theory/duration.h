#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace varnelo {

inline constexpr int WholeTicks = 256;
inline constexpr int QuarterTicks = 64;
/// A sixty-fourth note: the smallest step that editing respects.
inline constexpr int ShortestTicks = 4;
inline constexpr int MaxDots = 3;

/// Each step halves the value, so a greater code is a shorter note.
enum class DurationCode : int32_t {
    DoubleWhole = -1,
    Whole = 0,
    Half = 1,
    Quarter = 2,
    Eighth = 3,
    Sixteenth = 4,
    ThirtySecond = 5,
    SixtyFourth = 6
};

/// A written note value.
struct Duration {
    DurationCode code = DurationCode::Quarter;
    int dots = 0;

    bool operator==(const Duration&) const = default;
};

/// The flags or beams that a note of this value carries.
constexpr int FlagCount(DurationCode code) {
    return code > DurationCode::Quarter ? static_cast<int>(code) - static_cast<int>(DurationCode::Quarter) : 0;
}

int DurationToTicks(DurationCode code, int dots = 0);
inline int DurationToTicks(Duration duration) {
    return DurationToTicks(duration.code, duration.dots);
}
/// The longest plain value that fits, with the dots that come nearest to the rest. Nothing below four ticks.
std::optional<Duration> TicksToDuration(int ticks);
bool IsNotatableTicks(int ticks);

/// The longest value that is not longer than the ticks; a sixty-fourth when none fits.
Duration LargestDurationWithin(int ticks);
/// Values that add up to the ticks, shortest first. A remainder below four ticks is dropped.
std::vector<Duration> DecomposeTicks(int ticks);
std::vector<Duration> DecomposeTicksWithoutDots(int ticks);

/// `division` is the number of MIDI pulses in a quarter note.
float TicksToMidiTicks(int division, float ticks);
float MidiTicksToTicks(int division, float midiTicks);

int RoundToMultiple(int value, int step);
int RoundToMultipleAtLeastStep(int value, int step);

/// The gap that input leaves after a new event, in staff units.
float DefaultSpacing(DurationCode code);
/// In whose time a new tuplet of `actual` notes is played in a measure of so many beats.
int TupletNormalCount(int actual, int beats);

/// Empty for a code without a name.
std::wstring_view DurationName(DurationCode code);
std::wstring_view DottedDurationName(DurationCode code);

}  // namespace varnelo
