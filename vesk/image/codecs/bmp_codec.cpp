/*
 * Reads and writes BMP files and the bare bitmaps (DIBs) inside them. DecodeBmp takes the file
 * header and leaves the rest to DecodeDib, which reads the bitmap header, masks and colour table,
 * checks them, creates the target and decodes plain or run-length coded rows. For writing,
 * EncodeBmp puts a file header before what WriteDib produces, while EncodeDib calls WriteDib
 * alone. The source is read strictly in order, so each header part must be consumed in full, even
 * where its values go unused, for the next to be found.
 */
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>

#include "field_reader.h"
#include "row_coding.h"

namespace vesk {
namespace {

constexpr uint16_t Signature = 0x4D42;  // "BM"
constexpr uint32_t FileHeaderSize = 14;
constexpr uint32_t CoreHeaderSize = 12;
constexpr uint32_t InfoHeaderSize = 40;
// The 40 bytes of the info header and four masks of 4 bytes. From this size on the masks are part
// of the header.
constexpr uint32_t FourMaskHeaderSize = 56;
constexpr uint32_t V5HeaderSize = 124;
constexpr uint32_t MaxColours = 256;
constexpr size_t RowAlignment = 4;

// Read straight from the file, so a variable of this type can hold a value not listed here;
// IsSupported turns those away.
enum class Compression : uint32_t { None = 0, Rle8 = 1, Rle4 = 2, BitFields = 3 };

/// Red, green, blue and alpha.
using ChannelMasks = std::array<uint32_t, 4>;

struct DibHeader {
    uint32_t size = 0;
    int32_t width = 0;
    int32_t height = 0;  ///< Negative when the top row comes first.
    uint16_t bits = 0;
    Compression compression = Compression::None;
    int32_t resolutionX = 0;
    int32_t resolutionY = 0;
    uint32_t colours = 0;
    ChannelMasks masks = {};

    bool IsRunLengthCoded() const { return compression == Compression::Rle8 || compression == Compression::Rle4; }
};

void ReadInfoFields(FieldReader& fields, DibHeader& header) {
    header.compression = fields.Read<Compression>();
    fields.Skip(4);  // Image size.
    header.resolutionX = fields.Read<int32_t>();
    header.resolutionY = fields.Read<int32_t>();
    header.colours = fields.Read<uint32_t>();
    fields.Skip(4);  // Important colours.
    const bool masksInside = header.size >= FourMaskHeaderSize;
    const bool masksFollow = header.size == InfoHeaderSize && header.compression == Compression::BitFields;
    // A 40-byte header with bit fields is followed by red, green and blue masks alone, so the
    // alpha mask stays 0 and the pixels come out opaque.
    std::generate_n(header.masks.begin(),
                    masksInside   ? 4
                    : masksFollow ? 3
                                  : 0,
                    [&] { return fields.Read<uint32_t>(); });
    // Passes over what a longer header holds after the fields read here: 124 - 56 = 68 bytes for
    // the largest size named above. Calculated in 64 bits, as the size is unsigned.
    fields.Skip(int64_t{header.size} - (masksInside ? FourMaskHeaderSize : InfoHeaderSize));
}

DibHeader ReadDibHeader(FieldReader& fields) {
    DibHeader header;
    header.size = fields.Read<uint32_t>();
    const bool isCore = header.size == CoreHeaderSize;
    // The core header has unsigned 16-bit dimensions, so its height is never negative and its rows
    // run from the bottom up.
    header.width = isCore ? fields.Read<uint16_t>() : fields.Read<int32_t>();
    header.height = isCore ? fields.Read<uint16_t>() : fields.Read<int32_t>();
    fields.Skip(2);  // Planes.
    header.bits = fields.Read<uint16_t>();
    if (!isCore) ReadInfoFields(fields, header);
    // A count of 0 stands for a full table: 16 colours at 4 bits. Deeper pictures keep 0 and so
    // have no table.
    if (header.colours == 0 && header.bits <= 8) header.colours = 1u << header.bits;
    // Five bits for each colour and no alpha. This replaces masks that a long header may have
    // carried, since they do not apply without bit fields.
    if (header.compression == Compression::None) header.masks = {0x7C00, 0x03E0, 0x001F, 0};  // Only used at 16 bits.
    return header;
}

// No bit may belong to two channels, and at 16 bits no mask may reach above the low 16, which are
// all that a pixel fills. F800, 07E0 and 001F pass at 16 bits; 24 bits with masks is refused.
bool MasksAreSound(const DibHeader& header) {
    uint32_t used = 0;
    for (const uint32_t mask : header.masks) {
        if (used & mask) return false;
        used |= mask;
    }
    return header.bits == 32 || (header.bits == 16 && used <= UINT16_MAX);
}

bool IsSupported(const DibHeader& header) {
    // The limit on colours applies at every depth and bounds the table before DecodeDib allocates
    // it. Coded rows must run from the bottom up, the one order DecodeCodedRows uses.
    if (header.colours > MaxColours || (header.IsRunLengthCoded() && header.height < 0)) return false;
    switch (header.compression) {
        case Compression::None:
            return std::ranges::count(std::array{1, 4, 8, 16, 24, 32}, header.bits) != 0;
        case Compression::Rle8:
            return header.bits == 8;
        case Compression::Rle4:
            return header.bits == 4;
        case Compression::BitFields:
            return MasksAreSound(header);
    }
    return false;
}

// Entries are stored blue first and padded to 4 bytes, except after a core header, where they take
// 3. A table that a deep picture carries is read as well, which leaves the source at the pixels
// behind it. A source that ends early shows up in the Ok check of DecodeDib.
std::vector<Color> ReadColourTable(FieldReader& fields, const DibHeader& header) {
    std::vector<Color> palette(header.colours);
    for (Color& colour : palette) {
        for (uint8_t* channel : {&colour.blue, &colour.green, &colour.red}) *channel = fields.Read<uint8_t>();
        if (header.size != CoreHeaderSize) fields.Skip(1);
    }
    return palette;
}

/// Gathers the bits of a mask, which need not be adjacent, and scales them to 0..255.
uint8_t ScaleMasked(uint32_t value, uint32_t mask, uint8_t withoutMask) {
    // A channel without a mask takes the caller's value: 0 for colours, opaque for alpha.
    if (mask == 0) return withoutMask;
    const int shift = std::countr_zero(mask);
    // Taken before the loop below uses up the mask. In 64 bits because a mask may have all 32 bits
    // set, and because the product with 255 further down outgrows 32.
    const uint64_t maximum = (uint64_t{1} << std::popcount(mask)) - 1;
    uint64_t gathered = (value & mask) >> shift;
    // True for a mask with gaps, such as 101 in binary: its maximum is 3, not 5. The loop packs
    // its bits together, so the value 100 becomes 10 in binary, or 2, which scales to 170.
    if (mask >> shift != maximum) {
        gathered = 0;
        for (int position = 0; mask != 0; mask &= mask - 1, ++position) {
            gathered |= (value >> std::countr_zero(mask) & 1) << position;
        }
    }
    // Half the maximum is added to round to nearest. With mask 7C00 the value 4000 gathers to 16
    // of 31, and (16 * 255 + 15) / 31 = 132.
    return static_cast<uint8_t>((gathered * 255 + maximum / 2) / maximum);
}

bool ExpandRow(ByteSpan bytes, const DibHeader& header, std::span<const Color> palette, std::span<Color> pixels) {
    if (header.bits <= 8) return ExpandIndices(bytes, header.bits, palette, pixels);
    if (header.bits >= 24 && header.compression == Compression::None) {
        return UnpackPixels(header.bits == 32 ? PixelFormat::Bgra32 : PixelFormat::Bgr24, bytes.data(), pixels);
    }
    // What is left is 16 bits, with the file's masks or the 5-5-5 ones, and 32 bits with masks.
    const size_t size = BytesForBits(header.bits);
    const auto [red, green, blue, alpha] = header.masks;
    for (size_t x = 0; x < pixels.size(); ++x) {
        uint32_t value = 0;
        // Fills the low bytes of a zeroed value, so a 16-bit pixel leaves the upper half 0. This
        // relies on a little-endian machine, as Windows has.
        std::memcpy(&value, &bytes[x * size], size);
        pixels[x] = {ScaleMasked(value, red, 0), ScaleMasked(value, green, 0), ScaleMasked(value, blue, 0),
                     ScaleMasked(value, alpha, Color::Opaque)};
    }
    return true;
}

TaskResult DecodePlainRows(TaskContext& task, DecodeRequest& request, const DibHeader& header,
                           std::span<const Color> palette) {
    ByteBuffer bytes(BytesForBits(int64_t{header.bits} * header.width));
    const RowOrder order = header.height < 0 ? RowOrder::TopDown : RowOrder::BottomUp;
    return DecodeRows(
        task, request.target, order,
        [&](std::span<Color> pixels) {
            // A pixel array that ends early still gives a picture: the pixels past its end read as zero bytes.
            const size_t read = request.source.Read(bytes.data(), bytes.size());
            // The buffer serves all rows, so without this a short read would leave colours of the
            // row before in place.
            std::fill(bytes.begin() + static_cast<ptrdiff_t>(read), bytes.end(), uint8_t{0});
            // Rows are padded to 4 bytes: a row of 5 skips 3. The outer remainder turns the 4 that
            // a row of 8 would give into 0.
            request.source.Skip((RowAlignment - bytes.size() % RowAlignment) % RowAlignment);
            return ExpandRow(bytes, header, palette, pixels);
        },
        RowProgress::Growth);
}

/// What follows a count of 0; higher values give the length of a literal run.
enum class Escape : uint8_t { EndOfLine = 0, EndOfBitmap = 1, Delta = 2 };

/// Reads runs up to an escape and answers it. Nothing unless the runs fill the row; a run may end at the row's end
/// but not cross it.
std::optional<Escape> ReadRuns(ByteSource& source, int bits, std::span<const Color> palette, std::span<Color> pixels) {
    // The longest literal run at 8 bits has 255 bytes and one byte of padding, which fills this
    // exactly.
    std::array<uint8_t, UINT8_MAX + 1> indices;
    for (uint8_t code[2]; source.ReadExact(code, sizeof code);) {
        auto [count, value] = code;
        if (count != 0) {
            // At 4 bits the byte holds two indices that take turns: count 5 with value 34 (hex)
            // gives 3, 4, 3, 4, 3. Filling one byte per pixel is then more than needed but covers
            // both depths.
            std::fill_n(indices.begin(), count, value);
        } else if (Escape{value} <= Escape::Delta) {
            return pixels.empty() ? std::optional(Escape{value}) : std::nullopt;
        } else {
            count = value;
            // Literal runs are padded to an even number of bytes: 5 pixels at 4 bits take 3 bytes,
            // so 4 are read.
            const size_t stored = BytesForBits(count * bits);
            if (!source.ReadExact(indices.data(), stored + stored % 2)) break;
        }
        // The length must be checked first, as taking more pixels than the span holds is
        // undefined.
        if (count > pixels.size() || !ExpandIndices(indices, bits, palette, pixels.first(count))) break;
        pixels = pixels.subspan(count);
    }
    return std::nullopt;
}

// Each row but the last must end with an end-of-line code. The last may end with the end of the
// bitmap at once, or with an end of line followed by it. A delta matches neither and fails the
// decoding, as does a row that its runs do not fill.
TaskResult DecodeCodedRows(TaskContext& task, DecodeRequest& request, int bits, std::span<const Color> palette) {
    // Counted down by the row function below, which therefore has to be called once for each row.
    int rowsLeft = request.target.Height();
    return DecodeRows(
        task, request.target, RowOrder::BottomUp,
        [&](std::span<Color> pixels) {
            std::optional<Escape> end = ReadRuns(request.source, bits, palette, pixels);
            if (--rowsLeft > 0) return end == Escape::EndOfLine;
            // Given no pixels, this accepts an escape and nothing else, since a run of any length
            // would cross the row's end.
            if (end == Escape::EndOfLine) end = ReadRuns(request.source, bits, palette, {});
            return end == Escape::EndOfBitmap;
        },
        RowProgress::Growth);
}

}  // namespace

// The pixel position counts from the start of the source, not of the bitmap; 0 means that the
// pixels follow the colour table directly.
TaskResult DecodeDib(TaskContext& task, DecodeRequest& request, uint64_t pixelPosition) {
    SetCodecStatus(task, L"DIB", ImageAccess::Open);
    FieldReader fields(request.source, std::endian::little);
    const DibHeader header = ReadDibHeader(fields);
    if (!IsSupported(header)) return TaskResult::Failed;
    const std::vector<Color> palette = ReadColourTable(fields, header);
    if (pixelPosition != 0) {
        // Pixels cannot begin inside the headers or the table just read.
        if (pixelPosition < request.source.Tell()) return TaskResult::Failed;
        // Pixels said to lie past the end of the data are pixels that end early: the move lands on the end.
        (void)request.source.SeekTo(pixelPosition);
    }
    const PixelFormat format = header.bits == 32 ? PixelFormat::Bgra32 : PixelFormat::Bgr24;
    // One check covers all the header and table reads above. The height is widened before its sign
    // is dropped, because the lowest 32-bit value has no positive counterpart in 32 bits.
    if (!fields.Ok() || !CreateTarget(request, format, header.width, std::abs(int64_t{header.height}))) {
        return TaskResult::Failed;
    }
    const TaskResult result = header.IsRunLengthCoded() ? DecodeCodedRows(task, request, header.bits, palette)
                                                        : DecodePlainRows(task, request, header, palette);
    if (result != TaskResult::Done) return result;
    request.target.SetResolution(header.resolutionX, header.resolutionY);
    // Many 32-bit bitmaps leave the fourth byte at 0, which would make the whole picture
    // transparent. It has to wait until all the rows are in.
    MakeOpaqueIfAlphaUnused(request.target);
    request.sourceBits = header.bits;
    return result;
}

namespace {

/// What EncodeDib writes: 32 bits with alpha, or 24 bits; the third stands for 5-6-5 colours, stored in 24 bits.
enum class DibKind : int32_t { TrueColourWithAlpha = 0, TrueColour = 1, HighColour = 2 };

PixelFormat StoredFormat(DibKind kind) {
    return kind == DibKind::TrueColourWithAlpha ? PixelFormat::Bgra32 : PixelFormat::Bgr24;
}

uint32_t DibHeaderSize(PixelFormat stored) {
    return HasAlpha(stored) ? V5HeaderSize : InfoHeaderSize;
}

/// The pixel array's length, which the headers hold; nothing when it does not fit their fields.
std::optional<uint32_t> PixelBytes(const ImageInfo& info, PixelFormat stored) {
    const uint64_t bytes = ImageByteSize(stored, info.width, info.height);
    // Leaves room for both headers, so that the file size which WriteBmpFileHeader adds up in 32
    // bits cannot wrap.
    if (bytes > UINT32_MAX - FileHeaderSize - DibHeaderSize(stored)) return std::nullopt;
    return static_cast<uint32_t>(bytes);
}

void WriteFields(ByteSink& sink, auto... fields) {
    (sink.WriteLittleEndian<uint32_t>(static_cast<uint32_t>(fields)), ...);
}

bool WriteBmpFileHeader(ByteSink& sink, PixelFormat stored, uint32_t pixelBytes) {
    // 14 + 40 = 54 without alpha, 14 + 124 = 138 with it. No colour table comes between.
    const uint32_t pixelOffset = FileHeaderSize + DibHeaderSize(stored);
    sink.WriteLittleEndian<uint16_t>(Signature);
    // The middle zero fills both 16-bit reserved words at once.
    WriteFields(sink, pixelOffset + pixelBytes, 0, pixelOffset);
    return sink.Ok();
}

bool WriteDibHeader(ByteSink& sink, const ImageInfo& info, PixelFormat stored, uint32_t pixelBytes) {
    const bool withAlpha = HasAlpha(stored);
    const auto write = [&](auto... fields) { WriteFields(sink, fields...); };
    // A positive height announces the bottom row first, which must agree with the row order
    // WriteDib passes to EncodeRows.
    write(DibHeaderSize(stored), info.width, info.height);
    sink.WriteLittleEndian<uint16_t>(1);  // Planes.
    sink.WriteLittleEndian<uint16_t>(static_cast<uint16_t>(PixelFormatBitsPerPixel(stored)));
    write(withAlpha ? Compression::BitFields : Compression::None, pixelBytes);
    write(std::lround(info.ShapedResolutionX()), info.resolutionY, 0, 0);  // No colour table.
    if (withAlpha) {
        constexpr uint32_t srgbColourSpace = 0x73524742;
        // The masks describe Bgra32 as a little-endian number, with blue in the lowest byte. They
        // must stay in step with the order in which AppendPixels stores that format.
        write(0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000, srgbColourSpace);
        // Fills the header up to its stated size: 124 - 56 - 4 = 64 bytes.
        sink.Write(ByteBuffer(V5HeaderSize - FourMaskHeaderSize - sizeof srgbColourSpace));
    }
    return sink.Ok();
}

/// Writes the headers of the bitmap inside a BMP file and its rows, each row's colours changed by `stored` on the
/// way; the rows take the last four fifths of the progress.
TaskResult WriteDib(TaskContext& task, const RasterImage& image, int32_t kind, ByteSink& sink,
                    const std::function<Color(Color)>& stored) {
    SetCodecStatus(task, L"DIB", ImageAccess::Save);
    // The kind arrives as a plain number from EncodeDib's caller, so its range is checked before
    // it becomes a DibKind.
    if (kind < 0 || kind > static_cast<int32_t>(DibKind::HighColour)) return TaskResult::Failed;
    const PixelFormat format = StoredFormat(DibKind{kind});
    const std::optional<uint32_t> pixelBytes = PixelBytes(image.Info(), format);
    if (!pixelBytes || !WriteDibHeader(sink, image.Info(), format, *pixelBytes)) return TaskResult::Failed;
    // Room for one row, used again for each. The image's own pixels are left as they are.
    std::vector<Color> changed(image.Width());
    ForwardingTaskContext writing(task, 0.2, 0.8);
    return EncodeRows(
        writing, image, sink, RowOrder::BottomUp,
        [&](auto pixels, ByteBuffer& bytes) {
            // An empty function means that the colours are stored as they stand.
            if (stored) {
                std::ranges::transform(pixels, changed.begin(), stored);
                pixels = changed;
            }
            AppendPixels(bytes, pixels, format, RowAlignment);
        },
        RowProgress::EveryRow);
}

/// The colour as a file of the chosen depth holds it.
Color StoredColour(Color colour, const BmpSaveOptions& options) {
    if (options.depth == BmpSaveOptions::Depth::TrueColourWithAlpha) return colour.WithAlpha(Color::Opaque);
    // Opaque colours skip the mix and stay exact: the shift divides by 256, so even 255 at full
    // alpha would come out as 254. At alpha 128, 200 over 100 gives (200 * 128 + 100 * 127) >> 8 =
    // 149.
    if (!colour.IsOpaque()) {
        const auto mix = [alpha = colour.alpha](int c, int b) { return LowByte((c * alpha + b * (255 - alpha)) >> 8); };
        const Color below = options.background;
        colour = {mix(colour.red, below.red), mix(colour.green, below.green), mix(colour.blue, below.blue)};
    }
    if (options.depth == BmpSaveOptions::Depth::TrueColour) return colour;
    // Packing the colour into 5-6-5 and widening it again leaves a colour that such a pixel can
    // hold, though the file stores it in 24 bits.
    uint8_t word[Rgb565Layout::Size];
    Rgb565Layout::Write(word, colour);
    return Rgb565Layout::Read<Widening::Round>(word);
}

}  // namespace

TaskResult EncodeDib(TaskContext& task, const RasterImage& image, int32_t kind, ByteSink& sink, int32_t& tableEntries) {
    tableEntries = 0;
    return WriteDib(task, image, kind, sink, {});
}

TaskResult DecodeBmp(TaskContext& task, DecodeRequest& request) {
    const uint64_t start = request.source.Tell();
    FieldReader fields(request.source, std::endian::little);
    if (fields.Read<uint16_t>() != Signature) return TaskResult::Failed;
    fields.Skip(8);  // File size and reserved words.
    const auto pixelOffset = fields.Read<uint32_t>();
    // The offset in the file counts from the file header, so the starting position is added for a
    // BMP that does not begin at the start of its source.
    return fields.Ok() ? DecodeDib(task, request, start + pixelOffset) : TaskResult::Failed;
}

TaskResult EncodeBmp(TaskContext& task, const EncodeRequest& request) {
    const BmpSaveOptions& options = request.options.bmp;
    using enum BmpSaveOptions::Depth;
    // Must come before the kind is chosen below, where whatever is not one of the other two depths
    // becomes HighColour.
    if (options.depth != HighColour && options.depth != TrueColour && options.depth != TrueColourWithAlpha) {
        return TaskResult::Failed;  // A depth that a bitmap of ours cannot have, such as an indexed one.
    }
    const DibKind kind = options.depth == TrueColourWithAlpha ? DibKind::TrueColourWithAlpha
                         : options.depth == TrueColour        ? DibKind::TrueColour
                                                              : DibKind::HighColour;
    const PixelFormat stored = StoredFormat(kind);
    const std::optional<uint32_t> pixelBytes = PixelBytes(request.image.Info(), stored);
    // The file header states the total size, so the length of the pixels has to be known before
    // the first byte is written.
    if (!pixelBytes || !WriteBmpFileHeader(request.sink, stored, *pixelBytes)) return TaskResult::Failed;
    // A picture already in the stored format goes as it is; any other is changed to it row by row.
    const bool unchanged = request.image.Format() == stored && kind != DibKind::HighColour;
    std::function<Color(Color)> change;
    // Holds the options by reference, which works because the request outlives the call to
    // WriteDib.
    if (!unchanged) change = [&](Color colour) { return StoredColour(colour, options); };
    return WriteDib(task, request.image, static_cast<int32_t>(kind), request.sink, change);
}

}  // namespace vesk
