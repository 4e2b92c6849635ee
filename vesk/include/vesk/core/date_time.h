#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>

#include "vesk/core/service.h"
#include "vesk/core/strings.h"

namespace vesk {

/// Seconds since 1970 began in UTC; 0 means that no time is set.
using TimeValue = int64_t;

inline constexpr int64_t SecondsPerDay = 24 * 60 * 60;

TimeValue CurrentTime();
// Steady clocks. They wrap, so use only the unsigned difference of two readings.
uint32_t MillisecondsNow();
uint32_t MicrosecondsNow();

/// What the three clocks read while a ScopedClock lives: they move only when told to.
struct ManualClock {
    TimeValue start = 0;
    int64_t elapsedMilliseconds = 0;

    void Advance(int64_t milliseconds) { elapsedMilliseconds += milliseconds; }
};

using ScopedClock = ScopedOverride<ManualClock>;

struct LocalTime {
    int year = 0;
    int month = 1;  // 1 to 12.
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;

    bool operator==(const LocalTime&) const = default;
};

std::optional<LocalTime> ToLocalTime(TimeValue time);
/// Seconds to add to a local time to get UTC, daylight saving included when it is in force now.
int64_t UtcOffsetSeconds();
/// A time counted in local seconds, moved to UTC.
inline TimeValue AddUtcOffset(TimeValue localTime) {
    return localTime + UtcOffsetSeconds();
}
/// A year below 70 counts from 2000, another below 1900 from 1900.
std::optional<TimeValue> MakeLocalTime(const LocalTime& fields);
TimeValue FileTimeToTimeT(const FILETIME& time);
/// Keeps the time of day; the day is cut to the length of the month reached.
std::optional<TimeValue> AddMonths(TimeValue time, int months);
bool IsLeapYear(int year);
/// 0 for a month outside 1 to 12.
int DaysInMonth(int month, int year);
/// Local midnight of the day the program was built.
TimeValue GetBuildTime();

/// "2024-09-20" in local time; empty for 0.
WideString FormatDateText(TimeValue time);
/// "14:05:09" in local time; empty for 0.
WideString FormatTimeText(TimeValue time);
/// Reads those two forms; fields may be missing from the end. An empty date gives 0.
std::optional<TimeValue> ParseDateTimeText(std::wstring_view date, std::wstring_view time = {});

/// A duration as "1:02:03.456".
WideString FormatMilliseconds(int64_t milliseconds);
/// A duration rounded to hundredths, as "1:02:03.46".
WideString FormatCentiseconds(int64_t milliseconds);

}  // namespace vesk
