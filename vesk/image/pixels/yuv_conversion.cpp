#include "yuv_conversion.h"

#include <emmintrin.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <vector>

#include "pixel_layout.h"
#include "vesk/core/memory.h"
#include "vesk/core/system_info.h"

namespace vesk {
namespace {

constexpr int ChromaZero = 128;
constexpr int LimitedBlack = 16;

uint8_t Saturate(int value) {
    return LowByte(std::clamp(value, 0, 255));
}

std::array<uint8_t, ClampTableSize> clampTable;
std::atomic<bool> clampTableBuilt{false};

/// Entry x + ClampTableOffset of the table: x clamped to 0..255. Every caller's x lies in -1024..1279.
class Clamp {
public:
    Clamp() : table_(ClampTable().data()) {}

    uint8_t operator()(int x) const { return table_[x + ClampTableOffset]; }
    /// A sum in 1/1024, shifted down (arithmetically) before it is clamped.
    uint8_t Scaled(int sum) const { return (*this)(sum >> 10); }

private:
    const uint8_t* table_;
};

/// BT.601 weights in 1/1024.
struct Weights {
    int red;
    int green;
    int blue;

    int Apply(int r, int g, int b) const { return red * r + green * g + blue * b; }
};

constexpr Weights LimitedCb{-152, -298, 450};
constexpr Weights LimitedCr{450, -377, -73};
constexpr Weights FullCb{-173, -339, 512};
constexpr Weights FullCr{512, -429, -83};

/// One chroma byte from the channel sums of 2^shift pixels, rounded a little below a half.
uint8_t ChromaOfSums(const Weights& weights, int r, int g, int b, int shift) {
    return LowByte(((weights.Apply(r, g, b) + (512 << shift) - 1) >> (shift + 10)) + ChromaZero);
}

/// The channel sums of the one, two or four pixels of a chroma block.
struct ChromaBlock {
    int red = 0;
    int green = 0;
    int blue = 0;
    int count = 0;

    void Add(Color c) {
        red += c.red;
        green += c.green;
        blue += c.blue;
        ++count;
    }
    /// 0, 1 or 2 for one, two or four pixels.
    int Shift() const { return count >> 1; }
};

struct YuvMatrix {
    Weights y;
    Weights u;
    Weights v;
    int black;

    uint8_t Luma(Color c) const { return LowByte(((y.Apply(c.red, c.green, c.blue) + 512) >> 10) + black); }
    uint8_t U(const ChromaBlock& b) const { return ChromaOfSums(u, b.red, b.green, b.blue, b.Shift()); }
    uint8_t V(const ChromaBlock& b) const { return ChromaOfSums(v, b.red, b.green, b.blue, b.Shift()); }
};

YuvMatrix MatrixOf(PixelFormat format) {
    if (format == PixelFormat::Yuv420Full) return {{306, 601, 117}, FullCb, FullCr, 0};
    return {{263, 516, 100}, LimitedCb, LimitedCr, LimitedBlack};
}

// The precise decoders use 10-bit coefficients and clamp through the table, the coarse ones 5-bit coefficients on
// 16-bit lanes, saturated. `u` and `v` lie around zero.

Color DecodeLimited(const Clamp& c, int y, int u, int v) {
    const int luma = 1192 * (y - LimitedBlack);
    return {c.Scaled(luma + 1634 * v + 512), c.Scaled(luma - 401 * u - 832 * v + 512), c.Scaled(luma + 2066 * u + 512)};
}

Color DecodeFull(const Clamp& c, int y, int u, int v) {
    const int luma = 1024 * y;
    const int green = y + 135 - ((731 * (v + ChromaZero) + 352 * (u + ChromaZero) + 127) >> 10);
    return {c.Scaled(luma + 1436 * v + 512), c(green), c.Scaled(luma + 1815 * u + 512)};
}

Color DecodeLimitedCoarse(int y, int u, int v) {
    const int luma = 37 * (y - LimitedBlack) + 16;
    return {Saturate((luma + 51 * v) >> 5), Saturate((luma - 26 * v - 13 * u) >> 5), Saturate((luma + 65 * u) >> 5)};
}

Color DecodeFullCoarse(int y, int u, int v) {
    const int luma = 32 * y;
    return {Saturate((luma + 45 * v) >> 5), Saturate((luma - 23 * v - 11 * u) >> 5), Saturate((luma + 57 * u) >> 5)};
}

/// Where the samples of one pixel row lie, whether packed, planar or interleaved.
template <class Byte>
struct YuvRow {
    Byte* luma;
    Byte* u;
    Byte* v;
    ptrdiff_t lumaStep;
    ptrdiff_t chromaStep;

    Byte& Y(int x) const { return luma[x * lumaStep]; }
    Byte& U(int x) const { return u[x / 2 * chromaStep]; }
    Byte& V(int x) const { return v[x / 2 * chromaStep]; }
};

template <class Image>
auto SamplesOf(Image& image, int y) {
    const auto luma = image.Row(y);
    using Row = YuvRow<std::remove_pointer_t<decltype(luma)>>;
    if (image.Format() == PixelFormat::Yuy2) return Row{luma, luma + 1, luma + 3, 2, 4};
    const auto u = image.GetPlane(PlaneId::U).Row(y / 2);
    if (image.Format() == PixelFormat::Nv12) return Row{luma, u, u + 1, 1, 2};
    return Row{luma, u, image.GetPlane(PlaneId::V).Row(y / 2), 1, 1};
}

/// A Yuy2 row of odd width ends in half a pair, whose luma is stored in both places.
bool HasHalfPair(const RasterImage& image) {
    return image.Format() == PixelFormat::Yuy2 && image.Width() % 2 != 0;
}

void CompleteHalfPair(RasterImage& image, const YuvRow<uint8_t>& row) {
    if (HasHalfPair(image)) row.Y(image.Width()) = row.Y(image.Width() - 1);
}

/// The precise decoders, row by row over the source's width and height; a last pixel of a Yuy2 row of odd width
/// takes its luma from the second place of its pair.
template <Color Decode(const Clamp&, int, int, int)>
void DecodeRows(RasterImage& target, const RasterImage& source) {
    const Clamp clamp;
    const int width = source.Width();
    std::vector<Color> pixels(width);
    for (int y = 0; y < source.Height(); ++y) {
        const auto row = SamplesOf(source, y);
        const auto decode = [&](int x) {
            return Decode(clamp, row.Y(x), row.U(x) - ChromaZero, row.V(x) - ChromaZero);
        };
        for (int x = 0; x < width; ++x) pixels[x] = decode(x);
        if (HasHalfPair(source)) pixels.back() = decode(width);
        PackPixels(target.Format(), pixels, target.Row(y));
    }
}

/// Eight pixels of one row from eight luma samples and the four chroma samples under them, on 16-bit lanes: 5-bit
/// coefficients, a rounding term of 16 in the limited range and none in the full one, saturated to bytes.
template <bool Full>
void DecodeEightToBgra(const uint8_t* luma, const uint8_t* u, const uint8_t* v, uint8_t* bgra) {
    const __m128i zero = _mm_setzero_si128();
    const auto chroma = [&](const uint8_t* samples) {
        int32_t four;
        std::memcpy(&four, samples, 4);
        const __m128i words = _mm_unpacklo_epi8(_mm_cvtsi32_si128(four), zero);
        return _mm_sub_epi16(_mm_unpacklo_epi16(words, words), _mm_set1_epi16(ChromaZero));
    };
    const __m128i cu = chroma(u);
    const __m128i cv = chroma(v);
    const __m128i y = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(luma)), zero);
    const auto times = [](const __m128i& value, int16_t factor) {
        return _mm_mullo_epi16(value, _mm_set1_epi16(factor));
    };
    __m128i base;
    __m128i r;
    __m128i g;
    __m128i b;
    if constexpr (Full) {
        base = _mm_slli_epi16(y, 5);
        r = _mm_add_epi16(base, times(cv, 45));
        g = _mm_sub_epi16(_mm_sub_epi16(base, times(cv, 23)), times(cu, 11));
        b = _mm_add_epi16(base, times(cu, 57));
    } else {
        base = _mm_add_epi16(times(_mm_sub_epi16(y, _mm_set1_epi16(LimitedBlack)), 37), _mm_set1_epi16(16));
        r = _mm_add_epi16(base, times(cv, 51));
        g = _mm_sub_epi16(_mm_sub_epi16(base, times(cv, 26)), times(cu, 13));
        b = _mm_add_epi16(base, times(cu, 65));
    }
    const auto bytes = [](const __m128i& value) {
        const __m128i shifted = _mm_srai_epi16(value, 5);
        return _mm_packus_epi16(shifted, shifted);
    };
    const __m128i blueGreen = _mm_unpacklo_epi8(bytes(b), bytes(g));
    const __m128i redAlpha = _mm_unpacklo_epi8(bytes(r), _mm_set1_epi8(static_cast<char>(0xFF)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bgra), _mm_unpacklo_epi16(blueGreen, redAlpha));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bgra + 16), _mm_unpackhi_epi16(blueGreen, redAlpha));
}

/// Planar YUV into the middle of a Bgra32 target at least as large (halves rounded down); the pixels around the
/// picture keep what they held. Two rows per pass share one chroma row; eight pixels a step, the rest one by one.
template <bool Full>
void DecodePlanesToBgra(RasterImage& target, const RasterImage& source) {
    constexpr auto decodeOne = Full ? DecodeFullCoarse : DecodeLimitedCoarse;
    const int width = source.Width();
    const int height = source.Height();
    const int steps = width / 8 * 8;
    const int left = (target.Width() - width) / 2;
    const int top = (target.Height() - height) / 2;
    const ConstPlane uPlane = source.GetPlane(PlaneId::U);
    const ConstPlane vPlane = source.GetPlane(PlaneId::V);
    for (int pair = 0; pair < height; pair += 2) {
        const uint8_t* u = uPlane.Row(pair / 2);
        const uint8_t* v = vPlane.Row(pair / 2);
        for (int y = pair; y < std::min(pair + 2, height); ++y) {
            const uint8_t* luma = source.Row(y);
            uint8_t* out = target.Row(top + y) + ptrdiff_t{left} * 4;
            for (int x = 0; x < steps; x += 8) DecodeEightToBgra<Full>(luma + x, u + x / 2, v + x / 2, out + 4 * x);
            for (int x = steps; x < width; ++x) {
                const Color c = decodeOne(luma[x], u[x / 2] - ChromaZero, v[x / 2] - ChromaZero);
                Bgra32Layout::Write(out + 4 * x, c);
            }
        }
    }
}

/// `map` over the first rows and samples that both planes have.
void MapPlane(const Plane& to, const ConstPlane& from, auto map) {
    const int width = std::min(from.width, to.width);
    for (int y = 0; y < std::min(from.height, to.height); ++y) {
        std::transform(from.Row(y), from.Row(y) + width, to.Row(y), map);
    }
}

/// Luma plane, then U, then V, each through its own map.
void MapPlanes(RasterImage& target, const RasterImage& source, auto mapLuma, auto mapChroma) {
    MapPlane(target.GetPlane(), source.GetPlane(), mapLuma);
    for (const PlaneId chroma : {PlaneId::U, PlaneId::V}) {
        MapPlane(target.GetPlane(chroma), source.GetPlane(chroma), mapChroma);
    }
}

/// Between Yuy2 and planar Yuv420 of one size; a planar target takes the chroma of the even rows.
void CopySamples(RasterImage& target, const RasterImage& source) {
    const int width = source.Width();
    for (int y = 0; y < source.Height(); ++y) {
        const auto from = SamplesOf(source, y);
        const auto to = SamplesOf(target, y);
        for (int x = 0; x < width; ++x) to.Y(x) = from.Y(x);
        CompleteHalfPair(target, to);
        if (y % 2 != 0 && IsPlanar(target.Format())) continue;
        for (int x = 0; x < width; x += 2) {
            to.U(x) = from.U(x);
            to.V(x) = from.V(x);
        }
    }
}

/// Whether a plane's rows all start on a 16-byte boundary.
bool RowsAligned(const void* data, ptrdiff_t stride) {
    return (reinterpret_cast<uintptr_t>(data) | static_cast<uintptr_t>(stride)) % 16 == 0;
}

__m128i Load16(const uint8_t* from, bool aligned) {
    return aligned ? _mm_load_si128(reinterpret_cast<const __m128i*>(from))
                   : _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
}

/// Aligned destinations are written past the cache.
void Store16(uint8_t* to, __m128i value, bool aligned) {
    if (aligned) {
        _mm_stream_si128(reinterpret_cast<__m128i*>(to), value);
    } else {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), value);
    }
}

/// U[i] = uv[2i] and V[i] = uv[2i + 1] over `rows` rows of `pairs` pairs, 32 pairs a step with 128-bit operations and
/// the rest byte by byte. A variant for each way the three planes may be aligned.
template <bool SourceAligned, bool UAligned, bool VAligned>
void SplitUvVector(const ConstPlane& uv, const Plane& u, const Plane& v, size_t pairs, int rows) {
    constexpr size_t step = 32;
    const __m128i lowBytes = _mm_set1_epi16(0x00FF);
    for (int y = 0; y < rows; ++y) {
        const uint8_t* from = uv.Row(y);
        uint8_t* toU = u.Row(y);
        uint8_t* toV = v.Row(y);
        size_t i = 0;
        for (; i + step <= pairs; i += step) {
            for (size_t half = 0; half < step; half += 16) {
                const __m128i first = Load16(from + 2 * (i + half), SourceAligned);
                const __m128i second = Load16(from + 2 * (i + half) + 16, SourceAligned);
                Store16(toU + i + half,
                        _mm_packus_epi16(_mm_and_si128(first, lowBytes), _mm_and_si128(second, lowBytes)), UAligned);
                Store16(toV + i + half, _mm_packus_epi16(_mm_srli_epi16(first, 8), _mm_srli_epi16(second, 8)),
                        VAligned);
            }
        }
        for (; i < pairs; ++i) {
            toU[i] = from[2 * i];
            toV[i] = from[2 * i + 1];
        }
    }
    if constexpr (UAligned || VAligned) _mm_sfence();
}

using SplitVariant = void (*)(const ConstPlane&, const Plane&, const Plane&, size_t, int);

/// By the alignment of the source, the U plane and the V plane, in that order of bits.
constexpr std::array<SplitVariant, 8> SplitVariants{
    SplitUvVector<false, false, false>, SplitUvVector<false, false, true>, SplitUvVector<false, true, false>,
    SplitUvVector<false, true, true>,   SplitUvVector<true, false, false>, SplitUvVector<true, false, true>,
    SplitUvVector<true, true, false>,   SplitUvVector<true, true, true>};

/// The interleaved chroma of Nv12 split into two planes. Planes without padding count as one long row; rows shorter
/// than 64 bytes, and processors without SSE2, take the byte loop.
void SplitUvPlane(ConstPlane uv, Plane u, Plane v, size_t pairs, int rows, bool vector) {
    if (static_cast<size_t>(uv.stride) == 2 * pairs && static_cast<size_t>(u.stride) == pairs &&
        static_cast<size_t>(v.stride) == pairs) {
        pairs *= static_cast<size_t>(rows);
        rows = 1;
    }
    if (vector && 2 * pairs >= 64) {
        // The strides count only when there is a second row to start on a boundary.
        const auto aligned = [rows](const auto& plane) {
            return static_cast<int>(RowsAligned(plane.data, rows > 1 ? plane.stride : 0));
        };
        const int variant = aligned(uv) << 2 | aligned(u) << 1 | aligned(v);
        SplitVariants[variant](uv, u, v, pairs, rows);
        return;
    }
    for (int y = 0; y < rows; ++y) {
        const uint8_t* from = uv.Row(y);
        for (size_t i = 0; i < pairs; ++i) {
            u.Row(y)[i] = from[2 * i];
            v.Row(y)[i] = from[2 * i + 1];
        }
    }
}

/// The luma copied, in one block when both planes are unpadded, and the chroma pairs split into two planes.
void SplitNv12(RasterImage& target, const RasterImage& source, bool vector) {
    const ConstPlane luma = source.GetPlane();
    const Plane lumaTo = target.GetPlane();
    const size_t width = static_cast<size_t>(source.Width());
    if (luma.stride == lumaTo.stride && static_cast<size_t>(luma.stride) == width) {
        FastCopy(lumaTo.data, luma.data, width * static_cast<size_t>(source.Height()));
    } else {
        for (int y = 0; y < source.Height(); ++y) FastCopy(lumaTo.Row(y), luma.Row(y), width);
    }
    SplitUvPlane(source.GetPlane(PlaneId::U), target.GetPlane(PlaneId::U), target.GetPlane(PlaneId::V), (width + 1) / 2,
                 (source.Height() + 1) / 2, vector);
}

}  // namespace

void InitClampTable() {
    if (clampTableBuilt.load(std::memory_order_acquire)) return;
    for (int i = 0; i < ClampTableSize; ++i) clampTable[i] = Saturate(i - ClampTableOffset);
    clampTableBuilt.store(true, std::memory_order_release);
}

std::span<const uint8_t, ClampTableSize> ClampTable() {
    InitClampTable();
    return clampTable;
}

uint8_t ChromaCbLimited(int r, int g, int b, int shift) {
    return ChromaOfSums(LimitedCb, r, g, b, shift);
}

uint8_t ChromaCrLimited(int r, int g, int b, int shift) {
    return ChromaOfSums(LimitedCr, r, g, b, shift);
}

uint8_t ChromaCbFull(int r, int g, int b, int shift) {
    return ChromaOfSums(FullCb, r, g, b, shift);
}

uint8_t ChromaCrFull(int r, int g, int b, int shift) {
    return ChromaOfSums(FullCr, r, g, b, shift);
}

YuvSample ToYuv(Color c, PixelFormat format) {
    const YuvMatrix matrix = MatrixOf(format);
    ChromaBlock one;
    one.Add(c);
    return {matrix.Luma(c), matrix.U(one), matrix.V(one)};
}

namespace {

/// Eight pixels of 32-bit BGRA at a time, with the integer arithmetic of YuvMatrix, so every byte is the same.
class BgraBlockConverter {
public:
    explicit BgraBlockConverter(const YuvMatrix& matrix)
        : luma_(Lanes(matrix.y)), u_(Lanes(matrix.u)), v_(Lanes(matrix.v)), black_(_mm_set1_epi32(matrix.black)) {}

    /// The luma of eight pixels.
    void Luma(const uint8_t* pixels, uint8_t* out) const {
        const __m128i zero = _mm_setzero_si128();
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels));
        const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + 16));
        const __m128i low = Scaled(luma_, _mm_unpacklo_epi8(first, zero), _mm_unpackhi_epi8(first, zero), 512, 10);
        const __m128i high = Scaled(luma_, _mm_unpacklo_epi8(second, zero), _mm_unpackhi_epi8(second, zero), 512, 10);
        const __m128i words = _mm_packs_epi32(_mm_add_epi32(low, black_), _mm_add_epi32(high, black_));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packus_epi16(words, words));
    }

    /// The chroma of the four blocks of 2 x 2 pixels under eight pixels of two rows.
    void Chroma(const uint8_t* upper, const uint8_t* lower, uint8_t* u, uint8_t* v) const {
        const __m128i first = BlockSums(upper, lower);
        const __m128i second = BlockSums(upper + 16, lower + 16);
        StoreChroma(u_, first, second, u);
        StoreChroma(v_, first, second, v);
    }

private:
    /// Blue, green, red and no alpha, twice: the order of the pixels' bytes.
    static __m128i Lanes(const Weights& w) {
        return _mm_setr_epi16(int16_t(w.blue), int16_t(w.green), int16_t(w.red), 0, int16_t(w.blue), int16_t(w.green),
                              int16_t(w.red), 0);
    }

    /// (weighted sum + rounding) >> shift of four pixels, or blocks, of 16-bit channels, two in each argument.
    static __m128i Scaled(const __m128i& weights, const __m128i& a, const __m128i& b, int rounding, int shift) {
        const __m128i pairsA = _mm_madd_epi16(a, weights);
        const __m128i pairsB = _mm_madd_epi16(b, weights);
        const __m128i sumsA = _mm_add_epi32(pairsA, _mm_shuffle_epi32(pairsA, _MM_SHUFFLE(2, 3, 0, 1)));
        const __m128i sumsB = _mm_add_epi32(pairsB, _mm_shuffle_epi32(pairsB, _MM_SHUFFLE(2, 3, 0, 1)));
        const __m128i sums =
            _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(sumsA), _mm_castsi128_ps(sumsB), _MM_SHUFFLE(2, 0, 2, 0)));
        return _mm_srai_epi32(_mm_add_epi32(sums, _mm_set1_epi32(rounding)), shift);
    }

    /// The channel sums of two blocks of 2 x 2 pixels, one in each half.
    static __m128i BlockSums(const uint8_t* upper, const uint8_t* lower) {
        const __m128i zero = _mm_setzero_si128();
        const __m128i top = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper));
        const __m128i bottom = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower));
        const __m128i left = _mm_add_epi16(_mm_unpacklo_epi8(top, zero), _mm_unpacklo_epi8(bottom, zero));
        const __m128i right = _mm_add_epi16(_mm_unpackhi_epi8(top, zero), _mm_unpackhi_epi8(bottom, zero));
        return _mm_add_epi16(_mm_unpacklo_epi64(left, right), _mm_unpackhi_epi64(left, right));
    }

    static void StoreChroma(const __m128i& weights, const __m128i& first, const __m128i& second, uint8_t* out) {
        // Two blocks in each argument: Scaled takes them as the pixels it weighs.
        const __m128i values = _mm_add_epi32(Scaled(weights, first, second, 2047, 12), _mm_set1_epi32(ChromaZero));
        const __m128i words = _mm_packs_epi32(values, values);
        const int bytes = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
        std::memcpy(out, &bytes, 4);
    }

    __m128i luma_;
    __m128i u_;
    __m128i v_;
    __m128i black_;
};

/// 32-bit BGRA to three planes in one pass over each pair of rows, with the same arithmetic as the general case.
void ConvertBgraToPlanes(RasterImage& target, const RasterImage& source, const YuvMatrix& matrix) {
    const int width = source.Width();
    const int height = source.Height();
    const int blocks = width / 8 * 8;
    const BgraBlockConverter converter(matrix);
    const auto pixel = [](const uint8_t* p) { return Color{p[2], p[1], p[0]}; };
    for (int y = 0; y < height; y += 2) {
        const uint8_t* upper = source.Row(y);
        const uint8_t* lower = y + 1 < height ? source.Row(y + 1) : upper;
        const auto row = SamplesOf(target, y);
        uint8_t* lumaBelow = y + 1 < height ? target.Row(y + 1) : nullptr;
        for (int x = 0; x < blocks; x += 8) {
            converter.Luma(upper + 4 * x, row.luma + x);
            if (lumaBelow) converter.Luma(lower + 4 * x, lumaBelow + x);
            converter.Chroma(upper + 4 * x, lower + 4 * x, row.u + x / 2, row.v + x / 2);
        }
        // The rest as 2 x 2 blocks; a last odd column or row gives pairs, the last corner one pixel.
        for (int x = blocks; x < width; x += 2) {
            ChromaBlock block;
            for (int column = x; column < std::min(x + 2, width); ++column) {
                const Color above = pixel(upper + 4 * column);
                row.luma[column] = matrix.Luma(above);
                block.Add(above);
                if (lumaBelow) {
                    const Color below = pixel(lower + 4 * column);
                    lumaBelow[column] = matrix.Luma(below);
                    block.Add(below);
                }
            }
            row.u[x / 2] = matrix.U(block);
            row.v[x / 2] = matrix.V(block);
        }
    }
}

}  // namespace

void ConvertRgbToYuv(RasterImage& target, const RasterImage& source) {
    const YuvMatrix matrix = MatrixOf(target.Format());
    if (source.Format() == PixelFormat::Bgra32 &&
        (target.Format() == PixelFormat::Yuv420 || target.Format() == PixelFormat::Yuv420Full)) {
        ConvertBgraToPlanes(target, source, matrix);
        return;
    }
    const int width = source.Width();
    const int blockHeight = IsPlanar(target.Format()) ? 2 : 1;
    std::vector<Color> upper(width);
    std::vector<Color> lower(width);
    const auto convertLuma = [&](int y, std::vector<Color>& pixels) {
        UnpackPixels(source.Format(), source.Row(y), pixels);
        const auto row = SamplesOf(target, y);
        for (int x = 0; x < width; ++x) row.Y(x) = matrix.Luma(pixels[x]);
        CompleteHalfPair(target, row);
    };
    for (int y = 0; y < source.Height(); y += blockHeight) {
        const bool twoRows = blockHeight == 2 && y + 1 < source.Height();
        convertLuma(y, upper);
        if (twoRows) convertLuma(y + 1, lower);
        const auto row = SamplesOf(target, y);
        for (int x = 0; x < width; x += 2) {
            ChromaBlock block;
            for (int column = x; column < std::min(x + 2, width); ++column) {
                block.Add(upper[column]);
                if (twoRows) block.Add(lower[column]);
            }
            row.U(x) = matrix.U(block);
            row.V(x) = matrix.V(block);
        }
    }
}

bool ConvertYuvToRgb(RasterImage& target, const RasterImage& source) {
    using enum PixelFormat;
    const PixelFormat from = source.Format();
    const PixelFormat to = target.Format();
    const bool fits = target.Width() >= source.Width() && target.Height() >= source.Height();
    if (!target.IsValid() || !source.IsValid()) {
        return false;
    } else if (from == Yuy2) {
        if (!target.Info().SameSize(source.Info()) || !IsRgb(to)) return false;
        DecodeRows<DecodeLimited>(target, source);
    } else if (!IsPlanar(from) || !fits) {
        return false;
    } else if (to == Bgra32) {
        (from == Yuv420Full ? DecodePlanesToBgra<true> : DecodePlanesToBgra<false>)(target, source);
    } else if (to >= Bgr24 && to <= Xrgb1555) {
        (from == Yuv420Full ? DecodeRows<DecodeFull> : DecodeRows<DecodeLimited>)(target, source);
    } else {
        return false;
    }
    return true;
}

bool ConvertYuvToYuv(RasterImage& target, const RasterImage& source) {
    using enum PixelFormat;
    const auto converts = [&](PixelFormat from, PixelFormat to) {
        return source.Format() == from && target.Format() == to;
    };
    if (converts(Yuv420, Yuv420Full)) {
        const Clamp clamp;
        MapPlanes(
            target, source, [clamp](int y) { return clamp((1192 * (y - LimitedBlack) + 512) >> 10); },
            [clamp](int c) { return clamp((((c - ChromaZero) * 1161 + 512) >> 10) + ChromaZero); });
    } else if (converts(Yuv420Full, Yuv420)) {
        // 16896 is 16.5 in 1/1024: the offset of black with rounding; 131584 the same for the chroma's 128.
        MapPlanes(
            target, source, [](int y) { return LowByte((879 * y + 16896) >> 10); },
            [](int c) { return LowByte(std::max(LimitedBlack, ((c - ChromaZero) * 903 + 131584) >> 10)); });
    } else if (converts(Nv12, Yuv420)) {
        // Split planes get rows of whole 16-byte blocks, as decoded video has; the picture keeps its shape.
        ImageInfo aligned(Yuv420, source.Width(), source.Height());
        aligned.ComputeAlignedStride();
        aligned.CopyResolutionAndAspect(target.Info());
        if (!target.Create(aligned)) return false;
        SplitNv12(target, source, CpuHasSse2());
    } else if (converts(Yuv420, Yuy2) || converts(Yuy2, Yuv420)) {
        if (!target.Info().SameSize(source.Info())) return false;
        // A Yuy2 target that is only described is given its pixels first.
        if (!target.IsValid() && !target.Create(target.Info())) return false;
        CopySamples(target, source);
    } else {
        return false;
    }
    return true;
}

}  // namespace vesk
