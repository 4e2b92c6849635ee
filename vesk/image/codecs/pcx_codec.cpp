#include <algorithm>

#include "field_reader.h"
#include "row_coding.h"
#include "run_length_reader.h"

namespace vesk {
namespace {

constexpr size_t HeaderSize = 128;
constexpr size_t HeaderPaletteSize = 49;  // Sixteen colours and a reserved byte.
constexpr size_t HeaderUsedSize = 68;     // Up to the palette information.
constexpr uint8_t Manufacturer = 10;
constexpr uint8_t LatestVersion = 5;
constexpr uint8_t PaletteMarker = 12;
constexpr uint8_t RunFlags = 0xC0;
constexpr size_t MaxRunLength = 63;
constexpr uint8_t Color::*PlaneChannels[] = {&Color::red, &Color::green, &Color::blue};

struct PcxHeader {
    bool coded;
    int bits;
    int width;
    int height;
    int dpiX;
    int dpiY;
    int planes;
    size_t bytesPerLine;
};

std::optional<PcxHeader> ReadHeader(ByteSource& source) {
    FieldReader fields(source, std::endian::little);
    PcxHeader header;
    fields.Skip(sizeof Manufacturer);
    const auto version = fields.Read<uint8_t>();
    header.coded = fields.Read<uint8_t>() != 0;
    header.bits = fields.Read<uint8_t>();
    const int left = fields.Read<uint16_t>();
    const int top = fields.Read<uint16_t>();
    header.width = fields.Read<uint16_t>() - left + 1;
    header.height = fields.Read<uint16_t>() - top + 1;
    header.dpiX = fields.Read<uint16_t>();
    header.dpiY = fields.Read<uint16_t>();
    fields.Skip(HeaderPaletteSize);
    header.planes = fields.Read<uint8_t>();
    header.bytesPerLine = fields.Read<uint16_t>();
    fields.Skip(HeaderSize - HeaderUsedSize);

    const bool knownDepth =
        header.bits == 8 ? header.planes == 1 || header.planes == 3 : header.bits * header.planes == 1;
    const bool sound = fields.Ok() && version != 1 && version <= LatestVersion && knownDepth &&
                       header.bytesPerLine >= BytesForBits(header.width * header.bits);
    return sound ? std::optional(header) : std::nullopt;
}

/// Nothing when the data byte after a control byte is missing. Where the data ends before a control or data byte, the
/// picture goes on in black, as far as the rows and the palette that follow let it: nothing is read past the data.
std::optional<ByteRun> ReadRun(ByteSource& source) {
    const uint8_t code = source.ReadByte().value_or(0);
    return code >= RunFlags ? ByteRun::Repeat(code - RunFlags, source.ReadByte()) : ByteRun::Repeat(1, code);
}

/// The palette follows the pixels, so their indices wait in the red channel.
bool ApplyPalette(ByteSource& source, RasterImage& image) {
    if (source.ReadByte() != PaletteMarker) return false;
    std::array<Color, 256> palette;
    std::array<uint8_t, 3 * palette.size()> stored = {};  // Entries that are missing stay black.
    source.Read(stored.data(), stored.size());
    UnpackPixels(PixelFormat::Rgb24, stored.data(), palette);
    std::vector<Color> pixels(image.Width());
    for (int y = 0; y < image.Height(); ++y) {
        image.ReadRow(y, pixels);
        for (Color& pixel : pixels) pixel = palette[pixel.red];
        image.WriteRow(y, pixels);
    }
    return true;
}

void WriteHeader(ByteSink& sink, const ImageInfo& info) {
    const auto writeWords = [&](auto... words) {
        (sink.WriteLittleEndian<uint16_t>(static_cast<uint16_t>(words)), ...);
    };
    // Pixels per metre to whole dots per inch. Pixels that are not square keep their shape: the horizontal figure is
    // the vertical one divided by the aspect ratio.
    const auto dpi = [](double dots) { return std::clamp<double>(dots, 0, UINT16_MAX); };
    const double dotsY = info.resolutionY * MetresPerInch;
    const double aspect = info.aspectX > 0 && info.aspectY > 0 ? double(info.aspectX) / info.aspectY : 0;
    const double dotsX = aspect > 0 ? dotsY / aspect : info.resolutionX * MetresPerInch;
    constexpr uint8_t runLengthCoded = 1;
    constexpr uint8_t bitsPerPlane = 8;
    constexpr uint16_t colourPicture = 1;
    sink.Write(std::array{Manufacturer, LatestVersion, runLengthCoded, bitsPerPlane});
    writeWords(0, 0, info.width - 1, info.height - 1, dpi(dotsX), dpi(dotsY));
    sink.Write(ByteBuffer(HeaderPaletteSize));
    sink.WriteByte(std::size(PlaneChannels));
    writeWords(info.width + info.width % 2, colourPicture);
    sink.Write(ByteBuffer(HeaderSize - HeaderUsedSize - sizeof colourPicture));
}

void EncodeRow(std::span<const Color> pixels, ByteBuffer& bytes) {
    ByteBuffer line(pixels.size());
    for (const auto channel : PlaneChannels) {
        std::ranges::transform(pixels, line.begin(), channel);
        for (ByteSpan rest = line; !rest.empty();) {
            const size_t count = LeadingRunLength(rest.first(std::min(rest.size(), MaxRunLength)));
            if (count > 1 || rest[0] >= RunFlags) bytes.push_back(static_cast<uint8_t>(RunFlags + count));
            bytes.push_back(rest[0]);
            rest = rest.subspan(count);
        }
        if (pixels.size() % 2 != 0) bytes.push_back(0);
    }
}

}  // namespace

TaskResult DecodePcx(TaskContext& task, DecodeRequest& request) {
    const std::optional<PcxHeader> header = ReadHeader(request.source);
    if (!header || !CreateTarget(request, PixelFormat::Bgr24, header->width, header->height)) return TaskResult::Failed;
    request.target.SetResolution(PixelsPerMetre(header->dpiX), PixelsPerMetre(header->dpiY));
    request.target.SetAspectRatio(header->dpiY, header->dpiX);
    request.sourceBits = header->planes * header->bits;

    RunLengthReader reader(request.source, header->coded, ReadRun);
    ByteBuffer line(header->bytesPerLine);
    int rowsLeft = header->height;
    const TaskResult result = DecodeRows(
        task, request.target, RowOrder::TopDown,
        [&](std::span<Color> pixels) {
            // Once coded data has ended between runs every row left is black, so it is not made up byte by byte.
            if (header->coded && !reader.IsInsideRun() && request.source.Remaining() == 0) {
                std::ranges::fill(pixels, colors::Black);
                return true;
            }
            for (const auto channel : std::span(PlaneChannels, header->planes)) {
                if (!reader.ReadRow(line)) return false;
                if (header->bits == 1 && !ExpandIndices(line, 1, BlackThenWhite, pixels)) return false;
                if (header->bits == 1) break;
                for (size_t x = 0; x < pixels.size(); ++x) pixels[x].*channel = line[x];
            }
            // A run that would go on past the picture's last byte means the data does not describe this picture.
            return --rowsLeft > 0 || !reader.IsInsideRun();
        },
        RowProgress::Growth);
    if (result != TaskResult::Done) return result;
    const bool indexed = header->bits == 8 && header->planes == 1;
    return !indexed || ApplyPalette(request.source, request.target) ? TaskResult::Done : TaskResult::Failed;
}

TaskResult EncodePcx(TaskContext& task, const EncodeRequest& request) {
    const ImageInfo& info = request.image.Info();
    if (std::max(info.width + info.width % 2, info.height) > UINT16_MAX) return TaskResult::Failed;
    WriteHeader(request.sink, info);
    return EncodeRows(task, request.image, request.sink, RowOrder::TopDown, EncodeRow, RowProgress::EveryRow);
}

}  // namespace vesk
