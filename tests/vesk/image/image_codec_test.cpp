#include "vesk/image/image_codec.h"

#include <climits>
#include <random>

#include "test_images.h"
#include "tests/fixtures/vesk/core/recording_task.h"
#include "vesk/core/byte_stream.h"
#include "vesk/core/memory.h"
#include "vesk/image/codecs/codecs.h"
#include "vesk/image/codecs/psd_document.h"
#include "vesk/image/image_loading.h"
#include "vesk/image/image_saving.h"

// That other programs agree with these codecs is checked by tests/scripts/image_formats.sh.

namespace vesk {
namespace {

using enum ImageType;
using enum PixelFormat;

constexpr uint32_t K = 0xFF000000;
constexpr uint32_t W = 0xFFFFFFFF;
constexpr uint32_t R = 0xFFFF0000;
constexpr uint32_t G = 0xFF00FF00;
constexpr uint32_t B = 0xFF0000FF;

/// Pairs of hexadecimal digits; blanks are for the reader.
ByteString Hex(std::string_view digits) {
    const ByteString packed = ReplaceAll(digits, " ", "");
    ByteString bytes;
    for (size_t i = 0; i < packed.size(); i += 2)
        bytes += static_cast<char>(std::stoi(packed.substr(i, 2), nullptr, 16));
    return bytes;
}

ByteString Words(std::endian order, std::initializer_list<int64_t> words) {
    ByteString bytes;
    for (const int64_t word : words) {
        for (int i = 0; i < 4; ++i) bytes += static_cast<char>(word >> 8 * (order == std::endian::big ? 3 - i : i));
    }
    return bytes;
}

/// `rest` holds any masks, the colour table and the pixels.
ByteString BmpFile(int width, int height, int bits, int compression, int colours, std::string_view rest) {
    return "BM" +
           Words(std::endian::little, {0, 0, 0, 40, width, height, bits << 16 | 1, compression, 0, 0, 0, colours, 0}) +
           Hex(rest);
}

ByteString RleBmpFile(int bits, int width, const ByteString& runs) {
    return BmpFile(width, 2, bits, bits == 8 ? 1 : 2, 2, "00000000 FFFFFF00" + runs);
}

ByteString RasFile(int width, int height, int depth, int type, int64_t mapLength, std::string_view rest) {
    return Words(std::endian::big, {0x59A66A95, width, height, depth, 0, type, mapLength != 0, mapLength}) + Hex(rest);
}

/// One row in one plane.
ByteString PcxFile(int bits, int width, int bytesPerLine, std::string_view rest) {
    ByteString header = Hex("0A0501") + static_cast<char>(bits) + Words(std::endian::little, {0, width - 1});
    header.resize(128);
    header[65] = 1;
    header[66] = static_cast<char>(bytesPerLine);
    return header + Hex(rest);
}

ByteString PsdFile(int channels, int width, int depth, int mode, std::string_view rest) {
    return "8BPS" + Words(std::endian::big, {1 << 16, 0}) + '\0' + static_cast<char>(channels) +
           Words(std::endian::big, {1, width, depth << 16 | mode, 0, 0, 0}) + Hex(rest);
}

/// Two pixels, which select a red and a blue entry.
ByteString IndexedPsdFile() {
    ByteString palette(768, '\0');
    palette[1] = palette[512 + 2] = '\xFF';
    return PsdFile(1, 2, 8, 2, "0000 0102").replace(26, 4, Words(std::endian::big, {768}) + palette);
}

struct Sample {
    const char* name;
    ImageType type;
    ByteString file;
    Argbs pixels = {};  ///< None for a file that must be refused.
};

std::vector<Sample> Samples() {
    return {
        {"top-down 5-6-5", Bmp, BmpFile(1, -2, 16, 3, 0, "00F80000 E0070000 1F000000 00040000 1F00"), {0xFF008200, B}},
        {"wide mask", Bmp, BmpFile(1, 1, 32, 3, 0, "FFFFFFFF 00000000 00000000 FFFFFFFF"), {R}},
        {"split mask", Bmp, BmpFile(1, 1, 16, 3, 0, "01010000 00000000 00000000 0001"), {0xFFAA0000}},
        {"unused alpha", Bmp, BmpFile(1, 1, 32, 0, 0, "FF000000"), {B}},
        {"RLE8", Bmp, RleBmpFile(8, 3, "0301 0000 0003 01000100 0001"), {W, K, W, W, W, W}},
        {"RLE4", Bmp, RleBmpFile(4, 5, "0501 0000 0005 11001000 0000 0001"), {W, W, K, K, W, K, W, K, W, K}},
        // A run may end at the row's end but not cross it, nor add to a full picture.
        {"run past the row", Bmp, RleBmpFile(8, 3, "0401 0000 0301 0001")},
        {"padding after the row", Bmp, RleBmpFile(8, 3, "0301 0100 0000 0301 0001")},
        {"run after the last row", Bmp, RleBmpFile(8, 3, "0301 0000 0301 0000 0101 0001")},
        {"end of line after the last row", Bmp, RleBmpFile(8, 3, "0301 0000 0301 0000 0000 0001")},
        {"no end of bitmap", Bmp, RleBmpFile(8, 3, "0301 0000 0301 0000")},
        {"RLE8 literal of three, padded", Bmp, RleBmpFile(8, 3, "0003 000100 00 0000 0301 0001"), {W, W, W, K, W, K}},
        {"RLE4 literal of four, unpadded", Bmp, RleBmpFile(4, 4, "0004 0110 0000 0411 0001"), {W, W, W, W, K, W, W, K}},
        {"short row", Bmp, RleBmpFile(8, 3, "0201 0000 0301 0001")},
        {"delta", Bmp, RleBmpFile(8, 3, "0301 0002 0001 0301 0001")},
        {"index beyond the table", Bmp, RleBmpFile(8, 3, "0302 0000 0301 0001")},
        {"overlapping masks", Bmp, BmpFile(1, 1, 16, 3, 0, "000F0000 F0000000 F00F0000 00000000")},
        {"stride wraps", Bmp, BmpFile(0x08000001, 1, 32, 0, 0, "00000000 00000000")},
        {"lowest height", Bmp, BmpFile(1, INT_MIN, 32, 0, 0, "00000000")},
        // Uncompressed pixels that end early still make the picture; what is missing reads as zero bytes.
        {"pixels end early", Bmp, BmpFile(2, 2, 24, 0, 0, "0000FF 00FF00 0000 FF"), {0xFF0000FF, K, R, G}},
        {"pixels past the end", Bmp, BmpFile(1, 1, 24, 0, 0, "").replace(10, 4, Words(std::endian::little, {99})), {K}},

        {"plain bits", Pbm, "P1 2 2 01#note\n10", {W, K, K, W}},
        // A comment that the data ends in leaves the picture whole or short.
        {"comment at the end", Pbm, "P1 2 1 01#end", {W, K}},
        {"comment before the last pixel", Pbm, "P1 2 1 0#end"},
        {"comment after the maximum", Pgm, "P2 1 1 255#end"},
        {"comments", Pgm, "P2#a\n2 1#b\n4 0 4", {K, W}},
        {"wide samples", Pgm, "P5 2 1 65535\t" + Hex("FFFF 8000"), {W, 0xFF7F7F7F}},
        {"maximum 0", Pgm, "P2 1 1 0 0"},
        {"maximum too high", Pgm, "P2 1 1 65536 0"},
        {"width wraps", Pgm, "P2 4294967297 1 255 0"},
        {"sample above the maximum", Pgm, "P2 2 1 255 300 0", {0xFF2C2C2C, K}},
        {"scaled sample past 32 bits", Pgm, "P2 2 1 255 16843100 0", {0xFF5A5A5A, K}},
        // One byte ends the header of a raw file, so a line feed after a carriage return is the first sample.
        {"tab after the maximum", Ppm, "P6 1 1 255\t" + Hex("0A1020"), {0xFF0A1020}},
        {"carriage return and line feed", Ppm, "P6 1 1 255\r\n" + Hex("1020"), {0xFF0A1020}},
        {"bits past a byte", Pbm, "P4 10 1\n" + Hex("00 40"), {W, W, W, W, W, W, W, W, W, K}},
        {"magic 7", Pnm, "P7 1 1 255\n" + Hex("00")},
        {"no magic", Pnm, "Q6 1 1 255\n" + Hex("000000")},

        {"first map index", Tga, Hex("000101 0500 0200 18 00000000 0200 0100 08 00 0000FF FF0000 0605"), {B, R}},
        {"top right, run over rows",
         Tga,
         Hex("00000A 0000000000 00000000 0200 0200 10 30 00007C FF1F00"),
         {B, R, B, B}},
        {"grey with alpha", Tga, Hex("010003 0000000000 00000000 0100 0100 10 00 99 1122"), {0x22111111}},
        {"large map", Tga, Hex("000101 0000 0002 18 00000000 0100 0100 08 00") + ByteString(1537, '\xFF'), {W}},
        {"index before the map", Tga, Hex("000101 0500 0100 18 00000000 0100 0100 08 00 0000FF 04")},
        {"four alpha bits", Tga, Hex("000002 0000000000 00000000 0100 0100 20 04 00000000")},
        {"bottom left",
         Tga,
         Hex("000002 0000000000 00000000 0200 0200 18 00 0000FF 00FF00 FF0000 FFFFFF"),
         {B, W, R, G}},
        // Bit 15 of a 16-bit value is not alpha.
        {"16-bit", Tga, Hex("000002 0000000000 00000000 0200 0100 10 20 FF7F 0080"), {W, K}},
        {"no alpha bits", Tga, Hex("000002 0000000000 00000000 0100 0100 20 20 0000FF 00"), {R}},
        {"mapped 16-bit indices", Tga, Hex("000101 0000 0100 18 00000000 0100 0100 10 00 0000FF 0000")},
        {"mapped without a map", Tga, Hex("000001 0000000000 00000000 0100 0100 08 00 00")},
        {"index past the map", Tga, Hex("000101 0000 0100 18 00000000 0200 0100 08 00 0000FF 0001")},

        {"long plane line", Pcx, PcxFile(1, 3, 60, "C0FF FCA0"), {W, K, W}},
        {"run past the end", Pcx, PcxFile(1, 3, 2, "C3A0")},
        // Where the data ends before a control byte the row goes on in black; a control byte needs its data byte.
        {"data ends before a control byte", Pcx, PcxFile(1, 9, 2, "C1A0"), {W, K, W, K, K, K, K, K, K}},
        {"control byte without its data", Pcx, PcxFile(1, 9, 2, "A0C1")},
        {"no palette marker", Pcx, PcxFile(8, 1, 2, "0000 0B")},
        {"version 5", Pcx, PcxFile(1, 1, 2, "8000"), {W}},
        {"version 1", Pcx, PcxFile(1, 1, 2, "8000").replace(1, 1, 1, '\x01')},
        {"version 6", Pcx, PcxFile(1, 1, 2, "8000").replace(1, 1, 1, '\x06')},

        {"run over rows", Ras, RasFile(1, 3, 8, 2, 0, "8002FF 00 8000 00"), {W, W, 0xFF808080}},
        {"map", Ras, RasFile(2, 1, 1, 1, 6, "FF00 00FF 0000 4000"), {R, G}},
        // Seventeen bits take two 16-bit units a row.
        {"17 bits", Ras, RasFile(17, 2, 1, 1, 0, "FFFF8000 00000000"),
         [] {
             Argbs rows(34, W);
             std::fill_n(rows.begin(), 17, K);
             return rows;
         }()},
        {"8-bit map", Ras, RasFile(2, 1, 8, 1, 6, "FF00 00FF 0000 0001"), {R, G}},
        {"map for 24 bits", Ras, RasFile(1, 1, 24, 1, 3, "000000 00000000")},
        {"type 4", Ras, RasFile(1, 1, 24, 4, 0, "00000000")},
        {"red first", Ras, RasFile(1, 1, 24, 3, 0, "FF000000"), {R}},
        {"padding first", Ras, RasFile(1, 1, 32, 1, 0, "00FF0000"), {B}},
        {"index beyond the map", Ras, RasFile(1, 1, 8, 1, 3, "000000 0100")},
        {"huge map", Ras, RasFile(1, 1, 8, 1, 0xFFFFFFF0, "0000")},
        {"depth 16", Ras, RasFile(1, 1, 16, 1, 0, "0000")},

        {"packed grey and alpha", Psd, PsdFile(2, 2, 8, 1, "0001 0000 0000 80 FF11 012233"), {0x22111111, 0x33111111}},
        {"inks", Psd, PsdFile(4, 2, 8, 4, "0000 FFFF FFFF 00FF FF00"), {R | G, K}},
        {"indexed", Psd, IndexedPsdFile(), {R, B}},
        // The colour mode section's length is checked against the file before anything is set aside for it.
        {"colour mode data past the end", Psd, IndexedPsdFile().replace(26, 4, Words(std::endian::big, {0xFFFFFFFF}))},
        {"colour data of another mode",
         Psd,
         PsdFile(1, 1, 8, 1, "0000 7F").replace(26, 4, Words(std::endian::big, {3}) + Hex("010203")),
         {0xFF7F7F7F}},
        {"palette of 767 bytes", Psd, IndexedPsdFile().replace(26, 4, Words(std::endian::big, {767}))},
        {"bitmap mode", Psd, PsdFile(1, 8, 1, 0, "0000 FF")},
        {"width 30001", Psd, PsdFile(1, 30001, 8, 1, "0000" + std::string(60002, '0'))},
        {"run of one", Psd, PsdFile(1, 1, 8, 1, "0001 0002 00AB"), {0xFFABABAB}},
        {"high bytes", Psd, PsdFile(3, 1, 16, 3, "0000 FF00 8000 0100"), {0xFFFF8001}},
        // Only the channel that follows the colours is alpha: the file need not hold a fifth.
        {"alpha and more", Psd, PsdFile(5, 1, 16, 3, "0000 FF00 8000 0100 4000"), {0x40FF8001}},
        {"25 channels", Psd, PsdFile(25, 1, 8, 1, "0000" + std::string(50, '0'))},
        {"version 2", Psd, PsdFile(1, 1, 8, 1, "0000 00").replace(5, 1, 1, '\x02')},
        {"reserved bytes", Psd, PsdFile(1, 1, 8, 1, "0000 00").replace(11, 1, 1, '\x01')},

        {"bits", Wbmp, Hex("0000 8002 01 80"), {W, K}},
        {"width wraps", Wbmp, Hex("0000 9080808001 01 80")},
        {"type 1", Wbmp, Hex("0100 01 01 80")},
        {"extension headers", Wbmp, Hex("0001 01 01 80")},
    };
}

TEST(ImageCodecs, DecodeOrRefuseHandMadeFiles) {
    for (const Sample& sample : Samples()) {
        EXPECT_EQ(PixelsOf(LoadImageFromMemory(sample.type, AsBytes(sample.file))), sample.pixels) << sample.name;
    }
}

TEST(ImageCodecs, ACutFileIsRefusedOrWhole) {
    std::vector<Sample> samples = Samples();
    for (const ImageType type : {Bmp, Pcx, Png, Ppm, Psd, Ras, Tga, Tiff, Wbmp}) {
        const ByteBuffer file = SaveImageToMemory(PatternImage(Bgra32, 5, 3), type);
        samples.push_back({"encoded", type, ByteString(AsText(file)), PixelsOf(LoadImageFromMemory(type, file))});
        ASSERT_EQ(samples.back().pixels.size(), 15u) << static_cast<int>(type);
    }
    for (const Sample& sample : samples) {
        // A bitmap whose pixels are not run-length coded reads up to where its data ends, and so does a PCX file whose
        // data ends before a control byte, even one whose whole data would be refused further on.
        constexpr size_t bitmapCompressionAt = 30;
        constexpr size_t pcxHeaderSize = 128;
        const bool readsWhatThereIs = sample.type == Bmp && !sample.pixels.empty() &&
                                      sample.file[bitmapCompressionAt] != 1 && sample.file[bitmapCompressionAt] != 2;
        for (size_t length = 0; length < sample.file.size(); ++length) {
            const RasterImage image = LoadImageFromMemory(sample.type, AsBytes(sample.file).first(length));
            const Argbs pixels = PixelsOf(image);
            const bool pcxCutInItsData = sample.type == Pcx && length >= pcxHeaderSize;
            ASSERT_TRUE(!image.IsValid() || pixels == sample.pixels || pcxCutInItsData ||
                        (readsWhatThereIs && pixels.size() == sample.pixels.size()))
                << sample.name << ", type " << static_cast<int>(sample.type) << ", cut at " << length;
        }
    }
}

TEST(ImageCodecs, SurviveDamageToAnyByte) {
    for (const Sample& sample : Samples()) {
        for (size_t at = 0; at < std::min<size_t>(sample.file.size(), 140); ++at) {
            for (const char value : {'\x00', '\x7F', '\x80', '\xFF'}) {
                ByteString damaged = sample.file;
                damaged[at] = value;
                EXPECT_LT(LoadImageFromMemory(sample.type, AsBytes(damaged)).Info().BufferSize(), 10'000'000u);
            }
        }
    }
}

TEST(ImageCodecs, LosslessTypesKeepEveryRgbFormat) {
    for (const ImageType type : {Bmp, Pcx, Png, Ppm, Psd, Ras, Tga, Tiff}) {
        for (const PixelFormat format : {Bgra32, Bgr24, Rgba32, Rgb24}) {
            if (HasAlpha(format) && type != Png && type != Psd && type != Tga && type != Tiff) continue;
            if ((type == Png || type == Tiff) && format > Xrgb1555) continue;  // GDI+ saves the first four only.
            RasterImage image = PatternImage(format, 301, 40);
            image.WriteRow(1, std::vector(290, Color{200, 201, 202}));
            EXPECT_EQ(PixelsOf(LoadImageFromMemory(type, SaveImageToMemory(image, type))), PixelsOf(image))
                << static_cast<int>(type) << " from " << static_cast<int>(format);
        }
    }
}

// Pictures of few colours come back exactly: tables of one to eight bits, and enough different pixels that the coder
// runs out of codes and starts again.
TEST(ImageCodecs, GifKeepsEveryPixelOfAPictureOfFewColours) {
    std::mt19937 random(3);
    for (const int colours : {1, 2, 3, 5, 17, 200, 256}) {
        for (const auto& [width, height] : {std::pair(1, 1), std::pair(7, 3), std::pair(301, 97)}) {
            RasterImage image(Bgr24, width, height);
            std::vector<Color> row(static_cast<size_t>(width));
            for (int y = 0; y < height; ++y) {
                // Runs and noise alike, so that both long strings and the table's limit are met.
                for (int x = 0; x < width; ++x) {
                    const int index = y % 3 == 0 ? x / 16 % colours : static_cast<int>(random() % colours);
                    row[static_cast<size_t>(x)] = Color{static_cast<uint8_t>(index), static_cast<uint8_t>(255 - index),
                                                        static_cast<uint8_t>(index * 7)};
                }
                image.WriteRow(y, row);
            }
            const ByteBuffer file = SaveImageToMemory(image, Gif);
            ASSERT_GT(file.size(), 13u);
            EXPECT_EQ(PixelsOf(LoadImageFromMemory(Gif, file)), PixelsOf(image))
                << colours << " colours, " << width << " x " << height;
        }
    }
}

TEST(ImageCodecs, GdiPlusTakesTheFormatsOfItsOwnAndSurvivesCutFiles) {
    for (const ImageType type : {Gif, Jpeg, Png, Tiff}) {
        ByteBuffer file;
        for (const PixelFormat format : {Bgra32, Bgr24, Rgb565, Argb1555}) {
            RasterImage image(format, 5, 3);
            image.FillColour(colors::White);
            file = SaveImageToMemory(image, type);
            EXPECT_EQ(PixelsOf(LoadImageFromMemory(type, file)), Argbs(15, W))
                << static_cast<int>(type) << " from " << static_cast<int>(format);
        }
        // The other formats are the caller's to convert first.
        for (const PixelFormat format : {Xrgb1555, Rgba32, Rgb24}) {
            RasterImage image(format, 5, 3);
            image.FillColour(colors::White);
            EXPECT_TRUE(SaveImageToMemory(image, type).empty())
                << static_cast<int>(type) << " from " << static_cast<int>(format);
        }
        for (size_t length = 0; length < file.size(); ++length) {
            const Argbs pixels = PixelsOf(LoadImageFromMemory(type, ByteSpan(file).first(length)));
            ASSERT_TRUE(pixels.empty() || pixels == Argbs(15, W))
                << static_cast<int>(type) << " cut at " << length << " of " << file.size();
        }
    }
}

ByteString Encoded(const RasterImage& image, ImageType type, const ImageSaveOptions& options = {}) {
    return ByteString(AsText(SaveImageToMemory(image, type, options)));
}

// The dispatch hands each encoder the image as it is: a format that the encoder cannot write is refused, not written
// as something else.
TEST(ImageCodecs, EncodersTakeTheSourceFormatAsItIs) {
    const struct {
        ImageType type;
        std::vector<PixelFormat> refused;
    } cases[] = {
        {Bmp, {Yuy2, Yuv420, Indexed4}},   {Pcx, {Yuy2, Yuv420Full, Indexed4}},
        {Pgm, {Yuy2, Yuv420, Indexed4}},   {Tga, {Yuy2, Yuv420, Indexed4}},
        {Psd, {Yuy2, Xrgb1555, Indexed8}}, {Ras, {Indexed4, Indexed8}},
        {Wbmp, {Indexed4, Indexed8}},      {Png, {Rgba32, Rgb24, Yuv420, Indexed8}},
        {Jpeg, {Rgba32, Rgb24, Yuy2}},     {Gif, {Rgba32, Rgb24, Yuv420Full}},
        {Tiff, {Rgb24, Yuv420}},           {Svg, {Rgba32, Rgb24}},
    };
    for (const auto& [type, refused] : cases) {
        for (const PixelFormat format : refused) {
            RasterImage image(format, 4, 2);
            ASSERT_TRUE(image.IsValid()) << static_cast<int>(format);
            RecordingTask task;
            MemorySink sink;
            EXPECT_EQ(EncodeImage(task, type, {image, sink, {}}), TaskResult::Failed)
                << static_cast<int>(type) << " of " << static_cast<int>(format);
            EXPECT_EQ(task.errors, StringList{L"De afbeelding kon niet worden opgeslagen"});
        }
    }
    // Colour that a video format holds reaches the encoders that convert it themselves.
    RasterImage video(Yuv420Full, 4, 2);
    video.FillColour(colors::White);
    EXPECT_EQ(PixelsOf(LoadImageFromMemory(Ras, SaveImageToMemory(video, Ras))), Argbs(8, W));

    // A greymap of an Rgb24 source takes its red channel as the grey, and one of Bgr24 the weighted sum.
    ImageSaveOptions greymap;
    greymap.pnm.kind = PnmKind::RawGreymap;
    RasterImage rgb(Rgb24, 1, 1);
    rgb.SetPixel(0, 0, Color{200, 10, 0});
    EXPECT_EQ(Encoded(rgb, Pgm, greymap), ByteString("P5\n1 1\n255\n\xC8"));
    RasterImage bgr(Bgr24, 1, 1);
    bgr.SetPixel(0, 0, Color{200, 10, 0});
    EXPECT_EQ(Encoded(bgr, Pgm, greymap), ByteString("P5\n1 1\n255\n\x41"));
}

TEST(ImageCodecs, WriteTheirRunsAndKinds) {
    RasterImage flat(Bgr24, 130, 1);
    flat.FillColour({200, 200, 200});
    EXPECT_EQ(Encoded(flat, Tga), Hex("00000B 0000000000 00000000 8200 0100 08 20 FFC8 01C8C8"));
    // Three colours: a colour-mapped file whose palette is in ascending order of the colours' 32-bit values, blue
    // before green before red. Rows without runs are still packed, as the plain size they must stay under counts the
    // palette too.
    ByteBuffer threeColours;
    for (int y = 0; y < 3; ++y) {
        for (const uint32_t c : {R, G, B, R})
            threeColours.insert(threeColours.end(), {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16)});
    }
    EXPECT_EQ(
        Encoded(ImageOfBytes(Bgr24, 4, 3, threeColours), Tga),
        Hex("000109 0000 0300 18 00000000 0400 0300 08 20 FF0000 00FF00 0000FF 0302010002 0302010002 0302010002"));
    EXPECT_EQ(Encoded(flat, Pcx).substr(128, 6), Hex("FFC8 FFC8 C4C8"));
    EXPECT_EQ(Encoded(flat, Wbmp).substr(0, 5), Hex("0000 8102 01"));
    for (const auto& [width, header] : {std::pair{127, Hex("0000 7F 01")}, {200, Hex("0000 8148 01")}}) {
        EXPECT_EQ(Encoded({Bgr24, width, 1}, Wbmp).substr(0, header.size()), header) << width;
    }

    const RasterImage greys = ImageOfBytes(Bgr24, 3, 1, {0, 0, 0, 128, 128, 128, 255, 255, 255});
    EXPECT_EQ(Encoded(greys, Pgm), "P6\n3 1\n255\n" + Hex("000000 808080 FFFFFF"));
    // A kind beyond the six is a bitmap, greymap or pixmap by the remainder of its digit.
    for (const auto& [kind, expected] : {std::pair{PnmKind::PlainBitmap, ByteString("P1\n3 1\n1 0 0\n")},
                                         {PnmKind::PlainGreymap, "P2\n3 1\n255\n0 128 255\n"},
                                         {PnmKind::PlainPixmap, "P3\n3 1\n255\n0 0 0 128 128 128 255 255 255\n"},
                                         {PnmKind::RawBitmap, "P4\n3 1\n\x80"},
                                         {PnmKind::RawGreymap, "P5\n3 1\n255\n" + Hex("0080FF")},
                                         {PnmKind{6}, "P7\n3 1\n\x80"}}) {
        ImageSaveOptions options;
        options.pnm.kind = kind;
        EXPECT_EQ(Encoded(greys, Pnm, options), expected) << static_cast<int>(kind);
    }
    // A Sun raster row of an odd width ends in one padding byte; the header gives the data's real length.
    EXPECT_EQ(Encoded(greys, Ras),
              Words(std::endian::big, {0x59A66A95, 3, 1, 24, 10, 1, 0, 0}) + Hex("000000 808080 FFFFFF 00"));
    // A 16-bit picture is converted first: its blue of 7 widens to 57 by repeating its top bits, not to the nearest 58.
    EXPECT_EQ(Encoded(ImageOfBytes(Rgb565, 1, 1, {0x07, 0x00}), Ras).substr(32), Hex("390000 00"));
    for (const ImageType type : {Tga, Pcx}) EXPECT_EQ(Encoded({Bgr24, 65536, 1}, type), "");
}

TEST(ImageCodecs, PcxKeepsDotsPerInchAndPadsOddPlaneLines) {
    // 300 dots per inch both ways, an indexed picture whose palette ends after its first entry.
    ByteString file = PcxFile(8, 2, 2, "0001 0C FFFFFF");
    file.replace(12, 4, Hex("2C01 2C01"));
    const RasterImage decoded = LoadImageFromMemory(Pcx, AsBytes(file));
    EXPECT_EQ(PixelsOf(decoded), (Argbs{W, K}));
    const ImageInfo& info = decoded.Info();
    EXPECT_EQ(std::tuple(info.resolutionX, info.resolutionY, info.aspectX, info.aspectY),
              std::tuple(11811, 11811, 1, 1));

    RasterImage image = ImageOfBytes(Bgr24, 3, 1, {100, 200, 30, 5, 7, 30, 5, 7, 30});
    image.SetResolution(11811, 11811);
    const ByteString encoded = Encoded(image, Pcx);
    ASSERT_EQ(encoded.size(), 128u + 12);
    ByteString header = Hex("0A050108 0000 0000 0200 0000 2B01 2B01");  // 299 dots per inch.
    header.resize(128);
    header[65] = 3;
    header.replace(66, 4, Hex("0400 0100"));
    EXPECT_EQ(encoded.substr(0, 128), header);
    // Red, green and blue plane lines, each with its padding byte.
    EXPECT_EQ(encoded.substr(128), Hex("C31E00 C1C8 C207 00 64 C205 00"));
}

/// Counts the reads that find the data at its end.
class EndCountingReader final : public ByteSource {
public:
    explicit EndCountingReader(ByteSpan bytes) : inner_(bytes) {}

    size_t Read(void* destination, size_t count) override {
        const size_t read = inner_.Read(destination, count);
        readsAtEnd += count > 0 && read == 0;
        return read;
    }
    bool SeekTo(uint64_t position) override { return inner_.SeekTo(position); }
    uint64_t Tell() const override { return inner_.Tell(); }
    uint64_t Size() const override { return inner_.Size(); }

    size_t readsAtEnd = 0;

private:
    MemoryReader inner_;
};

TEST(ImageCodecs, PcxDataThatEndsBetweenRunsLeavesTheRowsLeftBlackAtOnce) {
    // Three planes of four bytes and a hundred rows, of which only the first is in the data.
    ByteString file = PcxFile(8, 4, 4, "C401 C402 C403");
    file[10] = 99;
    file[65] = 3;
    EndCountingReader source(AsBytes(file));
    RasterImage image;
    DecodeRequest request{source, image};
    PlainTaskContext task;
    ASSERT_EQ(DecodeImage(task, Pcx, request), TaskResult::Done);
    Argbs expected(400, K);
    std::fill_n(expected.begin(), 4, 0xFF010203);
    EXPECT_EQ(PixelsOf(image), expected);
    // The black is not made up from one failed read after another: a large picture would take seconds so.
    EXPECT_LT(source.readsAtEnd, 100u);
}

TEST(ImageCodecs, EncodersReportTheirShareOfTheProgress) {
    const auto encode = [](const RasterImage& image, RecordingTask& task) {
        MemorySink sink;
        EXPECT_EQ(EncodeImage(task, Tga, {image, sink}), TaskResult::Done);
        return sink.Take();
    };
    // The passes take thirds of 0.333 each.
    constexpr double third = 0.333;
    // Greyscale runs of three: the packets take two bytes for every three pixels.
    RasterImage stripes(Bgr24, 300, 100);
    for (int y = 0; y < stripes.Height(); ++y) {
        for (int x = 0; x < stripes.Width(); ++x) stripes.SetPixel(x, y, x / 3 % 2 ? colors::White : colors::Black);
    }
    RecordingTask packed;
    const size_t packets = encode(stripes, packed).size() - 18;
    std::vector<double> written;
    std::ranges::copy_if(packed.progress, std::back_inserter(written), [](double p) { return p > third + 1e-9; });
    ASSERT_EQ(written.size(), (packets + 8191) / 8192);
    EXPECT_NEAR(written.front(), 2 * third + 8192.0 / static_cast<double>(packets) * third, 1e-9);
    EXPECT_NEAR(written.back(), 3 * third, 1e-9);

    // Packets that would not be smaller give way to plain pixels, gathered in the second third and written in
    // pieces in the last.
    RecordingTask plain;
    const ByteBuffer file = encode(PatternImage(Bgr24, 100, 30), plain);
    EXPECT_EQ(file[2], 2);
    EXPECT_TRUE(std::ranges::is_sorted(plain.progress));
    EXPECT_NEAR(plain.progress.back(), 3 * third, 1e-9);
    const auto firstPlain = std::ranges::find_if(plain.progress, [](double p) { return p > third + 1e-9; });
    ASSERT_NE(firstPlain, plain.progress.end());
    EXPECT_NEAR(*firstPlain, third + third / 30, 1e-9);
    std::vector<double> plainPieces;
    std::ranges::copy_if(plain.progress, std::back_inserter(plainPieces),
                         [](double p) { return p > 2 * third + 1e-9; });
    // 9,000 bytes of values: a piece of 8,192 and the rest.
    ASSERT_EQ(plainPieces.size(), 2u);
    EXPECT_NEAR(plainPieces.front(), 2 * third + 8192.0 / 9000 * third, 1e-9);

    // A bitmap's rows take the last four fifths, after the change of depth, each reported once written.
    RecordingTask bitmap;
    MemorySink sink;
    ASSERT_EQ(EncodeImage(bitmap, Bmp, {PatternImage(Bgr24, 3, 4), sink}), TaskResult::Done);
    ASSERT_EQ(bitmap.progress.size(), 4u);
    for (size_t row = 0; row < 4; ++row) EXPECT_NEAR(bitmap.progress[row], 0.2 + 0.2 * double(row + 1), 1e-9);
    RecordingTask stopped;
    stopped.cancelAtProgress = 0.4;
    MemorySink cutBitmap;
    EXPECT_EQ(EncodeImage(stopped, Bmp, {PatternImage(Bgr24, 3, 4), cutBitmap}), TaskResult::Cancelled);
    EXPECT_EQ(cutBitmap.Take().size(), 54u + 12);  // The headers and the bottom row.
    // The file layer names itself before the bitmap inside it does.
    EXPECT_EQ(bitmap.statusTexts, (StringList{L"BMP afbeelding coderen", L"DIB afbeelding coderen"}));
    RecordingTask reading;
    const ByteBuffer stored = sink.Take();
    MemoryReader source(stored);
    RasterImage image;
    DecodeRequest request{source, image};
    ASSERT_EQ(DecodeImage(reading, Bmp, request), TaskResult::Done);
    EXPECT_EQ(reading.statusTexts, (StringList{L"BMP afbeelding decoderen", L"DIB afbeelding decoderen"}));
}

// The bitmap inside a BMP file stands alone too: written without the file's header, it reads back with its pixels
// after its own header. Only the kinds of 32 and 24 bits are written.
TEST(ImageCodecs, WriteAndReadTheBitmapInsideABmpFile) {
    const RasterImage image = PatternImage(Bgr24, 3, 2);
    for (const int32_t kind : {0, 1, 2, 3, -1, 12}) {
        RecordingTask task;
        MemorySink sink;
        int32_t entries = 7;
        const TaskResult written = EncodeDib(task, image, kind, sink, entries);
        if (kind < 0 || kind > 2) {
            EXPECT_EQ(written, TaskResult::Failed) << kind;
            continue;
        }
        ASSERT_EQ(written, TaskResult::Done) << kind;
        EXPECT_EQ(entries, 0);
        const ByteBuffer bytes = sink.Take();
        EXPECT_EQ(bytes.size(), (kind == 0 ? 124u : 40u) + 2 * 12) << kind;
        MemoryReader reader(bytes);
        RasterImage read;
        DecodeRequest request{reader, read};
        ASSERT_EQ(DecodeDib(task, request, 0), TaskResult::Done) << kind;
        EXPECT_EQ(PixelsOf(read), PixelsOf(image)) << kind;
        EXPECT_EQ(request.sourceBits, kind == 0 ? 32 : 24);
    }
}

TEST(ImageCodecs, BitmapsReportAsTheFractionDoneGrows) {
    // 151 rows: every second row brings a hundredth, and the last row does not; nothing reports the end.
    const ByteString rows(151, '\x80');
    ByteString bitmapRows;
    for (const char row : rows) bitmapRows += ByteString{row, 0, 0, 0};
    ByteString pcx = PcxFile(1, 8, 1, "") + rows;
    pcx[10] = static_cast<char>(150);  // The last row.
    ByteString psd = PsdFile(1, 1, 8, 1, "0000") + rows;
    ByteString rasRows;
    for (const char row : rows) rasRows += ByteString{row, 0};
    psd.replace(14, 4, Words(std::endian::big, {151}));
    for (const auto& [type, file] : {std::pair{Pbm, "P4 8 151\n" + rows},
                                     {Ras, RasFile(8, 151, 1, 1, 0, "") + rasRows},
                                     {Wbmp, Hex("0000 08 8117") + rows},
                                     {Bmp, BmpFile(8, 151, 1, 0, 2, "00000000 FFFFFF00") + bitmapRows},
                                     {Pcx, pcx},
                                     {Psd, psd},
                                     {Tga, Hex("000003 0000000000 00000000 0100 9700 08 20") + rows}}) {
        RecordingTask task;
        MemoryReader source(AsBytes(file));
        RasterImage image;
        DecodeRequest request{source, image};
        ASSERT_EQ(DecodeImage(task, type, request), TaskResult::Done) << static_cast<int>(type);
        ASSERT_EQ(task.progress.size(), 76u) << static_cast<int>(type);
        EXPECT_EQ(task.progress.front(), 0);
        EXPECT_NEAR(task.progress[1], 2.0 / 151, 1e-9);
        EXPECT_NEAR(task.progress.back(), 150.0 / 151, 1e-9);

        // A stop asked for on seeing the 38th report, after row 76: the Photoshop reader asks right after reporting,
        // the targa and Sun raster readers only before the next report, two rows on.
        if (type != Psd && type != Tga && type != Ras) continue;
        RecordingTask stopping;
        stopping.cancelAtProgress = 0.5;
        MemoryReader cut(AsBytes(file));
        DecodeRequest stopped{cut, image};
        ASSERT_EQ(DecodeImage(stopping, type, stopped), TaskResult::Cancelled) << static_cast<int>(type);
        EXPECT_EQ(cut.Remaining() / (type == Ras ? 2 : 1), type == Psd ? 151u - 76 : 151u - 78)
            << static_cast<int>(type);
    }
    // A stop asked for on seeing the first report, 0: the targa and WBMP readers stop before the first row; the Sun
    // raster reader first reads a row, so that a file without one is refused and one of two stops with the second
    // unread.
    for (const auto& [type, file, result, unread] :
         {std::tuple{Tga, Hex("000003 0000000000 00000000 0100 0200 08 20"), TaskResult::Cancelled, size_t{0}},
          {Wbmp, Hex("0000 08 02"), TaskResult::Cancelled, 0},
          // Before the picture is made: one that its data could not fill is not looked at.
          {Wbmp, Hex("0000 8F7F 01"), TaskResult::Cancelled, 0},
          {Ras, RasFile(8, 2, 1, 1, 0, ""), TaskResult::Failed, 0},
          {Ras, RasFile(8, 2, 1, 1, 0, "8000 8000"), TaskResult::Cancelled, 2}}) {
        RecordingTask stopped;
        stopped.cancelAtProgress = 0;
        MemoryReader source(AsBytes(file));
        RasterImage image;
        DecodeRequest request{source, image};
        EXPECT_EQ(DecodeImage(stopped, type, request), result) << static_cast<int>(type);
        EXPECT_EQ(source.Remaining(), unread) << static_cast<int>(type);
    }
    // The anymap and PCX writers report after every row; the anymap writer stops there when told to. The Sun raster
    // writer reports nothing and does not stop.
    for (const auto& [type, expected] :
         {std::pair{Ppm, std::vector{1.0 / 3, 2.0 / 3, 1.0}}, {Pcx, {1.0 / 3, 2.0 / 3, 1.0}}, {Ras, {}}}) {
        RecordingTask writing;
        writing.cancelled = type == Ras;
        MemorySink sink;
        ASSERT_EQ(EncodeImage(writing, type, {PatternImage(Bgr24, 2, 3), sink}), TaskResult::Done);
        EXPECT_EQ(writing.progress, expected) << static_cast<int>(type);
    }
    // The targa writer's run-length pass reports the index of each row it has packed, in the first third. Where the
    // packets grow too large the plain values take the second third, reported after each row; writing takes the last.
    RasterImage flat(Bgr24, 4, 3);
    flat.FillColour({200, 10, 10});
    constexpr double third = 0.333;
    for (const auto& [image, expected, type] :
         {std::tuple{flat, std::vector{0.0, third / 3, 2 * third / 3, 3 * third}, 9},
          {PatternImage(Bgr24, 2, 3),
           {0.0, third / 3, third + third / 3, third + 2 * third / 3, 2 * third, 3 * third},
           2}}) {
        RecordingTask targa;
        MemorySink targaSink;
        ASSERT_EQ(EncodeImage(targa, Tga, {image, targaSink}), TaskResult::Done);
        ASSERT_EQ(targa.progress.size(), expected.size()) << ::testing::PrintToString(targa.progress);
        for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(targa.progress[i], expected[i], 1e-9);
        EXPECT_EQ(targaSink.Take()[2], type);  // Colour-mapped and run-length coded, or plain true colour.
    }
    RecordingTask cancelling;
    cancelling.cancelAtProgress = 0.5;
    MemorySink cut;
    EXPECT_EQ(EncodeImage(cancelling, Ppm, {PatternImage(Bgr24, 2, 3), cut}), TaskResult::Cancelled);
    EXPECT_EQ(cut.Take().size(), ByteString("P6\n2 3\n255\n").size() + 2 * 6);
}

TEST(ImageCodecs, AnymapsReportAfterEachHundredthOfTheRows) {
    const auto decode = [](RecordingTask& task, const ByteString& file) {
        MemoryReader source(AsBytes(file));
        RasterImage image;
        DecodeRequest request{source, image};
        return DecodeImage(task, Pgm, request);
    };
    ByteString plainSamples;
    for (int row = 0; row < 250; ++row) plainSamples += "7 ";
    // 250 rows go in steps of 3: 83 whole steps, and the end.
    for (const ByteString& file : {"P5 1 250 255\n" + ByteString(250, '\x80'), "P2 1 250 255\n" + plainSamples}) {
        RecordingTask task;
        ASSERT_EQ(decode(task, file), TaskResult::Done) << file.substr(0, 2);
        ASSERT_EQ(task.progress.size(), 85u) << file.substr(0, 2);
        EXPECT_EQ(task.progress.front(), 0);
        EXPECT_NEAR(task.progress[1], 3.0 / 250, 1e-9);
        EXPECT_NEAR(task.progress[83], 249.0 / 250, 1e-9);
        EXPECT_EQ(task.progress.back(), 1);
    }
    // The task is asked once more after the last step, so a stop asked for during the last rows is heeded.
    RecordingTask cancelling;
    cancelling.cancelAtProgress = 0.985;
    EXPECT_EQ(decode(cancelling, "P5 1 100 255\n" + ByteString(100, '\x80')), TaskResult::Cancelled);
}

TEST(PsdDocument, WritesLayersInOrderAndRefusesWhatComesOutOfTurn) {
    const RasterImage first = PatternImage(Bgra32, 6, 2);
    const RasterImage second = PatternImage(Bgr24, 6, 2);
    MemorySink sink;
    PsdDocument document(sink);
    PlainTaskContext task;
    using enum TaskResult;
    EXPECT_EQ(document.SetSize(task, first), Done);
    EXPECT_EQ(document.SetSize(task, first), Failed);
    EXPECT_EQ(document.WriteMerged(task, first), Failed);  // Before any layer.
    for (const PixelFormat format : {Xrgb1555, Yuv420, Indexed8}) {
        EXPECT_EQ(document.AddLayer(task, RasterImage(format, 6, 2)), Failed) << static_cast<int>(format);
    }
    EXPECT_EQ(document.AddLayer(task, first), Done);
    EXPECT_EQ(document.AddLayer(task, second), Done);
    EXPECT_EQ(document.WriteNextLayer(task, PatternImage(Bgra32, 5, 2)), Failed);  // Not the layer that was added.
    EXPECT_EQ(document.WriteNextLayer(task, first), Done);
    EXPECT_EQ(document.AddLayer(task, second), Failed);
    EXPECT_EQ(document.WriteMerged(task, first), Failed);  // One layer is still to come.
    EXPECT_EQ(document.WriteNextLayer(task, second), Done);
    EXPECT_EQ(document.WriteNextLayer(task, second), Failed);
    EXPECT_EQ(document.WriteMerged(task, second), Done);
    EXPECT_EQ(document.WriteMerged(task, second), Failed);

    const ByteBuffer file = sink.Take();
    EXPECT_EQ(ByteString(AsText(file).substr(42, 2)), Hex("0002"));  // The layer count.
    EXPECT_NE(AsText(file).find("Laag 1"), std::string_view::npos);
    EXPECT_EQ(PixelsOf(LoadImageFromMemory(Psd, file)), PixelsOf(second));
}

TEST(ImageCodecs, PsdSidesReachThirtyThousand) {
    for (const int width : {30'000, 30'001}) {
        const ByteString file = PsdFile(1, width, 8, 1, "0000") + ByteString(static_cast<size_t>(width), '\xFF');
        EXPECT_EQ(LoadImageFromMemory(Psd, AsBytes(file)).IsValid(), width == 30'000) << width;
    }
}

TEST(ImageCodecs, PsdOfASmallImageHasOneLayerAndStoresItsPlanesRaw) {
    const ByteString file = Encoded(PatternImage(Bgr24, 2, 2), Psd);
    // A name of 6 bytes padded by one, 6 units of UTF-16, and four planes of 4 bytes.
    constexpr uint32_t sectionLength = 6 + 111 + 6 + 1 + 2 * 6 + 4 * 4;
    EXPECT_EQ(file.substr(12, 2), Hex("0004"));
    EXPECT_EQ(file.substr(34, 10), Words(std::endian::big, {sectionLength, sectionLength - 4}) + Hex("0001"));
    EXPECT_NE(file.find(ByteString("\x06Laag 0\0", 8)), ByteString::npos);
    ASSERT_EQ(file.size(), 34 + 4 + sectionLength + 2 + 16);
    EXPECT_EQ(file.substr(file.size() - 18, 2), Hex("0000"));
    EXPECT_EQ(PixelsOf(LoadImageFromMemory(Psd, AsBytes(file))), PixelsOf(PatternImage(Bgr24, 2, 2)));
}

TEST(ImageCodecs, PsdWriterGivesEachStepItsRangeAndStopsBetweenThem) {
    // Sizing ends at 0.1, adding the layer at 0.4, writing it at 0.7 and the merged image at 1.
    RecordingTask task;
    MemorySink sink;
    ASSERT_EQ(EncodeImage(task, Psd, {PatternImage(Bgr24, 20, 10), sink}), TaskResult::Done);
    EXPECT_TRUE(std::ranges::is_sorted(task.progress));
    for (const double end : {0.1, 0.4, 0.7, 1.0}) {
        EXPECT_TRUE(std::ranges::any_of(task.progress, [&](double p) { return std::abs(p - end) < 1e-9; })) << end;
    }
    EXPECT_EQ(task.statusTexts, (StringList{L"PSD afbeelding coderen", L"PSD afbeelding coderen"}));
    // A stop asked for once the layer is added comes before anything is written.
    RecordingTask stopping;
    stopping.cancelAtProgress = 0.4 - 1e-9;
    MemorySink nothing;
    EXPECT_EQ(EncodeImage(stopping, Psd, {PatternImage(Bgr24, 20, 10), nothing}), TaskResult::Cancelled);
    EXPECT_TRUE(nothing.Take().empty());
}

TEST(ImageCodecs, SaveOptionsStartWithTheirDefaults) {
    const ImageSaveOptions options;
    EXPECT_EQ(options.jpegQuality, 100);
    EXPECT_EQ(options.bmp.depth, BmpSaveOptions::Depth::TrueColour);
    EXPECT_EQ(options.bmp.background.Argb(), 0xFFFFFFFFu);
    EXPECT_EQ(options.png.paletteSize, 0);
    EXPECT_TRUE(options.png.keepAlpha);
    EXPECT_EQ(options.png.background.Argb(), 0xFFFFFFFFu);
    EXPECT_EQ(options.png.lastByte, 1);
    EXPECT_EQ(options.tiff.paletteSize, 0);
    EXPECT_EQ(options.tiff.flag, 1);
    EXPECT_EQ(options.tiff.background.Argb(), 0xFFFFFFFFu);
    EXPECT_EQ(options.pnm.kind, PnmKind::RawPixmap);
    EXPECT_EQ(options.pnm.blackThreshold, 32);
    EXPECT_EQ(options.pgf.mode, 0);
    EXPECT_EQ(options.pgf.level, 1);
}

TEST(ImageCodecs, TreatAlphaAsTheOptionsSay) {
    const RasterImage shade = ImageOfBytes(Bgra32, 1, 1, {0, 0, 0, 128});
    const auto reloaded = [&](ImageType type, const ImageSaveOptions& options) {
        return PixelsOf(LoadImageFromMemory(type, SaveImageToMemory(shade, type, options)));
    };
    ImageSaveOptions options;
    EXPECT_EQ(reloaded(Bmp, options), Argbs{0xFF7E7E7E});
    options.bmp.depth = BmpSaveOptions::Depth::HighColour;
    EXPECT_EQ(reloaded(Bmp, options), Argbs{0xFF7B7D7B});
    options.bmp.depth = BmpSaveOptions::Depth::TrueColourWithAlpha;
    EXPECT_EQ(reloaded(Bmp, options), Argbs{0x80000000});
    options.bmp.depth = BmpSaveOptions::Depth{3};
    EXPECT_EQ(SaveImageToMemory(shade, Bmp, options), ByteBuffer());
    options.png = {0, false, Color{255, 0, 0}};
    EXPECT_EQ(reloaded(Png, options), Argbs{0xFF7F0000});
    options.png = {.keepAlpha = false};
    EXPECT_EQ(reloaded(Png, options), Argbs{0xFF000000});
    // Four bytes 255 (opaque white) stand for no background; the last byte changes nothing.
    options.png = {.keepAlpha = false, .background = colors::White, .lastByte = 0};
    EXPECT_EQ(reloaded(Png, options), Argbs{0xFF000000});
    EXPECT_EQ(reloaded(Png, {}), Argbs{0x80000000});

    // Without room for the flattened copy the picture is saved as it stands.
    RasterImage large(Bgra32, 600, 600);
    large.FillColour({0, 0, 0, 128});
    ByteBuffer saved;
    {
        const ScopedAvailableMemory memory({2'000'000});
        saved = SaveImageToMemory(large, Png, options);
    }
    EXPECT_EQ(LoadImageFromMemory(Png, saved).Pixel(599, 599).Argb(), 0x80000000u);
}

TEST(ImageCodecs, KeepTheResolution) {
    RasterImage image(Bgr24, 2, 2);
    image.SetResolution(3938, 7876);
    for (const ImageType type : {Bmp, Pcx, Png, Tiff, Jpeg}) {
        const ImageInfo info = LoadImageFromMemory(type, SaveImageToMemory(image, type)).Info();
        EXPECT_NEAR(info.resolutionX, 3938, 2) << static_cast<int>(type);
        EXPECT_NEAR(info.resolutionY, 7876, 2) << static_cast<int>(type);
    }
}

TEST(ImageCodecs, GdiPlusFilesTellTheBitsTheyStoreAndTheShapeOfTheirPixels) {
    struct Case {
        ImageType type;
        PixelFormat saved;
        PixelFormat decoded;
        int bits;
    };
    for (const Case& test : {Case{Png, Bgr24, Bgr24, 24}, Case{Png, Bgra32, Bgra32, 32}, Case{Gif, Bgr24, Bgr24, 8},
                             Case{Jpeg, Bgra32, Bgr24, 24}, Case{Tiff, Bgra32, Bgra32, 32}}) {
        RasterImage image = PatternImage(test.saved, 3, 2);
        image.SetResolution(3780, 7560);
        const ByteBuffer file = SaveImageToMemory(image, test.type);
        MemoryReader source(file);
        RasterImage decoded;
        DecodeRequest request{source, decoded};
        PlainTaskContext task;
        ASSERT_EQ(DecodeImage(task, test.type, request), TaskResult::Done) << static_cast<int>(test.type);
        EXPECT_EQ(decoded.Format(), test.decoded) << static_cast<int>(test.type);
        EXPECT_EQ(request.sourceBits, test.bits) << static_cast<int>(test.type);
        if (test.type == Png) {
            // Pixels twice as tall as they are wide.
            EXPECT_EQ(decoded.Info().resolutionX, 3780);
            EXPECT_EQ(decoded.Info().resolutionY, 7560);
            EXPECT_EQ(decoded.Info().aspectX, 2);
            EXPECT_EQ(decoded.Info().aspectY, 1);
        }
    }
}

TEST(ImageCodecs, GdiPlusDecodesInBandsAskingTheTaskAfterEach) {
    // A hundredth of the rows, but at least 32: bands end at rows 32, 64, 96 and 100.
    const ByteBuffer file = SaveImageToMemory(PatternImage(Bgr24, 3, 100), Png);
    const auto decode = [&](RecordingTask& task) {
        MemoryReader source(file);
        RasterImage decoded;
        DecodeRequest request{source, decoded};
        return DecodeImage(task, Png, request);
    };
    const std::vector<double> bandEnds{0, 0.32, 0.64, 0.96, 1};
    for (const double cancelAt : {2.0, 0.64, 1.0}) {
        RecordingTask task;
        task.cancelAtProgress = cancelAt;
        // Asked after the last band too, so a cancel that comes with its report is only seen when all is done.
        EXPECT_EQ(decode(task), cancelAt < 1 ? TaskResult::Cancelled : TaskResult::Done) << cancelAt;
        const size_t reports = cancelAt < 1 ? 3 : bandEnds.size();
        ASSERT_EQ(task.progress.size(), reports) << cancelAt;
        for (size_t at = 0; at < reports; ++at) EXPECT_NEAR(task.progress[at], bandEnds[at], 1e-9) << cancelAt;
    }
}

TEST(ImageCodecs, DitherKeepsBrightness) {
    RasterImage grey(Bgr24, 101, 100);
    const auto whites = [&](uint8_t level) {
        grey.FillColour({level, level, level});
        return std::ranges::count(PixelsOf(LoadImageFromMemory(Wbmp, SaveImageToMemory(grey, Wbmp))), W);
    };
    EXPECT_NEAR(whites(128), 5050, 500);
    // Near black and near white leave nothing to chance.
    EXPECT_EQ(whites(25), 0);
    EXPECT_EQ(whites(230), 10100);
    grey.FillColour({128, 128, 128});
    EXPECT_NE(SaveImageToMemory(grey, Wbmp), SaveImageToMemory(grey, Wbmp));
}

TEST(ImageCodecs, ReportFailureButNotRefusalOrCancellation) {
    const ByteBuffer file = SaveImageToMemory(PatternImage(Bgr24, 4, 300), Tga);
    const auto decode = [&](RecordingTask& task, ImageType type) {
        MemoryReader source(file);
        RasterImage image;
        DecodeRequest request{source, image};
        return DecodeImage(task, type, request);
    };
    RecordingTask task;
    EXPECT_EQ(decode(task, Apng), TaskResult::Failed);
    EXPECT_EQ(decode(task, ImageType{-1}), TaskResult::Failed);
    EXPECT_EQ(decode(task, Pgm), TaskResult::Failed);
    task.cancelAtProgress = 0.5;
    EXPECT_EQ(decode(task, Tga), TaskResult::Cancelled);
    EXPECT_EQ(task.errors, StringList{L"De afbeelding kon niet worden geladen."});
    // The anymap decoder sets its text again, for those who call it without the dispatch.
    EXPECT_EQ(task.statusTexts,
              (StringList{L"PNM afbeelding decoderen", L"PNM afbeelding decoderen", L"TGA afbeelding decoderen"}));

    // A TIFF that GDI+ cannot read, cancelled meanwhile, goes to no camera-raw converter and is not reported.
    struct CancelledOnceStarted : RecordingTask {
        void SetStatusText(std::wstring_view text, int depth) override {
            RecordingTask::SetStatusText(text, depth);
            cancelled = true;
        }
    } started;
    const ByteBuffer unreadable(64, 0x5A);
    MemoryReader unreadableSource(unreadable);
    RasterImage unread;
    DecodeRequest unreadRequest{unreadableSource, unread};
    EXPECT_EQ(DecodeImage(started, Tiff, unreadRequest), TaskResult::Cancelled);
    EXPECT_TRUE(started.errors.empty());

    // A sink that has already failed is refused before any encoder runs.
    MemorySink broken;
    ASSERT_FALSE(broken.SeekTo(1));
    RecordingTask quiet;
    EXPECT_EQ(EncodeImage(quiet, Tga, {PatternImage(Bgr24, 2, 2), broken}), TaskResult::Failed);
    EXPECT_TRUE(quiet.errors.empty());
    EXPECT_TRUE(quiet.statusTexts.empty());
}

}  // namespace
}  // namespace vesk
