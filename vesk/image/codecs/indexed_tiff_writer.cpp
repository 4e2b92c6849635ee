/*
 * Builds a little-endian TIFF file in memory, page by page, and hands it over in one write.
 * AddPage reduces and packs the picture, works out where each part of the page will lie, and then
 * writes the parts in exactly that order. The pages form a chain: each new page puts its offset
 * into the link left at zero by the header or by the page before. A failure while memory is short
 * marks the whole file as failed, and nothing more is added.
 */
#include "indexed_tiff_writer.h"

#include <cmath>
#include <limits>
#include <new>

#include "indexed_image.h"

namespace vesk {
namespace {

// TIFF wants the entries of a directory in ascending order of tag, so AddPage writes them in the
// order of this list.
enum class Tag : uint16_t {
    ImageWidth = 256,
    ImageLength = 257,
    BitsPerSample = 258,
    Compression = 259,
    PhotometricInterpretation = 262,
    StripOffsets = 273,
    SamplesPerPixel = 277,
    RowsPerStrip = 278,
    StripByteCounts = 279,
    XResolution = 282,
    YResolution = 283,
    ResolutionUnit = 296,
    ColorMap = 320,
};

enum class FieldType : uint16_t { Short = 3, Long = 4, Rational = 5 };

constexpr uint16_t Uncompressed = 1;
constexpr uint16_t PaletteColour = 3;
constexpr uint16_t Inch = 2;
constexpr int DefaultDotsPerInch = 96;  // What a screen shows a picture without a resolution at.
// Must equal the number of entries that AddPage writes, since the offsets of all later parts are
// derived from it.
constexpr int EntryCount = 13;
// The entry count, 13 entries of 12 bytes and the link to the next page: 2 + 156 + 4 = 162 bytes.
constexpr uint64_t DirectoryBytes = 2 + EntryCount * 12 + 4;
constexpr uint64_t ResolutionBytes = 2 * 8;

/// Dots per inch from pixels per metre, for a TIFF rational over 1.
uint32_t DotsPerInch(double pixelsPerMetre) {
    // For example, 3780 pixels per metre is 96.012 and becomes 96; a resolution that rounds to
    // zero or less gets the default.
    const long dots = std::lround(pixelsPerMetre * MetresPerInch);
    return dots > 0 ? static_cast<uint32_t>(dots) : DefaultDotsPerInch;
}

/// The rows of a picture's indices, packed to `bits` per pixel with the first pixel in the high bits.
ByteBuffer PackedRows(const RasterImage& indices, int bits) {
    // Each row fills whole bytes: 10 pixels of 1 bit take 2 bytes, the last 6 bits staying zero.
    const size_t rowBytes = (size_t(indices.Width()) * bits + 7) / 8;
    ByteBuffer packed(rowBytes * size_t(indices.Height()));
    const int perByte = 8 / bits;
    for (int y = 0; y < indices.Height(); ++y) {
        const uint8_t* index = indices.Row(y);
        uint8_t* out = packed.data() + rowBytes * size_t(y);
        for (int x = 0; x < indices.Width(); ++x) {
            // With 4 bits the shifts are 4 and 0, with 1 bit they run from 7 down to 0. The OR
            // needs a buffer of zeros and indices below 2 to the power `bits`, or neighbouring
            // pixels would mix.
            const int shift = 8 - bits * (x % perByte + 1);
            out[x / perByte] |= static_cast<uint8_t>(index[x] << shift);
        }
    }
    return packed;
}

class DirectoryWriter {
public:
    explicit DirectoryWriter(ByteSink& sink) : sink_(sink) {}

    void Value(Tag tag, FieldType type, uint32_t value) {
        Entry(tag, type, 1);
        // The value field is four bytes wide and a short stands in its first two, so zeros fill
        // the rest.
        if (type == FieldType::Short) {
            sink_.WriteLittleEndian<uint16_t>(static_cast<uint16_t>(value));
            sink_.WriteLittleEndian<uint16_t>(0);
        } else {
            sink_.WriteLittleEndian<uint32_t>(value);
        }
    }
    // For values too long for the four-byte field, which then holds their offset from the start of
    // the file.
    void Elsewhere(Tag tag, FieldType type, uint32_t count, uint64_t offset) {
        Entry(tag, type, count);
        sink_.WriteLittleEndian<uint32_t>(static_cast<uint32_t>(offset));
    }

private:
    void Entry(Tag tag, FieldType type, uint32_t count) {
        sink_.WriteLittleEndian<uint16_t>(static_cast<uint16_t>(tag));
        sink_.WriteLittleEndian<uint16_t>(static_cast<uint16_t>(type));
        sink_.WriteLittleEndian<uint32_t>(count);
    }

    ByteSink& sink_;
};

}  // namespace

IndexedTiffWriter::IndexedTiffWriter(int bitsPerPixel) : bitsPerPixel_(bitsPerPixel) {}

bool IndexedTiffWriter::WriteFrame(const RasterImage& image) {
    try {
        return AddPage(image);
    } catch (const std::bad_alloc&) {
        file_.Fail();  // A page may have been begun.
        return false;
    }
}

bool IndexedTiffWriter::AddPage(const RasterImage& image) {
    if (!image.IsValid() || !file_.Ok()) return false;
    // The limit matches the depth, so each index fits in its bits. Pixels that are not opaque are
    // laid over white.
    const IndexedImage reduced = ReduceToPalette(image, colors::White, size_t{1} << bitsPerPixel_);
    if (!reduced.indices.IsValid()) return false;
    const ByteBuffer pixels = PackedRows(reduced.indices, bitsPerPixel_);
    const uint32_t colours = 1u << bitsPerPixel_;

    // The header comes with the first page; its link stays zero until the directory's offset is
    // known.
    if (file_.Size() == 0) {
        file_.WriteText("II");
        file_.WriteLittleEndian<uint16_t>(42);
        nextPageLink_ = file_.Tell();
        file_.WriteLittleEndian<uint32_t>(0);
    }
    // Every part of a page starts on a word boundary: the directory, its values, then the pixels.
    const uint64_t directory = file_.Size() + file_.Size() % 2;
    // On the first page of an 8-bit file the directory is at 8, the resolutions at 170, the colour
    // map at 186 and the strip at 186 + 1536 = 1722.
    const uint64_t resolutions = directory + DirectoryBytes;
    const uint64_t colourMap = resolutions + ResolutionBytes;
    const uint64_t strip = colourMap + 3 * 2 * colours;
    // Offsets are 32-bit in TIFF. The test comes before the link is changed, so a refused page is
    // never linked.
    if (strip + pixels.size() > std::numeric_limits<uint32_t>::max()) return false;

    file_.SeekTo(nextPageLink_);
    file_.WriteLittleEndian<uint32_t>(static_cast<uint32_t>(directory));
    // Back to the end after the link was overwritten in place; everything below is appended.
    file_.SeekTo(file_.Size());
    if (directory != file_.Size()) file_.WriteByte(0);

    const auto size = static_cast<uint32_t>(pixels.size());
    DirectoryWriter entries(file_);
    file_.WriteLittleEndian<uint16_t>(EntryCount);
    entries.Value(Tag::ImageWidth, FieldType::Long, static_cast<uint32_t>(image.Width()));
    entries.Value(Tag::ImageLength, FieldType::Long, static_cast<uint32_t>(image.Height()));
    entries.Value(Tag::BitsPerSample, FieldType::Short, static_cast<uint32_t>(bitsPerPixel_));
    entries.Value(Tag::Compression, FieldType::Short, Uncompressed);
    entries.Value(Tag::PhotometricInterpretation, FieldType::Short, PaletteColour);
    entries.Value(Tag::StripOffsets, FieldType::Long, static_cast<uint32_t>(strip));
    entries.Value(Tag::SamplesPerPixel, FieldType::Short, 1);
    entries.Value(Tag::RowsPerStrip, FieldType::Long, static_cast<uint32_t>(image.Height()));
    entries.Value(Tag::StripByteCounts, FieldType::Long, size);
    entries.Elsewhere(Tag::XResolution, FieldType::Rational, 1, resolutions);
    entries.Elsewhere(Tag::YResolution, FieldType::Rational, 1, resolutions + 8);
    entries.Value(Tag::ResolutionUnit, FieldType::Short, Inch);
    entries.Elsewhere(Tag::ColorMap, FieldType::Short, 3 * colours, colourMap);
    // Remembered just before the zero is written, so that the next page can replace it.
    nextPageLink_ = file_.Tell();
    file_.WriteLittleEndian<uint32_t>(0);  // The last page until another follows.

    const ImageInfo& info = image.Info();
    for (const double pixelsPerMetre : {info.ShapedResolutionX(), double(info.resolutionY)}) {
        file_.WriteLittleEndian<uint32_t>(DotsPerInch(pixelsPerMetre));
        file_.WriteLittleEndian<uint32_t>(1);
    }
    // All the reds, then the greens, then the blues, each from 0 to 65535; unused entries are black.
    for (const uint8_t Color::*channel : {&Color::red, &Color::green, &Color::blue}) {
        for (uint32_t entry = 0; entry < colours; ++entry) {
            const uint8_t value = entry < reduced.palette.size() ? reduced.palette[entry].*channel : 0;
            // 257 stretches a byte over the full 16 bits: 255 * 257 = 65535.
            file_.WriteLittleEndian<uint16_t>(static_cast<uint16_t>(value * 257));
        }
    }
    file_.Write(pixels);
    return file_.Ok();
}

bool IndexedTiffWriter::Finish(ByteSink& sink) {
    if (file_.Size() == 0) return true;  // Nothing to write: the sink is left as it was.
    return file_.Ok() && sink.Write(file_.Take());
}

}  // namespace vesk
