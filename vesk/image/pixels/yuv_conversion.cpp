#include "yuv_conversion.h"

#include <emmintrin.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "pixel_layout.h"
#include "vesk/core/system_info.h"

namespace vesk {
namespace {

constexpr int ChromaZero = 128;
constexpr int LimitedBlack = 16;

uint8_t Saturate(int value) {
    return LowByte(std::clamp(value, 0, 255));
}

/// BT.601 weights in 1/1024.
struct Weights {
    int red;
    int green;
    int blue;

    int Apply(int r, int g, int b) const { return red * r + green * g + blue * b; }
};

struct YuvMatrix {
    Weights y;
    Weights u;
    Weights v;
    int black;

    uint8_t Luma(Color c) const { return LowByte(((y.Apply(c.red, c.green, c.blue) + 512) >> 10) + black); }

    /// The chroma of a block of four pixels. At an odd edge the caller repeats pixels, which averages the rest.
    static uint8_t Chroma(const Weights& weights, Color a, Color b, Color c, Color d) {
        const int sum = weights.Apply(a.red + b.red + c.red + d.red, a.green + b.green + c.green + d.green,
                                      a.blue + b.blue + c.blue + d.blue);
        return LowByte(((sum + 2047) >> 12) + ChromaZero);
    }
};

YuvMatrix MatrixOf(PixelFormat format) {
    if (format == PixelFormat::Yuv420Full) return {{306, 601, 117}, {-173, -339, 512}, {512, -429, -83}, 0};
    return {{263, 516, 100}, {-152, -298, 450}, {450, -377, -73}, LimitedBlack};
}

// The precise decoders use 10-bit coefficients, the coarse ones 5-bit. `u` and `v` lie around zero.

Color DecodeLimited(int y, int u, int v) {
    const int luma = 1192 * (y - LimitedBlack) + 512;
    return {Saturate((luma + 1634 * v) >> 10), Saturate((luma - 401 * u - 832 * v) >> 10),
            Saturate((luma + 2066 * u) >> 10)};
}

Color DecodeFull(int y, int u, int v) {
    const int luma = 1024 * y + 512;
    const int green = y + 135 - ((731 * (v + ChromaZero) + 352 * (u + ChromaZero) + 127) >> 10);
    return {Saturate((luma + 1436 * v) >> 10), Saturate(green), Saturate((luma + 1815 * u) >> 10)};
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

/// A larger target takes the picture in its middle, halves rounded down, and keeps the pixels around it.
template <auto Decode>
void DecodeRows(RasterImage& target, const RasterImage& source) {
    const int width = source.Width();
    const int left = (target.Width() - width) / 2;
    const int top = (target.Height() - source.Height()) / 2;
    const ptrdiff_t offset = ptrdiff_t{left} * BytesPerPixel(target.Format());
    std::vector<Color> pixels(width);
    for (int y = 0; y < source.Height(); ++y) {
        const auto row = SamplesOf(source, y);
        const auto decode = [&](int x) { return Decode(row.Y(x), row.U(x) - ChromaZero, row.V(x) - ChromaZero); };
        for (int x = 0; x < width; ++x) pixels[x] = decode(x);
        if (HasHalfPair(source)) pixels.back() = decode(width);
        PackPixels(target.Format(), pixels, target.Row(top + y) + offset);
    }
}

/// A planar target takes the chroma of the even rows.
void MapSamples(RasterImage& target, const RasterImage& source, auto mapLuma, auto mapChroma) {
    const int width = source.Width();
    for (int y = 0; y < source.Height(); ++y) {
        const auto from = SamplesOf(source, y);
        const auto to = SamplesOf(target, y);
        for (int x = 0; x < width; ++x) to.Y(x) = mapLuma(from.Y(x));
        CompleteHalfPair(target, to);
        if (y % 2 != 0 && IsPlanar(target.Format())) continue;
        for (int x = 0; x < width; x += 2) {
            to.U(x) = mapChroma(from.U(x));
            to.V(x) = mapChroma(from.V(x));
        }
    }
}

/// U[i] = uv[2i] and V[i] = uv[2i + 1]. With SSE2, 32 pairs a step; destinations on 16-byte boundaries are written
/// past the cache. Rows of fewer than 64 bytes gain nothing from it.
void SplitUvRun(const uint8_t* uv, uint8_t* u, uint8_t* v, size_t pairs, bool vector) {
    constexpr size_t step = 32;
    size_t i = 0;
    if (vector && 2 * pairs >= 64) {
        const __m128i lowBytes = _mm_set1_epi16(0x00FF);
        const bool aligned = (reinterpret_cast<uintptr_t>(u) | reinterpret_cast<uintptr_t>(v)) % 16 == 0;
        const auto store = [aligned](uint8_t* to, __m128i value) {
            if (aligned) {
                _mm_stream_si128(reinterpret_cast<__m128i*>(to), value);
            } else {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(to), value);
            }
        };
        for (; i + step <= pairs; i += step) {
            for (size_t half = 0; half < step; half += 16) {
                const uint8_t* from = uv + 2 * (i + half);
                const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
                const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16));
                store(u + i + half, _mm_packus_epi16(_mm_and_si128(a, lowBytes), _mm_and_si128(b, lowBytes)));
                store(v + i + half, _mm_packus_epi16(_mm_srli_epi16(a, 8), _mm_srli_epi16(b, 8)));
            }
        }
        if (aligned) _mm_sfence();
    }
    for (; i < pairs; ++i) {
        u[i] = uv[2 * i];
        v[i] = uv[2 * i + 1];
    }
}

/// The luma copied, in one block when both planes are unpadded, and the chroma pairs split into two planes.
void SplitNv12(RasterImage& target, const RasterImage& source, bool vector) {
    const ConstPlane luma = source.GetPlane();
    const Plane lumaTo = target.GetPlane();
    const size_t width = static_cast<size_t>(source.Width());
    if (luma.stride == lumaTo.stride && static_cast<size_t>(luma.stride) == width) {
        std::memcpy(lumaTo.data, luma.data, width * static_cast<size_t>(source.Height()));
    } else {
        for (int y = 0; y < source.Height(); ++y) std::memcpy(lumaTo.Row(y), luma.Row(y), width);
    }
    const ConstPlane uv = source.GetPlane(PlaneId::U);
    const Plane u = target.GetPlane(PlaneId::U);
    const Plane v = target.GetPlane(PlaneId::V);
    const size_t pairs = (width + 1) / 2;
    const int rows = (source.Height() + 1) / 2;
    if (static_cast<size_t>(uv.stride) == 2 * pairs && static_cast<size_t>(u.stride) == pairs &&
        static_cast<size_t>(v.stride) == pairs) {
        SplitUvRun(uv.data, u.data, v.data, pairs * rows, vector);
        return;
    }
    for (int y = 0; y < rows; ++y) SplitUvRun(uv.Row(y), u.Row(y), v.Row(y), pairs, vector);
}

}  // namespace

YuvSample ToYuv(Color c, PixelFormat format) {
    const YuvMatrix matrix = MatrixOf(format);
    return {matrix.Luma(c), YuvMatrix::Chroma(matrix.u, c, c, c, c), YuvMatrix::Chroma(matrix.v, c, c, c, c)};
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
        for (int x = blocks; x < width; x += 2) {
            const int right = std::min(x + 1, width - 1);
            const Color a = pixel(upper + 4 * x), b = pixel(upper + 4 * right);
            const Color c = pixel(lower + 4 * x), d = pixel(lower + 4 * right);
            row.luma[x] = matrix.Luma(a);
            if (x + 1 < width) row.luma[x + 1] = matrix.Luma(b);
            if (lumaBelow) {
                lumaBelow[x] = matrix.Luma(c);
                if (x + 1 < width) lumaBelow[x + 1] = matrix.Luma(d);
            }
            row.u[x / 2] = YuvMatrix::Chroma(matrix.u, a, b, c, d);
            row.v[x / 2] = YuvMatrix::Chroma(matrix.v, a, b, c, d);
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
        const std::vector<Color>& below = twoRows ? lower : upper;
        const auto row = SamplesOf(target, y);
        for (int x = 0; x < width; x += 2) {
            const int right = std::min(x + 1, width - 1);
            row.U(x) = YuvMatrix::Chroma(matrix.u, upper[x], upper[right], below[x], below[right]);
            row.V(x) = YuvMatrix::Chroma(matrix.v, upper[x], upper[right], below[x], below[right]);
        }
    }
}

void ConvertYuvToRgb(RasterImage& target, const RasterImage& source) {
    const PixelFormat to = target.Format();
    const bool coarse = IsPlanar(source.Format()) &&
                        (to == PixelFormat::Bgra32 || to == PixelFormat::Rgba32 || to == PixelFormat::Rgb24);
    const auto limited = coarse ? DecodeRows<DecodeLimitedCoarse> : DecodeRows<DecodeLimited>;
    const auto full = coarse ? DecodeRows<DecodeFullCoarse> : DecodeRows<DecodeFull>;
    (source.Format() == PixelFormat::Yuv420Full ? full : limited)(target, source);
}

bool ConvertYuvToYuv(RasterImage& target, const RasterImage& source) {
    using enum PixelFormat;
    const auto converts = [&](PixelFormat from, PixelFormat to) {
        return source.Format() == from && target.Format() == to;
    };
    if (converts(Yuv420, Yuv420Full)) {
        MapSamples(
            target, source, [](int y) { return Saturate((1192 * (y - LimitedBlack) + 512) >> 10); },
            [](int c) { return Saturate((((c - ChromaZero) * 1161 + 512) >> 10) + ChromaZero); });
    } else if (converts(Yuv420Full, Yuv420)) {
        MapSamples(
            target, source, [](int y) { return LowByte(((879 * y + 512) >> 10) + LimitedBlack); },
            [](int c) { return LowByte(std::max(LimitedBlack, (((c - ChromaZero) * 903 + 512) >> 10) + ChromaZero)); });
    } else if (converts(Nv12, Yuv420)) {
        // Split planes get rows of whole 16-byte blocks, as decoded video has; the picture keeps its shape.
        ImageInfo aligned(Yuv420, source.Width(), source.Height());
        aligned.ComputeAlignedStride();
        aligned.CopyResolutionAndAspect(target.Info());
        if (!target.Create(aligned)) return false;
        SplitNv12(target, source, CpuHasSse2());
    } else if (converts(Yuv420, Yuy2) || converts(Yuy2, Yuv420)) {
        MapSamples(target, source, std::identity{}, std::identity{});
    } else {
        return false;
    }
    return true;
}

}  // namespace vesk
