/*
 * Checks PDF export from the drawn shape to the finished bytes. Most tests draw through a
 * PdfCanvas on a PdfDocument that writes to a memory sink, call Finish, and count telling pieces
 * of PDF syntax in the output; compression is off there so that the text can be searched. Other
 * tests address the building blocks directly: gradient tiling, TrueType subsetting, ToUnicode maps
 * and the deflate step. The deflate tests replace memory limits, components or zlib entry points
 * with scoped or scripted ones to reach the failure paths.
 */
#include "vesk/graphics/pdf_document.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "tests/fixtures/vesk/core/recording_task.h"
#include "tests/fixtures/vesk/core/temp_folder.h"
#include "vesk/core/byte_stream.h"
#include "vesk/core/components.h"
#include "vesk/core/format.h"
#include "vesk/core/memory.h"
#include "vesk/core/number_text.h"
#include "vesk/graphics/deflate.h"
#include "vesk/graphics/gradient_tiles.h"
#include "vesk/graphics/pdf/pdf_fonts.h"
#include "vesk/graphics/pdf/pdf_syntax.h"
#include "vesk/image/raster_image.h"

namespace vesk {
namespace {

constexpr PaperPoints Page{200, 100};

int Count(std::string_view text, std::string_view part) {
    int count = 0;
    // Each hit moves the text past the match, so occurrences are counted without overlap.
    while (SkipPastSubstring(text, part)) {
        ++count;
    }
    return count;
}

/// The uncompressed file of one page, after checking that its cross-reference table finds every object.
ByteString PdfOf(const std::function<void(PdfDocument&, PdfCanvas&)>& draw, StringList fallbackFaces = {}) {
    MemorySink sink;
    PdfDocument document(sink, Page, {false, std::move(fallbackFaces)});
    PdfCanvas canvas(document);
    document.BeginPage();
    draw(document, canvas);
    // Also ends the page still open, and must come before the sink is read, as the cross-reference
    // table is checked from the finished file.
    EXPECT_TRUE(document.Finish());

    const std::string_view file = AsText(sink.Bytes());
    // The marker ends entry 0, the head of the free list, and is nine bytes long, so the view
    // starts at the entry of object 1.
    std::string_view table = file.substr(file.rfind("65535 f\r\n") + 9);
    // Each entry is exactly 20 bytes and begins with the object's offset in ten digits.
    for (int object = 1; !table.starts_with("trailer"); ++object, table.remove_prefix(20)) {
        EXPECT_TRUE(file.substr(ParseInt(table)).starts_with(Format("%d 0 obj", object))) << object;
    }
    return ByteString(file);
}

// The box is just as wide as the measured text, so any difference between measuring and drawing
// would show as a wrap or a clip.
ByteString PdfOfText(const FontSpec& font, std::wstring_view text, StringList fallbackFaces = {}) {
    return PdfOf(
        [&](PdfDocument&, PdfCanvas& canvas) {
            canvas.SetFont(font);
            canvas.DrawText(colors::Black, text, {}, RectF::FromSize(150, 0, MeasureString(text, font).width, 1));
        },
        std::move(fallbackFaces));
}

TEST(PdfDocument, ShapesKeepTheirFillRuleAndAbsoluteMatrix) {
    GraphicsPath ring;
    ring.AddCircle(0, 0, 2);
    ring.AddCircle(0, 0, 1);
    const ByteString pdf = PdfOf([&](PdfDocument&, PdfCanvas& canvas) {
        // A matrix of zeros squeezes the shape to nothing; drawing with it must not disturb the
        // counts below.
        canvas.SetTransform(Matrix4::Affine(0, 0, 0, 0, 0, 0));
        canvas.FillPath(colors::Black, ring);
        canvas.SetTransform(Matrix4::Affine(2, 0, 0, 2, 0, 0));
        for (int copy = 0; copy < 5; ++copy) {
            canvas.Translate(0.25f, -1);
            canvas.FillPath({255, 0, 0, 128}, ring);
        }
    });
    // The fifth copy has moved by 5 · 0.25 and 5 · -1, doubled by the scale to 2.5 and -10. The
    // matrix is written in full instead of relative to the copy before.
    EXPECT_EQ(Count(pdf, "q 2 0 0 2 2.5 -10 cm 1 0 0 rg /A"), 1);
    EXPECT_EQ(Count(pdf, "/ca 0.501961"), 1);
    // Five visible fills contain the path's fill operator only twice; the other uses refer to a
    // stored form.
    EXPECT_EQ(Count(pdf, "f*"), 2);
    EXPECT_EQ(Count(pdf, " Do "), 4);
}

TEST(PdfDocument, RoundDashesIncludeTheirCaps) {
    GraphicsPath line;
    line.AddLine(0, 0, 50, 0);
    const ByteString pdf = PdfOf([&](PdfDocument&, PdfCanvas& canvas) {
        for (const DashCap cap : {DashCap::Flat, DashCap::Round}) {
            const StrokeStyle style{.dashCap = cap, .dashStyle = DashStyle::DashDot};
            canvas.StrokePath(colors::Black, line, 2, &style);
        }
    });
    // The dash-dot pattern 3, 1, 1, 1 in pen widths of 2.
    EXPECT_EQ(Count(pdf, "0 J 0 j 10 M [6 2 2 2 ] 0 d"), 1);
    // Round caps add 1 at both ends, so dashes shrink from 6 to 4 and dots from 2 to 0 while the
    // gaps grow from 2 to 4. The phase of 11 in a period of 12 starts the first dash 1 later, and
    // its cap then begins at 0.
    EXPECT_EQ(Count(pdf, "1 J 0 j 10 M [4 4 0 4 ] 11 d"), 1);
}

TEST(PdfDocument, LatinUsesAStandardFontAndTheRestIsEmbeddedOnOneLine) {
    const ByteString pdf = PdfOfText({L"Arial", 3, FontSizeUnit::DrawingUnits, FontStyle::Bold}, L"(a\\b) € Ω");
    EXPECT_EQ(Count(pdf, "/BaseFont /Helvetica-Bold "), 1);
    // Parentheses and backslash are escaped inside a PDF string, and the euro sign is 0x80 in the
    // Windows Latin encoding.
    EXPECT_EQ(Count(pdf, "(\\(a\\\\b\\) \x80 ) Tj"), 1);
    EXPECT_EQ(Count(pdf, "/FontName /AAAAAA+"), 1);
    // Omega is outside that encoding, so it comes from an embedded font whose ToUnicode map names
    // it.
    EXPECT_EQ(Count(pdf, "> <03a9>"), 1);
    EXPECT_EQ(Count(pdf, " W n "), 0);
}

TEST(PdfDocument, EveryMissingGlyphComesFromAFallbackFace) {
    const ByteString pdf =
        PdfOfText({L"Liberation Serif", 9, FontSizeUnit::DrawingUnits}, L"B♭7 \U0001D538", {L"DejaVu Sans"});
    EXPECT_EQ(Count(pdf, "/FontName /AAAAAB+DejaVuSans "), 1);
    // The flat sign and a letter beyond the basic plane, the latter written as its surrogate pair.
    EXPECT_EQ(Count(pdf, "> <266d>") + Count(pdf, "> <d835dd38>"), 2);
}

TEST(PdfDocument, OnlyAlphaBringsAMask) {
    const ByteString pdf = PdfOf([](PdfDocument& document, PdfCanvas& canvas) {
        canvas.DrawImage(RasterImage(PixelFormat::Bgr24, 3, 2), 10, 10, 0, 0);
        canvas.DrawImage(RasterImage(PixelFormat::Bgra32, 1, 1), 0, 0, 5, 5);
        GraphicsPath box;
        box.AddRectangle(0, 0, 10, 10);
        document.FillWithPaint(MakeLinearGradientBrush(colors::Black, colors::White, {0, 0}, {10, 0}), box);
        document.StrokeWithPaint(MakeRadialGradientBrush({5, 5}, 5, 2, colors::Black, colors::Transparent), box, 1);
    });
    // A size of 0 by 0 stands for the image's own 3 by 2 pixels. The negative height turns the
    // picture upright on the flipped page, hence the origin at 10 + 2.
    EXPECT_EQ(Count(pdf, "3 0 0 -2 10 12 cm"), 1);
    // One mask for the Bgra32 image and one for the gradient that fades to transparent.
    EXPECT_EQ(Count(pdf, "/SMask"), 2);
    EXPECT_EQ(Count(pdf, "/ShadingType 2"), 1);
    // The radial gradient is written twice, once for its colours and once for its alpha.
    EXPECT_EQ(Count(pdf, "/ShadingType 3"), 2);
}

TEST(PdfDocument, GradientsAreWidenedByWholeTiles) {
    Paint gradient = MakeLinearGradientBrush(colors::Black, colors::White, {10, 0}, {20, 0});
    const Paint mirrored = ExpandGradientTiles(gradient, {5, 0, 25, 1});
    // The area from 5 to 25 touches three tiles of 10, so the gradient now runs from 0 to 30.
    // Mirrored neighbours share a stop, which leaves four, and the first tile runs backwards from
    // white.
    EXPECT_EQ(mirrored.start.x, 0);
    EXPECT_EQ(mirrored.end.x, 30);
    ASSERT_EQ(mirrored.stops.size(), 4u);
    EXPECT_EQ(mirrored.stops[0].color, colors::White);
    gradient.spread = GradientSpread::Repeat;
    // Repeated tiles jump from the last colour to the first, so each of the three keeps both of
    // its stops.
    EXPECT_EQ(ExpandGradientTiles(gradient, {5, 0, 25, 1}).stops.size(), 6u);
    // Far too many tiles: the gradient is left with its own two stops.
    EXPECT_EQ(ExpandGradientTiles(gradient, {0, 0, 1e9f, 1}).stops.size(), 2u);

    // Mirrored tiles of two stops share one, so 10,239 tiles take 10,240 stops and are still drawn whole.
    gradient.spread = GradientSpread::Reflect;
    EXPECT_EQ(ExpandGradientTiles(gradient, {10, 0, 20 + 10238 * 10, 1}).stops.size(), 10240u);
    // One tile more would take 10,241 stops, so the gradient is not widened.
    EXPECT_EQ(ExpandGradientTiles(gradient, {10, 0, 20 + 10239 * 10, 1}).stops.size(), 2u);
}

TEST(PdfDocument, EachPageStartsWithTheFlipAloneAndListsOnlyTheProcSetsItUses) {
    MemorySink sink;
    PdfDocument document(sink, Page, {false, {}});
    PdfCanvas canvas(document);
    const std::function<void()> pages[] = {
        [] {},
        [&] {
            canvas.DrawText(colors::Black, L"a", {}, {0, 0, 50, 10});
        },
        [&] { canvas.DrawImage(RasterImage(PixelFormat::Bgr24, 1, 1), 0, 0, 5, 5); },
    };
    for (const auto& draw : pages) {
        document.BeginPage();
        draw();
        document.EndPage();
    }
    ASSERT_TRUE(document.Finish());
    const std::string_view pdf = AsText(sink.Bytes());
    // 100 is the page height: the flip puts the origin at the top left. It is a stream of its own
    // on all three pages, also on those with drawing.
    EXPECT_EQ(Count(pdf, "stream\r\n1.000000 0.000000 0.000000 -1.000000 0.000000 100.000000 cm\r\n\r\nendstream"), 3);
    EXPECT_EQ(Count(pdf, "/ProcSet [/PDF ] "), 1);
    EXPECT_EQ(Count(pdf, "/ProcSet [/PDF /Text ] "), 1);
    EXPECT_EQ(Count(pdf, "/ProcSet [/PDF /ImageC ] "), 1);
    EXPECT_EQ(Count(pdf, "/Type/Pages /Count 3 /Kids ["), 1);
}

TEST(PdfDocument, AnEmptyDocumentHasAPageTreeWithoutKidsAndThreeObjects) {
    MemorySink sink;
    ASSERT_TRUE(PdfDocument(sink, Page).Finish());
    const std::string_view pdf = AsText(sink.Bytes());
    EXPECT_EQ(Count(pdf, "<</Type/Pages /Count 0 >>"), 1);
    // Four entries, since the free entry 0 counts beside the three objects.
    EXPECT_EQ(Count(pdf, "xref\r\n0 4\r\n0000000000 65535 f\r\n"), 1);
    EXPECT_EQ(Count(pdf, "<</Size 4 /Root 3 0 R /Info 2 0 R>>"), 1);
}

TEST(PdfDocument, AnUnfinishedOrFailedExportIsNoSuccessAndKeepsTheOldFile) {
    const TempFolder folder;
    const WideString path = folder.Write(L"score.pdf", "old");
    // The document is destroyed without Finish, so what was begun may not replace the old file.
    PdfDocument(path, Page).BeginPage();
    EXPECT_EQ(folder.Read(L"score.pdf"), "old");
    EXPECT_FALSE(PdfDocument(folder.Path(L"missing\\score.pdf"), Page).Finish());

    MemorySink full;
    PdfDocument document(full, Page);
    // The sink starts failing after the document was made, and the failure must still reach the
    // result of Finish.
    full.Fail();
    EXPECT_FALSE(document.Finish());

    EXPECT_TRUE(PdfDocument(path, Page).Finish());
    EXPECT_EQ(Count(folder.Read(L"score.pdf"), "/Count 0"), 1);
}

TEST(PdfDocument, PageSizesAndDates) {
    // Sizes in points are cut to whole numbers: 297 mm is 841.9 and becomes 841, and 500 mm
    // becomes 1417. An invalid paper is given the width of upright A4.
    EXPECT_EQ(PdfPageSize(PaperId::A4, true).width, 841);
    EXPECT_EQ(PdfPageSize(PaperId::Invalid, false).width, 595);
    EXPECT_EQ(PdfPageSize(PaperId::Manual, false, {100, 500}).height, 1417);
    // The fields follow SYSTEMTIME, so the 0 is the weekday and does not appear in the date. The
    // offset is in minutes: 330 is 5 hours 30.
    EXPECT_EQ(PdfDate({2024, 9, 0, 2, 14, 5, 9}, 330), "D:20240902140509+05'30'");
    EXPECT_TRUE(PdfDate({}, -300).ends_with("-05'00'"));
    // Characters with a meaning in PDF syntax, blanks and all bytes of the UTF-8 form beyond ASCII
    // are written as # and two hex digits.
    EXPECT_EQ(PdfName("a/b (é)"), "/a#2Fb#20#28#C3#A9#29");
}

TEST(TrueTypeFont, SubsetKeepsComponentsAndChecksOut) {
    const FontFace& face = FontFace::Get(L"DejaVu Sans", false, false);
    const auto font = TrueTypeFont::Read([&](std::string_view tag) { return face.ReadTable(tag); });
    ASSERT_TRUE(font);
    const std::set glyphs{face.Find(U'é')->index};
    // é is composed of other glyphs; without the e in the subset it would lose its base letter.
    EXPECT_TRUE(font->WithComponents(glyphs).contains(face.Find(U'e')->index));
    const ByteBuffer subset = font->BuildSubsetFont(glyphs);
    // The value every TrueType file sums to once the adjustment in its head table is set properly.
    EXPECT_EQ(FontChecksum(subset), 0xB1B0AFBA);
    EXPECT_LT(subset.size(), face.ReadTable("glyf").size() / 2);

    for (const std::string_view damaged : {"head", "hhea", "loca"}) {
        EXPECT_FALSE(TrueTypeFont::Read([&](std::string_view tag) {
            ByteBuffer table = face.ReadTable(tag);
            // Only the table under test is changed, as the count is 0 for the others. Zeros spoil
            // head and hhea, while loca is filled with FF to make its offsets point far outside
            // the glyph data.
            std::fill_n(table.begin(), tag == damaged ? 36 : 0, tag == "loca" ? 0xFF : 0);
            return table;
        })) << damaged;
    }
}

TEST(TrueTypeFont, AnOs2TableMustHoldTheFieldsOfItsVersion) {
    const FontFace& face = FontFace::Get(L"DejaVu Sans", false, false);
    const struct {
        uint16_t version;
        size_t size;
        bool readable;
    } cases[] = {{0, 78, true}, {0, 77, false}, {1, 86, true}, {1, 85, false}, {2, 96, true}, {4, 95, false}};
    for (const auto& test : cases) {
        const auto font = TrueTypeFont::Read([&](std::string_view tag) {
            ByteBuffer table = face.ReadTable(tag);
            if (tag == "OS/2") {
                table.resize(test.size);
                // The version is stored with its high byte first.
                table[0] = 0;
                table[1] = static_cast<uint8_t>(test.version);
            }
            return table;
        });
        EXPECT_EQ(font.has_value(), test.readable) << test.version << " " << test.size;
    }
}

TEST(TrueTypeFont, ToUnicodeBlocksHoldAtMostAHundredEntries) {
    std::map<uint16_t, EmbeddedFont::UsedGlyph> glyphs;
    for (uint16_t glyph = 1; glyph <= 201; ++glyph) {
        // Only even glyph numbers are used, so no two are neighbours and none can be joined into a
        // range. The 201 entries then split into 100, 100 and 1.
        glyphs[glyph * 2] = {U'A', 1};
    }
    const ByteString map = BuildToUnicode(glyphs);
    EXPECT_EQ(Count(map, "100 beginbfchar"), 2);
    EXPECT_EQ(Count(map, "endbfchar"), 3);
}

TEST(TrueTypeFont, ToUnicodeJoinsNeighbouringGlyphsIntoRanges) {
    // Glyphs 10 and 11 are neighbours, but a and x are not, so their characters are listed one by
    // one; glyph 20 stands alone and stays a single entry.
    const struct {
        std::map<uint16_t, EmbeddedFont::UsedGlyph> glyphs;
        std::string_view expected;
    } cases[] = {
        {{{10, {U'a', 1}}, {11, {U'b', 1}}, {12, {U'c', 1}}}, "1 beginbfrange\n<000a> <000c> <0061>\nendbfrange\n"},
        {{{10, {U'a', 1}}, {11, {U'x', 1}}, {20, {U'z', 1}}},
         "1 beginbfrange\n<000a> <000b> [ <0061> <0078> ]\nendbfrange\n1 beginbfchar\n<0014> <007a>\nendbfchar\n"},
        // A range keeps to one block of 256 glyph numbers, and rises only within one of characters.
        {{{0xFF, {U'a', 1}}, {0x100, {U'b', 1}}}, "2 beginbfchar\n<00ff> <0061>\n<0100> <0062>\nendbfchar\n"},
        {{{1, {U'\u00FF', 1}}, {2, {U'\u0100', 1}}}, "<0001> <0002> [ <00ff> <0100> ]\n"},
        {{{1, {U'\U0001D11E', 1}}, {2, {U'\U0001D11F', 1}}}, "<0001> <0002> [ <d834dd1e> <d834dd1f> ]\n"},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(Count(BuildToUnicode(test.glyphs), test.expected), 1) << test.expected;
    }
}

TEST(Deflate, RoundTripsLargeBlocksAndCanBeCancelled) {
    ByteBuffer input(2'500'000);
    // A fixed generator gives the same input at each run. Keeping seven random bits a byte lets
    // the data shrink by no more than about an eighth, so the output is large as well.
    std::ranges::generate(input, [state = 1u]() mutable { return (state = state * 1664525 + 1013904223) >> 25; });
    RecordingTask task;
    ByteBuffer packed;
    ASSERT_EQ(DeflateBuffer(packed, &BuiltInDeflate(), task, input), TaskResult::Done);
    ByteBuffer unpacked(input.size());
    uLongf size = unpacked.size();
    EXPECT_EQ(uncompress(unpacked.data(), &size, packed.data(), packed.size()), Z_OK);
    EXPECT_TRUE(unpacked == input);

    task.cancelled = true;
    EXPECT_EQ(DeflateBuffer(packed, &BuiltInDeflate(), task, input), TaskResult::Cancelled);
    // The result of the successful run is cleared, so a cancelled call leaves no stale data
    // behind.
    EXPECT_TRUE(packed.empty());
}

// Page streams are compressed through the compression component, and written as they are while it is missing.
TEST(Deflate, PdfStreamsAreCompressedOnlyWithTheComponent) {
    const auto write = [] {
        MemorySink sink;
        PdfDocument document(sink, Page);
        PdfCanvas canvas(document);
        document.BeginPage();
        // Forty nearly identical rows give a page stream that compresses well, which the size
        // comparison at the end depends on.
        for (int row = 0; row < 40; ++row) canvas.FillRect(colors::Black, 0, row * 2.0f, 150, 1);
        document.EndPage();
        EXPECT_TRUE(document.Finish());
        return ByteString(AsText(sink.Bytes()));
    };
    const DeflateEntryPoints* component = ComponentDeflate();
    ASSERT_NE(component, nullptr);
    EXPECT_NE(component->deflate, BuiltInDeflate().deflate) << "the component's own, not the program's";
    const ByteString packed = write();
    EXPECT_GT(Count(packed, "/Filter/FlateDecode"), 0);

    struct Missing : ComponentProvider {
        std::optional<WideString> GetComponentPath(std::wstring_view) override { return std::nullopt; }
    } missing;
    // The component was found and used just before, so the next document must ask for it again
    // instead of relying on that earlier answer.
    const ScopedService<ComponentProvider> provider(missing);
    const ByteString plain = write();
    EXPECT_EQ(Count(plain, "/Filter/FlateDecode"), 0);
    EXPECT_GT(plain.size(), packed.size());
}

/// Compression entry points whose deflate step answers a chosen status once, and that count how often the stream ends.
struct ScriptedDeflate {
    // Static because the entry points are plain function pointers and carry no object; a test has
    // to set these before it starts.
    static inline int status = Z_OK;
    static inline int ends = 0;
    static int Step(z_stream_s* stream, int flush) {
        // Takes the status and resets it to Z_OK in one go, so the following steps run the real
        // deflate.
        const int scripted = std::exchange(status, Z_OK);
        return scripted == Z_OK ? deflate(stream, flush) : scripted;
    }
    static int End(z_stream_s* stream) {
        ++ends;
        return deflateEnd(stream);
    }
};

TEST(Deflate, FailsWithoutItsEntryPointsOrOnAStreamFaultAndAlwaysEndsTheStream) {
    const ByteBuffer input(5000, 3);
    RecordingTask task;
    // Starts with contents, so that an emptied buffer is a visible effect of failure.
    ByteBuffer packed(10);
    EXPECT_EQ(DeflateBuffer(packed, nullptr, task, input), TaskResult::Failed);
    // The end function is missing, and without it a started stream could not be released.
    const DeflateEntryPoints withoutEnd{.init = deflateInit_, .deflate = deflate};
    EXPECT_EQ(DeflateBuffer(packed, &withoutEnd, task, input), TaskResult::Failed);

    // A buffer error only means that the step had no room to make progress; the next step goes on.
    const struct {
        int status;
        TaskResult expected;
    } cases[] = {
        {Z_NEED_DICT, TaskResult::Failed},
        {Z_STREAM_ERROR, TaskResult::Failed},
        {Z_DATA_ERROR, TaskResult::Failed},
        {Z_BUF_ERROR, TaskResult::Done},
    };
    const DeflateEntryPoints scripted{
        .init = deflateInit_, .deflate = ScriptedDeflate::Step, .end = ScriptedDeflate::End};
    // Reset here so that only the scripted runs are counted.
    ScriptedDeflate::ends = 0;
    for (const auto& test : cases) {
        ScriptedDeflate::status = test.status;
        EXPECT_EQ(DeflateBuffer(packed, &scripted, task, input), test.expected) << test.status;
        EXPECT_EQ(packed.empty(), test.expected == TaskResult::Failed) << test.status;
    }
    task.cancelled = true;
    EXPECT_EQ(DeflateBuffer(packed, &scripted, task, input), TaskResult::Cancelled);
    // Once for each scripted status and once for the cancelled run: no way out may skip the end of
    // the stream.
    EXPECT_EQ(ScriptedDeflate::ends, std::ssize(cases) + 1);
}

TEST(Deflate, GrowsPastItsFirstMegabyteWhenLittleMemoryIsLeft) {
    // Three megabytes free: room for the first megabyte, though not twice the size of each later step.
    const ScopedAvailableMemory memory({.bytes = size_t{3} << 20});
    const ScopedAvailablePhysicalMemory physical({.bytes = size_t{3} << 20});
    ByteBuffer input(2'500'000);
    // Eight random bits a byte, unlike the seven above, so the data does not shrink and 2.5
    // million bytes must pass the first megabyte by a wide margin.
    std::ranges::generate(input, [state = 7u]() mutable { return (state = state * 1664525 + 1013904223) >> 24; });
    RecordingTask task;
    ByteBuffer packed;
    ASSERT_EQ(DeflateBuffer(packed, &BuiltInDeflate(), task, input), TaskResult::Done);
    EXPECT_GT(packed.size(), size_t{2} << 20);
}

TEST(Deflate, NeedsTwoMegabytesOfFreePhysicalMemory) {
    // Free physical memory counts rounded down to an even number; the memory left for allocation does not count.
    const struct {
        size_t physical;
        TaskResult expected;
    } cases[] = {
        {(size_t{2} << 20) - 2, TaskResult::Failed},
        {(size_t{2} << 20) - 1, TaskResult::Failed},
        {size_t{2} << 20, TaskResult::Done},
        {(size_t{2} << 20) + 1, TaskResult::Done},
    };
    // No memory is left for allocation at all, which shows that the check looks at physical memory
    // alone.
    const ScopedAvailableMemory memory({.bytes = 0});
    const ByteBuffer input(100, 7);
    for (const auto& test : cases) {
        // The limit is 2,097,152 bytes: one byte less rounds down to 2,097,150 and fails, one more
        // rounds down to the limit itself and passes.
        const ScopedAvailablePhysicalMemory physical({.bytes = test.physical});
        RecordingTask task;
        ByteBuffer packed(10);
        EXPECT_EQ(DeflateBuffer(packed, &BuiltInDeflate(), task, input), test.expected) << test.physical;
        EXPECT_EQ(packed.empty(), test.expected == TaskResult::Failed) << test.physical;
    }
}

}  // namespace
}  // namespace vesk
