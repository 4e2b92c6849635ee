#include "mp3_synthesis.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <emmintrin.h>

#include "mp3_frame.h"
#include "vesk/core/system_info.h"

namespace vesk::mp3 {
namespace {

/// Tables of the transforms and the filter bank that every decoder shares, made once.
struct FilterBankTables {
    /// The long transform's cosines by input, for outputs 9 to 26 (two more of room), from which the others follow by
    /// symmetry.
    std::array<std::array<float, 20>, 18> longCosines{};
    std::array<std::array<float, 6>, 12> shortCosines{};
    std::array<std::array<float, 36>, 4> windows{};
    std::array<float, 12> shortWindow{};
    std::array<float, 8> aliasCs{};
    std::array<float, 8> aliasCa{};
    /// 1 / (2 cos((2k + 1) pi / 2n)) for the halving steps of the filter bank's cosine transform, n from 32 down to 2,
    /// one after the other: 16 values for n = 32, then 8, 4, 2 and 1.
    std::array<float, 31> dctFactors{};
    /// The synthesis window, all 512 taps.
    alignas(16) std::array<float, 512> window{};

    FilterBankTables() {
        const double pi = std::numbers::pi;
        for (int i = 0; i < 18; ++i) {
            for (int k = 0; k < 18; ++k) {
                longCosines[k][i] = static_cast<float>(std::cos(pi / 72 * (2 * (i + 9) + 19) * (2 * k + 1)));
            }
        }
        for (int i = 0; i < 12; ++i) {
            for (int k = 0; k < 6; ++k)
                shortCosines[i][k] = static_cast<float>(std::cos(pi / 24 * (2 * i + 7) * (2 * k + 1)));
            shortWindow[i] = static_cast<float>(std::sin(pi / 12 * (i + 0.5)));
        }
        for (int i = 0; i < 36; ++i) {
            const auto longSine = static_cast<float>(std::sin(pi / 36 * (i + 0.5)));
            windows[LongBlock][i] = longSine;
            windows[StartBlock][i] = i < 18   ? longSine
                                     : i < 24 ? 1.0F
                                     : i < 30 ? static_cast<float>(std::sin(pi / 12 * (i - 18 + 0.5)))
                                              : 0.0F;
            windows[StopBlock][i] = i < 6    ? 0.0F
                                    : i < 12 ? static_cast<float>(std::sin(pi / 12 * (i - 6 + 0.5)))
                                    : i < 18 ? 1.0F
                                             : longSine;
        }
        for (size_t i = 0; i < 8; ++i) {
            const double c = AliasCoefficients[i];
            aliasCs[i] = static_cast<float>(1 / std::sqrt(1 + c * c));
            aliasCa[i] = static_cast<float>(c / std::sqrt(1 + c * c));
        }
        size_t at = 0;
        for (int n = 32; n >= 2; n /= 2) {
            for (int k = 0; k < n / 2; ++k) {
                dctFactors[at++] = static_cast<float>(1 / (2 * std::cos((2 * k + 1) * pi / (2 * n))));
            }
        }
        for (size_t i = 0; i < 512; ++i) {
            const int32_t tap = i <= 256 ? WindowFirstHalf[i] : WindowSecondHalf(512 - i);
            window[i] = static_cast<float>(tap / 65536.0);
        }
    }

    /// The second half of the window mirrors the first, with the sign turned except where the mirrored tap lies on
    /// a multiple of 64.
    static int32_t WindowSecondHalf(size_t mirrored) {
        return mirrored % 64 == 0 ? WindowFirstHalf[mirrored] : -WindowFirstHalf[mirrored];
    }
};

const FilterBankTables& Tables() {
    static const FilterBankTables tables;
    return tables;
}

/// Short-block values come band by band, each band window by window. They go to 18 values per subband: six of each
/// window, window after window.
void ReorderShortBlocks(const GranuleBlocks& g, const BandEdges& bands, float* xr) {
    std::array<float, Lines> reordered{};
    const int first = g.mixed ? 3 : 0;
    int raw = 3 * bands.shortEdges[static_cast<size_t>(first)];
    std::copy(xr, xr + raw, reordered.begin());
    for (int sfb = first; sfb < 13; ++sfb) {
        const int start = bands.shortEdges[static_cast<size_t>(sfb)];
        const int width = bands.shortEdges[static_cast<size_t>(sfb) + 1] - start;
        for (int w = 0; w < 3; ++w) {
            for (int k = 0; k < width; ++k, ++raw) {
                const int frequency = start + k;
                reordered[static_cast<size_t>(frequency / 6 * 18 + w * 6 + frequency % 6)] = xr[raw];
            }
        }
    }
    std::copy(reordered.begin(), reordered.end(), xr);
}

void ReduceAliasing(const GranuleBlocks& g, float* xr, int subbands) {
    const FilterBankTables& tables = Tables();
    if (g.blockType == ShortBlocks && !g.mixed) return;
    const int limit = g.blockType == ShortBlocks ? 1 : std::min(subbands - 1, Subbands - 1);
    for (int sb = 0; sb < limit; ++sb) {
        float* low = xr + sb * 18 + 17;
        float* high = xr + (sb + 1) * 18;
        for (int i = 0; i < 8; ++i) {
            const float a = low[-i];
            const float b = high[i];
            low[-i] = a * tables.aliasCs[static_cast<size_t>(i)] - b * tables.aliasCa[static_cast<size_t>(i)];
            high[i] = b * tables.aliasCs[static_cast<size_t>(i)] + a * tables.aliasCa[static_cast<size_t>(i)];
        }
    }
}

/// Outputs 9 to 26 of the long transform, and two spare: the sum over the inputs of each input times its row of
/// cosines.
void LongTransformSums(const float* in, std::array<float, 20>& y, MathCode code) {
    const FilterBankTables& tables = Tables();
    if (code == MathCode::Plain) {
        y.fill(0.0F);
        for (size_t k = 0; k < 18; ++k) {
            for (size_t j = 0; j < y.size(); ++j) y[j] += in[k] * tables.longCosines[k][j];
        }
        return;
    }
    // Four outputs at a time.
    __m128 y0 = _mm_setzero_ps();
    __m128 y1 = _mm_setzero_ps();
    __m128 y2 = _mm_setzero_ps();
    __m128 y3 = _mm_setzero_ps();
    __m128 y4 = _mm_setzero_ps();
    for (size_t k = 0; k < 18; ++k) {
        const __m128 x = _mm_set1_ps(in[k]);
        const float* row = tables.longCosines[k].data();
        y0 = _mm_add_ps(y0, _mm_mul_ps(x, _mm_loadu_ps(row)));
        y1 = _mm_add_ps(y1, _mm_mul_ps(x, _mm_loadu_ps(row + 4)));
        y2 = _mm_add_ps(y2, _mm_mul_ps(x, _mm_loadu_ps(row + 8)));
        y3 = _mm_add_ps(y3, _mm_mul_ps(x, _mm_loadu_ps(row + 12)));
        y4 = _mm_add_ps(y4, _mm_mul_ps(x, _mm_loadu_ps(row + 16)));
    }
    _mm_storeu_ps(y.data(), y0);
    _mm_storeu_ps(y.data() + 4, y1);
    _mm_storeu_ps(y.data() + 8, y2);
    _mm_storeu_ps(y.data() + 12, y3);
    _mm_storeu_ps(y.data() + 16, y4);
}

void TransformLong(const float* in, const std::array<float, 36>& window, float* out36, MathCode code) {
    std::array<float, 20> y;
    LongTransformSums(in, y, code);
    // The first nine mirror outputs 17 down to 9 with the sign turned, the last nine mirror 26 down to 18.
    for (size_t i = 0; i < 9; ++i) {
        out36[i] = -y[8 - i] * window[i];
        out36[27 + i] = y[17 - i] * window[27 + i];
    }
    for (size_t i = 0; i < 18; ++i) out36[9 + i] = y[i] * window[9 + i];
}

void TransformShort(const float* in, float* out36) {
    const FilterBankTables& tables = Tables();
    std::fill(out36, out36 + 36, 0.0F);
    for (int w = 0; w < 3; ++w) {
        const float* x = in + w * 6;
        for (size_t i = 0; i < 12; ++i) {
            float sum = 0;
            for (size_t k = 0; k < 6; ++k) sum += x[k] * tables.shortCosines[i][k];
            out36[6 + 6 * w + static_cast<int>(i)] += sum * tables.shortWindow[i];
        }
    }
}

/// c[m] = sum of x[k] cos(m (2k + 1) pi / 2N), by halving: the sums and the weighted differences of mirrored inputs
/// give the even and the odd outputs.
template <int N>
[[gnu::always_inline]] inline void CosineTransform(const float* x, float* c, const float* factors, MathCode code) {
    if constexpr (N == 1) {
        c[0] = x[0];
    } else {
        alignas(16) std::array<float, N> halves;
        // Four mirrored pairs at a time where there are four.
        if (N >= 8 && code == MathCode::Vector) {
            for (int k = 0; k + 4 <= N / 2; k += 4) {
                const __m128 low = _mm_loadu_ps(x + k);
                __m128 high = _mm_loadu_ps(x + N - 4 - k);
                high = _mm_shuffle_ps(high, high, _MM_SHUFFLE(0, 1, 2, 3));
                _mm_store_ps(halves.data() + k, _mm_add_ps(low, high));
                _mm_store_ps(halves.data() + N / 2 + k, _mm_mul_ps(_mm_sub_ps(low, high), _mm_loadu_ps(factors + k)));
            }
        } else {
            for (int k = 0; k < N / 2; ++k) {
                halves[static_cast<size_t>(k)] = x[k] + x[N - 1 - k];
                halves[static_cast<size_t>(N / 2 + k)] = (x[k] - x[N - 1 - k]) * factors[k];
            }
        }
        std::array<float, N / 2> even;
        std::array<float, N / 2> odd;
        CosineTransform<N / 2>(halves.data(), even.data(), factors + N / 2, code);
        CosineTransform<N / 2>(halves.data() + N / 2, odd.data(), factors + N / 2, code);
        for (int m = 0; m < N / 2 - 1; ++m) {
            c[2 * m] = even[static_cast<size_t>(m)];
            c[2 * m + 1] = odd[static_cast<size_t>(m)] + odd[static_cast<size_t>(m) + 1];
        }
        c[N - 2] = even[N / 2 - 1];
        c[N - 1] = odd[N / 2 - 1];
    }
}

/// The 32 outputs of one slot: each sums its value of the 16 vectors times the window, oldest last, then is scaled to
/// samples, kept within plus and minus `limit` (a value that is not a number becomes `limit`) and truncated.
void SumWindowedPlain(const std::array<const float*, 16>& ages, const std::array<float, 512>& window, float unit,
                      float limit, std::array<int32_t, 32>& samples) {
    std::array<float, 32> sums{};
    for (size_t age = 0; age < 16; ++age) {
        const float* v = ages[age];
        const float* d = window.data() + 32 * age;
        for (size_t i = 0; i < 32; ++i) sums[i] += v[i] * d[i];
    }
    for (size_t i = 0; i < 32; ++i) {
        // In the order and with the unordered results of the vector minimum and maximum.
        const float scaled = sums[i] * unit;
        const float below = scaled < limit ? scaled : limit;
        samples[i] = static_cast<int32_t>(below > -limit ? below : -limit);
    }
}

/// The same with eight sums of four outputs each, kept in registers.
void SumWindowedVector(const std::array<const float*, 16>& ages, const std::array<float, 512>& window, float unit,
                       float limit, std::array<int32_t, 32>& samples) {
    __m128 s0 = _mm_setzero_ps();
    __m128 s1 = _mm_setzero_ps();
    __m128 s2 = _mm_setzero_ps();
    __m128 s3 = _mm_setzero_ps();
    __m128 s4 = _mm_setzero_ps();
    __m128 s5 = _mm_setzero_ps();
    __m128 s6 = _mm_setzero_ps();
    __m128 s7 = _mm_setzero_ps();
    for (size_t age = 0; age < 16; ++age) {
        const float* v = ages[age];
        const float* d = window.data() + 32 * age;
        s0 = _mm_add_ps(s0, _mm_mul_ps(_mm_loadu_ps(v), _mm_load_ps(d)));
        s1 = _mm_add_ps(s1, _mm_mul_ps(_mm_loadu_ps(v + 4), _mm_load_ps(d + 4)));
        s2 = _mm_add_ps(s2, _mm_mul_ps(_mm_loadu_ps(v + 8), _mm_load_ps(d + 8)));
        s3 = _mm_add_ps(s3, _mm_mul_ps(_mm_loadu_ps(v + 12), _mm_load_ps(d + 12)));
        s4 = _mm_add_ps(s4, _mm_mul_ps(_mm_loadu_ps(v + 16), _mm_load_ps(d + 16)));
        s5 = _mm_add_ps(s5, _mm_mul_ps(_mm_loadu_ps(v + 20), _mm_load_ps(d + 20)));
        s6 = _mm_add_ps(s6, _mm_mul_ps(_mm_loadu_ps(v + 24), _mm_load_ps(d + 24)));
        s7 = _mm_add_ps(s7, _mm_mul_ps(_mm_loadu_ps(v + 28), _mm_load_ps(d + 28)));
    }
    const __m128 units = _mm_set1_ps(unit);
    const __m128 limits = _mm_set1_ps(limit);
    const auto store = [&](__m128 sum, size_t at) {
        const __m128 scaled = _mm_mul_ps(sum, units);
        const __m128 clamped = _mm_max_ps(_mm_min_ps(scaled, limits), _mm_sub_ps(_mm_setzero_ps(), limits));
        _mm_store_si128(reinterpret_cast<__m128i*>(samples.data() + at), _mm_cvttps_epi32(clamped));
    };
    store(s0, 0);
    store(s1, 4);
    store(s2, 8);
    store(s3, 12);
    store(s4, 16);
    store(s5, 20);
    store(s6, 24);
    store(s7, 28);
}

}  // namespace

MathCode ChosenMathCode() {
    return CpuHasSse2() ? MathCode::Vector : MathCode::Plain;
}

void Synthesise(const SubbandSlots& slots, SynthesisVectors& vectors, int& newest, int32_t* out, int stride,
                MathCode code) {
    const FilterBankTables& tables = Tables();
    constexpr auto unit = static_cast<float>(1 << Mp3FrameDecoder::OutputBits);
    constexpr float limit = 2.0e9F;
    for (const std::array<float, Subbands>& in : slots) {
        std::array<float, 32> c;
        CosineTransform<32>(in.data(), c.data(), tables.dctFactors.data(), code);
        newest = (newest + 15) % 16;
        // The 64 values of the matrixing, which are the 32 of the cosine transform in four runs.
        std::array<float, 64>& v = vectors[static_cast<size_t>(newest)];
        for (size_t i = 0; i < 16; ++i) v[i] = c[16 + i];
        v[16] = 0;
        for (size_t i = 17; i < 48; ++i) v[i] = -c[48 - i];
        v[48] = -c[0];
        for (size_t i = 49; i < 64; ++i) v[i] = -c[i - 48];

        std::array<const float*, 16> ages;
        for (size_t age = 0; age < 16; ++age) {
            // Even ages give their first 32 values, odd ones their last 32.
            ages[age] = vectors[(static_cast<size_t>(newest) + age) % 16].data() + (age % 2 == 1 ? 32 : 0);
        }
        alignas(16) std::array<int32_t, 32> samples;
        if (code == MathCode::Vector) {
            SumWindowedVector(ages, tables.window, unit, limit, samples);
        } else {
            SumWindowedPlain(ages, tables.window, unit, limit, samples);
        }
        for (const int32_t sample : samples) {
            *out = sample;
            out += stride;
        }
    }
}

void TransformToSubbands(const GranuleBlocks& g, const BandEdges& bands, float* xr, int nonZero, float* overlap,
                         SubbandSlots& slots, MathCode code) {
    const FilterBankTables& tables = Tables();
    if (g.blockType == ShortBlocks) {
        ReorderShortBlocks(g, bands, xr);
        nonZero = Lines;
    }
    const int subbands = std::min(Subbands, (nonZero + 17) / 18 + 1);
    ReduceAliasing(g, xr, subbands);
    std::array<float, 36> transformed{};
    for (int sb = 0; sb < Subbands; ++sb) {
        const auto column = static_cast<size_t>(sb);
        const int blockType = g.blockType == ShortBlocks && g.mixed && sb < 2 ? LongBlock : g.blockType;
        float* previous = overlap + sb * 18;
        if (sb >= subbands) {
            // Nothing but the overlap of the last granule.
            for (size_t t = 0; t < 18; ++t) slots[t][column] = previous[t];
            std::fill(previous, previous + 18, 0.0F);
        } else {
            if (blockType == ShortBlocks) {
                TransformShort(xr + sb * 18, transformed.data());
            } else {
                TransformLong(xr + sb * 18, tables.windows[static_cast<size_t>(blockType)], transformed.data(), code);
            }
            for (size_t t = 0; t < 18; ++t) {
                slots[t][column] = transformed[t] + previous[t];
                previous[t] = transformed[t + 18];
            }
        }
        if (sb % 2 == 1) {
            for (size_t t = 1; t < 18; t += 2) slots[t][column] = -slots[t][column];
        }
    }
}

void PrepareSynthesisTables() {
    Tables();
}

}  // namespace vesk::mp3
