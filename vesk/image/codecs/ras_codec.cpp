/*
 * Reads and writes Sun raster files. Decoding takes the header, the colour map and then the rows,
 * which pass through a run-length reader and are expanded by palette or directly, depending on the
 * depth. Encoding knows a single form, uncompressed 24-bit rows without a map, and converts other
 * images to it first. Both directions pad rows to an even number of bytes.
 */
#include "field_reader.h"
#include "row_coding.h"
#include "run_length_reader.h"
#include "vesk/image/image_conversion.h"

namespace vesk {
namespace {

constexpr uint32_t Magic = 0x59A66A95;
constexpr uint8_t RunEscape = 0x80;
constexpr size_t RowAlignment = 2;

// `Old` and `Standard` are decoded alike; `ByteRunCoded` turns on the run reader and `RedFirst`
// swaps two channels.
enum class RasType : uint32_t { Old = 0, Standard = 1, ByteRunCoded = 2, RedFirst = 3 };
enum class MapType : uint32_t { None = 0, Rgb = 1 };

struct RasHeader {
    uint32_t magic = Magic;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t depth = 24;
    // Not used in decoding, where the amount of data follows from the sides and the depth.
    uint32_t dataLength = 0;
    RasType type = RasType::Standard;
    MapType mapType = MapType::None;
    uint32_t mapLength = 0;

    /// In the order of the file.
    void ForEachField(auto visit) {
        const auto each = [&](auto&... fields) { (visit(fields), ...); };
        each(magic, width, height, depth, dataLength, type, mapType, mapLength);
    }

    bool IsIndexed() const { return depth == 1 || depth == 8; }
    bool IsSupported() const {
        const bool knownPixels =
            IsIndexed() ? mapType <= MapType::Rgb : (depth == 24 || depth == 32) && mapType == MapType::None;
        return magic == Magic && type <= RasType::RedFirst && knownPixels;
    }
};

// An escape byte, a count and a value stand for count + 1 copies: 80 04 07 is five times 07. A
// count of 0 has no value byte and means a single 80, while any other byte stands for itself.
std::optional<ByteRun> ReadRun(ByteSource& source) {
    const std::optional<uint8_t> code = source.ReadByte();
    // An empty `code` also differs from the escape, so the end of the source takes this path and
    // is passed on to `Repeat`.
    if (code != RunEscape) return ByteRun::Repeat(1, code);
    const std::optional<uint8_t> more = source.ReadByte();
    if (!more) return std::nullopt;
    return ByteRun::Repeat(*more + 1, *more == 0 ? code : source.ReadByte());
}

// A map may have fewer entries than the depth can address; `ExpandIndices` refuses indices beyond
// it. Without a map, bit 0 is white and 1 is black, and bytes are grey levels.
std::vector<Color> PaletteOf(const RasHeader& header, ByteSpan map) {
    if (header.mapType == MapType::Rgb) return PaletteFromPlanes(map);
    if (header.depth == 1) return {std::begin(WhiteThenBlack), std::end(WhiteThenBlack)};
    std::vector<Color> greys;
    // The counter is an `int` because a `uint8_t` would wrap from 255 to 0 and never end the loop.
    for (int level = 0; level <= UINT8_MAX; ++level) greys.push_back(Grey(LowByte(level)));
    return greys;
}

/// A 32-bit pixel starts with a byte of padding, which some writers use for alpha.
void ExpandColours(const uint8_t* bytes, const RasHeader& header, std::span<Color> pixels) {
    for (Color& pixel : pixels) {
        const uint8_t alpha = header.depth == 32 ? *bytes++ : Color::Opaque;
        pixel = Bgr24Layout::Read(bytes).WithAlpha(alpha);
        if (header.type == RasType::RedFirst) std::swap(pixel.red, pixel.blue);
        bytes += Bgr24Layout::Size;
    }
}

}  // namespace

TaskResult DecodeRas(TaskContext& task, DecodeRequest& request) {
    FieldReader fields(request.source, std::endian::big);
    RasHeader header;
    header.ForEachField([&]<class T>(T& field) { field = fields.Read<T>(); });
    if (!fields.Ok() || !header.IsSupported()) return TaskResult::Failed;
    // Read even when the map type is `None`, so that the source stands at the pixel data
    // afterwards.
    const std::optional<ByteBuffer> map = request.source.ReadBytes(header.mapLength);
    const PixelFormat format = header.depth == 32 ? PixelFormat::Bgra32 : PixelFormat::Bgr24;
    if (!map || !CreateTarget(request, format, header.width, header.height)) return TaskResult::Failed;
    request.sourceBits = 24;  // Whatever the file's depth.

    const std::vector<Color> palette = PaletteOf(header, *map);
    RunLengthReader reader(request.source, header.type == RasType::ByteRunCoded, ReadRun);
    const size_t rowBytes = BytesForBits(int64_t{header.width} * header.depth);
    // An odd row has one more byte in the file, which must be read with it or later rows would
    // shift. At 24 bits, three pixels take 9 bytes and are read as 10.
    ByteBuffer bytes(rowBytes + rowBytes % RowAlignment);
    const TaskResult result = DecodeRows(
        task, request.target, RowOrder::TopDown,
        [&](std::span<Color> pixels) {
            if (!reader.ReadRow(bytes)) return false;
            if (header.IsIndexed()) return ExpandIndices(bytes, header.depth, palette, pixels);
            ExpandColours(bytes.data(), header, pixels);
            return true;
        },
        RowProgress::GrowthFirstAskedAfterARow);
    // Has to wait for the rows, since one pixel with alpha decides for the whole picture.
    MakeOpaqueIfAlphaUnused(request.target);
    return result;
}

TaskResult EncodeRas(TaskContext& task, const EncodeRequest& request) {
    // Other formats go through the table conversion, whose 16-bit channels widen by repeating their top bits.
    const bool direct = request.image.Format() == PixelFormat::Bgr24;
    const RasterImage converted = direct ? RasterImage() : ConvertedImage(request.image, PixelFormat::Bgr24);
    const RasterImage& image = direct ? request.image : converted;
    if (!image.IsValid()) return TaskResult::Failed;
    const uint32_t width = image.Width();
    const uint32_t height = image.Height();
    // The header gives the pixel data's real length: readers of the format refuse a true-colour file whose length is 0.
    const uint64_t dataLength = (uint64_t{width} * Bgr24Layout::Size + width % RowAlignment) * height;
    if (dataLength > UINT32_MAX) return TaskResult::Failed;
    RasHeader header{.width = width, .height = height, .dataLength = static_cast<uint32_t>(dataLength)};
    header.ForEachField([&]<class T>(T field) { request.sink.WriteBigEndian<T>(field); });
    return EncodeRows(
        task, image, request.sink, RowOrder::TopDown,
        [](auto pixels, ByteBuffer& bytes) { AppendPixels(bytes, pixels, PixelFormat::Bgr24, RowAlignment); },
        RowProgress::Silent);
}

}  // namespace vesk
