/*
 * Checks the path from outline text to drawn symbol: ParseGlyphOutline turns path commands into
 * points, the glyph functions give the bounds of what is installed, and DrawSymbolPreview draws
 * into a RecordingCanvas whose items are then measured. The last tests choose a text face and
 * shorten text to a width, one of them while counting heap bytes. Sizes are compared within small
 * tolerances, and the expected text results depend on the faces of the machine that runs the
 * tests.
 */
#include <gtest/gtest.h>

#include "score/engrave/symbols/glyph_cache.h"
#include "score/engrave/symbols/outline_parser.h"
#include "score/engrave/symbols/score_text.h"
#include "score/engrave/symbols/symbol_preview.h"
#include "tests/fixtures/score/engrave/recording_canvas.h"
#include "tests/main/heap_use.h"

namespace varnelo {
namespace {

TEST(OutlineParser, ReadsAbsoluteAndRelativeCommands) {
    // A quadratic curve comes out as a cubic: for Q 30 90 90 0 the controls lie two thirds of the
    // way from each end to (30, 90), which gives (20, 60) and (50, 60). After z a relative line
    // starts from the figure's first point, so (10, 10) appears again before (15, 15). A move with
    // nothing drawn after it, like M 9 9, adds no point, and neither do numbers too few for a
    // further segment.
    const std::pair<const char*, std::vector<PointF>> cases[] = {
        {"M 0 0 L 100 0 L 100 100 Z", {{0, 0}, {100, 0}, {100, 100}}},
        {"m 10 10 20 0 0 20 z l 5,5", {{10, 10}, {30, 10}, {30, 30}, {10, 10}, {15, 15}}},
        {"M 9 9 M0 0h50v50H10-5", {{0, 0}, {50, 0}, {50, 50}, {10, 50}}},
        {"M 0 0 Q 30 90 90 0", {{0, 0}, {20, 60}, {50, 60}, {90, 0}}},
        {"M 1 1 c 1 0 2 1 2 2 C 1 1 2 2", {{1, 1}, {2, 1}, {3, 2}, {3, 3}}},
        {"M 0 0\r\nL 1.5 2e1 3", {{0, 0}, {1.5f, 20}}},
    };
    for (const auto& [text, expected] : cases) {
        WideString error;
        const std::optional<GraphicsPath> path = ParseGlyphOutline(text, error);
        ASSERT_TRUE(path) << text;
        EXPECT_TRUE(std::ranges::equal(path->Points(), expected, [](PointF a, PointF b) { return NearlyEqual(a, b); }))
            << text;
    }
}

TEST(OutlineParser, SaysWhatIsWrong) {
    const std::pair<const char*, const wchar_t*> cases[] = {
        {"M 0 0 L", L"Geen punten geparseerd."},
        {"M 0 0 A 1 1", L"Er is een onbekend/niet-ondersteund teken gevonden: 'A'"},
        {"M 0 0 L 1 1 Z,", L"Er is een onbekend/niet-ondersteund teken gevonden: ','"},
        {"M 0 0 Q 1 1", L""},
    };
    for (const auto& [text, expected] : cases) {
        WideString error;
        EXPECT_FALSE(ParseGlyphOutline(text, error)) << text;
        EXPECT_EQ(error, expected);
    }
}

TEST(Glyphs, EverySymbolIsInstalledNearItsOrigin) {
    EXPECT_EQ(InstalledGlyphs().report, L"");
    for (size_t index = 0; index < GlyphCount; ++index) {
        const RectF bounds = GetGlyphBounds(static_cast<Glyph>(index));
        EXPECT_FALSE(bounds.IsEmpty()) << index;
        // The two tables disagree about an origin if a symbol is a whole staff off.
        EXPECT_TRUE(bounds.Centre().y > -0.35f && bounds.Centre().y < 0.7f) << index;
    }
    EXPECT_TRUE(GetGlyphPath(Glyph::NoGlyph).IsEmpty());
}

TEST(Glyphs, SymbolsFitTheRoomThatLayoutGivesThem) {
    using enum Glyph;
    // These heads share one box, centred across the origin and 2 x 0.1625 = 0.325 wide, so one can
    // replace another without moving its neighbours.
    for (const Glyph head : {HalfHead, QuarterHead, CrossHead, BlackDiamondHead, BlackTriangleUpHead, PlusHalfHead}) {
        EXPECT_NEAR(GetGlyphBounds(head).left, -0.1625, 0.003);
        EXPECT_NEAR(GetGlyphBounds(head).right, 0.1625, 0.003);
        EXPECT_NEAR(GetGlyphBounds(head).top, -0.125, 0.003);
    }
    for (const auto& [clef, room] : {std::pair{GClef, 0.7}, {FClef, 0.8}, {CClef, 0.75}, {TablatureClef, 0.6}}) {
        EXPECT_NEAR(GetGlyphBounds(clef).left, 0, 0.003);
        EXPECT_LE(GetGlyphBounds(clef).right, room);
    }
    EXPECT_NEAR(GetGlyphBounds(WholeRest).top, 0.25, 0.02);
    EXPECT_NEAR(GetGlyphBounds(HalfRest).bottom, 0.5, 0.02);
    EXPECT_NEAR(GetGlyphBounds(Pedal).bottom, 0, 0.003);
}

TEST(SymbolPreview, CentresTheSymbolOnTheOriginAndReddensItWhenHighlighted) {
    // Scales by 40 and moves the origin to (100, 50), so a symbol centred on its origin must have
    // the centre of its drawn bounds there.
    const Matrix4 placed = Matrix4::Affine(40, 0, 0, 40, 100, 50);
    for (const bool highlighted : {false, true}) {
        RecordingCanvas canvas;
        DrawSymbolPreview(canvas, placed, BreathMarkKind::Caesura, highlighted);
        DrawSymbolPreview(canvas, placed, Ornament::Turn, highlighted);
        DrawSymbolPreview(canvas, placed, BreathMarkKind::None, highlighted);
        DrawSymbolPreview(canvas, placed, Ornament::None, highlighted);
        // Four calls leave two items, because neither kind None draws anything.
        ASSERT_EQ(canvas.items.size(), 2u);
        for (const DrawnItem& item : canvas.items) {
            EXPECT_EQ(item.colour, highlighted ? (Color{255, 0, 0}) : colors::Black);
            EXPECT_NEAR(item.bounds.Centre().x, 100, 0.5);
            EXPECT_NEAR(item.bounds.Centre().y, 50, 0.5);
        }
        EXPECT_NEAR(canvas.items[0].bounds.Width(), 40 * GetGlyphBounds(Glyph::Caesura).Width(), 0.5);
    }
}

TEST(Glyphs, NumbersAreJoinedFromTheirLastTwoDigits) {
    EXPECT_NEAR(GetNumberBounds(42).Width(), GetNumberBounds(4).Width() + 0.02 + GetNumberBounds(2).Width(), 0.001);
    EXPECT_GT(GetNumberBounds(10).Width(), GetNumberBounds(1).Width());
    // Only the last two digits count, and 05 is drawn without its zero, so 105 is as wide as 5.
    EXPECT_EQ(GetNumberBounds(105), GetNumberBounds(5));
    EXPECT_TRUE(GetNumberPath(0).IsEmpty());
}

TEST(Glyphs, MissingFilesAreReported) {
    EXPECT_EQ(ImportGlyphOutlines(L"C:\\nergens").report, L"De opgegeven map bestaat niet: C:\\nergens");
    // A folder that exists gets past the first check, after which a missing outline is reported on
    // a line of its own.
    const GlyphCache cache = ImportGlyphOutlines(L"C:\\windows");
    EXPECT_NE(cache.report.find(L"\nG-sleutel (clef-g.txt): Bestand niet gevonden.\n"), WideString::npos);
}

TEST(ScoreText, PicksTheBestInstalledFace) {
    EXPECT_EQ(PickDefaultTextFont({L"FreeSerif", L"MS Shell Dlg 2", L"times new roman"}), L"MS Shell Dlg 2");
    EXPECT_EQ(PickDefaultTextFont({L"Arial"}), L"");
    EXPECT_EQ(GetDefaultTextFont(), L"Times New Roman");
}

TEST(ScoreText, ShortensOnlyWhatDoesNotFit) {
    const FontSpec font = DefaultTextFont(0.5f);
    // No result means that the text can stay as it is. A single letter is left whole even at width
    // 0, while a longer word shrinks to the bare dots there.
    EXPECT_FALSE(TruncateTextToWidth(L"Violoncello", font, 3));
    EXPECT_FALSE(TruncateTextToWidth(L"W", font, 0));
    EXPECT_EQ(TruncateTextToWidth(L"Violoncello", font, 0), L"...");
    EXPECT_EQ(TruncateTextToWidth(L"Violoncello", font, 1.5f), L"Viol...");
}

TEST(ScoreText, MeasuresALongTextOnlyAsFarAsItFits) {
    const FontSpec font = DefaultTextFont(0.5f);
    const WideString line(1 << 22, L'x');
    // The peak is reset once the line exists, so its own storage stays out of the difference. The
    // line has 4,194,304 characters of at least two bytes; one full copy would already pass the
    // limit of line.size() bytes.
    ResetHeapPeak();
    const size_t before = HeapBytesInUse();
    const std::optional<WideString> shortened = TruncateTextToWidth(line, font, 1.5f);
    EXPECT_GT(MeasureTextWidthUpTo(line, font, 1.5f), 1.5f);
    EXPECT_LT(HeapPeakBytes() - before, line.size());
    // A hundred characters are already wider than 1.5, so what follows them may not change the
    // result.
    EXPECT_EQ(shortened, TruncateTextToWidth(line.substr(0, 100), font, 1.5f));
    EXPECT_EQ(MeasureTextWidthUpTo(L"Violoncello", font, 0), MeasureText(L"Violoncello", font).width);
}

}  // namespace
}  // namespace varnelo
