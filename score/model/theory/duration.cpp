/*
 * Translates between tick counts and written note values, and derives spacing and tuplet ratios.
 * DurationToTicks turns a code and its dots into ticks, and the searches the other way test
 * candidates against it. From four ticks up, LargestDurationWithin stays within the ticks, which
 * suits splitting a length into parts, whereas TicksToDuration takes the nearest dots and may
 * answer a longer value.
 */
#include "score/model/theory/duration.h"

#include <algorithm>
#include <array>
#include <bit>

namespace varnelo {

namespace {

constexpr int QuartersPerWhole = WholeTicks / QuarterTicks;
// Longest first, because LargestDurationWithin takes the first that fits. The double whole is
// absent, so no search answers it.
constexpr std::array WrittenCodes{DurationCode::Whole,      DurationCode::Half,      DurationCode::Quarter,
                                  DurationCode::Eighth,     DurationCode::Sixteenth, DurationCode::ThirtySecond,
                                  DurationCode::SixtyFourth};

struct DurationNames {
    std::wstring_view plain;
    std::wstring_view dotted;
};

DurationNames NamesOf(DurationCode code) {
    static constexpr std::array<DurationNames, WrittenCodes.size()> Names{{
        {L"Hele Noot", L"Gepunteerde Hele Noot"},
        {L"Halve Noot", L"Gepunteerde Halve Noot"},
        {L"Kwartnoot", L"Gepunteerde Kwartnoot"},
        {L"Achtste Noot", L"Gepunteerde Achtste noot"},
        {L"16de Noot", L"Gepunteerde 16de Noot"},
        {L"32ste Noot", L"Gepunteerde 32ste Noot"},
        {L"64ste Noot", L"Gepunteerde 64ste Noot"},
    }};
    const auto index = static_cast<size_t>(code);
    return index < Names.size() ? Names[index] : DurationNames{L"", L""};
}

std::vector<Duration> Decompose(int ticks, bool withDots) {
    std::vector<Duration> values;
    // Each round takes off at least four ticks, so the loop ends. Without dots, 112 gives 64, 32
    // and 16, and the reversal then puts the sixteenth first.
    while (ticks >= ShortestTicks) {
        Duration value = LargestDurationWithin(ticks);
        if (!withDots) value.dots = 0;
        values.push_back(value);
        ticks -= DurationToTicks(value);
    }
    std::ranges::reverse(values);
    return values;
}

int PowerOfTwoWithin(int value) {
    return static_cast<int>(std::bit_floor(static_cast<unsigned>(std::max(value, 1))));
}

}  // namespace

int DurationToTicks(DurationCode code, int dots) {
    constexpr int MaxShift = 16;
    const int shift = std::clamp(static_cast<int>(code), -MaxShift, MaxShift);
    int part = shift >= 0 ? WholeTicks >> shift : WholeTicks << -shift;
    int ticks = part;
    // Each dot adds half of the part before it: a quarter with two dots is 64 + 32 + 16 = 112.
    for (; dots > 0 && part > 0; --dots) {
        part /= 2;
        ticks += part;
    }
    return ticks;
}

std::optional<Duration> TicksToDuration(int ticks) {
    if (ticks < ShortestTicks) return std::nullopt;
    Duration duration{LargestDurationWithin(ticks).code, 0};
    int part = DurationToTicks(duration);
    int remainder = ticks - part;
    while (remainder > 0 && part > 1 && duration.dots < MaxDots) {
        part /= 2;
        // A dot is taken from half its value on: 80 leaves 16 after the quarter and becomes a
        // dotted quarter of 96, while 79 stays a plain quarter.
        if (remainder < part / 2) break;
        remainder -= part;
        ++duration.dots;
    }
    return duration;
}

bool IsNotatableTicks(int ticks) {
    const std::optional<Duration> duration = TicksToDuration(ticks);
    // Rounding shows on the way back: 80 returns as 96, so it is not notatable.
    return duration && DurationToTicks(*duration) == ticks;
}

Duration LargestDurationWithin(int ticks) {
    for (const DurationCode code : WrittenCodes) {
        // Starting from three dots keeps the candidates in falling order, as a half with three
        // dots (240) is still below a plain whole (256).
        for (int dots = MaxDots; dots >= 0; --dots) {
            if (DurationToTicks(code, dots) <= ticks) return {code, dots};
        }
    }
    return {DurationCode::SixtyFourth, 0};
}

std::vector<Duration> DecomposeTicks(int ticks) {
    return Decompose(ticks, true);
}

std::vector<Duration> DecomposeTicksWithoutDots(int ticks) {
    return Decompose(ticks, false);
}

float TicksToMidiTicks(int division, float ticks) {
    return static_cast<float>(static_cast<double>(ticks) * division * QuartersPerWhole / WholeTicks);
}

float MidiTicksToTicks(int division, float midiTicks) {
    return division > 0 ? static_cast<float>(static_cast<double>(midiTicks) * QuarterTicks / division) : 0;
}

int RoundToMultiple(int value, int step) {
    // For values from 0 up, halves go up: with a step of 4, 10 becomes 12 and 9 becomes 8.
    return step > 0 ? (value + step / 2) / step * step : value;
}

int RoundToMultipleAtLeastStep(int value, int step) {
    return std::max(RoundToMultiple(value, step), step);
}

float DefaultSpacing(DurationCode code) {
    constexpr float WholeNoteSpacing = 2.6f;
    constexpr float LeastSpacing = 0.325f;
    const int halvings = std::max(static_cast<int>(code), 0);
    return std::max(WholeNoteSpacing / static_cast<float>(halvings + 1), LeastSpacing);
}

int TupletNormalCount(int actual, int beats) {
    const bool compoundTime = beats % 3 == 0 && beats != 3;
    if (!compoundTime) return PowerOfTwoWithin(actual);
    const int regular = 3 * PowerOfTwoWithin(actual / 3);
    // Three notes would otherwise be played in the time of three, so they get two; two or four
    // notes get three.
    return regular == actual ? regular - 1 : regular;
}

std::wstring_view DurationName(DurationCode code) {
    return NamesOf(code).plain;
}

std::wstring_view DottedDurationName(DurationCode code) {
    return NamesOf(code).dotted;
}

}  // namespace varnelo
