/*
 * Holds the row loops that the image codecs share, with the progress reports and cancel checks
 * kept apart from the coding. `ForEachRow` picks one of five loops, and `DecodeRows`, `VisitRows`
 * and `EncodeRows` put a row buffer and a row order on top of it. A step that returns false ends
 * the loop as `Failed`, and rows already handled stay as they are. The remaining helpers check and
 * create the target and convert between bytes, indices and colours.
 */
#include "row_coding.h"

#include <algorithm>
#include <climits>

namespace vesk {
namespace {

int RowAt(const RasterImage& image, RowOrder order, int step) {
    return order == RowOrder::TopDown ? step : image.Height() - 1 - step;
}

TaskResult ForEachRowByHundredths(TaskContext& task, int count, const std::function<bool(int)>& step) {
    // Rounds up, so there are at most 100 reports in the loop: 250 rows give one every 3 rows. A
    // count of 0 still gives 1.
    const int rowsPerReport = (count - 1) / 100 + 1;
    for (int row = 0; row < count; ++row) {
        if (row % rowsPerReport == 0) {
            if (task.IsCancelled()) return TaskResult::Cancelled;
            task.SetProgress(static_cast<double>(row) / count);
        }
        if (!step(row)) return TaskResult::Failed;
    }
    task.SetProgress(1);
    return TaskResult::Done;
}

TaskResult ForEachRowBySteps(TaskContext& task, int count, const std::function<bool(int)>& step) {
    // Rounded up as well, in 64 bits because `count + 99` could exceed an `int`.
    const int64_t rowsPerStep = (int64_t{count} + 99) / 100;
    const double stepShare = static_cast<double>(rowsPerStep) / count;
    task.SetProgress(0);
    if (task.IsCancelled()) return TaskResult::Cancelled;
    double done = 0;
    for (int row = 0; row < count; ++row) {
        if (!step(row)) return TaskResult::Failed;
        if ((row + 1) % rowsPerStep == 0) {
            done += stepShare;
            if (task.IsCancelled()) return TaskResult::Cancelled;
            task.SetProgress(done);
        }
    }
    // Leftover rows make no full step: 250 rows report up to 83 * 0.012 = 0.996.
    task.SetProgress(1);
    return TaskResult::Done;
}

// Reports once progress has grown by a hundredth: after every third of 250 rows, but after each of
// 50. The flags set whether 0 is reported, whether cancelling is asked before the first row, and
// on which side of a report it is asked later. The end is not reported separately, so the last
// value may fall short of 1.
TaskResult ForEachRowByGrowth(TaskContext& task, int count, const std::function<bool(int)>& step, bool askAfterReport,
                              bool reportStart, bool askAtStart) {
    constexpr double reportedGrowth = 0.01;
    if (reportStart) task.SetProgress(0);
    if (askAtStart && task.IsCancelled()) return TaskResult::Cancelled;
    double done = 0;
    double reported = 0;
    for (int row = 0; row < count; ++row) {
        if (!step(row)) return TaskResult::Failed;
        done += 1.0 / count;
        if (done - reported >= reportedGrowth) {
            if (!askAfterReport && task.IsCancelled()) return TaskResult::Cancelled;
            task.SetProgress(done);
            reported = done;
            if (askAfterReport && task.IsCancelled()) return TaskResult::Cancelled;
        }
    }
    return TaskResult::Done;
}

// Takes no task, so the loop cannot be cancelled.
TaskResult ForEachRowSilently(int count, const std::function<bool(int)>& step) {
    for (int row = 0; row < count; ++row) {
        if (!step(row)) return TaskResult::Failed;
    }
    return TaskResult::Done;
}

TaskResult ForEachRowReportingEach(TaskContext& task, int count, const std::function<bool(int)>& step) {
    for (int row = 0; row < count; ++row) {
        if (!step(row)) return TaskResult::Failed;
        task.SetProgress(static_cast<double>(row + 1) / count);
        // Also asked after the last row, so a late cancel wins over finished work.
        if (task.IsCancelled()) return TaskResult::Cancelled;
    }
    return TaskResult::Done;
}

}  // namespace

TaskResult ForEachRow(TaskContext& task, int count, const std::function<bool(int)>& step, RowProgress progress) {
    switch (progress) {
        case RowProgress::Steps:
            return ForEachRowBySteps(task, count, step);
        case RowProgress::Growth:
        case RowProgress::GrowthAskingAfterReport:
        case RowProgress::GrowthFirstAskedAfterARow:
        case RowProgress::GrowthAfterOwnStart:
            return ForEachRowByGrowth(
                task, count, step, progress == RowProgress::GrowthAskingAfterReport,
                progress != RowProgress::GrowthAfterOwnStart,
                progress == RowProgress::Growth || progress == RowProgress::GrowthAskingAfterReport);
        case RowProgress::EveryRow:
            return ForEachRowReportingEach(task, count, step);
        case RowProgress::Silent:
            return ForEachRowSilently(count, step);
        case RowProgress::Hundredths:
            // Leads to the call below the switch, which also gives a value outside the enumeration
            // a loop.
            break;
    }
    return ForEachRowByHundredths(task, count, step);
}

bool CreateTarget(DecodeRequest& request, PixelFormat format, int64_t width, int64_t height) {
    constexpr uint64_t maxPixelsPerByte = 1024;  // The densest coding, a 1-bit Sun raster, reaches 683.
    // Cleared first, so that a refused size leaves no earlier picture in the request.
    request.target.Clear();
    // With both sides within an `int`, the product below stays under 2^62 and cannot overflow.
    if (width <= 0 || height <= 0 || width > INT_MAX || height > INT_MAX) return false;
    // Keeps a short file from claiming a huge picture: 30000 x 30000 pixels need at least 878,906
    // bytes. Three bytes of a Sun raster can stand for 256 bytes, or 2048 pixels, hence the 683.
    // Below 1024 pixels the quotient is 0 and the check passes.
    if (static_cast<uint64_t>(width * height) / maxPixelsPerByte > request.source.Remaining()) return false;
    return request.target.Create({format, static_cast<int>(width), static_cast<int>(height)});
}

TaskResult DecodeRows(TaskContext& task, RasterImage& image, RowOrder order,
                      const std::function<bool(std::span<Color>)>& decode, RowProgress progress) {
    // One buffer serves all rows, so `decode` must set each pixel or colours of the previous row
    // remain.
    std::vector<Color> pixels(image.Width());
    return ForEachRow(
        task, image.Height(),
        [&](int step) {
            if (!decode(pixels)) return false;
            image.WriteRow(RowAt(image, order, step), pixels);
            return true;
        },
        progress);
}

TaskResult VisitRows(TaskContext& task, const RasterImage& image, RowOrder order,
                     const std::function<bool(std::span<const Color>)>& visit, RowProgress progress) {
    if (!HasPixelReader(image.Format())) return TaskResult::Failed;
    std::vector<Color> pixels(image.Width());
    return ForEachRow(
        task, image.Height(),
        [&](int step) {
            image.ReadRow(RowAt(image, order, step), pixels);
            return visit(pixels);
        },
        progress);
}

TaskResult EncodeRows(TaskContext& task, const RasterImage& image, ByteSink& sink, RowOrder order,
                      const std::function<void(std::span<const Color>, ByteBuffer&)>& encode, RowProgress progress) {
    ByteBuffer bytes;
    return VisitRows(
        task, image, order,
        [&](std::span<const Color> pixels) {
            // `encode` appends, so the bytes of the previous row have to go first.
            bytes.clear();
            encode(pixels, bytes);
            return sink.Write(bytes);
        },
        progress);
}

// Rounds the row up to a multiple of `alignment`, counted from where the row starts, not from the
// start of the buffer. Five 3-byte pixels with an alignment of 2 take 16 bytes.
void AppendPixels(ByteBuffer& bytes, std::span<const Color> pixels, PixelFormat format, size_t alignment) {
    const size_t start = bytes.size();
    bytes.resize(start + (pixels.size() * BytesPerPixel(format) + alignment - 1) / alignment * alignment);
    PackPixels(format, pixels, bytes.data() + start);
}

void AppendBits(ByteBuffer& bytes, std::span<const Color> pixels, const std::function<bool(Color)>& isSet) {
    for (size_t x = 0; x < pixels.size(); ++x) {
        // Each byte starts as 0 and is filled from its top bit, so ten pixels take two bytes and
        // the last six bits stay clear.
        if (x % CHAR_BIT == 0) bytes.push_back(0);
        if (isSet(pixels[x])) bytes.back() |= LowByte(0x80 >> x % CHAR_BIT);
    }
}

// The bits per index must divide 8, since an index is taken from a single byte. `bytes` has to
// cover all the pixels; that is not checked here.
bool ExpandIndices(ByteSpan bytes, int bits, std::span<const Color> palette, std::span<Color> pixels) {
    uint64_t bit = 0;
    for (Color& pixel : pixels) {
        const uint8_t byte = bytes[static_cast<size_t>(bit / CHAR_BIT)];
        // The first pixel is in the top bits. With 1 bit per index, pixel 10 is in byte 1, shifted
        // down by 8 - 1 - 2 = 5.
        const size_t index = byte >> (CHAR_BIT - bits - bit % CHAR_BIT) & ((1 << bits) - 1);
        if (index >= palette.size()) return false;
        pixel = palette[index];
        bit += bits;
    }
    return true;
}

// With 768 bytes, entry i takes its red from i, green from 256 + i and blue from 512 + i. One or
// two bytes beyond a multiple of three are ignored.
std::vector<Color> PaletteFromPlanes(ByteSpan planes) {
    const size_t count = planes.size() / 3;
    std::vector<Color> palette(count);
    for (size_t i = 0; i < count; ++i) palette[i] = {planes[i], planes[count + i], planes[2 * count + i]};
    return palette;
}

void MakeOpaqueIfAlphaUnused(RasterImage& image) {
    if (image.Format() != PixelFormat::Bgra32) return;
    // Rows of 4-byte pixels have no padding.
    const std::span bytes(image.WritableBits(), static_cast<size_t>(image.Info().BufferSize()));
    constexpr size_t alphaAt = 3;
    for (size_t i = alphaAt; i < bytes.size(); i += Bgra32Layout::Size) {
        // A single alpha other than 0 shows that the channel is in use, and the image is left as
        // it is.
        if (bytes[i] != 0) return;
    }
    for (size_t i = alphaAt; i < bytes.size(); i += Bgra32Layout::Size) bytes[i] = Color::Opaque;
}

}  // namespace vesk
