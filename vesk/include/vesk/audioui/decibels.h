#pragma once

#include <cstdint>

#include "vesk/audio/levels.h"
#include "vesk/core/strings.h"

namespace vesk {

/// Whole decibels, from -127 to 127.
using DbValue = int8_t;

inline constexpr DbValue NoSignalDb = -128;

DbValue RoundToDb(double decibels);
/// How far `to` lies above `from`.
DbValue DbDifference(DbValue from, DbValue to);
/// Reads the digits and skips everything else; a minus sign anywhere makes it negative.
DbValue ParseDb(std::wstring_view text);
/// Such as "-3dB"; "--dB" for no signal.
WideString FormatDb(DbValue value);

struct DbRange {
    DbValue minimum;
    DbValue maximum;

    DbValue Clamp(int value) const;
    /// At least 1.
    int Span() const;
    /// Where a value lies on a scale from 0 to `length`, rounded down.
    int Position(DbValue value, int length) const;
};

}  // namespace vesk
