/*
 * Converts between frame rates, frame durations, time bases and sample counts. Doubles become
 * small fractions through ApproximateRational, which scales the value to an integer over a power
 * of two and hands it to ReduceFraction. Time stamps pass from RescaleTime to RescaleRounded,
 * which divides a 128-bit product, so a large intermediate value does not overflow. Input that
 * cannot be handled yields a marker or default, such as NoTime, 0 or a fraction with a zero term.
 */
#include "vesk/video/frame_timing.h"

#include <cfloat>
#include <cmath>
#include <limits>

namespace vesk {
namespace {

constexpr double TinyRate = DBL_EPSILON;  // 2^-52

bool IsAboutZero(double rate) {
    return rate >= -TinyRate && rate <= TinyRate;
}

// The best fraction num / den with terms of at most `limit`, by continued fractions: the last convergent inside the
// limit, or the largest semiconvergent beyond it when that is closer. Both terms are non-negative.
Rational ReduceFraction(uint64_t num, uint64_t den, uint64_t limit) {
    // Convergents h/k: h(-2) = 0, h(-1) = 1, k(-2) = 1, k(-1) = 0.
    uint64_t h0 = 0, h1 = 1, k0 = 1, k1 = 0;
    uint64_t n = num, d = den;
    while (d != 0) {
        const uint64_t q = n / d;
        // Dividing the remaining room tests the next terms without forming products that could
        // overflow. The limit must be at least 1, because k0 starts at 1 and the unsigned limit -
        // k0 would wrap below that.
        const bool fits = (h1 == 0 || q <= (limit - h0) / h1) && (k1 == 0 || q <= (limit - k0) / k1);
        if (!fits) {
            // The largest step that keeps both terms within the limit, taken only when it lands nearer.
            uint64_t step = h1 ? (limit - h0) / h1 : q;
            if (k1) {
                step = std::min(step, (limit - k0) / k1);
            }
            // For 355/113 with a limit of 100, 22/7 is reached and the next quotient, 16, would
            // give 355. The room allows a step of 4, which makes 91/29, but 22/7 lies nearer and
            // stays.
            const uint64_t h = step * h1 + h0, k = step * k1 + k0;
            const long double target = static_cast<long double>(num) / den;
            if (step > 0 && k > 0 &&
                (k1 == 0 || std::fabs(static_cast<long double>(h) / k - target) <
                                std::fabs(static_cast<long double>(h1) / k1 - target))) {
                h1 = h, k1 = k;
            }
            break;
        }
        const uint64_t h = q * h1 + h0, k = q * k1 + k0;
        h0 = h1, h1 = h, k0 = k1, k1 = k;
        const uint64_t rest = n % d;
        n = d, d = rest;
    }
    return {static_cast<int32_t>(h1), static_cast<int32_t>(k1)};
}

// 128-bit arithmetic in two halves.
struct Wide {
    uint64_t high = 0;
    uint64_t low = 0;
};

Wide Multiply(uint64_t a, uint64_t b) {
    const uint64_t aLow = a & 0xFFFFFFFF, aHigh = a >> 32, bLow = b & 0xFFFFFFFF, bHigh = b >> 32;
    const uint64_t lowLow = aLow * bLow, lowHigh = aLow * bHigh, highLow = aHigh * bLow, highHigh = aHigh * bHigh;
    const uint64_t middle = (lowLow >> 32) + (lowHigh & 0xFFFFFFFF) + (highLow & 0xFFFFFFFF);
    return {highHigh + (lowHigh >> 32) + (highLow >> 32) + (middle >> 32), (middle << 32) | (lowLow & 0xFFFFFFFF)};
}

Wide Add(Wide a, uint64_t b) {
    const uint64_t low = a.low + b;
    return {a.high + (low < a.low ? 1 : 0), low};
}

// The quotient, when it fits 64 bits, and the remainder, by long division one bit at a time.
bool Divide(Wide a, uint64_t divisor, uint64_t& quotient, uint64_t& remainder) {
    // A high half at or above the divisor means the quotient needs more than 64 bits. A zero
    // divisor is caught here too.
    if (a.high >= divisor) {
        return false;
    }
    uint64_t rest = a.high, result = 0;
    for (int bit = 63; bit >= 0; --bit) {
        const bool carry = (rest >> 63) != 0;
        rest = (rest << 1) | ((a.low >> bit) & 1);
        result <<= 1;
        // A bit shifted out of rest makes it larger than any 64-bit divisor, and the unsigned
        // subtraction wraps back to the right remainder.
        if (carry || rest >= divisor) {
            rest -= divisor;
            result |= 1;
        }
    }
    quotient = result;
    remainder = rest;
    return true;
}

// Mirrors a rounding direction for a negative value.
Rounding Mirrored(Rounding rounding) {
    switch (rounding) {
        case Rounding::Down:
            return Rounding::Up;
        case Rounding::Up:
            return Rounding::Down;
        default:
            return rounding;
    }
}

}  // namespace

Rational ApproximateRational(double value, int32_t limit) {
    if (std::isnan(value)) {
        return {0, 0};
    }
    if (std::fabs(value) > static_cast<double>(std::numeric_limits<int32_t>::max()) + 3) {
        return {value < 0 ? -1 : 1, 0};
    }
    int exponent = 0;
    std::frexp(value, &exponent);
    // The exponent picks the denominator so that the scaled value stays within about 2^62: 0.5 is
    // taken over 2^61, and 2^31 over 2^30.
    exponent = std::max(exponent - 1, 0);
    // The value as a fraction over a power of two, as exact as a double allows.
    const uint64_t den = uint64_t{1} << (61 - exponent);
    const double scaled = std::floor(std::fabs(value) * static_cast<double>(den) + 0.5);
    const auto num = static_cast<uint64_t>(scaled);
    Rational result = ReduceFraction(num, den, static_cast<uint64_t>(std::max(limit, 1)));
    if ((result.num == 0 || result.den == 0) && value != 0 && limit > 0 &&
        limit < std::numeric_limits<int32_t>::max()) {
        // A small limit can round a non-zero value to 0: 1e-7 with a limit of 1,001,000 gives 0/1,
        // and the full range then gives 1/10000000.
        result = ReduceFraction(num, den, static_cast<uint64_t>(std::numeric_limits<int32_t>::max()));
    }
    if (value < 0) {
        result.num = -result.num;
    }
    return result;
}

int64_t RescaleRounded(int64_t a, int64_t b, int64_t c, Rounding rounding) {
    if (c <= 0 || b < 0) {
        return NoTime;
    }
    if (a < 0) {
        if (a == INT64_MIN) {
            return NoTime;
        }
        // The division works on magnitudes, so a negative value is flipped and its direction
        // mirrored: -7 x 1 / 2 with Down becomes 7 / 2 with Up, which is 4, and returns -4.
        const int64_t mirrored = RescaleRounded(-a, b, c, Mirrored(rounding));
        return mirrored == NoTime ? NoTime : -mirrored;
    }
    Wide product = Multiply(static_cast<uint64_t>(a), static_cast<uint64_t>(b));
    const auto divisor = static_cast<uint64_t>(c);
    switch (rounding) {
        case Rounding::NearestAwayFromZero:
            product = Add(product, divisor / 2);
            break;
        case Rounding::AwayFromZero:
        case Rounding::Up:
            product = Add(product, divisor - 1);
            break;
        default:
            break;
    }
    uint64_t quotient = 0, remainder = 0;
    if (!Divide(product, divisor, quotient, remainder) || quotient > static_cast<uint64_t>(INT64_MAX)) {
        return NoTime;
    }
    return static_cast<int64_t>(quotient);
}

int64_t RescaleTime(int64_t time, Rational from, Rational to, Rounding rounding) {
    // time x from.num / from.den = result x to.num / to.den.
    const int64_t b = int64_t{from.num} * to.den, c = int64_t{from.den} * to.num;
    return RescaleRounded(time, b, c, rounding);
}

int64_t RescaleTime(int64_t time, Rational from, Rational to) {
    return RescaleTime(time, from, to, Rounding::NearestAwayFromZero);
}

int32_t FramesToMs(int64_t frame, double rate) {
    if (IsAboutZero(rate)) {
        return 0;
    }
    return static_cast<int32_t>(static_cast<int64_t>(std::floor(static_cast<double>(frame) * 1000 / rate + 0.5)));
}

// The rounding produces the keys that FrameRateFromDuration100ns looks up: a rate of 30 gives
// 333'333, and 24000/1001 gives 417'083.
int64_t FrameDuration100ns(double rate) {
    return IsAboutZero(rate) ? 0 : static_cast<int64_t>(10'000'000 / rate + 0.5);
}

double FrameRateFromDuration100ns(int64_t duration) {
    // Several listed durations are rounded, so dividing would miss the real rate: 333'333 would
    // give 30.00003. Zero is taken as 30, which also keeps it from the division below.
    switch (duration) {
        case 0:
        case 333'333:
            return 30;
        case 166'667:
            return 60;
        case 200'000:
            return 50;
        case 333'667:
            return 30000.0 / 1001;
        case 400'000:
            return 25;
        case 416'667:
            return 24;
        case 417'083:
            return 24000.0 / 1001;
        default:
            return 10'000'000.0 / static_cast<double>(duration);
    }
}

Rational FrameTimeBase(double rate) {
    constexpr int32_t Limit = 1'001'000;
    Rational base = ApproximateRational(1 / rate, Limit);
    // A rate of 30.0001 first gives 10000/300001. The large denominator sends it back to
    // hundredths, 30.00, and so to 1/30.
    if (base.den > 65535) {
        const double hundredths = std::trunc(rate * 100) * 0.01;
        base = ApproximateRational(1 / hundredths, Limit);
    }
    // A zero rate makes 1 / rate infinite and the fraction 1/0, and a NaN gives 0/0. Both end as
    // 1/30.
    if (base.num == 0 || base.den == 0) {
        base = ApproximateRational(1.0 / 30, Limit);
    }
    return base;
}

int32_t MsToSamples(int32_t ms, int32_t sampleRate) {
    if (sampleRate <= 0) {
        return 0;
    }
    const int64_t rate = sampleRate;
    // Whole seconds and the rest are converted apart in 64 bits: 1500 ms at 44100 give 44100 +
    // 22050 = 66150.
    return static_cast<int32_t>(ms / 1000 * rate + (ms % 1000) * rate / 1000);
}

}  // namespace vesk
