#include <algorithm>
#include <type_traits>
#include <vector>

#include "../pixels/pixel_layout.h"
#include "vesk/image/image_scaling.h"

namespace vesk {
namespace {

constexpr int MaxWeight = 255;

/// Where one destination sample or row comes from: source `from`, moved `weight` / 256 of the way to source `to`.
struct Tap {
    int from = 0;
    int to = 0;
    int weight = 0;
    int gap = 0;  ///< When enlarging: how many destination samples lie between the two sources.

    static Tap At(int source) { return {source, source}; }
    bool Blends() const { return from != to; }
};
using Taps = std::vector<Tap>;

/// The weight of one step in `steps`.
int ReciprocalWeight(int steps) {
    return MaxWeight / std::min(steps, MaxWeight);
}

constexpr int HalfWeight = MaxWeight / 2;

// Both walks step like a line-drawing algorithm over the spans (count - 1) of source and destination.

Taps EnlargingTaps(int64_t sourceSpan, int64_t destinationSpan) {
    Taps taps{Tap::At(0)};
    int64_t error = 2 * sourceSpan - destinationSpan;
    int source = 0;
    int pending = 0;
    for (int position = 1; position <= destinationSpan; ++position) {
        if (error < 0) {
            ++pending;
        } else {
            const int step = ReciprocalWeight(pending + 1);
            for (int m = 1; m <= pending; ++m)
                taps.push_back({source, source + 1, std::min(m * step, MaxWeight), pending});
            taps.push_back(Tap::At(++source));
            pending = 0;
            error -= 2 * destinationSpan;
        }
        error += 2 * sourceSpan;
    }
    taps.insert(taps.end(), pending, Tap::At(source));
    return taps;
}

Taps ReducingTaps(int sourceSpan, int64_t destinationSpan) {
    Taps taps{Tap::At(0)};
    int64_t error = 2 * destinationSpan - sourceSpan;
    int skipped = 0;
    const auto reach = [&](int source) {
        return skipped > 0 ? Tap{source - 1, source, ReciprocalWeight(skipped + 1)} : Tap::At(source);
    };
    for (int source = 1; source <= sourceSpan; ++source) {
        if (error < 0) {
            ++skipped;
        } else {
            taps.push_back(reach(source));
            skipped = 0;
            error -= int64_t{2} * sourceSpan;
        }
        error += 2 * destinationSpan;
    }
    if (error < 0) taps.back() = reach(sourceSpan);
    return taps;
}

Taps MakeTaps(int sourceCount, int destinationCount) {
    return destinationCount >= sourceCount ? EnlargingTaps(sourceCount - 1, destinationCount - 1)
                                           : ReducingTaps(sourceCount - 1, destinationCount - 1);
}

uint8_t Blend(int a, int b, int weight) {
    return LowByte(a + (((b - a) * weight) >> 8));
}

/// Scales each source row that is needed with `scaleRow(from, to)` and mixes them with `blendRows(a, b, weight, to)`.
void ScalePlane(const ConstPlane& source, const Plane& destination, auto scaleRow, auto blendRows) {
    Taps taps = MakeTaps(source.height, destination.height);
    taps.front() = Tap::At(0);
    taps.back() = Tap::At(source.height - 1);

    // A tap joins neighbouring rows, so one slot for even and one for odd rows is enough.
    struct ScaledRow {
        int y = -1;
        std::vector<uint8_t> bytes;
    } slots[2];
    const auto scaled = [&](int y) {
        ScaledRow& slot = slots[y % 2];
        if (std::exchange(slot.y, y) != y) {
            slot.bytes.resize(destination.stride);
            scaleRow(source.Row(y), slot.bytes.data());
        }
        return slot.bytes.data();
    };
    for (int y = 0; y < destination.height; ++y) {
        const Tap& tap = taps[y];
        if (tap.Blends()) {
            blendRows(scaled(tap.from), scaled(tap.to), tap.weight, destination.Row(y));
        } else {
            std::copy_n(scaled(tap.from), destination.stride, destination.Row(y));
        }
    }
}

template <class Layout>
void BlendPixel(const uint8_t* first, const uint8_t* second, int weight, uint8_t* result) {
    if constexpr (Layout::Size > 2) {
        for (int i = 0; i < Layout::Size; ++i) result[i] = Blend(first[i], second[i], weight);
    } else {
        const Color a = Layout::Read(first);
        const Color b = Layout::Read(second);
        const bool opaque = Blend(a.IsOpaque(), b.IsOpaque(), weight) != 0;
        Layout::Write(result, {Blend(a.red, b.red, weight), Blend(a.green, b.green, weight),
                               Blend(a.blue, b.blue, weight), opaque ? Color::Opaque : uint8_t{0}});
        // A scaled frame's spare bit is set, whatever the destination held there before.
        if constexpr (std::is_same_v<Layout, Xrgb1555Layout>) result[1] |= 0x80;
    }
}

template <class Layout>
void ScalePacked(const ConstPlane& source, const Plane& destination) {
    constexpr int size = Layout::Size;
    const Taps taps = MakeTaps(source.width, destination.width);
    const int rowBytes = destination.width * size;
    ScalePlane(
        source, destination,
        [&](const uint8_t* from, uint8_t* to) {
            for (const Tap& tap : taps) {
                BlendPixel<Layout>(from + tap.from * size, from + tap.to * size, tap.weight, to);
                to += size;
            }
        },
        [=](const uint8_t* a, const uint8_t* b, int weight, uint8_t* to) {
            for (int i = 0; i < rowBytes; i += size) BlendPixel<Layout>(a + i, b + i, weight, to + i);
        });
}

/// One sample between two others is their mean, and two lie at the quarter points.
uint8_t InterpolateSample(int a, int b, const Tap& tap) {
    if (tap.gap != 1 && tap.gap != 2) return Blend(a, b, tap.weight);
    const int half = (b - a) >> 1;
    if (tap.gap == 1) return LowByte(a + half);
    return LowByte(a + half + (tap.weight < HalfWeight ? -half : half) / 2);
}

void ScalePlane8(const ConstPlane& source, const Plane& destination) {
    const Taps taps = MakeTaps(source.width, destination.width);
    ScalePlane(
        source, destination,
        [&](const uint8_t* from, uint8_t* to) {
            for (const Tap& tap : taps) *to++ = InterpolateSample(from[tap.from], from[tap.to], tap);
        },
        [width = destination.width](const uint8_t* a, const uint8_t* b, int weight, uint8_t* to) {
            if (weight == HalfWeight) ++weight;  // Makes it the exact mean.
            for (int i = 0; i < width; ++i) to[i] = Blend(a[i], b[i], weight);
        });
}

/// Linear interpolation with a 15-bit phase; here `weight` / 128 is the share of `from`.
Taps LinearTaps(int sourceCount, int destinationCount) {
    constexpr int64_t phaseUnit = 32768;
    const int last = sourceCount - 1;
    Taps taps(destinationCount);
    const int64_t step = last * phaseUnit / std::max(destinationCount - 1, 1);
    int64_t phase = 1 - phaseUnit;
    int left = 0;
    for (int i = 1; i < destinationCount - 1; ++i) {
        for (phase += step; phase >= 0; phase -= phaseUnit - 1) ++left;
        taps[i] = {std::min(left, last), std::min(left + 1, last), static_cast<int>(-phase >> 8)};
    }
    if (destinationCount > 1) taps.back() = Tap::At(last);
    return taps;
}

bool CanScale(const RasterImage& source, const RasterImage& destination) {
    return source.IsValid() && destination.IsValid() && source.Format() == destination.Format();
}

}  // namespace

TaskResult ScaleImageSmooth(const RasterImage& source, RasterImage& destination) {
    const int shortestSide = std::min({source.Width(), source.Height(), destination.Width(), destination.Height()});
    if (!CanScale(source, destination) || shortestSide < 2) return TaskResult::Failed;
    // Rgb24 is scaled as the 3-byte pixels it is: film frames reach this scaler in it unconverted (the resize filters
    // pass every RGB format on, and the FFmpeg writer asks for Rgb24 where its encoder takes it), and refused, every
    // such frame would fail the export.
    const bool isRgb = VisitRgbLayout(
        source.Format(), [&]<class Layout>(Layout) { ScalePacked<Layout>(source.GetPlane(), destination.GetPlane()); });
    return isRgb ? TaskResult::Done : TaskResult::Failed;
}

TaskResult ScaleImageSmooth32(const RasterImage& source, RasterImage& destination) {
    constexpr int size = 4;
    if (!CanScale(source, destination) || BytesPerPixel(source.Format()) != size ||
        std::min(source.Height(), destination.Height()) < 2) {
        return TaskResult::Failed;
    }
    const Taps taps = LinearTaps(source.Width(), destination.Width());
    ScalePlane(
        source.GetPlane(), destination.GetPlane(),
        [&](const uint8_t* from, uint8_t* to) {
            for (const Tap tap : taps) {
                const uint8_t* left = from + tap.from * size;
                const uint8_t* right = from + tap.to * size;
                for (int i = 0; i < size; ++i) *to++ = Blend(right[i], left[i], 2 * tap.weight);
            }
        },
        [rowBytes = destination.Width() * size](const uint8_t* a, const uint8_t* b, int weight, uint8_t* to) {
            for (int i = 0; i < rowBytes; ++i) to[i] = LowByte(2 * Blend(a[i] >> 1, b[i] >> 1, weight));
        });
    return TaskResult::Done;
}

TaskResult ScaleImagePlanar(const RasterImage& source, RasterImage& destination) {
    if (!CanScale(source, destination) || !IsPlanar(source.Format())) return TaskResult::Failed;
    for (const PlaneId id : {PlaneId::Main, PlaneId::U, PlaneId::V}) {
        ScalePlane8(source.GetPlane(id), destination.GetPlane(id));
    }
    return TaskResult::Done;
}

}  // namespace vesk
