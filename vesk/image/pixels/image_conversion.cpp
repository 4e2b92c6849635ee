#include "vesk/image/image_conversion.h"

#include <algorithm>
#include <array>
#include <type_traits>

#include "pixel_layout.h"
#include "vesk/core/date_time.h"
#include "yuv_conversion.h"

namespace vesk {
namespace {

/// How a row conversion treats the spare bit of an Xrgb1555 word it writes: the table's cells keep what the target
/// held (and take an Argb1555 word whole), while an area copy sets it in every word.
enum class SpareWord { Keep, Set };

/// Converts `width` pixels of one row between two RGB layouts, eight pixels a step and the rest one by one.
template <class From, class To, SpareWord Spare>
void ConvertRgbRow(const uint8_t* from, uint8_t* to, int width) {
    constexpr bool wholeWords =
        Spare == SpareWord::Keep && std::is_same_v<From, Argb1555Layout> && std::is_same_v<To, Xrgb1555Layout>;
    const auto one = [&](int x) {
        uint8_t* pixel = to + ptrdiff_t{x} * To::Size;
        if constexpr (wholeWords) {
            std::copy_n(from + ptrdiff_t{x} * 2, 2, pixel);
        } else {
            To::Write(pixel, From::Read(from + ptrdiff_t{x} * From::Size));
            if constexpr (Spare == SpareWord::Set && std::is_same_v<To, Xrgb1555Layout>) pixel[1] |= 0x80;
        }
    };
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        for (int i = 0; i < 8; ++i) one(x + i);
    }
    for (; x < width; ++x) one(x);
}

/// Calls `visit` with the layouts of both RGB formats, so that every pair has loops of its own.
template <class Visitor>
void VisitRgbPair(PixelFormat from, PixelFormat to, Visitor visit) {
    (void)VisitRgbLayout(
        from, [&]<class From>(From) { (void)VisitRgbLayout(to, [&]<class To>(To) { visit(From{}, To{}); }); });
}

/// Repacks every row of one RGB image into another of its size.
void ConvertRgbImage(RasterImage& target, const RasterImage& source) {
    VisitRgbPair(source.Format(), target.Format(), [&]<class From, class To>(From, To) {
        for (int y = 0; y < source.Height(); ++y) {
            ConvertRgbRow<From, To, SpareWord::Keep>(source.Row(y), target.Row(y), source.Width());
        }
    });
}

/// Rows to convert between two questions to the task: about a tenth of a second's worth, as the first row took.
uint32_t RowsPerCancelCheck(uint32_t firstRowMicroseconds) {
    constexpr uint32_t tenthOfASecond = 100'000;
    return firstRowMicroseconds == 0 ? tenthOfASecond : std::max(1u, tenthOfASecond / firstRowMicroseconds);
}

/// Converts the top-left `width` x `height` pixels between two RGB layouts, asking the task after the first row and
/// then about every tenth of a second. Here every Xrgb1555 word is given its spare bit.
template <class From, class To>
TaskResult TimedPixelLoop(const RasterImage& source, TaskContext& task, RasterImage& destination, int width,
                          int height) {
    if (width <= 0 || height <= 0) return TaskResult::Failed;  // Nothing to do.
    const auto convertRow = [&](int y) {
        ConvertRgbRow<From, To, SpareWord::Set>(source.Row(y), destination.Row(y), width);
    };
    const uint32_t start = MicrosecondsNow();
    convertRow(0);
    const uint32_t rowsPerCheck = RowsPerCancelCheck(MicrosecondsNow() - start);
    if (task.IsCancelled()) return TaskResult::Cancelled;
    uint32_t countdown = rowsPerCheck - 1;
    for (int y = 1; y < height; ++y) {
        convertRow(y);
        if (countdown > 0) {
            --countdown;
        } else {
            if (task.IsCancelled()) return TaskResult::Cancelled;
            countdown = rowsPerCheck;
        }
    }
    return TaskResult::Done;
}

/// Converts between two valid images of one size, of the formats of its cell in the table.
using Converter = bool (*)(RasterImage& target, const RasterImage& source);

bool CopySameFormat(RasterImage& target, const RasterImage& source) {
    return target.CopyPixels(source);
}

/// The YUV layouts that convert to and from RGB directly; Nv12 does not.
constexpr bool IsRgbConvertibleYuv(PixelFormat format) {
    return IsYuv(format) && format != PixelFormat::Nv12;
}

// Each way checks that it was given a pair it takes before it writes anything, whoever calls it.

bool RepackRgb(RasterImage& target, const RasterImage& source) {
    if (!target.Info().SameSize(source.Info()) || !IsRgb(source.Format()) || !IsRgb(target.Format())) return false;
    ConvertRgbImage(target, source);
    return true;
}

bool RgbToYuv(RasterImage& target, const RasterImage& source) {
    if (!target.Info().SameSize(source.Info()) || !IsRgb(source.Format()) || !IsRgbConvertibleYuv(target.Format())) {
        return false;
    }
    ConvertRgbToYuv(target, source);
    return true;
}

/// The decoder checks sizes itself: a planar picture may also stand in the middle of a larger Bgra32 frame.
bool YuvToRgb(RasterImage& target, const RasterImage& source) {
    return IsRgb(target.Format()) && ConvertYuvToRgb(target, source);
}

constexpr int FormatCount = static_cast<int>(PixelFormat::Indexed8) + 1;

/// The way for one cell of the table below, or none.
constexpr Converter ConverterByRule(PixelFormat from, PixelFormat to) {
    if (from == to) return CopySameFormat;
    if (IsRgb(from)) return IsRgb(to) ? RepackRgb : IsRgbConvertibleYuv(to) ? RgbToYuv : nullptr;
    // YUV becomes RGB only in the formats of B, G, R order or of 16 bits.
    if (IsRgbConvertibleYuv(from) && to >= PixelFormat::Bgra32 && to <= PixelFormat::Xrgb1555) return YuvToRgb;
    // Between YUV layouts every way goes to or from planar Yuv420; Nv12 only ever becomes Yuv420.
    const bool toPlanar = to == PixelFormat::Yuv420 && IsYuv(from);
    const bool fromPlanar = from == PixelFormat::Yuv420 && IsRgbConvertibleYuv(to);
    return toPlanar || fromPlanar ? ConvertYuvToYuv : nullptr;
}

/// By source (row) and target (column) format. An empty cell converts in two steps through Bgra32 where the source's
/// cell for Bgra32 and Bgra32's cell for the target both hold a way; otherwise the pair is refused.
constexpr auto ConverterTable = [] {
    std::array<std::array<Converter, FormatCount>, FormatCount> table{};
    for (int from = 0; from < FormatCount; ++from) {
        for (int to = 0; to < FormatCount; ++to) {
            table[from][to] = ConverterByRule(static_cast<PixelFormat>(from), static_cast<PixelFormat>(to));
        }
    }
    return table;
}();

Converter ConverterOf(PixelFormat from, PixelFormat to) {
    return ConverterTable[static_cast<int>(from)][static_cast<int>(to)];
}

/// The target's descriptor, with the default length for each row length that is 0.
ImageInfo WithDefaultStrides(ImageInfo info) {
    ImageInfo defaults = info;
    defaults.ComputeStride();
    for (int32_t ImageInfo::*length : {&ImageInfo::stride, &ImageInfo::strideU, &ImageInfo::strideV}) {
        if (info.*length == 0) info.*length = defaults.*length;
    }
    return info;
}

}  // namespace

bool ConvertImage(RasterImage& target, const RasterImage& source) {
    if (!source.IsValid() || !target.Create(WithDefaultStrides(target.Info()))) return false;
    const auto isFormat = [](PixelFormat format) {
        return format >= PixelFormat::Bgra32 && format <= PixelFormat::Indexed8;
    };
    if (!target.Info().SameSize(source.Info()) || !isFormat(source.Format()) || !isFormat(target.Format())) {
        return false;
    }
    if (const Converter convert = ConverterOf(source.Format(), target.Format())) return convert(target, source);

    // No direct way: through Bgra32.
    const Converter toBgra = ConverterOf(source.Format(), PixelFormat::Bgra32);
    const Converter fromBgra = ConverterOf(PixelFormat::Bgra32, target.Format());
    if (!toBgra || !fromBgra) return false;
    RasterImage intermediate(PixelFormat::Bgra32, source.Width(), source.Height());
    return intermediate.IsValid() && toBgra(intermediate, source) && fromBgra(target, intermediate);
}

RasterImage ConvertedImage(const RasterImage& source, PixelFormat format) {
    ImageInfo info(format, source.Width(), source.Height());
    info.CopyResolutionAndAspect(source.Info());
    RasterImage converted(info);
    if (!ConvertImage(converted, source)) converted.Clear();
    return converted;
}

TaskResult CopyImageArea(const RasterImage& source, TaskContext& task, RasterImage& destination, int width,
                         int height) {
    if (!source.IsValid() || !destination.IsValid() || !IsRgb(source.Format()) || !IsRgb(destination.Format())) {
        return TaskResult::Failed;
    }
    // An area of negative size lies wholly outside both images; one of no size still asks the task.
    if (width < 0 || height < 0) return TaskResult::Done;
    width = std::min({width, source.Width(), destination.Width()});
    height = std::min({height, source.Height(), destination.Height()});
    // Once for the source's area, and twice for the destination's.
    if (task.IsCancelled()) return TaskResult::Cancelled;
    if (width == 0 || height == 0) return TaskResult::Done;
    if (task.IsCancelled() || task.IsCancelled()) return TaskResult::Cancelled;
    if (&source == &destination) return TaskResult::Done;  // Every pixel is already where it would go.
    if (source.Format() != destination.Format()) {
        TaskResult result = TaskResult::Failed;
        VisitRgbPair(source.Format(), destination.Format(), [&]<class From, class To>(From, To) {
            result = TimedPixelLoop<From, To>(source, task, destination, width, height);
        });
        return result;
    }
    for (int y = 0; y < height; ++y) {
        std::copy_n(source.Row(y), width * BytesPerPixel(source.Format()), destination.Row(y));
    }
    return TaskResult::Done;
}

TaskResult CopyImageAreaQuiet(const RasterImage& source, RasterImage& destination, int width, int height) {
    PlainTaskContext task;
    return CopyImageArea(source, task, destination, width, height);
}

}  // namespace vesk
