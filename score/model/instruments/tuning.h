#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "score/model/namespace.h"
#include "vesk/core/strings.h"

namespace varnelo {

/// The open strings of a tablature staff. String 0 is the one on the bottom line.
class Tuning {
public:
    static constexpr int MaxStrings = 12;

    Tuning() = default;
    /// Pitches beyond the twelfth are dropped.
    Tuning(int programNumber, int familyCode, std::span<const uint8_t> pitches, int frets);

    int StringCount() const { return stringCount_; }
    std::span<const uint8_t> Pitches() const { return std::span(pitches_).subspan(offset_, stringCount_); }
    int OpenPitch(int string) const { return Pitches()[string]; }
    /// No string is lower than the one before it.
    bool IsAscending() const;

    /// Keeps the lowest strings, adding or dropping at the top.
    void Resize(int count);
    /// Keeps the highest strings. Those hidden by a smaller count come back with a larger one; further ones are added
    /// a fourth apart. A count outside 1 to 12 is ignored.
    void SetStringCount(int count);
    /// `fromHighest` is 0 for the top string. A string or pitch out of range is ignored.
    void SetStringPitch(int fromHighest, int pitch);

    /// Such as " E2 A2 D3 G3 B3 E4".
    WideString NamesText() const;

    /// Compares strings and frets, not program and family.
    bool operator==(const Tuning& other) const;

    uint8_t program = 0;
    uint8_t family = 0;
    uint8_t fretCount = 0;
    /// A string is not chosen for a pitch that it would play below this fret.
    uint8_t lowestFret = 0;

private:
    std::array<uint8_t, MaxStrings> pitches_{};
    uint8_t stringCount_ = 0;
    uint8_t offset_ = 0;  // The number of hidden strings, stored below those in use.
};

}  // namespace varnelo
