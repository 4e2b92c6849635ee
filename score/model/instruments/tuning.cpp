/*
 * Stores open strings in a fixed array, from the bottom string up, of which only a window starting
 * at `offset_` is in use. `SetStringCount` moves the start of that window and can bring hidden
 * strings back, whereas `Resize` builds a new array with nothing hidden. Comparing and naming see
 * the window alone.
 */
#include "score/model/instruments/tuning.h"

#include <algorithm>

#include "score/model/theory/pitch.h"

namespace varnelo {

namespace {

// In semitones.
constexpr int Fourth = 5;

uint8_t ClampPitch(int pitch) {
    return static_cast<uint8_t>(std::clamp(pitch, 0, PitchCount - 1));
}

}  // namespace

Tuning::Tuning(int programNumber, int familyCode, std::span<const uint8_t> pitches, int frets)
    : program(static_cast<uint8_t>(programNumber)),
      family(static_cast<uint8_t>(familyCode)),
      fretCount(static_cast<uint8_t>(frets)),
      stringCount_(static_cast<uint8_t>(std::min<size_t>(pitches.size(), MaxStrings))) {
    std::ranges::copy(pitches.first(stringCount_), pitches_.begin());
}

bool Tuning::IsAscending() const {
    return std::ranges::is_sorted(Pitches());
}

void Tuning::Resize(int count) {
    if (count <= 0) return;
    // A count that is too high is lowered here, while `SetStringCount` ignores it.
    count = std::min(count, MaxStrings);
    const int top = stringCount_ > 0 ? Pitches().back() : 0;
    std::array<uint8_t, MaxStrings> resized{};
    for (int string = 0; string < count; ++string) {
        const int beyond = string - stringCount_;
        resized[string] = ClampPitch(beyond < 0 ? OpenPitch(string) : top + Fourth * beyond);
    }
    pitches_ = resized;
    offset_ = 0;
    stringCount_ = static_cast<uint8_t>(count);
}

void Tuning::SetStringCount(int count) {
    if (count < 1 || count > MaxStrings) return;
    int stored = offset_ + stringCount_;
    for (; stored < count; ++stored) {
        std::shift_right(pitches_.begin(), pitches_.end(), 1);
        // The strings have moved up one place to free the first slot; below a lowest pitch of 40
        // comes 35.
        pitches_[0] = ClampPitch(pitches_[1] - Fourth);
    }
    // Going from 6 strings to 4 gives an offset of 2, and going back to 6 makes it 0 again.
    offset_ = static_cast<uint8_t>(stored - count);
    stringCount_ = static_cast<uint8_t>(count);
}

void Tuning::SetStringPitch(int fromHighest, int pitch) {
    if (fromHighest < 0 || fromHighest >= stringCount_ || pitch != ClampPitch(pitch)) return;
    pitches_[offset_ + stringCount_ - 1 - fromHighest] = ClampPitch(pitch);
}

WideString Tuning::NamesText() const {
    WideString text;
    for (const uint8_t pitch : Pitches()) text += L" " + PitchName(pitch, true);
    return text;
}

bool Tuning::operator==(const Tuning& other) const {
    // Hidden strings do not count: six strings cut down to four can equal a tuning made with four.
    return fretCount == other.fretCount && lowestFret == other.lowestFret &&
           std::ranges::equal(Pitches(), other.Pitches());
}

}  // namespace varnelo
