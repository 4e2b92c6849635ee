/*
 * Reads the merged image of a Photoshop document into a raster and skips its layers. The sections
 * have to be consumed in file order, since each one is reached by reading or skipping the one
 * before it. Samples then arrive as whole planes, not as pixels, so the target itself collects
 * them: a row is read back, combined with one channel's samples by `WithSample` and written again.
 */
#include "field_reader.h"
#include "psd_format.h"
#include "row_coding.h"
#include "run_length_reader.h"

namespace vesk {
namespace {

using psd::ColourMode;

constexpr int MaxChannels = 24;
constexpr uint32_t MaxSide = 30000;
// Three planes of 256 entries, so that the palette has a colour for each value a sample byte can
// take.
constexpr size_t PaletteBytes = 768;

/// The channels before alpha; 0 for a mode that is not supported.
int ColourChannels(ColourMode mode) {
    switch (mode) {
        case ColourMode::Greyscale:
        case ColourMode::Indexed:
            return 1;
        case ColourMode::Rgb:
            return 3;
        case ColourMode::Cmyk:
            return 4;
    }
    return 0;
}

bool IsSupported(const psd::Header& header) {
    const int colours = ColourChannels(header.mode);
    // The test for `colours > 0` is needed because an unsupported mode gives 0, which any channel
    // count would satisfy.
    const bool knownPixels = header.mode == ColourMode::Indexed ? header.depth == 8 && header.channels == 1
                                                                : (header.depth == 8 || header.depth == 16) &&
                                                                      colours > 0 && header.channels >= colours;
    return header.signature == psd::Signature && header.version == psd::Version && header.reservedHigh == 0 &&
           header.reservedLow == 0 && header.channels <= MaxChannels && header.width <= MaxSide &&
           header.height <= MaxSide && knownPixels;
}

// Codes 0 to 127 announce that many plus one literal bytes; -1 to -127 repeat the next byte 2 to
// 128 times, so -2 gives three copies. -128 yields an empty run, distinct from the `nullopt` of a
// source that has ended.
std::optional<ByteRun> ReadPackBitsRun(ByteSource& source) {
    const std::optional<int8_t> code = source.ReadLittleEndian<int8_t>();
    if (!code) return std::nullopt;
    if (*code == INT8_MIN) return ByteRun{};
    return *code >= 0 ? ByteRun::Literal(*code + 1) : ByteRun::Repeat(1 - *code, source.ReadByte());
}

/// Adds one channel's sample to a pixel. Inks are stored inverted, so cyan, magenta and yellow read as red, green,
/// blue.
Color WithSample(Color pixel, ColourMode mode, int channel, uint8_t sample, std::span<const Color> palette) {
    constexpr uint8_t Color::*rgb[] = {&Color::red, &Color::green, &Color::blue};
    // Has to come first: the alpha of an RGB picture is channel 3, which the last branch would
    // take for black ink.
    if (channel == ColourChannels(mode)) return pixel.WithAlpha(sample);
    if (mode == ColourMode::Greyscale) return Grey(sample);
    if (mode == ColourMode::Indexed) return palette[sample];
    if (channel < std::ssize(rgb)) {
        pixel.*rgb[channel] = sample;
    } else {
        // Black darkens what the three earlier channels have stored, so it relies on their order.
        for (const auto darkened : rgb) pixel.*darkened = MultiplyChannel(pixel.*darkened, sample);
    }
    return pixel;
}

}  // namespace

TaskResult DecodePsd(TaskContext& task, DecodeRequest& request) {
    FieldReader fields(request.source, std::endian::big);
    psd::Header header;
    header.ForEachField([&]<class T>(T& field) { field = fields.Read<T>(); });
    if (!IsSupported(header)) return TaskResult::Failed;
    // Only an indexed picture's colour data is read: its palette, as all reds, then greens, then blues.
    const uint32_t modeDataLength = fields.Read<uint32_t>();
    std::vector<Color> palette;
    if (header.mode == ColourMode::Indexed) {
        const std::optional<ByteBuffer> planes =
            modeDataLength == PaletteBytes ? request.source.ReadBytes(PaletteBytes) : std::nullopt;
        if (!planes) return TaskResult::Failed;
        palette = PaletteFromPlanes(*planes);
    } else {
        fields.Skip(modeDataLength);
    }
    fields.Skip(fields.Read<uint32_t>());  // Image resources.
    fields.Skip(fields.Read<uint32_t>());  // Layers: only the merged image that follows them is read.
    const auto compression = fields.Read<psd::Compression>();
    const bool packed = compression == psd::Compression::PackBits;
    // The table covers all channels of the file, also those not decoded. The header limits keep
    // the product at 24 * 30000 * 2 = 1,440,000 or less.
    if (packed) fields.Skip(header.channels * header.height * sizeof(uint16_t));  // Row lengths.

    const bool alpha = header.channels > ColourChannels(header.mode);
    // The enumeration can hold any 16-bit value, so other codings are refused here, before a
    // target is created.
    if (!fields.Ok() || compression > psd::Compression::PackBits ||
        !CreateTarget(request, alpha ? PixelFormat::Bgra32 : PixelFormat::Bgr24, header.width, header.height)) {
        return TaskResult::Failed;
    }
    request.sourceBits = header.depth * header.channels;

    RasterImage& image = request.target;
    RunLengthReader reader(request.source, packed, ReadPackBitsRun);
    const size_t sampleSize = BytesForBits(header.depth);  // Of two bytes, the high one is kept.
    ByteBuffer bytes(image.Width() * sampleSize);
    std::vector<Color> pixels(image.Width());
    // Only the colour planes and one alpha plane are counted; further channels stay unread at the
    // end.
    return ForEachRow(
        task, (ColourChannels(header.mode) + alpha) * image.Height(),
        [&](int row) {
            if (!reader.ReadRow(bytes)) return false;
            // With a height of 100, row 250 is row 50 of channel 2.
            const auto [channel, y] = std::div(row, image.Height());
            image.ReadRow(y, pixels);
            for (size_t x = 0; x < pixels.size(); ++x) {
                pixels[x] = WithSample(pixels[x], header.mode, channel, bytes[x * sampleSize], palette);
            }
            image.WriteRow(y, pixels);
            return true;
        },
        RowProgress::GrowthAskingAfterReport);
}

}  // namespace vesk
