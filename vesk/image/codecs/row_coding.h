#pragma once

#include <functional>
#include <span>

#include "../pixels/pixel_layout.h"
#include "codecs.h"

// The row loops that the codecs have in common.

namespace vesk {

enum class RowOrder { TopDown, BottomUp };

/// How a row loop reports its progress and asks the task whether to stop.
enum class RowProgress {
    /// Before every hundredth of the rows, and 1 at the end.
    Hundredths,
    /// 0 before the first row, then after each whole hundredth of the rows (the count rounded up to a multiple of 100),
    /// and 1 at the end.
    Steps,
    /// 0 before the first row, then after each row that brings the fraction done a hundredth past the fraction last
    /// reported; not 1 at the end. The task is asked whether to stop before each report but the first.
    Growth,
    /// As Growth, but the task is asked after each report, so that a stop asked for on seeing it ends the loop there.
    GrowthAskingAfterReport,
    /// As Growth, but the task is not asked before the first row: the first row is read whatever it answers.
    GrowthFirstAskedAfterARow,
    /// As Growth, for a decoder that has reported 0 and asked the task itself before it made its image.
    GrowthAfterOwnStart,
    /// After every row.
    EveryRow,
    /// Never; nor does the loop ask whether to stop.
    Silent,
};

/// Calls `step` for rows 0 to `count` - 1 until it fails, reporting progress and heeding cancellation as told.
[[nodiscard]] TaskResult ForEachRow(TaskContext& task, int count, const std::function<bool(int row)>& step,
                                    RowProgress progress = RowProgress::Hundredths);

/// Gives the target new, zeroed pixels. Refuses a size that the rest of the source cannot possibly hold, so a decoder
/// may size its row buffers by the header afterwards.
[[nodiscard]] bool CreateTarget(DecodeRequest& request, PixelFormat format, int64_t width, int64_t height);

/// Stores the rows that `decode` yields in a valid image.
[[nodiscard]] TaskResult DecodeRows(TaskContext& task, RasterImage& image, RowOrder order,
                                    const std::function<bool(std::span<Color> pixels)>& decode,
                                    RowProgress progress = RowProgress::Hundredths);

/// Whether the pixels of the format can be read as colours: the RGB formats, and Indexed8 with its index as blue. The
/// video formats and Indexed4 would read as magenta, so the encoders that read rows refuse them.
constexpr bool HasPixelReader(PixelFormat format) {
    return IsRgb(format) || format == PixelFormat::Indexed8;
}

/// Hands each row of a valid image to `visit`; fails at once for a format without a pixel reader.
[[nodiscard]] TaskResult VisitRows(TaskContext& task, const RasterImage& image, RowOrder order,
                                   const std::function<bool(std::span<const Color> pixels)>& visit,
                                   RowProgress progress = RowProgress::Hundredths);

/// Writes the bytes that `encode` appends to an empty buffer for each row.
[[nodiscard]] TaskResult EncodeRows(TaskContext& task, const RasterImage& image, ByteSink& sink, RowOrder order,
                                    const std::function<void(std::span<const Color> pixels, ByteBuffer& bytes)>& encode,
                                    RowProgress progress = RowProgress::Hundredths);

/// Appends pixels in an RGB format, then zeros up to a multiple of `alignment` bytes.
void AppendPixels(ByteBuffer& bytes, std::span<const Color> pixels, PixelFormat format, size_t alignment = 1);

/// Appends one bit per pixel, the first in the top bit of a byte.
void AppendBits(ByteBuffer& bytes, std::span<const Color> pixels, const std::function<bool(Color)>& isSet);

/// Looks up indices of 1, 4 or 8 bits, packed from the top bit down. False for an index beyond the palette.
[[nodiscard]] bool ExpandIndices(ByteSpan bytes, int bits, std::span<const Color> palette, std::span<Color> pixels);

inline constexpr Color BlackThenWhite[] = {colors::Black, colors::White};
inline constexpr Color WhiteThenBlack[] = {colors::White, colors::Black};

/// A palette stored as all its reds, then its greens, then its blues.
std::vector<Color> PaletteFromPlanes(ByteSpan planes);

/// For formats whose fourth byte is either alpha or padding: a Bgra32 image without any alpha becomes opaque.
void MakeOpaqueIfAlphaUnused(RasterImage& image);

constexpr size_t BytesForBits(int64_t bits) {
    return static_cast<size_t>((bits + 7) / 8);
}

}  // namespace vesk
