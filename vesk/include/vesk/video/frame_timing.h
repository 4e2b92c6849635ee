#pragma once

#include <cstdint>

namespace vesk {

/// A fraction such as a time base (seconds per tick) or a frame duration.
struct Rational {
    int32_t num = 0;
    int32_t den = 1;
    bool operator==(const Rational&) const = default;
};

/// How a rescaled time that falls between two ticks is rounded.
enum class Rounding : int32_t { TowardZero = 0, AwayFromZero = 1, Down = 2, Up = 3, NearestAwayFromZero = 5 };

/// The packet times that say "no time": the most negative 64-bit number.
inline constexpr int64_t NoTime = INT64_MIN;

/// The closest fraction to `value` whose terms are at most `limit` in size; 0/0 for not-a-number, +-1/0 beyond the
/// 32-bit range.
Rational ApproximateRational(double value, int32_t limit);
/// a x b / c rounded as asked, exact over the whole 64-bit range without a wider integer type. NoTime when c is not
/// positive, b is negative or the result does not fit.
int64_t RescaleRounded(int64_t a, int64_t b, int64_t c, Rounding rounding);
/// A time in ticks of `from` as ticks of `to`, rounded to the nearest tick with halves away from zero.
int64_t RescaleTime(int64_t time, Rational from, Rational to);
int64_t RescaleTime(int64_t time, Rational from, Rational to, Rounding rounding);

/// The start of frame n at `rate` frames a second, in whole milliseconds (halves up); 0 for a rate of about 0.
int32_t FramesToMs(int64_t frame, double rate);
/// One frame's duration in 100-ns units, rounded; 0 for a rate of about 0.
int64_t FrameDuration100ns(double rate);
/// The rate of a frame duration in 100-ns units, exact for the broadcast rates whose durations are rounded.
double FrameRateFromDuration100ns(int64_t duration);
/// One frame's duration as a fraction of a second with terms of at most 1,001,000 and a denominator that fits 16 bits.
Rational FrameTimeBase(double rate);
/// Samples at `sampleRate` before the time `ms`, rounded toward zero; 0 for a rate that is not positive.
int32_t MsToSamples(int32_t ms, int32_t sampleRate);

}  // namespace vesk
