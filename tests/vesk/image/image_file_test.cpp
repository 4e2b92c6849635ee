#include <numeric>

#include "test_images.h"
#include "tests/fixtures/vesk/core/recording_task.h"
#include "tests/fixtures/vesk/core/temp_folder.h"
#include "vesk/core/byte_stream.h"
#include "vesk/core/components.h"
#include "vesk/core/data_folders.h"
#include "vesk/core/file.h"
#include "vesk/core/file_stream.h"
#include "vesk/core/folder.h"
#include "vesk/core/memory.h"
#include "vesk/core/path.h"
#include "vesk/core/scope.h"
#include "vesk/core/web_encoding.h"
#include "vesk/image/components/pgf_stream.h"
#include "vesk/image/image_codec.h"
#include "vesk/image/image_components.h"
#include "vesk/image/image_conversion.h"
#include "vesk/image/image_loading.h"
#include "vesk/image/image_saving.h"

namespace vesk {
namespace {

using enum PixelFormat;

TEST(ImageType, FollowsTheExtension) {
    EXPECT_EQ(ImageTypeFromExtension(L"a.b\\photo.JPEG"), ImageType::Jpeg);
    EXPECT_EQ(ImageTypeFromExtension(L"x.svgz"), ImageType::Svg);
    EXPECT_EQ(ImageTypeFromExtension(L"x.apng"), std::nullopt);
    EXPECT_EQ(ImageTypeFromExtension(L"png"), std::nullopt);
}

TEST(ImageType, MemoryTakesOnlyTheShortCodes) {
    EXPECT_EQ(ImageCodeToType(ImageCode::Jpeg), ImageType::Jpeg);
    EXPECT_EQ(ImageCodeToType(ImageCode::Wbmp), ImageType::Wbmp);
    EXPECT_EQ(ImageCodeToType(ImageCode{15}), std::nullopt);
    EXPECT_EQ(ImageTypeToCode(ImageType::Svg), ImageCode::Svg);
    const RasterImage image = PatternImage(Bgr24, 2, 2);
    for (const ImageType type : {ImageType::Pgf, ImageType::Apng, ImageType::Dng}) {
        EXPECT_EQ(ImageTypeToCode(type), std::nullopt);
        EXPECT_TRUE(SaveImageToMemory(image, type).empty());
    }
    EXPECT_EQ(PixelsOf(LoadImageFromMemory(ImageType::Bmp, SaveImageToMemory(image, ImageType::Bmp))), PixelsOf(image));
}

TEST(ImageType, FillsFileDialogs) {
    const auto listed = [](const ImageFileFilter& filter) {
        WideString text;
        for (const ImageFilterEntry& entry : filter.entries) {
            if (!entry.pattern.empty()) text += entry.description + L'\0' + entry.pattern + L'\0';
        }
        return text;
    };
    const auto descriptionsStarting = [](const ImageFileFilter& filter, std::wstring_view start) {
        return std::ranges::count_if(filter.entries,
                                     [&](const auto& entry) { return entry.description.starts_with(start); });
    };

    // Every type but SVG, headed by all images; APNG has no extension, so no pattern and no place in the text.
    const ImageFileFilter open = BuildImageFileFilter(ImageAccess::Open);
    EXPECT_EQ(open.entries.size(), 34u);
    EXPECT_EQ(open.entries[0].type, std::nullopt);
    EXPECT_EQ(open.entries[0].description, L"Alle afbeeldingen");
    EXPECT_EQ(Split(open.entries[0].pattern, L';').size(), 42u);
    EXPECT_EQ(descriptionsStarting(open, L"Portable Anymap"), 4);
    EXPECT_EQ(descriptionsStarting(open, L"Scalable"), 0);
    EXPECT_EQ(descriptionsStarting(open, L"Raw Digitale Foto (*.raw)"), 1);
    const auto apng = std::ranges::find(open.entries, std::optional(ImageType::Apng), &ImageFilterEntry::type);
    ASSERT_NE(apng, open.entries.end());
    EXPECT_EQ(apng->description, L"Animated Portable Network Graphics ()");
    EXPECT_FALSE(apng->IsListed());
    EXPECT_EQ(open.text, listed(open));
    EXPECT_EQ(open.text.find(L"Animated"), WideString::npos);

    const ImageFileFilter save = BuildImageFileFilter(ImageAccess::Save);
    EXPECT_EQ(save.entries.size(), 16u);
    EXPECT_EQ(descriptionsStarting(save, L"Alle"), 0);
    EXPECT_EQ(descriptionsStarting(save, L"Animated"), 1);
    for (const auto& entry : save.entries)
        EXPECT_EQ(entry.description.find(L"Digita"), WideString::npos) << entry.description;
    EXPECT_EQ(save.text, listed(save));
    const StringList texts = Split(save.text, L'\0');
    EXPECT_EQ(texts[0], L"Adobe Photoshop-document (*.psd)");
    EXPECT_EQ(texts[6], L"Joint Photographic Experts Group (*.jpg;*.jpeg;*.jpe;*.jfif)");
    EXPECT_EQ(texts[7], L"*.jpg;*.jpeg;*.jpe;*.jfif");
}

class ImageFile : public testing::Test {
protected:
    TempFolder folder;
    RecordingTask task;
};

TEST_F(ImageFile, SaysWhyItCannotBeLoaded) {
    const auto writable = [](ImageType type, ImageAccess) { return DescribeImageType(type).canWrite; };
    for (const auto& [path, message] :
         {std::pair{folder.Path(L"none.png"), L"Het bestand kon niet worden gevonden."},
          {folder.Write(L"a.txt", "x"), L"Het bestandsformaat wordt niet herkend."},
          {folder.Write(L"a.dng", "x"), L"Het bestandsformaat wordt niet ondersteund."},
          {folder.Write(L"a.ppm", "P6 2 2 255 abcdefg"), L"De afbeelding kon niet worden geladen."}}) {
        task.errors.clear();
        ImageFileRequest request{path, 0, writable};
        EXPECT_EQ(OpenImageFile(task, request), TaskResult::Failed);
        EXPECT_FALSE(request.image.IsValid());
        EXPECT_EQ(task.errors, StringList{message});
    }
    EXPECT_EQ(task.statusTexts[0], L"none.png Laden");
}

TEST_F(ImageFile, AFailedOrCancelledExportLeavesTheOldFile) {
    const WideString path = folder.Write(L"old.tga", "precious");
    EXPECT_EQ(SaveImageFile(task, {Bgr24, 70000, 1}, path), TaskResult::Failed);
    EXPECT_EQ(task.errors, StringList{L"De afbeelding kon niet worden opgeslagen"});

    ImageExportSession session;
    ASSERT_EQ(session.Open(task, path), TaskResult::Done);
    EXPECT_FALSE(session.Close());
    ASSERT_EQ(session.Open(task, path), TaskResult::Done);
    task.cancelAtProgress = 0.8;
    EXPECT_EQ(session.WriteFrame(task, PatternImage(Bgr24, 50, 300)), TaskResult::Cancelled);
    EXPECT_FALSE(session.Close());
    EXPECT_EQ(folder.Read(L"old.tga"), "precious");
    EXPECT_EQ(folder.Names(), StringList{L"old.tga"});
}

TEST_F(ImageFile, TheLoadersTellTheBitsPerPixelTheFileStores) {
    const ByteBuffer bmp = SaveImageToMemory(PatternImage(Bgr24, 3, 2), ImageType::Bmp);
    int bits = -1;
    EXPECT_TRUE(LoadImageFromMemory(ImageType::Bmp, bmp, &bits).IsValid());
    EXPECT_EQ(bits, 24);
    const WideString path = folder.Write(L"a.bmp", bmp);
    bits = -1;
    EXPECT_TRUE(LoadImageFileQuiet(path, &bits).IsValid());
    EXPECT_EQ(bits, 24);
    bits = -1;
    EXPECT_TRUE(LoadImageFile(task, path, ImageOpenTimeout, &bits).IsValid());
    EXPECT_EQ(bits, 24);
    // A failure gives none.
    EXPECT_FALSE(LoadImageFromMemory(ImageType::Bmp, ByteSpan(bmp).first(20), &bits).IsValid());
    EXPECT_EQ(bits, 0);
    bits = -1;
    EXPECT_FALSE(LoadImageFileQuiet(folder.Path(L"none.bmp"), &bits).IsValid());
    EXPECT_EQ(bits, 0);
}

TEST_F(ImageFile, AFrameWhoseLoadIsStoppedAtTheLastMomentIsCancelled) {
    PictureFrameRequest frame{folder.Write(L"a.bmp", SaveImageToMemory(PatternImage(Bgr24, 3, 2), ImageType::Bmp))};
    // A file of one picture is decoded while it is opened: the last it reports is the end of nine tenths of a fifth.
    task.cancelAtProgress = 0.18 - 1e-9;
    EXPECT_EQ(LoadImageFrame(task, frame), TaskResult::Cancelled);
    EXPECT_NEAR(task.progress.back(), 0.18, 1e-9);
    EXPECT_FALSE(frame.image.IsValid());
}

TEST_F(ImageFile, AnExportIsWrittenToAnUnsharedFileOfItsOwnType) {
    const WideString path = folder.Path(L"export.png");
    ImageExportSession session;
    ASSERT_EQ(session.Open(task, path), TaskResult::Done);
    const StringList names = folder.Names();
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(names[0].ends_with(L".png")) << names[0];
    EXPECT_NE(names[0], L"export.png");
    // Nothing reads it before it is whole.
    EXPECT_FALSE(
        CreateFileRetrying(folder.Path(names[0]), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING, 0));
    ASSERT_EQ(session.WriteFrame(task, PatternImage(Bgr24, 3, 2)), TaskResult::Done);
    // A second picture has no place in the file, and the first stays.
    EXPECT_EQ(session.WriteFrame(task, PatternImage(Bgr24, 5, 5)), TaskResult::Failed);
    ASSERT_TRUE(session.Close());
    EXPECT_EQ(folder.Names(), StringList{L"export.png"});
    EXPECT_EQ(LoadImageFileQuiet(path).Info().Size(), (PixelSize{3, 2}));
}

TEST_F(ImageFile, SvgWrapsThePngEncodingInASmallDocument) {
    const RasterImage image = PatternImage(Bgr24, 3, 2);
    const WideString path = folder.Path(L"picture.svg");
    ASSERT_EQ(SaveImageFile(task, image, path), TaskResult::Done);
    const std::optional<ByteBuffer> written = ReadWholeFile(path);
    ASSERT_TRUE(written);
    std::string_view text = AsText(*written);
    StringList lines;
    while (!text.empty()) {
        const size_t end = text.find("\r\n");
        ASSERT_NE(end, std::string_view::npos) << "every line ends in CR LF";
        lines.push_back(Utf8ToWide(text.substr(0, end)));
        text.remove_prefix(end + 2);
    }
    ASSERT_EQ(lines.size(), 11u);
    const StringList expected = {
        L"<svg",
        L" xmlns=\"http://www.w3.org/2000/svg\"",
        L" xmlns:xlink=\"http://www.w3.org/1999/xlink\"",
        L" version=\"1.1\"",
        L" width=\"3\"",
        L" height=\"2\">",
        L" <g>",
        L"    <image x=\"0\" y=\"0\" width=\"3\" height=\"2\"",
        lines[8],
        L" </g>",
        L"</svg>",
    };
    EXPECT_EQ(lines, expected);
    const std::wstring_view prefix = L"       xlink:href=\"data:image/png;base64,";
    ASSERT_TRUE(lines[8].starts_with(prefix) && lines[8].ends_with(L"\"/>")) << WideToUtf8(lines[8]);
    const WideString payload = lines[8].substr(prefix.size(), lines[8].size() - prefix.size() - 3);
    EXPECT_EQ(Base64Decode(WideToUtf8(payload)), SaveImageToMemory(image, ImageType::Png));

    // Cancelled once the picture is encoded: nothing is written.
    task.cancelAtProgress = 0.8;
    EXPECT_EQ(SaveImageFile(task, image, folder.Path(L"cancelled.svg")), TaskResult::Cancelled);
    EXPECT_EQ(folder.Names(), StringList{L"picture.svg"});
}

TEST_F(ImageFile, TiffHoldsPages) {
    const WideString path = folder.Write(L"pages.tif", "old");
    ImageExportSession session;
    ASSERT_EQ(session.Open(task, path), TaskResult::Done);
    EXPECT_TRUE(session.SupportsFrames());
    for (const int width : {7, 9, 5})
        ASSERT_EQ(session.WriteFrame(task, PatternImage(Bgr24, width, 40)), TaskResult::Done);
    ASSERT_TRUE(session.Close());

    PictureFrameRequest third{path, 3};
    RecordingTask reading;
    ASSERT_EQ(LoadImageFrame(reading, third), TaskResult::Done);
    EXPECT_EQ(PixelsOf(third.image), PixelsOf(PatternImage(Bgr24, 5, 40)));
    // Opening has nine tenths of the first fifth: the file at three tenths of it, its pages described at half.
    ASSERT_GE(reading.progress.size(), 5u);
    const std::vector<double> opened{0, 0.3 * 0.18, 0.5 * 0.18, 0.18, 0.2};
    for (size_t at = 0; at < opened.size(); ++at) EXPECT_NEAR(reading.progress[at], opened[at], 1e-9) << at;
    for (const double cancelAt : {0.05, 0.09}) {
        RecordingTask cancelling;
        cancelling.cancelAtProgress = cancelAt;
        PictureFrameRequest cancelled{path, 3};
        EXPECT_EQ(LoadImageFrame(cancelling, cancelled), TaskResult::Cancelled) << cancelAt;
        EXPECT_EQ(cancelling.progress.size(), cancelAt < 0.06 ? 2u : 3u) << cancelAt;
    }
    // A page past the last is asked for once the file is opened whole.
    PictureFrameRequest fourth{path, 4};
    RecordingTask missing;
    EXPECT_EQ(LoadImageFrame(missing, fourth), TaskResult::Failed);
    EXPECT_EQ(fourth.frameCount, 3);
    EXPECT_NEAR(missing.progress.back(), 0.18, 1e-9);
    // The page reader has no status text of its own, and a page it cannot give is no message.
    for (const RecordingTask* frameTask : {&reading, &missing}) {
        EXPECT_EQ(frameTask->statusTexts, StringList());
        EXPECT_EQ(frameTask->errors, StringList());
    }

    // Read whole, the pages lie one under another; bands of 32 rows end at each page's last row, and the progress
    // runs over all the rows once.
    RecordingTask whole;
    const RasterImage stacked = LoadImageFile(whole, path);
    ASSERT_EQ(stacked.Info().Size(), (PixelSize{9, 120}));
    const std::vector<double> rowsDone{0, 32, 40, 72, 80, 112, 120};
    ASSERT_EQ(whole.progress.size(), rowsDone.size() + 1);
    for (size_t at = 0; at < rowsDone.size(); ++at)
        EXPECT_NEAR(whole.progress[at + 1], 0.1 + 0.9 * rowsDone[at] / 120, 1e-9) << at;
    EXPECT_EQ(stacked.Pixel(4, 119), third.image.Pixel(4, 39));
    EXPECT_EQ(stacked.Pixel(5, 119), colors::Black);
}

TEST_F(ImageFile, TiffPagesTakeTheDepthOfThePaletteSize) {
    const auto picture = [](int width, std::initializer_list<uint32_t> argbs) {
        RasterImage image(Bgr24, width, int(argbs.size()) / width);
        int at = 0;
        for (const uint32_t argb : argbs) image.SetPixel(at % width, at / width, Color::FromArgb(argb)), ++at;
        return image;
    };
    // Rows of odd widths end within a byte at every depth.
    RasterImage twoColoursMade = picture(3, {0xFFFF8000, 0xFF000080, 0xFFFF8000, 0xFF000080, 0xFF000080, 0xFFFF8000});
    twoColoursMade.SetResolution(11811, 5905);
    const RasterImage& twoColours = twoColoursMade;
    const RasterImage threeColours = picture(5, {0xFFFFFFFF, 0xFF000000, 0xFF000080, 0xFFFFFFFF, 0xFF000080});
    const RasterImage manyColours = PatternImage(Bgra32, 20, 20);
    // The third page's colours once reduced to two and to the system's sixteen.
    const Argbs blackAndWhite{0xFF000000, 0xFFFFFFFF};
    Argbs sixteen{0xFF000000, 0xFF800000, 0xFF008000, 0xFF808000, 0xFF000080, 0xFF800080, 0xFF008080, 0xFFC0C0C0,
                  0xFF808080, 0xFFFF0000, 0xFF00FF00, 0xFFFFFF00, 0xFF0000FF, 0xFFFF00FF, 0xFF00FFFF, 0xFFFFFFFF};
    std::ranges::sort(sixteen);
    for (const auto& [paletteSize, bits] : {std::pair{1, 1}, {2, 1}, {3, 4}, {16, 4}, {17, 8}, {256, 8}, {257, 24}}) {
        SCOPED_TRACE(paletteSize);
        const WideString path = folder.Path(L"mapped.tif");
        ImageSaveOptions options;
        options.tiff.paletteSize = paletteSize;
        ImageExportSession session;
        ASSERT_EQ(session.Open(task, path, options), TaskResult::Done);
        for (const RasterImage* page : {&twoColours, &threeColours, &manyColours})
            ASSERT_EQ(session.WriteFrame(task, *page), TaskResult::Done);
        ASSERT_TRUE(session.Close());

        std::vector<PictureFrameRequest> pages;
        for (const int number : {1, 2, 3}) {
            pages.push_back({path, number});
            ASSERT_EQ(LoadImageFrame(task, pages.back()), TaskResult::Done);
            EXPECT_EQ(pages.back().frameCount, 3);
        }
        EXPECT_EQ(pages[0].sourceBits, bits);
        EXPECT_EQ(PixelsOf(pages[0].image), PixelsOf(twoColours));
        Argbs second = PixelsOf(threeColours);
        if (bits == 1) std::ranges::replace(second, 0xFF000080, 0xFF000000);
        EXPECT_EQ(PixelsOf(pages[1].image), second);
        if (bits == 24) continue;
        // Whole dots per inch: 300 and 150.
        const ImageInfo& first = pages[0].image.Info();
        EXPECT_EQ(std::tuple(first.resolutionX, first.resolutionY), std::tuple(11811, 5905));
        Argbs third = PixelsOf(pages[2].image);
        std::ranges::sort(third);
        third.erase(std::ranges::unique(third).begin(), third.end());
        EXPECT_LE(third.size(), size_t{1} << bits);
        const Argbs& allowed = bits == 1 ? blackAndWhite : sixteen;
        if (bits < 8) {
            EXPECT_TRUE(std::ranges::includes(allowed, third)) << third.size();
        }
        EXPECT_TRUE(std::ranges::all_of(third, [](uint32_t argb) { return argb >> 24 == 0xFF; }));
    }
}

// A TIFF's resolutions are fractions of dots per inch; a page read on its own takes the whole fraction.
TEST_F(ImageFile, ATiffPageTakesItsResolutionAsAFraction) {
    std::string tiff("II*\0", 4);
    const auto put16 = [&](uint32_t value) { tiff += {char(value), char(value >> 8)}; };
    const auto put32 = [&](uint32_t value) { put16(value & 0xFFFF), put16(value >> 16); };
    put32(8);
    const std::pair<uint16_t, std::pair<uint16_t, uint32_t>> entries[] = {
        {256, {3, 1}}, {257, {3, 1}}, {258, {3, 8}}, {259, {3, 1}},   {262, {3, 1}},   {273, {4, 200}},
        {277, {3, 1}}, {278, {3, 1}}, {279, {4, 1}}, {282, {5, 180}}, {283, {5, 188}}, {296, {3, 2}}};
    put16(std::size(entries));
    for (const auto& [tag, typeAndValue] : entries) {
        put16(tag), put16(typeAndValue.first), put32(1), put32(typeAndValue.second);
    }
    put32(0);
    tiff.resize(180);
    put32(7200), put32(100), put32(150), put32(1);  // 72 and 150 dots per inch.
    tiff.resize(200);
    tiff += '\x80';  // One grey pixel.
    PictureFrameRequest page{folder.Write(L"fraction.tif", tiff), 1};
    ASSERT_EQ(LoadImageFrame(task, page), TaskResult::Done);
    EXPECT_EQ(std::pair(page.image.Info().resolutionX, page.image.Info().resolutionY), std::pair(2834, 5905));
    EXPECT_EQ(std::pair(page.image.Info().aspectX, page.image.Info().aspectY), std::pair(5905, 2834));
}

// The resolution is read once, as the file opens, and every page is given it.
TEST_F(ImageFile, EveryTiffPageTakesTheResolutionOfTheFileAsOpened) {
    const WideString path = folder.Path(L"resolutions.tif");
    ImageExportSession session;
    ASSERT_EQ(session.Open(task, path), TaskResult::Done);
    for (const int dotsPerMetre : {11811, 3937}) {
        RasterImage page = PatternImage(Bgr24, 4, 3);
        page.SetResolution(dotsPerMetre, dotsPerMetre);
        ASSERT_EQ(session.WriteFrame(task, page), TaskResult::Done);
    }
    ASSERT_TRUE(session.Close());
    for (const int number : {1, 2}) {
        PictureFrameRequest page{path, number};
        ASSERT_EQ(LoadImageFrame(task, page), TaskResult::Done) << number;
        // 300 dots per inch, as a whole number of them.
        EXPECT_NEAR(page.image.Info().resolutionX, 11811, 2) << number;
        EXPECT_NEAR(page.image.Info().resolutionY, 11811, 2) << number;
    }
}

TEST_F(ImageFile, AnAnimationHasFramesButOnePicture) {
    // A two-frame animation of one white pixel and one black, under a TIFF name: its frames lie on the time dimension.
    // clang-format off
    const ByteBuffer animation = {
        'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0, 0xFF, 0xFF, 0xFF, 0, 0, 0,   // Screen and two colours.
        0x21, 0xF9, 4, 0, 10, 0, 0, 0, 0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 1, 0,  // Colour 0.
        0x21, 0xF9, 4, 0, 10, 0, 0, 0, 0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x4C, 1, 0,  // Colour 1.
        0x3B};
    // clang-format on
    const WideString path = folder.Write(L"frames.tif", animation);
    PictureFrameRequest second{path, 2};
    ASSERT_EQ(LoadImageFrame(task, second), TaskResult::Done);
    EXPECT_EQ(second.frameCount, 2);
    EXPECT_EQ(PixelsOf(second.image), Argbs{0xFF000000});
    // Read whole, as the pages of a TIFF or as a GIF, the file has one: its first frame.
    EXPECT_EQ(LoadImageFileQuiet(path).Info().Size(), (PixelSize{1, 1}));
    EXPECT_EQ(PixelsOf(LoadImageFromMemory(ImageType::Gif, animation)), Argbs{0xFFFFFFFF});
    // Its pixels said to be twice as wide as high, by the aspect byte of its screen, are square all the same.
    ByteBuffer wide = animation;
    wide[12] = 113;
    const ImageInfo gif = LoadImageFromMemory(ImageType::Gif, wide).Info();
    EXPECT_EQ(std::tuple(gif.resolutionX, gif.resolutionY, gif.aspectX, gif.aspectY), std::tuple(0, 0, 1, 1));
}

TEST_F(ImageFile, CompressedSvgIsUnpackedAndAFrameMustFit) {
    RegisterImageDecoder(ImageType::Svg, [](TaskContext& decoding, DecodeRequest& request) {
        decoding.SetProgress(0.5);
        const bool made = request.target.Create({Bgra32, static_cast<int>(request.source.Size()), request.dotsPerInch});
        return made ? TaskResult::Done : TaskResult::Failed;
    });
    const ScopeExit unregister([] { RegisterImageDecoder(ImageType::Svg, nullptr); });
    const ByteBuffer hundredLetters = {0x1F, 0x8B, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x03, 0x4B, 0x4C,
                                       0xA4, 0x3D, 0x00, 0x00, 0x64, 0x7A, 0x70, 0xAF, 0x64, 0x00, 0x00, 0x00};
    const WideString path = folder.Write(L"a.svgz", hundredLetters);
    EXPECT_EQ(LoadImageFileQuiet(path).Info().Size(), (PixelSize{100, 96}));
    // Unpacking takes the first tenth and opening the next; a plain document has only the opening before it.
    for (const auto& [name, progress] :
         {std::pair{L"c.svgz", std::vector<double>{0.2, 0.6}}, {L"d.svg", {0.1, 0.55}}}) {
        RecordingTask watching;
        ImageFileRequest request{name == std::wstring_view(L"c.svgz") ? folder.Write(name, hundredLetters)
                                                                      : folder.Write(name, "plain")};
        ASSERT_EQ(OpenImageFile(watching, request), TaskResult::Done);
        ASSERT_EQ(watching.progress.size(), progress.size()) << name;
        for (size_t step = 0; step < progress.size(); ++step)
            EXPECT_NEAR(watching.progress[step], progress[step], 1e-9);
    }
    // A frame's file is opened within nine tenths of the first fifth of the task; a document of one picture is drawn
    // while it is opened, on what remains of that range after the opening's tenth.
    RecordingTask framing;
    PictureFrameRequest plain{folder.Write(L"b.svgz", "plain")};
    ASSERT_EQ(LoadImageFrame(framing, plain), TaskResult::Done);
    EXPECT_EQ(plain.image.Info().Size(), (PixelSize{5, 72}));
    ASSERT_EQ(framing.progress.size(), 2u);
    EXPECT_NEAR(framing.progress[0], 0.018, 1e-9);
    EXPECT_NEAR(framing.progress[1], 0.018 + 0.5 * (0.18 - 0.018), 1e-9);

    // Members one after another unpack to one document, and bytes after the last member are passed over; a member
    // cut short, or a damaged one after the first, fails the load without a message of its own.
    const ByteBuffer twoMembers = {0x1F, 0x8B, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0xFF, 0x4B, 0x4C,
                                   0x24, 0x1F, 0x00, 0x00, 0x29, 0xBD, 0x98, 0x1F, 0x3C, 0x00, 0x00, 0x00,
                                   0x1F, 0x8B, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0xFF, 0x4B, 0x4A,
                                   0x22, 0x0E, 0x00, 0x00, 0x5A, 0x40, 0x1B, 0x73, 0x28, 0x00, 0x00, 0x00};
    ByteBuffer trailing = hundredLetters;
    trailing.insert(trailing.end(), {0x00, 0x00, 'x', 'y'});
    ByteBuffer damagedSecond = hundredLetters;
    damagedSecond.insert(damagedSecond.end(), {0x1F, 0x8B, 0x08, 0x00, 0x17});
    for (const auto& [bytes, width] : {std::pair{twoMembers, 100},
                                       {trailing, 100},
                                       {damagedSecond, 0},
                                       {ByteBuffer(hundredLetters.begin(), hundredLetters.begin() + 20), 0}}) {
        RecordingTask loading;
        ImageFileRequest request{folder.Write(L"m.svgz", bytes)};
        EXPECT_EQ(OpenImageFile(loading, request), width ? TaskResult::Done : TaskResult::Failed) << width;
        EXPECT_EQ(request.image.Info().width, width);
        EXPECT_EQ(loading.errors, StringList{});
    }
    // Only a frame is held to what fits: twenty times its size below what is free, unpacked or plain, and a document
    // that does not fit fails silently. A whole load reads it whatever its size.
    const WideString plainPath = folder.Write(L"plain.svg", ByteBuffer(100, 'a'));
    for (const auto& [available, fits] : {std::pair{size_t{1900}, false}, {2000, false}, {2001, true}}) {
        const ScopedAvailableMemory memory({available});
        for (const WideString& file : {path, plainPath}) {
            RecordingTask framing;
            PictureFrameRequest frame{file};
            EXPECT_EQ(LoadImageFrame(framing, frame), fits ? TaskResult::Done : TaskResult::Failed) << available;
            EXPECT_EQ(framing.errors, StringList{});
            EXPECT_TRUE(LoadImageFileQuiet(file).IsValid()) << available;
        }
    }
}

// The plug-in moves the bytes through the table of operations, as a call from its own code would.
TEST(PgfStream, ReadsWritesAndMovesThroughItsOperations) {
    ByteBuffer hundred(100);
    std::iota(hundred.begin(), hundred.end(), uint8_t{0});
    MemoryReader source(hundred);
    PgfStream<ByteSource> reading(source);
    const pgf::StreamOperations& from = *reading.operations;
    const auto moveAndTell = [&](int16_t mode, int64_t offset) {
        from.setPosition(&reading, pgf::SeekMode{mode}, offset);
        return from.getPosition(&reading);
    };
    // From the start, by the offset, back from the end; clamped to the data; another mode does nothing.
    EXPECT_EQ(moveAndTell(2, 10), 90u);
    EXPECT_EQ(moveAndTell(1, -95), 0u);
    EXPECT_EQ(moveAndTell(0, 200), 100u);
    EXPECT_EQ(moveAndTell(0, 30), 30u);
    EXPECT_EQ(moveAndTell(3, 5), 30u);
    EXPECT_EQ(moveAndTell(1, 65), 95u);
    uint8_t bytes[20] = {};
    int32_t count = 20;
    from.read(&reading, &count, bytes);
    EXPECT_EQ(count, 5);
    EXPECT_EQ(bytes[4], 99);
    count = 20;
    from.write(&reading, &count, bytes);
    EXPECT_EQ(count, 0) << "a source takes nothing";
    EXPECT_TRUE(from.isValid(&reading));
    MemoryReader nothing(ByteSpan{});
    PgfStream<ByteSource> empty(nothing);
    EXPECT_FALSE(empty.operations->isValid(&empty));

    MemorySink sink;
    PgfStream<ByteSink> writing(sink);
    const pgf::StreamOperations& to = *writing.operations;
    EXPECT_EQ(to.getPosition(&writing), 0u);
    uint8_t text[] = {'a', 'b', 'c', 'd'};
    count = 4;
    to.write(&writing, &count, text);
    EXPECT_EQ(count, 4);
    to.setPosition(&writing, pgf::SeekMode::FromEnd, 3);
    EXPECT_EQ(to.getPosition(&writing), 1u);
    count = 1;
    to.write(&writing, &count, text + 3);
    count = 4;
    to.read(&writing, &count, bytes);
    EXPECT_EQ(count, 0) << "a sink gives nothing";
    EXPECT_TRUE(to.isValid(&writing));
    EXPECT_EQ(AsText(sink.Take()), "adcd");
}

/// Installs nothing; the test says which of the programs beside it is the component.
class TestComponents : public ComponentProvider {
public:
    WideString installed;
    int updates = 0;
    TaskResult updateResult = TaskResult::Failed;  ///< Failed as if the provider had told the user why.

    std::optional<WideString> GetComponentPath(std::wstring_view) override {
        return installed.empty() ? std::nullopt : std::optional(JoinPath(ExecutableFolder(), installed));
    }
    TaskResult UpdateComponent(TaskContext&, std::wstring_view, std::wstring_view) override {
        ++updates;
        return updateResult;
    }
};

/// A component is looked for once per run and a plug-in never unloaded, so each has one test that goes through its
/// life.
class ImageComponents : public ImageFile {
protected:
    TestComponents components;
    ScopedService<ComponentProvider> service{components};
};

TEST_F(ImageComponents, PgfGoesThroughThePlugin) {
    const WideString path = folder.Path(L"a.pgf");
    const RasterImage image = PatternImage(Bgra32, 5, 30);
    PlainTaskContext quiet;
    EXPECT_EQ(SaveImageFile(quiet, image, path), TaskResult::Failed);
    EXPECT_EQ(SaveImageFile(task, image, path), TaskResult::Failed);
    EXPECT_EQ(components.updates, 2);  // Missing, so asked for again.
    task.errors.clear();
    components.updateResult = TaskResult::Done;
    EXPECT_EQ(SaveImageFile(task, image, path), TaskResult::Failed);
    EXPECT_EQ(task.errors, StringList{L"De afbeelding kon niet worden opgeslagen"});  // The installer said nothing.
    components.installed = L"pgf_plugin_partial.dll";
    EXPECT_EQ(SaveImageFile(task, image, path), TaskResult::Failed);

    components.installed = L"components\\libpgf3.dll";  // The real one, over the PGF library.
    for (const RasterImage& original : {image, PatternImage(Rgb24, 5, 30)}) {
        ASSERT_EQ(SaveImageFile(task, original, path), TaskResult::Done);
        EXPECT_TRUE(AsText(ReadWholeFile(path).value_or(ByteBuffer{})).starts_with("PGF"));
        EXPECT_EQ(PixelsOf(LoadImageFileQuiet(path)), PixelsOf(original));
    }
    // Only Bgra32 and Argb1555 hand their alpha over: an Rgba32 image comes back without it.
    ASSERT_EQ(SaveImageFile(task, PatternImage(Rgba32, 5, 30), path), TaskResult::Done);
    EXPECT_EQ(LoadImageFileQuiet(path).Format(), Bgr24);
    EXPECT_EQ(components.updates, 3);
    // Mode 1 passes its level, where 0 keeps every pixel as mode 0 does; other modes are refused.
    ImageSaveOptions options;
    options.pgf = {.mode = 1, .level = 0};
    ASSERT_EQ(SaveImageFile(quiet, image, path, options), TaskResult::Done);
    EXPECT_EQ(PixelsOf(LoadImageFileQuiet(path)), PixelsOf(image));
    for (const int32_t mode : {2, -1}) {
        options.pgf.mode = mode;
        EXPECT_EQ(SaveImageFile(quiet, image, folder.Path(L"mode.pgf"), options), TaskResult::Failed) << mode;
    }
    EXPECT_FALSE(LoadImageFromMemory(ImageType::Pgf, AsBytes("something else altogether")).IsValid());
    EXPECT_FALSE(LoadImageFileQuiet(folder.Write(L"empty.pgf", "")).IsValid());
    task.cancelAtProgress = 0.5;
    ImageFileRequest request{path};
    EXPECT_EQ(OpenImageFile(task, request), TaskResult::Cancelled);
    {
        const ScopedAvailableMemory memory({8 * 5 * 30 * 4 - 1});
        EXPECT_EQ(SaveImageFile(quiet, image, folder.Path(L"b.pgf")), TaskResult::Failed);
    }
    // Words of 16 bits with alpha are counted at three bytes a pixel, although the plug-in gets four.
    const RasterImage words = ConvertedImage(image, Argb1555);
    const ScopedAvailableMemory memory({8 * 5 * 30 * 3});
    EXPECT_EQ(SaveImageFile(quiet, words, folder.Path(L"c.pgf")), TaskResult::Done);
    EXPECT_EQ(SaveImageFile(quiet, PatternImage(Bgr24, 5, 31), folder.Path(L"d.pgf")), TaskResult::Failed);
}

TEST_F(ImageComponents, CameraFilesGoThroughTheConverter) {
    const WideString camera = folder.Write(L"-a & b.nef", "raw 700 500");
    const WideString tiff = folder.Write(L"camera.tif", "raw 3 2");
    EXPECT_FALSE(LoadImageFileQuiet(tiff).IsValid());
    EXPECT_EQ(components.updates, 0);
    EXPECT_FALSE(LoadImageFileQuiet(camera).IsValid());

    components.installed = L"raw_converter.exe";
    const RasterImage photo = LoadImageFileQuiet(camera);
    ASSERT_EQ(photo.Info().Size(), (PixelSize{700, 500}));
    EXPECT_EQ(photo.Pixel(699, 499), (Color{699 % 256, 499 % 256, 7}));
    // The converter's pixmap is decoded under the anymap decoder's own status text.
    RecordingTask watching;
    ASSERT_TRUE(LoadImageFile(watching, camera).IsValid());
    EXPECT_TRUE(std::ranges::any_of(watching.statusTexts,
                                    [](const auto& text) { return text == L"PNM afbeelding decoderen"; }));
    EXPECT_EQ(GetRawImageCount(camera, task), 2);
    EXPECT_EQ(LoadImageFileQuiet(tiff).Width(), 3);
    // Stopped while the converter's picture is read, the TIFF was not read: the fallback answers with a failure.
    struct StoppedWhileConverting : RecordingTask {
        void SetStatusText(std::wstring_view text, int depth) override {
            RecordingTask::SetStatusText(text, depth);
            cancelled = cancelled || text == L"PNM afbeelding decoderen";
        }
    } stopped;
    ImageFileRequest converting{tiff};
    EXPECT_EQ(OpenImageFile(stopped, converting), TaskResult::Failed);
    EXPECT_EQ(stopped.statusTexts.back(), L"PNM afbeelding decoderen");
    EXPECT_EQ(converting.sourceBits, 0);
    // A TIFF in which the converter finds no raw image is read as the TIFF it is.
    const RasterImage picture = PatternImage(Bgr24, 4, 3);
    const WideString plain = folder.Path(L"plain.tif");
    ASSERT_EQ(SaveImageFile(task, picture, plain), TaskResult::Done);
    EXPECT_EQ(GetRawImageCount(plain, task), 0);
    EXPECT_EQ(PixelsOf(LoadImageFileQuiet(plain)), PixelsOf(picture));
    PictureFrameRequest frame{tiff};
    EXPECT_EQ(LoadImageFrame(task, frame), TaskResult::Done);
    EXPECT_FALSE(LoadImageFileQuiet(folder.Write(L"other.dng", "unknown")).IsValid());
    EXPECT_EQ(components.updates, 1);

    // The converter holds its file open, so the file can only be deleted if cancelling ended the converter.
    struct : PlainTaskContext {
        int questions = 0;
        bool IsCancelled() override { return ++questions > 200; }
    } impatient;
    const WideString endless = folder.Write(L"endless.raw", "hang");
    EXPECT_EQ(GetRawImageCount(endless, impatient), 0);
    EXPECT_TRUE(DeleteFileW(endless.c_str()));
}

/// A small DNG photograph as a camera writes it: 16-bit sites under a red, green, green, blue mosaic, uncompressed,
/// with a red left half and a blue right half.
ByteBuffer SmallDng(uint16_t width, uint16_t height) {
    ByteBuffer file;
    const auto put = [&](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) file.push_back(static_cast<uint8_t>(value >> (8 * i)));
    };
    const std::string make = std::string("Varnelo", 8);
    const std::string model = std::string("Varnelo test", 13);
    constexpr uint32_t tags = 17;
    constexpr uint32_t directory = 8;
    const uint32_t makeAt = directory + 2 + tags * 12 + 4;
    const uint32_t modelAt = makeAt + static_cast<uint32_t>(make.size());
    const uint32_t sitesAt = modelAt + static_cast<uint32_t>(model.size()) + 1;
    const uint32_t sitesSize = 2u * width * height;
    struct Tag {
        uint16_t id, type;
        uint32_t count, value;
    };
    const Tag entries[tags] = {{254, 4, 1, 0},
                               {256, 4, 1, width},
                               {257, 4, 1, height},
                               {258, 3, 1, 16},
                               {259, 3, 1, 1},
                               {262, 3, 1, 32803},
                               {271, 2, 8, makeAt},
                               {272, 2, 13, modelAt},
                               {273, 4, 1, sitesAt},
                               {277, 3, 1, 1},
                               {278, 4, 1, height},
                               {279, 4, 1, sitesSize},
                               {284, 3, 1, 1},
                               {33421, 3, 2, 2 | 2 << 16},
                               {33422, 1, 4, 0 | 1 << 8 | 1 << 16 | 2 << 24},
                               {50706, 1, 4, 1 | 4 << 8},
                               {50717, 3, 1, 4095}};
    file.push_back(uint8_t{'I'});
    file.push_back(uint8_t{'I'});
    put(42, 2);
    put(directory, 4);
    put(tags, 2);
    for (const Tag& tag : entries) {
        put(tag.id, 2);
        put(tag.type, 2);
        put(tag.count, 4);
        put(tag.value, 4);
    }
    put(0, 4);
    for (const char c : make + model + '\0') file.push_back(static_cast<uint8_t>(c));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool left = x < width / 2;
            const bool red = y % 2 == 0 && x % 2 == 0;
            const bool blue = y % 2 == 1 && x % 2 == 1;
            put(red ? (left ? 4000 : 500) : blue ? (left ? 500 : 4000) : 2000, 2);
        }
    }
    return file;
}

TEST_F(ImageComponents, TheRealConverterDevelopsAPhotographAndLeavesNoCopyBehind) {
    const auto copies = [] { return ListFolder(UserTempFolder(), L"*.tmp").size(); };
    const size_t before = copies();
    components.installed = L"components\\dcraw.exe";
    const WideString dng = folder.Write(L"photo.dng", SmallDng(32, 24));
    const RasterImage photo = LoadImageFileQuiet(dng);
    ASSERT_EQ(photo.Info().Size(), (PixelSize{32, 24}));
    const Color left = photo.Pixel(4, 12);
    const Color right = photo.Pixel(27, 12);
    EXPECT_GT(left.red, left.blue + 60);
    EXPECT_GT(right.blue, right.red + 60);
    EXPECT_EQ(copies(), before);

    // The converter writes nothing for a file it does not know.
    EXPECT_FALSE(LoadImageFileQuiet(folder.Write(L"not a photo.dng", "nothing that a camera wrote")).IsValid());
    EXPECT_EQ(copies(), before);

    struct : PlainTaskContext {
        bool IsCancelled() override { return true; }
    } cancelled;
    ImageFileRequest request{dng};
    EXPECT_EQ(OpenImageFile(cancelled, request), TaskResult::Cancelled);
    EXPECT_EQ(copies(), before);
}

}  // namespace
}  // namespace vesk
