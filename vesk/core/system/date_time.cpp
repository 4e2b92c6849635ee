#include "vesk/core/date_time.h"

#include <algorithm>
#include <array>
#include <ctime>

#include "vesk/core/format.h"
#include "vesk/core/number_text.h"

namespace vesk {
namespace {

constexpr int MonthsPerYear = 12;
constexpr int TmBaseYear = 1900;
constexpr int FirstTwoDigitYearOfLastCentury = 70;
constexpr int MaxYear = 3000;

uint32_t SteadyClock(int64_t unitsPerSecond) {
    if (const ManualClock* clock = ScopedClock::Current()) {
        return static_cast<uint32_t>(clock->elapsedMilliseconds * (unitsPerSecond / 1000));
    }
    static const int64_t frequency = [] {
        LARGE_INTEGER value;
        QueryPerformanceFrequency(&value);
        return value.QuadPart;
    }();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    // Whole seconds apart, so that the product cannot overflow.
    return static_cast<uint32_t>(counter.QuadPart / frequency * unitsPerSecond +
                                 counter.QuadPart % frequency * unitsPerSecond / frequency);
}

void ReadFields(std::wstring_view text, wchar_t separator, std::array<int*, 3> fields) {
    for (int* field : fields) {
        *field = TryParseInt(NextToken(text, separator)).value_or(*field);
    }
}

/// The duration is rounded to the unit, which is 1 or 10 milliseconds.
WideString FormatDuration(int64_t milliseconds, unsigned unit, int decimals) {
    const auto bits = static_cast<uint64_t>(milliseconds);
    const uint64_t magnitude = (milliseconds < 0 ? 0 - bits : bits) + unit / 2;
    const uint64_t seconds = magnitude / 1000;
    return Format(L"%s%d:%.2d:%.2d.%.*d", milliseconds < 0 ? L"-" : L"", seconds / 3600, seconds / 60 % 60,
                  seconds % 60, decimals, magnitude % 1000 / unit);
}

}  // namespace

TimeValue CurrentTime() {
    const ManualClock* clock = ScopedClock::Current();
    return clock ? clock->start + clock->elapsedMilliseconds / 1000 : _time64(nullptr);
}

uint32_t MillisecondsNow() {
    return SteadyClock(1000);
}

uint32_t MicrosecondsNow() {
    return SteadyClock(1'000'000);
}

std::optional<LocalTime> ToLocalTime(TimeValue time) {
    const std::tm* fields = time < 0 ? nullptr : _localtime64(&time);  // The run time keeps one for each thread.
    if (!fields) {
        return std::nullopt;
    }
    return LocalTime{fields->tm_year + TmBaseYear,
                     fields->tm_mon + 1,
                     fields->tm_mday,
                     fields->tm_hour,
                     fields->tm_min,
                     fields->tm_sec};
}

int64_t UtcOffsetSeconds() {
    constexpr int64_t SecondsPerMinute = 60;
    TIME_ZONE_INFORMATION zone{};
    const bool daylight = GetTimeZoneInformation(&zone) == TIME_ZONE_ID_DAYLIGHT;
    return (int64_t{zone.Bias} + (daylight ? zone.DaylightBias : zone.StandardBias)) * SecondsPerMinute;
}

std::optional<TimeValue> MakeLocalTime(const LocalTime& fields) {
    if (fields.year < 0 || fields.year > MaxYear || fields.month < 0) {
        return std::nullopt;
    }
    std::tm local{};
    local.tm_year = fields.year < FirstTwoDigitYearOfLastCentury ? fields.year + 100
                    : fields.year < TmBaseYear                   ? fields.year
                                                                 : fields.year - TmBaseYear;
    local.tm_mon = fields.month - 1;
    local.tm_mday = fields.day;
    local.tm_hour = fields.hour;
    local.tm_min = fields.minute;
    local.tm_sec = fields.second;
    local.tm_isdst = -1;
    const TimeValue time = _mktime64(&local);
    return time < 0 ? std::nullopt : std::optional(time);
}

TimeValue FileTimeToTimeT(const FILETIME& time) {
    constexpr uint64_t TicksPerSecond = 10'000'000;
    constexpr int64_t SecondsFrom1601To1970 = 11'644'473'600;
    const uint64_t ticks = uint64_t{time.dwHighDateTime} << 32 | time.dwLowDateTime;
    return std::max<int64_t>(static_cast<int64_t>(ticks / TicksPerSecond) - SecondsFrom1601To1970, 0);
}

std::optional<TimeValue> AddMonths(TimeValue time, int months) {
    auto fields = ToLocalTime(time);
    if (!fields) {
        return std::nullopt;
    }
    const int64_t total = int64_t{fields->year} * MonthsPerYear + fields->month - 1 + months;
    fields->year = static_cast<int>(total / MonthsPerYear);
    fields->month = static_cast<int>(total % MonthsPerYear) + 1;
    fields->day = std::min(fields->day, DaysInMonth(fields->month, fields->year));
    return fields->year < TmBaseYear ? std::nullopt : MakeLocalTime(*fields);
}

bool IsLeapYear(int year) {
    return year % 400 == 0 || (year % 4 == 0 && year % 100 != 0);
}

int DaysInMonth(int month, int year) {
    const std::array<int, MonthsPerYear> days{31, IsLeapYear(year) ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month >= 1 && month <= MonthsPerYear ? days[month - 1] : 0;
}

TimeValue GetBuildTime() {
    constexpr std::string_view MonthNames = "JanFebMarAprMayJunJulAugSepOctNovDec";
    std::string_view date = __DATE__;
    const int month = static_cast<int>(MonthNames.find(NextWord(date)) / 3) + 1;
    const int day = ParseInt(NextWord(date));
    return MakeLocalTime({ParseInt(date), month, day}).value_or(0);
}

WideString FormatDateText(TimeValue time) {
    const auto local = ToLocalTime(time);
    return time != 0 && local ? Format(L"%.4d-%.2d-%.2d", local->year, local->month, local->day) : WideString();
}

WideString FormatTimeText(TimeValue time) {
    const auto local = ToLocalTime(time);
    return time != 0 && local ? Format(L"%.2d:%.2d:%.2d", local->hour, local->minute, local->second) : WideString();
}

std::optional<TimeValue> ParseDateTimeText(std::wstring_view date, std::wstring_view time) {
    if (date.empty()) {
        return 0;
    }
    LocalTime fields{.year = -1};
    ReadFields(date, L'-', {&fields.year, &fields.month, &fields.day});
    ReadFields(time, L':', {&fields.hour, &fields.minute, &fields.second});
    return MakeLocalTime(fields);
}

WideString FormatMilliseconds(int64_t milliseconds) {
    return FormatDuration(milliseconds, 1, 3);
}

WideString FormatCentiseconds(int64_t milliseconds) {
    return FormatDuration(milliseconds, 10, 2);
}

}  // namespace vesk
