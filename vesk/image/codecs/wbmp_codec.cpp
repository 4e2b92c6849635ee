#include <climits>
#include <cmath>
#include <cstdlib>

#include "row_coding.h"
#include "vesk/core/random_seed.h"
#include "vesk/image/image_conversion.h"

namespace vesk {
namespace {

constexpr int GroupBits = 7;
constexpr uint8_t MoreGroups = 0x80;

/// An integer stored in groups of seven bits, the highest first.
std::optional<int> ReadWbmpInteger(ByteSource& source) {
    int value = 0;
    while (const std::optional<uint8_t> group = source.ReadByte()) {
        if (value > INT_MAX >> GroupBits) break;
        value = value << GroupBits | (*group & ~MoreGroups);
        if (!(*group & MoreGroups)) return value;
    }
    return std::nullopt;
}

void WriteWbmpInteger(ByteSink& sink, int value, uint8_t flag = 0) {
    if (value >= MoreGroups) WriteWbmpInteger(sink, value >> GroupBits, MoreGroups);
    sink.WriteByte(LowByte(value % MoreGroups | flag));
}

/// Keeps the brightness of grey areas by choosing, for each pixel, between a random threshold and a regular pattern.
/// The random values come from the calling thread's generator of 15-bit values.
class Dither {
public:
    bool IsWhite(Color colour) {
        const double position = static_cast<double>(pixelCount_++);
        const double brightness = (0.11 * colour.blue + 0.59 * colour.green + 0.30 * colour.red) / 255;
        SeedRandom();
        const double threshold = (std::rand() % 1000 / 999.0 + 0.5) / 2;  // From 0.25 to 0.75.
        if (brightness <= 0.1) return false;
        if (brightness >= 0.9) return true;
        // The pattern sets `weight` pixels out of every `period`, its share being the brightness.
        const double weight = brightness < 0.5 ? 1 : brightness / (1 - brightness);
        const double period = brightness < 0.5 ? 1 + (1 - brightness) / brightness : weight + 1;
        const double phase = position - period * std::trunc(position / period);
        constexpr int patternChoice = 0x4000;
        return std::rand() & patternChoice ? weight > phase : threshold < brightness;
    }

private:
    uint64_t pixelCount_ = 0;
};

}  // namespace

TaskResult DecodeWbmp(TaskContext& task, DecodeRequest& request) {
    ByteSource& source = request.source;
    if (ReadWbmpInteger(source) != 0 || source.ReadByte() != 0) return TaskResult::Failed;
    const std::optional<int> width = ReadWbmpInteger(source);
    const std::optional<int> height = ReadWbmpInteger(source);
    if (!width || !height) return TaskResult::Failed;
    // A stop asked for before the picture is made ends the load there.
    task.SetProgress(0);
    if (task.IsCancelled()) return TaskResult::Cancelled;
    if (!CreateTarget(request, PixelFormat::Bgr24, *width, *height)) return TaskResult::Failed;
    request.sourceBits = 2;  // The number of colours, for this format.
    ByteBuffer bytes(BytesForBits(*width));
    return DecodeRows(
        task, request.target, RowOrder::TopDown,
        [&](std::span<Color> pixels) {
            return source.ReadExact(bytes.data(), bytes.size()) && ExpandIndices(bytes, 1, BlackThenWhite, pixels);
        },
        RowProgress::GrowthAfterOwnStart);
}

TaskResult EncodeWbmp(TaskContext&, const EncodeRequest& request) {
    // The brightness is taken from 8-bit channels as the conversion widens them.
    const bool converts = request.image.Format() != PixelFormat::Bgr24;
    const RasterImage converted = converts ? ConvertedImage(request.image, PixelFormat::Bgr24) : RasterImage();
    const RasterImage& image = converts ? converted : request.image;
    if (!image.IsValid()) return TaskResult::Failed;
    ByteSink& sink = request.sink;
    // Type 0 and no extension headers, then the size.
    for (const int field : {0, 0, image.Width(), image.Height()}) WriteWbmpInteger(sink, field);
    if (!sink.Ok()) return TaskResult::Failed;
    // The picture is small enough to be written without progress or a chance to cancel.
    Dither dither;
    std::vector<Color> pixels(image.Width());
    ByteBuffer bytes;
    for (int y = 0; y < image.Height(); ++y) {
        image.ReadRow(y, pixels);
        bytes.clear();
        AppendBits(bytes, pixels, [&](Color colour) { return dither.IsWhite(colour); });
        if (!sink.Write(bytes)) return TaskResult::Failed;
    }
    return TaskResult::Done;
}

}  // namespace vesk
