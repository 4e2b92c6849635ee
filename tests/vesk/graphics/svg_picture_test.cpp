/*
 * Feeds short SVG texts to the reader and checks the picture that comes out: its size, view box
 * and list of items with their outlines, paints and pens. Where the look matters, the picture is
 * also rendered and single pixels or whole images are compared. The first tests call the parsers
 * for path data, colours, lengths and transforms directly; the later ones go through the whole
 * reader. Much of what is fixed here is how the reader treats odd, broken or excessive input, so
 * the expected values describe this reader and not SVG in general.
 */
#include "vesk/graphics/svg_picture.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/fixtures/vesk/core/recording_task.h"
#include "tests/fixtures/vesk/core/temp_folder.h"
#include "vesk/core/format.h"
#include "vesk/core/web_encoding.h"
#include "vesk/graphics/svg/svg_values.h"
#include "vesk/image/image_loading.h"
#include "vesk/image/image_saving.h"

namespace vesk {
namespace {

TaskResult Read(std::string_view text, SvgPicture& picture) {
    PlainTaskContext task;
    return ReadSvgMemory(AsBytes(text), task, picture);
}

// A failed read is reported but doesn't stop the test, and the picture is returned as it stands.
// Callers therefore assert the item count or use at(0) before they rely on an item.
SvgPicture PictureOf(std::string_view text) {
    SvgPicture picture;
    EXPECT_EQ(Read(text, picture), TaskResult::Done) << text;
    return picture;
}

TEST(SvgValues, PathDataEndsWhereItStopsMakingSense) {
    // Further pairs after a relative move are relative lines, so 10 + 20 gives 30. After Z the
    // next relative command counts from the start of the figure, hence (5, 5). A sign or a second
    // decimal point starts a new number: "1.5.5" is 1.5 and 0.5. An unknown letter or half a pair
    // ends the reading but keeps what came before, and an arc with a zero radius still reaches its
    // end point.
    const std::pair<std::wstring_view, PointF> cases[] = {
        {L"m10 10 20 20", {30, 30}},    {L"M0 0L10 0Zl5 5", {5, 5}},      {L"M0 0L10 10FL20 20", {10, 10}},
        {L"M1 2L10", {1, 2}},           {L"M10-5l1.5.5", {11.5f, -4.5f}}, {L"M0 0h2e1V3Z 7 7", {20, 3}},
        {L"M0 0A0 5 0 0 0 4 4", {4, 4}}};
    for (const auto& [data, end] : cases) {
        EXPECT_EQ(ParseSvgPathData(data).GetLastPoint(), end) << WideToUtf8(data);
    }
    // S mirrors the last control point at the current point: (10, 10) mirrored at (10, 0) is (10,
    // -10). It is stored at index 4, after the start and the three points of the first curve.
    EXPECT_EQ(ParseSvgPathData(L"M0 0 C0 10 10 10 10 0 S20 -10 20 0").Points()[4], (PointF{10, -10}));
}

TEST(SvgValues, ColoursLengthsAndTransforms) {
    EXPECT_EQ(ParseSvgColor(L"#abc"), Color::FromRgb(0xAABBCC));
    EXPECT_EQ(ParseSvgColor(L" rgb(255, 0,128)"), Color::FromRgb(0xFF0080));
    EXPECT_EQ(ParseSvgColor(L"LightSlateGrey"), Color::FromRgb(0x778899));
    EXPECT_FALSE(ParseSvgColor(L"#abcd"));
    // All of these come to 96 pixels at 96 to the inch. With the font size of 10 passed in, 9.6em
    // is 9.6 * 10, and an ex counts as half an em: 19.2 * 5.
    for (std::wstring_view length : {L"96", L"72pt", L"2.54cm", L"1in", L"9.6em", L"19.2ex"}) {
        EXPECT_NEAR(ReadSvgLength(length, 10).value().value, 96, 0.001);
    }
    // The last transform in the list acts first: (1, 1) is doubled to (2, 2) and then moved by 10
    // in x only, as the missing second value counts as 0.
    EXPECT_EQ(ParseSvgTransformList(L"translate(10) scale(2)").TransformPoint({1, 1}), (PointF{12, 2}));
    // The point lies 10 to the right of the centre (10, 10), and a quarter turn puts it 10 below.
    // The unreadable word after it doesn't undo the rotation.
    EXPECT_TRUE(NearlyEqual(ParseSvgTransformList(L"rotate(90 10 10) oops").TransformPoint({20, 10}), {10, 20}));
}

TEST(SvgReader, SizeComesFromAttributesViewBoxOrContent) {
    // An inch is 96 pixels, and the percentage is taken of the view box: half of 100 is 50.
    EXPECT_EQ(PictureOf("<svg width='1in' height='50%' viewBox='0 0 200 100'/>").size, (SizeF{96, 50}));
    EXPECT_EQ(PictureOf("<svg viewBox='0 0 200 100'/>").size, (SizeF{200, 100}));
    // Content is measured from the origin, not from its own left edge, and half the stroke is
    // added: 10 + 50 + 1 = 61 and 10 + 20 + 1 = 31.
    EXPECT_EQ(PictureOf("<svg><rect x='10' y='10' width='50' height='20' stroke-width='2'/></svg>").size,
              (SizeF{61, 31}));
    EXPECT_EQ(PictureOf("").size, SizeF());

    // Only the first element with both sides fixes the size, but each view box replaces the one before.
    const SvgPicture nested = PictureOf(
        "<svg width='100' height='50'><svg width='300' height='300' viewBox='0 0 10 20'><rect width='400' "
        "height='400'/></svg></svg>");
    EXPECT_EQ(nested.size, (SizeF{100, 50}));
    EXPECT_EQ(nested.viewBox, (RectF{0, 0, 10, 20}));
    // A view box alone also fixes the size, so the sides of the inner element come too late.
    EXPECT_EQ(PictureOf("<svg viewBox='0 0 8 6'><svg width='30' height='20'/></svg>").size, (SizeF{8, 6}));
    EXPECT_EQ(PictureOf("<svg><svg width='30' height='20'/></svg>").size, (SizeF{30, 20}));
    // A width without a height fixes nothing, so the content decides.
    EXPECT_EQ(PictureOf("<svg width='50'><svg><rect width='7' height='9'/></svg></svg>").size, (SizeF{8, 10}));

    PlainTaskContext task;
    RasterImage image;
    // The size passed in is a box to fit into: 400 by 300 is halved to 200 by 150, so the
    // proportions hold.
    ASSERT_EQ(RenderSvgPicture(image, PictureOf("<svg viewBox='0 0 400 300'/>"), {200, 200}, task), TaskResult::Done);
    EXPECT_EQ(image.Info().Size(), (PixelSize{200, 150}));
    // A view box of other proportions than the document keeps its own, from the top left, in the document's size.
    const SvgPicture wide = PictureOf(
        "<svg width='100' height='100' viewBox='0 0 200 100'><rect fill='red' width='200' height='100'/></svg>");
    ASSERT_EQ(RenderSvgPicture(image, wide, {100, 100}, task), TaskResult::Done);
    ASSERT_EQ(image.Info().Size(), (PixelSize{100, 100}));
    // The view box is scaled by 100 / 200 = 0.5 both ways, so the red area covers 100 by 50
    // pixels. Row 20 lies inside it, row 75 below it.
    EXPECT_EQ(image.Pixel(98, 20), (Color{255, 0, 0}));
    EXPECT_EQ(image.Pixel(50, 75).alpha, 0);
}

TEST(SvgReader, DefinitionsAreDrawnOnlyWhenUsedAndTheFirstRuleWins) {
    // Rules for one class are merged property by property: red stays because it came first, yet
    // lime is taken from the second rule as the first names no stroke. The first of two elements
    // with the same id also wins, which the bound of 1 shows. The opacity on the use element
    // carries over to the circle, and the circle in the mask makes no item.
    const SvgPicture picture = PictureOf(
        "<svg><style>.a{fill:red} .a{fill:blue;stroke:lime}</style>"
        "<defs><circle id='c' class='a' r='1'/><circle id='c' r='9'/></defs>"
        "<mask><circle r='5'/></mask><a><use xlink:href='#c' opacity='0.5'/></a></svg>");
    ASSERT_EQ(picture.items.size(), 1u);
    EXPECT_EQ(picture.items[0].fill.color, (Color{255, 0, 0, 127}));
    EXPECT_EQ(picture.items[0].stroke.color, (Color{0, 255, 0, 127}));
    EXPECT_NEAR(picture.items[0].outline.GetBounds().right, 1, 0.01);
}

TEST(SvgReader, UseFindsOnlyEarlierElementsAndDrawsOnlyShapesGroupsAndText) {
    // A reference to a later element fails the whole read, and the rectangle behind it is not
    // turned into an item either. A symbol behaves in two ways: referred to by a use element it
    // draws nothing, but standing in the document its content is drawn like that of a group.
    // Content of metadata is skipped, content of a link is drawn.
    const struct {
        std::string_view document;
        TaskResult result;
        size_t items;
    } cases[] = {
        {"<svg><use xlink:href='#r'/><rect id='r' width='5' height='5'/></svg>", TaskResult::Failed, 0},
        {"<svg><rect id='r' width='5' height='5'/><use xlink:href='#r'/></svg>", TaskResult::Done, 2},
        {"<svg><defs><g id='g'><rect width='5' height='5'/><circle r='2'/></g></defs><use xlink:href='#g'/></svg>",
         TaskResult::Done, 2},
        {"<svg><defs><symbol id='s'><rect width='5' height='5'/></symbol></defs><use xlink:href='#s'/></svg>",
         TaskResult::Done, 0},
        {"<svg><symbol><rect width='5' height='5'/></symbol></svg>", TaskResult::Done, 1},
        {"<svg><metadata><rect width='5' height='5'/></metadata><a><circle r='2'/></a></svg>", TaskResult::Done, 1},
    };
    for (const auto& test : cases) {
        SvgPicture picture;
        EXPECT_EQ(Read(test.document, picture), test.result) << test.document;
        EXPECT_EQ(picture.items.size(), test.items) << test.document;
    }
}

TEST(SvgReader, ShapesWidenTheContentAndIncompletePointListsDrawNothing) {
    // The right edge is 50 + 10 plus half the stroke width, 2.
    EXPECT_EQ(PictureOf("<svg><circle cx='50' cy='50' r='10' stroke-width='4'/></svg>").size, (SizeF{62, 62}));
    // Five numbers leave a point without its y, and the whole shape is dropped, not just that
    // point. The size is given so that it doesn't depend on content that may be absent.
    EXPECT_EQ(PictureOf("<svg width='9' height='9'><polygon points='0 0 10 0 10'/></svg>").items.size(), 0u);
    EXPECT_EQ(PictureOf("<svg width='9' height='9'><polyline points='0 0 10 0 10 5'/></svg>").items.size(), 1u);
}

TEST(SvgReader, RoundedCornersTakeTheLargerRadiusAndDashesAreCountedInStrokeWidths) {
    // Every flattened point of the top-left corner lies on the circle of the larger radius around (5, 5).
    const auto cornerRadii = [](std::string_view radii) {
        // Returns the distance from (5, 5) for the outline points strictly inside the top-left 5
        // by 5 square. The points where a curve of radius 5 meets the straight sides lie on the
        // edge of that square and aren't counted, so a sharp corner yields exactly one distance.
        const SvgPicture picture =
            PictureOf(Format("<svg width='50' height='30'><rect width='40' height='20' %s/></svg>", radii));
        std::vector<float> distances;
        for (const PointF point : picture.items.at(0).outline.FlattenToPoints()) {
            if (point.x < 5 && point.y < 5) distances.push_back(std::hypot(5 - point.x, 5 - point.y));
        }
        return distances;
    };
    EXPECT_EQ(cornerRadii("").size(), 1u);  // the sharp corner itself
    EXPECT_EQ(cornerRadii("rx='0' ry='0'").size(), 1u);
    for (const std::string_view radii : {"rx='5' ry='2'", "rx='2' ry='5'", "rx='5'"}) {
        const std::vector<float> distances = cornerRadii(radii);
        ASSERT_GT(distances.size(), 2u) << radii;
        for (const float distance : distances) EXPECT_NEAR(distance, 5, 0.05) << radii;
    }
    // A radius of more than half a side is not cut down: the corner is still a circle of radius 15.
    const SvgPicture wide = PictureOf("<svg width='50' height='30'><rect width='40' height='20' rx='15'/></svg>");
    const std::vector<PointF> points = wide.items.at(0).outline.FlattenToPoints();
    // With a radius of 15 the curve must touch the left side at (0, 15) and the top at (15, 0).
    // Cut down to half the height it would touch them at 10.
    EXPECT_TRUE(std::ranges::any_of(points, [](PointF p) { return std::hypot(p.x, p.y - 15) < 0.01F; }));
    EXPECT_TRUE(std::ranges::any_of(points, [](PointF p) { return std::hypot(p.x - 15, p.y) < 0.01F; }));

    // The pen takes dashes as multiples of its width: 4 and 2 at width 2 become 2 and 1. A list of
    // odd length is repeated once to make pairs, so three values turn into six. The dash offset in
    // the document doesn't reach the pen, which stays at 0.
    const std::pair<std::string_view, std::vector<float>> dashes[] = {
        {"stroke-width='2' stroke-dasharray='4 2'", {2, 1}},
        {"stroke-width='4' stroke-dasharray='4,2,1'", {1, 0.5f, 0.25f, 1, 0.5f, 0.25f}},
        {"stroke-dasharray='3 1'", {3, 1}},
        {"stroke-width='2' stroke-dasharray='4 2' stroke-linecap='square' stroke-dashoffset='1'", {2, 1}},
        // Round caps leave the pattern, its flat dash ends and its start alone.
        {"stroke-width='2' stroke-dasharray='4 2' stroke-linecap='round'", {2, 1}},
    };
    for (const auto& [style, expected] : dashes) {
        const SvgPicture picture = PictureOf(
            Format("<svg width='9' height='9'><line x1='0' y1='0' x2='9' y2='9' stroke='red' %s/></svg>", style));
        const StrokeStyle& pen = picture.items.at(0).strokeStyle;
        EXPECT_EQ(pen.dashArray, expected) << style;
        EXPECT_EQ(std::pair(pen.dashCap, pen.dashOffset), std::pair(DashCap::Flat, 0.0f)) << style;
    }
}

TEST(SvgReader, EveryShapeIsFilledTextFallsBackToBlackAndImagesDrawOpaque) {
    PlainTaskContext task;
    RasterImage image;
    // A polyline is filled as the polygon of the same points is; only the closing line differs.
    for (const std::string_view kind : {"polygon", "polyline"}) {
        const SvgPicture picture =
            PictureOf(Format("<svg width='20' height='20'><%s fill='red' points='0 0 20 0 20 20'/></svg>", kind));
        ASSERT_EQ(RenderSvgPicture(image, picture, {20, 20}, task), TaskResult::Done);
        // The triangle lies above the diagonal from the top left to the bottom right, so (15, 5)
        // is inside and (5, 15) outside.
        EXPECT_EQ(image.Pixel(15, 5), (Color{255, 0, 0})) << kind;
        EXPECT_EQ(image.Pixel(5, 15).alpha, 0) << kind;
    }
    const SvgPicture line = PictureOf("<svg width='9' height='9'><line x2='9' y2='9' fill='red' stroke='blue'/></svg>");
    // A line encloses no area, yet its item keeps the fill paint.
    EXPECT_EQ(line.items.at(0).fill.kind, PaintKind::Solid);

    // Text without a fill paint is filled in opaque black, whatever its opacity; with one it keeps it.
    const std::pair<std::string_view, Paint> texts[] = {
        {"fill='none'", Paint(Color{0, 0, 0})},
        {"fill='none' stroke='red' opacity='0.5'", Paint(Color{0, 0, 0})},
        {"fill='blue'", Paint(Color{0, 0, 255})},
    };
    for (const auto& [style, fill] : texts) {
        const SvgPicture picture =
            PictureOf(Format("<svg width='90' height='30' font-size='20'><text y='20' %s>Ab</text></svg>", style));
        ASSERT_FALSE(picture.items.empty()) << style;
        EXPECT_EQ(picture.items[0].fill.kind, fill.kind) << style;
        EXPECT_EQ(picture.items[0].fill.color, fill.color) << style;
    }

    // An embedded image is drawn with opacity 1 whatever its element's opacity.
    RasterImage redPixel(PixelFormat::Bgra32, 1, 1);
    redPixel.FillColour((Color{255, 0, 0}));
    const ByteString red = Base64EncodeLines(SaveImageToMemory(redPixel, ImageType::Png), Base64Options::NoLineBreaks);
    const SvgPicture faded = PictureOf(Format(
        "<svg width='4' height='4'><image width='4' height='4' opacity='0.5' xlink:href='data:image/png;base64,%s'/>"
        "</svg>",
        red));
    ASSERT_EQ(RenderSvgPicture(image, faded, {4, 4}, task), TaskResult::Done);
    EXPECT_EQ(image.Pixel(2, 2), (Color{255, 0, 0}));
}

TEST(SvgReader, TextRunsContinueWhereTheLastEndedAndAnchorsMoveThemBack) {
    // The argument is inserted inside the open text tag, so it begins with further attributes or
    // with the ">" that closes the tag. The bounds of all items are joined because one text may
    // give several items.
    const auto extent = [](std::string_view text) {
        const SvgPicture picture = PictureOf(Format(
            "<svg width='9' height='9' font-family='DejaVu Sans' font-size='20'><text x='100' y='50' %s</text></svg>",
            text));
        RectF bounds = picture.items.at(0).outline.GetBounds();
        for (const SvgItem& item : picture.items) {
            bounds = bounds.Union(item.outline.GetBounds());
        }
        return bounds;
    };
    // If the second run started again at x = 100, the split text would end well to the left of the
    // whole one.
    EXPECT_NEAR(extent(">ab<tspan>cd</tspan>").right, extent(">abcd").right, 0.5);
    const float start = extent(">abcd").left;
    const float middle = extent("text-anchor='middle'>abcd").left;
    const float end = extent("text-anchor='end'>abcd").left;
    EXPECT_GT(start - end, 30);
    // The end anchor moves the text back by its full width and the middle anchor by half of it, so
    // the first shift must be twice the second.
    EXPECT_NEAR(start - end, 2 * (start - middle), 0.5);
}

TEST(SvgReader, OpacityFadesFillAndStrokeAndReachesIntoGroups) {
    // Opacities multiply and the result is cut to a whole number: 255 * 0.5 * 0.5 = 63.75 gives
    // 63. The group in the fourth case is closed before the rectangle, so only the fill opacity of
    // the rectangle counts there. A value that can't be read leaves the shape opaque.
    const std::pair<std::string_view, std::pair<uint8_t, uint8_t>> cases[] = {
        {"<rect width='4' height='4' stroke='red' opacity='0.5'/>", {127, 127}},
        {"<rect width='4' height='4' stroke='red' fill-opacity='0.5' stroke-opacity='0.5' opacity='0.5'/>", {63, 63}},
        {"<g opacity='0.5'><rect width='4' height='4' stroke='red' style='opacity:0.5'/></g>", {63, 63}},
        {"<g opacity='0.5'/><rect width='4' height='4' stroke='red' fill-opacity='0.5'/>", {127, 255}},
        {"<rect width='4' height='4' stroke='red' opacity='oops'/>", {255, 255}},
    };
    for (const auto& [body, alphas] : cases) {
        const SvgPicture picture = PictureOf(Format("<svg>%s</svg>", body));
        ASSERT_EQ(picture.items.size(), 1u) << body;
        EXPECT_EQ(picture.items[0].fill.color.alpha, alphas.first) << body;
        EXPECT_EQ(picture.items[0].stroke.color.alpha, alphas.second) << body;
    }
}

TEST(SvgReader, GradientsTakeTheirOwnStopsFirstAndRunAcrossTheShape) {
    std::string many;
    // Each stop carries its own index as its red value, so a colour found later tells which stop
    // it came from.
    for (int stop = 0; stop < 25; ++stop) many += Format("<stop offset='%d' stop-color='#%02x0000'/>", stop, stop);
    const SvgPicture picture = PictureOf(
        Format("<svg><rect width='1' height='1' fill='url(#later)'/>"
               "<linearGradient id='later'><stop/><stop offset='1' stop-color='red'/></linearGradient>"
               "<linearGradient id='template' x2='0' y2='1'><stop offset='0.5' stop-color='lime'/></linearGradient>"
               "<linearGradient id='own' xlink:href='#template'><stop stop-color='blue'/></linearGradient>"
               "<linearGradient id='many'>%s</linearGradient>"
               "<rect x='10' y='20' width='40' height='10' fill='url(#later)'/>"
               "<rect width='1' height='1' fill='url(#own)'/><rect width='1' height='1' fill='url(#many)'/></svg>",
               many));
    ASSERT_EQ(picture.items.size(), 4u);

    // A gradient defined further on is not known yet: the fill stays as it was.
    EXPECT_EQ(picture.items[0].fill.kind, PaintKind::Solid);
    EXPECT_EQ(picture.items[0].fill.color, colors::Black);

    // Without a vector, it runs from the left edge of the shape to its right edge.
    const Paint& across = picture.items[1].fill;
    ASSERT_EQ(across.kind, PaintKind::LinearGradient);
    // The vector is kept in the paint's own space and the transform carries it to the shape: from
    // x = 10 to x = 10 + 40, both at the top edge, y = 20.
    EXPECT_TRUE(NearlyEqual(across.transform.TransformPoint(across.start), {10, 20}));
    EXPECT_TRUE(NearlyEqual(across.transform.TransformPoint(across.end), {50, 20}));

    // The gradient's own stops come before those of its template; its own vector is the template's.
    const Paint& inherited = picture.items[2].fill;
    ASSERT_EQ(inherited.stops.size(), 2u);
    EXPECT_EQ(inherited.stops[0].color, (Color{0, 0, 255}));
    EXPECT_EQ(inherited.stops[1].color, (Color{0, 255, 0}));
    EXPECT_TRUE(NearlyEqual(inherited.end, {0, 1}));

    const Paint& first20 = picture.items[3].fill;
    // Of the 25 stops the first 20 are kept, so the last one has index 19.
    ASSERT_EQ(first20.stops.size(), 20u);
    EXPECT_EQ(first20.stops.back().color, (Color{19, 0, 0}));
}

TEST(SvgReader, HostileDocumentsEndAtOnce) {
    ByteString laughs = "<defs><g id='0'/>";
    ByteString nested;
    // Each level uses the one below twice, so drawing level 39 would visit level 0 some 2^39
    // times. The innermost group is empty and yields no items, so a limit on the number of items
    // alone would never be reached.
    for (int level = 1; level < 40; ++level) {
        AppendFormat(laughs, "<g id='%d'><use xlink:href='#%d'/><use xlink:href='#%d'/></g>", level, level - 1,
                     level - 1);
        nested += "<g><g><g>";
    }
    // Text along a path whose few characters flatten to a great many points, again and again.
    ByteString curves = "<defs><path id='p' d='M0 0";
    for (int curve = 0; curve < 1000; ++curve) curves += "C1e5 1e5 2e5 -1e5 3e5 0";
    curves += "'/></defs>";
    for (int text = 0; text < 100; ++text) curves += "<text><textPath xlink:href='#p'>a</textPath></text>";
    // Two kinds of self-reference are told apart. A use element that names a group still open
    // around it fails the read, while a gradient or clip path that names itself is tolerated and
    // the read succeeds. The last case checks that numbers beyond the range of float and extremely
    // short dashes neither fail nor hang.
    const std::pair<ByteString, TaskResult> cases[] = {
        {"<g id='a'><use xlink:href='#a'/></g>", TaskResult::Failed},
        {"<use xlink:href='#later'/><g id='later'/>", TaskResult::Failed},
        {laughs + "</defs><use xlink:href='#39'/>", TaskResult::Failed},
        {nested, TaskResult::Failed},
        {curves, TaskResult::Failed},
        {"<linearGradient id='g' xlink:href='#g'><stop/></linearGradient><circle r='5' fill='url(#g)'/>",
         TaskResult::Done},
        {"<clipPath id='c'><circle r='5' clip-path='url(#c)'/></clipPath><circle r='5' clip-path='url(#c)'/>",
         TaskResult::Done},
        {"<path d='M0 0L1e99 1e99A1e99 1e-40 1e99 1 1 5 5Z' stroke='red' stroke-width='1e30' stroke-dasharray='1e-9'"
         " stroke-linecap='round' transform='scale(1e30)scale(1e30)'/>"
         "<path d='M0 0L9e9 5' stroke='red' stroke-dasharray='0.001'/>",
         TaskResult::Done}};
    for (const auto& [content, result] : cases) {
        SvgPicture picture;
        EXPECT_EQ(Read("<svg width='9' height='9'>" + content + "</svg>", picture), result) << content;
        PlainTaskContext task;
        RasterImage image;
        // Rendering must succeed after a failed read as well, with whatever that read left in the
        // picture.
        EXPECT_EQ(RenderSvgPicture(image, picture, {}, task), TaskResult::Done);
    }
}

TEST(SvgReader, AClipShowsAllOfWhatItCoversAndManySmallItemsInsideItDrawAtOnce) {
    PlainTaskContext task;
    const auto render = [&](const std::string& document) {
        RasterImage image;
        EXPECT_EQ(RenderSvgPicture(image, PictureOf(document), {}, task), TaskResult::Done) << document;
        return image;
    };
    // Lists the pixels row by row, so that two images can be compared exactly and not at chosen
    // points only.
    const auto pixels = [](const RasterImage& image) {
        std::vector<uint32_t> all;
        for (int y = 0; y < image.Height(); ++y) {
            for (int x = 0; x < image.Width(); ++x) all.push_back(image.Pixel(x, y).Argb());
        }
        return all;
    };
    // A clip around the whole picture leaves every item as it was, up to the tips of its joins and caps.
    const std::string_view items[] = {
        "<polyline points='5 30 20 29.5 5 29' fill='none' stroke='red' stroke-width='2' stroke-miterlimit='40'/>",
        "<polyline points='10 10 11 30 12 10' fill='none' stroke='blue' stroke-width='0.05' stroke-miterlimit='60'/>",
        "<line x1='8' y1='8' x2='30' y2='8' stroke='green' stroke-width='6' stroke-linecap='square'/>",
        "<line x1='3' y1='20.5' x2='36' y2='20.5' stroke='black' stroke-width='0.3'/>",
        "<rect x='15' y='15' width='10' height='4' fill='red' stroke='blue' transform='rotate(35 20 17)'/>",
        "<path d='M5 5C40 0 0 40 35 35' fill='none' stroke='red' stroke-width='3' stroke-linecap='round'/>",
        "<g transform='scale(0.01)'><circle cx='2000' cy='2000' r='900' stroke='red' stroke-width='0'/></g>",
    };
    for (const std::string_view item : items) {
        // The view box doubles and the group halves, so an item's coordinates are pixels of the 40
        // by 40 image. The clipped version differs only in a circle of radius 500, far larger than
        // the picture; any difference in the pixels must therefore come from the clipping itself.
        const std::string plain =
            Format("<svg width='40' height='40' viewBox='0 0 20 20'><g transform='scale(0.5)'>%s</g></svg>", item);
        const std::string clipped = Format(
            "<svg width='40' height='40' viewBox='0 0 20 20'>"
            "<clipPath id='c'><circle cx='10' cy='10' r='500'/></clipPath>"
            "<g clip-path='url(#c)' transform='scale(0.5)'>%s</g></svg>",
            item);
        EXPECT_EQ(pixels(render(clipped)), pixels(render(plain))) << item;
    }

    // Each of many small items within deeply nested clips works out the clips where it draws, not over all they cover.
    std::string nested =
        "<svg width='2000' height='2000'><clipPath id='c'><circle cx='1000' cy='1000' r='900'/></clipPath>";
    for (int level = 0; level < 20; ++level) nested += "<g clip-path='url(#c)'>";
    // This makes 1600 squares of 3 by 3 pixels, 50 apart, each under all 20 clips.
    for (int row = 0; row < 40; ++row) {
        for (int column = 0; column < 40; ++column) {
            AppendFormat(nested, "<rect x='%d' y='%d' width='3' height='3' fill='red'/>", 50 * column, 50 * row);
        }
    }
    for (int level = 0; level < 20; ++level) nested += "</g>";
    const RasterImage image = render(nested + "</svg>");
    ASSERT_TRUE(image.IsValid());
    // This pixel is in the square that starts at (1000, 1000). The next check is inside the first
    // square but about 1413 from the centre, beyond the radius of 900. The last is within the
    // circle but in the gap between squares.
    EXPECT_EQ(image.Pixel(1001, 1001), (Color{255, 0, 0}));
    EXPECT_EQ(image.Pixel(1, 1).alpha, 0);
    EXPECT_EQ(image.Pixel(1004, 1004).alpha, 0);
}

TEST(SvgReader, AnImageIsStretchedOrKeepsItsShapeAsTheAspectRatioSays) {
    const ByteString wide =
        Base64EncodeLines(SaveImageToMemory(RasterImage(PixelFormat::Bgr24, 100, 50), ImageType::Png));
    // Without the attribute the image of 100 by 50 is stretched to the full box of 200 by 200. A
    // word that keeps the shape gives 200 by 100, always at the top left of the box: neither xMid
    // nor xMax moves it. With slice, an image smaller than its box is not enlarged.
    const std::pair<std::string_view, RectF> cases[] = {
        {"", {10, 20, 210, 220}},
        {"preserveAspectRatio='none'", {10, 20, 210, 220}},
        {"preserveAspectRatio='xMidYMid meet'", {10, 20, 210, 120}},
        {"preserveAspectRatio='xMaxYMax'", {10, 20, 210, 120}},
        {"preserveAspectRatio='xMinYMin slice'", {10, 20, 110, 70}},
    };
    for (const auto& [aspect, bounds] : cases) {
        const SvgPicture picture =
            PictureOf(Format("<svg width='300' height='300'><image x='10' y='20' width='200' "
                             "height='200' %s xlink:href='data:image/png;base64,%s'/></svg>",
                             aspect, wide));
        ASSERT_EQ(picture.items.size(), 1u) << aspect;
        EXPECT_TRUE(picture.items[0].image.IsValid()) << aspect;
        EXPECT_EQ(picture.items[0].outline.GetBounds(), bounds) << aspect;
    }
    // Slice shrinks an image that is larger than its box to the box.
    const SvgPicture sliced =
        PictureOf(Format("<svg width='9' height='9'><image width='40' height='40' preserveAspectRatio='xMidYMid slice' "
                         "xlink:href='data:image/png;base64,%s'/></svg>",
                         wide));
    EXPECT_EQ(sliced.items.at(0).outline.GetBounds(), (RectF{0, 0, 40, 40}));
}

// A picture's images are PNG data, whatever their name or the type they claim, and only from its own folder.
TEST(SvgReader, LoadsImagesOnlyFromItsOwnFolder) {
    const TempFolder folder;
    RasterImage redPixel(PixelFormat::Bgra32, 1, 1);
    redPixel.FillColour((Color{255, 0, 0}));
    const ByteBuffer red = SaveImageToMemory(redPixel, ImageType::Png);
    const WideString outside = folder.Write(L"outside.png", red);
    folder.Write(L"own\\inside.png", red);
    folder.Write(L"own\\named.jpg", red);
    folder.Write(L"own\\photo.tga", SaveImageToMemory(redPixel, ImageType::Tga));
    folder.Write(L"own\\inside.svg", "<svg width='1' height='1'><rect fill='red' width='1' height='1'/></svg>");
    const std::string base64 = Base64EncodeLines(red, Base64Options::NoLineBreaks);
    // An alpha of 255 means the image was loaded, 0 that it was refused. The file outside is
    // refused by relative and by full path alike, and the document can't embed itself. A data
    // address brings its bytes along, and PNG bytes are accepted there even when declared as GIF.
    const std::pair<std::string, int> cases[] = {{"inside.png", 255},
                                                 {"named.jpg", 255},
                                                 {"photo.tga", 0},
                                                 {"inside.svg", 0},
                                                 {"../outside.png", 0},
                                                 {WideToUtf8(outside), 0},
                                                 {"main.svg", 0},
                                                 {"data:image/png;base64," + base64, 255},
                                                 {"data:image/gif;base64," + base64, 255}};
    for (const auto& [href, alpha] : cases) {
        // The main file is written anew for each address. A refused image doesn't fail the
        // document: it still loads, with nothing drawn in that place.
        const RasterImage image = LoadImageFileQuiet(folder.Write(
            L"own\\main.svg",
            Format("<svg width='4' height='4'><image width='4' height='4' xlink:href='%s'/></svg>", href)));
        ASSERT_TRUE(image.IsValid());
        EXPECT_EQ(image.Pixel(2, 2).alpha, alpha) << href.substr(0, 40);
    }
}

TEST(SvgReader, CanBeCancelled) {
    RecordingTask task;
    task.cancelled = true;
    SvgPicture picture;
    EXPECT_EQ(ReadSvgMemory(AsBytes("<svg><g/></svg>"), task, picture), TaskResult::Cancelled);

    // Reading the text takes the first fifth of the bar, building the picture from its elements the rest; a cancel
    // in the building stops it there.
    std::string document = "<svg width='10' height='10'>";
    // Nine rectangles and the root make ten elements. Evenly spread over the remaining 0.8 of the
    // bar that is 0.08 each, which gives nine reports between 0.2 and 1 and a tenth at the end.
    for (int i = 0; i < 9; ++i) document += Format("<rect x='%d' width='1' height='1'/>", i);
    document += "</svg>";
    RecordingTask reading;
    ASSERT_EQ(ReadSvgMemory(AsBytes(document), reading, picture), TaskResult::Done);
    ASSERT_FALSE(reading.progress.empty());
    EXPECT_TRUE(std::ranges::is_sorted(reading.progress));
    EXPECT_DOUBLE_EQ(reading.progress.back(), 1.0);
    EXPECT_EQ(std::ranges::count_if(reading.progress, [](double p) { return p > 0.2 && p < 1; }), 9);
    RecordingTask halfway;
    halfway.cancelAtProgress = 0.6;
    EXPECT_EQ(ReadSvgMemory(AsBytes(document), halfway, picture), TaskResult::Cancelled);
    // The limit lies just above the cancel point of 0.6, so a reader that went on through the
    // remaining elements would fail here.
    EXPECT_LT(halfway.progress.back(), 0.7);
}

}  // namespace
}  // namespace vesk
