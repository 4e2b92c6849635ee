/*
 * Checks drawing, clipping, text measuring and bitmap conversion by looking at the resulting
 * pixels and sizes. Most drawing tests use a Drawing, which ties an image, a context and a canvas
 * together: what the canvas or context draws lands in the image, and transform and clip are shared
 * between the two. Cases that must hold for both render engines run through EitherEngine, while
 * the Coverage tests demand exact areas and positions of that engine. The later tests work with
 * fonts, device contexts and bitmap handles directly.
 */
#include "vesk/graphics/graphics_context.h"

#include <gtest/gtest.h>

#include <numbers>

#include "vesk/graphics/bitmaps.h"
#include "vesk/graphics/gdiplus_canvas.h"
#include "vesk/graphics/page_shadow.h"
#include "vesk/graphics/render_engine.h"

namespace vesk {
namespace {

constexpr Color Red{255, 0, 0};
constexpr Color Blue{0, 0, 255};

/// A transparent image to draw on.
class Drawing {
    // Declared first so that the engine is chosen before the context below is made, and put back
    // only after the context is gone.
    ScopedRenderEngine engine_;

public:
    explicit Drawing(RenderEngine engine = RenderEngine::Coverage) : engine_(engine) {}

    /// The area covered, in pixels.
    double Ink() const {
        // A half covered pixel counts as about half, so the sum approximates the true area of an
        // antialiased shape.
        double ink = 0;
        ForEachInkedPixel([&](int, int, int alpha) { ink += alpha / 255.0; });
        return ink;
    }

    RectF InkBounds() const {
        // Starts empty, and the expected bounds rely on an empty rectangle adding nothing to a
        // union instead of pulling in the point (0, 0).
        RectF bounds;
        ForEachInkedPixel([&](int x, int y, int) { bounds.UnionInPlace(RectF::FromSize(x, y, 1, 1)); });
        return bounds;
    }

    // The order matters: the context draws on the image and the canvas on the context, so each
    // must be built after, and destroyed before, what it uses.
    RasterImage image{PixelFormat::Bgra32, 200, 100};
    GraphicsContext context{image};
    GdiPlusCanvas canvas{context};

private:
    template <class Visit>
    void ForEachInkedPixel(Visit visit) const {
        for (int y = 0; y < image.Height(); ++y) {
            for (int x = 0; x < image.Width(); ++x) {
                if (const int alpha = image.Pixel(x, y).alpha) {
                    visit(x, y, alpha);
                }
            }
        }
    }
};

class EitherEngine : public testing::TestWithParam<RenderEngine>, protected Drawing {
protected:
    EitherEngine() : Drawing(GetParam()) {}
};
INSTANTIATE_TEST_SUITE_P(Graphics, EitherEngine, testing::Values(RenderEngine::Coverage, RenderEngine::GdiPlus));

TEST_P(EitherEngine, TransformsArePrependedAndRestoredWithTheClip) {
    // Nothing has been saved or pushed yet; both calls must leave the context usable.
    context.RestoreState();
    context.PopClip();
    {
        const SavedGraphicsState saved(context);
        canvas.Translate(10, 20);
        // Prepended, the scale applies before the move: x becomes 10 + 2x, so 5 lands on 20.
        // Appended, it would land on 30. The clip's right edge of 15 goes to 40 in the same way.
        canvas.MultiplyTransform(Matrix4::Affine(2, 0, 0, 2, 0, 0));
        context.SetClip({0, 0, 15, 10});
        canvas.FillRect(Red, 5, 5, 50, 50);
    }
    EXPECT_EQ(InkBounds(), (RectF{20, 30, 40, 40}));
    canvas.FillRect(Blue, 100, 50, 10, 10);
    EXPECT_EQ(image.Pixel(105, 55), Blue);
}

TEST_P(EitherEngine, ClipPathsAndFillModesLeaveHoles) {
    GraphicsPath ring;
    ring.AddCircle(50, 50, 40);
    // Both circles are in one path, so the inner one is a hole under the default fill mode. The
    // spot lies at radius 30, in the middle of the band, where a missing exclusion would show red.
    ring.AddCircle(50, 50, 20);
    GraphicsPath spot;
    spot.AddCircle(20, 50, 6);
    context.ExcludeClipPath(spot);
    canvas.FillPath(Red, ring);
    EXPECT_EQ(image.Pixel(80, 50), Red);
    EXPECT_EQ(image.Pixel(50, 50).alpha, 0);
    EXPECT_EQ(image.Pixel(20, 50).alpha, 0);
}

TEST_P(EitherEngine, DrawsImagesOfAnyFormatAndDashes) {
    RasterImage picture(PixelFormat::Rgb24, 2, 1);
    picture.SetPixel(0, 0, Red);
    picture.SetPixel(1, 0, Blue);
    canvas.DrawImage(picture, 0, 0, 80, 20);
    // Sampled well away from the middle, where interpolation may mix the two colours.
    EXPECT_GT(image.Pixel(3, 10).red, 200);
    EXPECT_GT(image.Pixel(70, 10).blue, 200);

    const StrokeStyle dashed{.dashStyle = DashStyle::Dash};
    context.DrawLine(Red, 0, 50, 200, 50, 10, &dashed);
    // Dashes are three pen widths long with a gap of one: 30 on and 10 off. The second dash covers
    // 40 to 70, so 55 is drawn and 75 is in the gap.
    EXPECT_EQ(image.Pixel(55, 50), Red);
    EXPECT_EQ(image.Pixel(75, 50).alpha, 0);
}

TEST_P(EitherEngine, TinyTextMeasuresInProportionAndIsDrawnInItsBox) {
    const std::wstring_view text = L"Heel langzaam";
    const FontSpec font(L"DejaVu Serif", 2, FontSizeUnit::DrawingUnits);
    const SizeF size = MeasureString(text, font);
    // A font a hundred times larger must be a hundred times wider, which fails if glyph widths are
    // rounded to whole pixels at size 2.
    EXPECT_NEAR(MeasureString(text, {font.face, 200, font.sizeUnit}).width, 100 * size.width, 0.01);
    EXPECT_NEAR(size.width, 15.1, 0.4);

    context.Scale(10, 10);
    canvas.SetFont(font);
    canvas.DrawText(Red, text, {}, RectF::FromSize(1, 1, size.width, 8));
    EXPECT_NEAR(InkBounds().left, 11, 3);
    EXPECT_NEAR(InkBounds().right, 10 + 10 * size.width, 6);
    EXPECT_LT(InkBounds().bottom, 12 + 10 * size.height);
}

TEST(Coverage, InkEqualsAreaWhereverAShapeLies) {
    constexpr double disc = std::numbers::pi * 30 * 30;
    // Each share is the part of the disc that lies on the 200 by 100 image: half when centred on
    // the left edge, a quarter on a corner. The centre at 1e30 checks that huge coordinates draw
    // nothing.
    for (const auto& [centre, share] :
         {std::pair{PointF{70.3f, 45.6f}, 1.0}, {{0, 50}, 0.5}, {{200, 100}, 0.25}, {{1e30f, 0}, 0.0}}) {
        Drawing drawing;
        GraphicsPath circle;
        circle.AddCircle(centre.x, centre.y, 30);
        drawing.canvas.FillPath(Red, circle);
        EXPECT_NEAR(drawing.Ink(), disc * share, disc / 400);
    }
    Drawing drawing;
    GraphicsPath circle;
    circle.AddCircle(50, 50, 30);
    drawing.canvas.StrokePath(Red, circle, 3);
    // A ring of radius 30 and width 3 has the area 2π · 30 · 3, about 565 pixels.
    EXPECT_NEAR(drawing.Ink(), std::numbers::pi * 60 * 3, 3);
    // The pixel's centre lies about 30.4 from the circle's centre, inside the stroke from 28.5 to
    // 31.5, so it is fully covered.
    EXPECT_EQ(drawing.image.Pixel(71, 71).Rgb(), Red.Rgb());
}

TEST(Coverage, ThinLinesAreOneEvenRowAtAnyPosition) {
    for (const float y : {10.0f, 10.25f, 10.5f, 10.9f}) {
        Drawing drawing;
        drawing.canvas.DrawLineXY(0, y, 100, y, Red, 0.8f);
        EXPECT_EQ(drawing.InkBounds(), (RectF{0, 10, 100, 11})) << y;
        EXPECT_NEAR(drawing.Ink(), 80, 0.5);
    }
}

TEST(Coverage, GradientsSpreadBeyondTheirEnds) {
    using enum GradientSpread;
    // Pixel 50 has its centre at 50.5, which is 1.25 lengths along the gradient. Pad stays at the
    // end colour, Reflect goes back to 0.75 (191) and Repeat starts again at 0.25 (64).
    for (const auto& [spread, blue] : {std::pair{Pad, 255}, {Reflect, 191}, {Repeat, 64}}) {
        Drawing drawing;
        drawing.context.FillRect(MakeLinearGradientBrush(Red, Blue, {0.5f, 0}, {40.5f, 0}, spread), 0, 0, 200, 100);
        EXPECT_NEAR(drawing.image.Pixel(50, 5).blue, blue, 1);
    }
}

TEST(Coverage, PageShadowFadesEvenlyOnAllSides) {
    Drawing drawing;
    DrawPageShadow({30, 30, 100, 70}, drawing.context, colors::Black.WithAlpha(120));
    EXPECT_TRUE(drawing.context.IsAntialiased());
    EXPECT_EQ(drawing.image.Pixel(50, 50).alpha, 120);
    EXPECT_EQ(drawing.image.Pixel(4, 50).alpha, 0);
    // Each point's centre is 6.5 pixels outside an edge, where about half of the 120 remains. The
    // last two sit at the ends of the top and bottom edges, so the shade may not thin out before
    // the corner.
    for (const POINT point : {POINT{23, 50}, {106, 50}, {50, 23}, {50, 76}, {30, 23}, {99, 76}}) {
        EXPECT_NEAR(drawing.image.Pixel(point.x, point.y).alpha, 59, 2);
    }
}

TEST(Coverage, DrawsOnEveryKindOfBitmapInsideItsClip) {
    // Needed for CreateCompatibleBitmap: a fresh memory DC would give a monochrome bitmap.
    const ClientDC screen;
    const auto section = [](int height, WORD bits) {
        // With a width of 21, rows of 24 and 16 bits need padding to a multiple of four bytes. A
        // negative height makes the rows run from top to bottom.
        const BITMAPINFO info{{sizeof(BITMAPINFOHEADER), 21, height, 1, bits}};
        void* pixels = nullptr;
        return CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
    };
    for (const HBITMAP handle : {section(21, 32), section(-21, 32), section(21, 24), section(21, 16),
                                 CreateCompatibleBitmap(screen.get(), 21, 21)}) {
        // Declared before the DC, so the DC goes first; a bitmap cannot be deleted while it is
        // selected into one.
        const UniqueBitmap bitmap(handle);
        const UniqueDC dc(CreateCompatibleDC(nullptr));
        SelectObject(dc.get(), handle);
        PatBlt(dc.get(), 0, 0, 21, 21, BLACKNESS);
        {
            // Ends before the pixels are read, since GetPixel obeys the viewport origin and the
            // clip as well.
            const SavedDC saved(dc.get());
            SetViewportOrgEx(dc.get(), 2, 10, nullptr);
            // In device pixels the clip is 2 to 12 by 10 to 18 and the fill starts at (4, 12), so
            // red covers x 4 to 11 and y 12 to 17.
            IntersectClipRect(dc.get(), 0, 0, 10, 8);
            GraphicsContext(dc.get()).FillRect(Red, 2, 2, 30, 30);
        }
        EXPECT_EQ(GetPixel(dc.get(), 4, 12), Red.ColorRef());
        EXPECT_EQ(GetPixel(dc.get(), 11, 17), Red.ColorRef());
        EXPECT_EQ(GetPixel(dc.get(), 3, 12) | GetPixel(dc.get(), 12, 17) | GetPixel(dc.get(), 4, 8), 0u);
    }
}

TEST(TextLayout, WrapsAtSpacesAndInsideLongWords) {
    const ScopedRenderEngine engine(RenderEngine::Coverage);
    const FontSpec font(L"DejaVu Sans Mono", 10, FontSizeUnit::DrawingUnits);
    const SizeF letter = MeasureString(L"m", font);
    // Lines hold five letters. "ab cd ef" breaks after "ab cd", and eleven letters without a space
    // split into 5, 5 and 1.
    const std::pair<std::wstring_view, int> cases[] = {
        {L"abcde", 1}, {L"abcde fg", 2}, {L"ab cd ef", 2}, {L"abcdefghijk", 3}, {L"a\r\n\r\nb", 3}};
    for (const auto& [text, lines] : cases) {
        EXPECT_NEAR(MeasureString(text, font, TextSpacing::Typographic, 5 * letter.width).height,
                    letter.height + (lines - 1) * GetFontMetrics(font).lineSpacing, 0.01)
            << WideToUtf8(text);
    }
    EXPECT_EQ(MeasureString(L"", font), SizeF());
    // An empty range keeps the line height, unlike the empty string above, which has no size at
    // all.
    EXPECT_EQ(TextMeasureContext(font).MeasureCharacterRange(L"abc", 0), (SizeF{0, letter.height}));
    EXPECT_GT(MeasureString(L"m", {L"No such face", 10, font.sizeUnit}).width, 5);
}

TEST(TextLayout, APrefixOfCharactersKeepsSurrogatePairsWhole) {
    const ScopedRenderEngine engine(RenderEngine::Coverage);
    RasterImage image(PixelFormat::Bgra32, 10, 10);
    GraphicsContext context(image);
    context.SetFont({L"DejaVu Sans", 10, FontSizeUnit::DrawingUnits});
    const std::wstring_view text = L"\U0001D11Eab cd";
    // The first character takes two UTF-16 units, so three characters are the first four units.
    EXPECT_EQ(context.MeasureTextTypographicN(3, text), context.MeasureTextTypographic(text.substr(0, 4)));
    EXPECT_EQ(context.MeasureTextTypographicN(99, text), context.MeasureTextTypographic(text));
    EXPECT_EQ(context.MeasureTextTypographicN(0, text), SizeF());
}

/// A face that is not installed is measured as the dialog face, not as whatever the system would draw it with.
TEST(FontMetrics, AMissingFaceIsMeasuredAsTheDialogFace) {
    const FontSpec dialog(L"MS Shell Dlg 2", 10, FontSizeUnit::DrawingUnits);
    const FontSpec mono(L"DejaVu Sans Mono", 10, FontSizeUnit::DrawingUnits);
    for (const FontStyle style : {FontStyle::Regular, FontStyle::Bold}) {
        FontSpec missing(L"No such face", 10, FontSizeUnit::DrawingUnits);
        missing.style = style;
        EXPECT_FLOAT_EQ(FontAscent(missing), FontAscent({dialog.face, 10, dialog.sizeUnit, style}));
        EXPECT_FLOAT_EQ(FontDescent(missing), FontDescent({dialog.face, 10, dialog.sizeUnit, style}));
    }
    // Shows that the two faces can be told apart; if all faces had the same ascent, the
    // comparisons above would prove nothing.
    EXPECT_NE(FontAscent(mono), FontAscent(dialog));
    EXPECT_NEAR(FontAscent(mono) + FontDescent(mono), GetFontMetrics(mono).ascent + GetFontMetrics(mono).descent, 0.05);
}

TEST(FontFamilies, AreListedOnceEachInOrder) {
    const StringList families = EnumerateFontFamilies();
    ASSERT_FALSE(families.empty());
    EXPECT_TRUE(std::ranges::is_sorted(families, LessNoCase()));
    const auto same = [](const WideString& left, const WideString& right) { return EqualsNoCase(left, right); };
    // In a sorted list equal names are neighbours, so checking adjacent pairs finds every
    // duplicate.
    EXPECT_EQ(std::ranges::adjacent_find(families, same), families.end());
}

TEST(DeviceContext, BreaksWordsWiderThanTheBox) {
    const UniqueDC dc(CreateCompatibleDC(nullptr));
    DeviceContext context(dc.get());
    context.SetFont({L"DejaVu Sans Mono", 12, FontSizeUnit::Pixels});
    const int tenLetters = context.MeasureTextWidth(L"0123456789");
    const WideString word(40, L'x');
    EXPECT_EQ(context.FitTextPrefix(word, tenLetters), 10u);
    // Even when nothing fits, one character is taken, so that wrapping always moves forward.
    EXPECT_EQ(context.FitTextPrefix(word, 1), 1u);
    EXPECT_EQ(context.MeasureWrappedTextHeight(word, tenLetters),
              4 * context.MeasureWrappedTextHeight(L"x", tenLetters));
}

TEST(Bitmaps, AGreyedCopyIsAThirdCoveredGreyWithoutTheOldLightGreyBackground) {
    // Red gives grey 76 (0.299 · 255) and a third of its alpha, 85. Alpha 128 becomes 42, rounded
    // down. Exactly opaque C0C0C0 disappears, while a blue of C1 is enough to be kept as a normal
    // colour.
    const struct {
        Color source;
        Color greyed;
    } cases[] = {
        {Red, {76, 76, 76, 85}},
        {{0xC0, 0xC0, 0xC0, 0xFF}, {0, 0, 0, 0}},
        {Blue.WithAlpha(0), {0, 0, 0, 0}},
        {{0, 0xFF, 0, 0x80}, {150, 150, 150, 42}},
        {{0xC0, 0xC0, 0xC1, 0xFF}, {192, 192, 192, 85}},
    };
    RasterImage image(PixelFormat::Bgra32, static_cast<int>(std::size(cases)), 1);
    for (int x = 0; x < image.Width(); ++x) image.SetPixel(x, 0, cases[x].source);
    const RasterImage greyed = MakeGreyedImage(image);
    for (int x = 0; x < image.Width(); ++x) EXPECT_EQ(greyed.Pixel(x, 0), cases[x].greyed) << x;
}

TEST(Bitmaps, KeepTransparencyThroughEveryForm) {
    RasterImage image(PixelFormat::Bgra32, 2, 1);
    image.SetPixel(0, 0, Red);
    image.SetPixel(1, 0, Blue.WithAlpha(0));
    const RasterImage halved = ResampleWithAlpha(image, 1, 1);
    // Alpha is the average of 255 and 0, but the invisible blue must not tint the red.
    EXPECT_EQ(halved.Pixel(0, 0), Red.WithAlpha(128));

    const UniqueBitmap bitmap = RasterImageToDib(halved);
    EXPECT_EQ(BitmapToRasterImage(bitmap.get()).Pixel(0, 0), Red.WithAlpha(128));
    // The disabled copy halves the alpha, 128 to 64, where MakeGreyedImage takes a third.
    EXPECT_EQ(BitmapToRasterImage(MakeDisabledCopy(bitmap.get()).get()).Pixel(0, 0), (Color{76, 76, 76, 64}));

    const UniqueBitmap target = CreateDibSection(2, 1).bitmap;
    const UniqueDC dc(CreateCompatibleDC(nullptr));
    SelectObject(dc.get(), target.get());
    MemoryDC buffer(dc.get(), {0, 0, 2, 1});
    buffer.FillPaintRect(Blue.ColorRef());
    AlphaBlendBitmap(buffer.Dc(), bitmap.get(), 0, 0);
    buffer.DrawIcon(RasterImageToIcon(halved).get(), 1, 0);
    // Copies the buffer to dc; the pixels below are read from there.
    buffer.Flush();
    // Red at 128 of 255 over blue leaves 127 of the blue, for the bitmap and the icon alike.
    EXPECT_EQ(GetPixel(dc.get(), 0, 0), RGB(128, 0, 127));
    EXPECT_EQ(GetPixel(dc.get(), 1, 0), RGB(128, 0, 127));
}

}  // namespace
}  // namespace vesk
