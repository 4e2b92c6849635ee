#include <climits>
#include <cmath>
#include <random>

#include "row_coding.h"

namespace vesk {
namespace {

constexpr int GroupBits = 7;
constexpr uint8_t MoreGroups = 0x80;

/// An integer stored in groups of seven bits, the highest first.
std::optional<int> ReadInteger(ByteSource& source) {
    int value = 0;
    while (const std::optional<uint8_t> group = source.ReadByte()) {
        if (value > INT_MAX >> GroupBits) break;
        value = value << GroupBits | (*group & ~MoreGroups);
        if (!(*group & MoreGroups)) return value;
    }
    return std::nullopt;
}

void WriteInteger(ByteSink& sink, int value, uint8_t flag = 0) {
    if (value >= MoreGroups) WriteInteger(sink, value >> GroupBits, MoreGroups);
    sink.WriteByte(LowByte(value % MoreGroups | flag));
}

/// Keeps the brightness of grey areas by choosing, for each pixel, between a random threshold and a regular pattern.
class Dither {
public:
    bool IsWhite(Color colour) {
        const double position = static_cast<double>(pixelCount_++);
        const double brightness = (0.11 * colour.blue + 0.59 * colour.green + 0.30 * colour.red) / 255;
        if (brightness <= 0.1 || brightness >= 0.9) return brightness > 0.5;
        if (std::bernoulli_distribution()(random_)) {
            return std::uniform_real_distribution(0.25, 0.75)(random_) < brightness;
        }
        const double period = 1 / std::min(brightness, 1 - brightness);
        return std::fmod(position, period) < brightness * period;
    }

private:
    std::minstd_rand random_{std::random_device()()};
    uint64_t pixelCount_ = 0;
};

}  // namespace

TaskResult DecodeWbmp(TaskContext& task, DecodeRequest& request) {
    ByteSource& source = request.source;
    if (ReadInteger(source) != 0 || source.ReadByte() != 0) return TaskResult::Failed;
    const int width = ReadInteger(source).value_or(0);
    const int height = ReadInteger(source).value_or(0);
    if (!CreateTarget(request, PixelFormat::Bgr24, width, height)) return TaskResult::Failed;
    request.sourceBits = 2;  // The number of colours, for this format.
    ByteBuffer bytes(BytesForBits(width));
    return DecodeRows(task, request.target, RowOrder::TopDown, [&](std::span<Color> pixels) {
        return source.ReadExact(bytes.data(), bytes.size()) && ExpandIndices(bytes, 1, BlackThenWhite, pixels);
    });
}

TaskResult EncodeWbmp(TaskContext& task, const EncodeRequest& request) {
    // Type 0 and no extension headers, then the size.
    for (const int field : {0, 0, request.image.Width(), request.image.Height()}) WriteInteger(request.sink, field);
    Dither dither;
    return EncodeRows(task, request.image, request.sink, RowOrder::TopDown, [&](auto pixels, ByteBuffer& bytes) {
        AppendBits(bytes, pixels, [&](Color colour) { return dither.IsWhite(colour); });
    });
}

}  // namespace vesk
