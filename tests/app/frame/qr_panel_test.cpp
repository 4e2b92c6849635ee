/*
 * Checks the panel that invites the user to scan a QR code, first its layout and then the panel
 * itself. The layout cases give LayOutQrPanel fixed sizes, so their coordinates do not depend on
 * fonts or screen scale. The second test loads one set of options after another into a real panel
 * and reads back its text, its picture and the places of its pieces. There the code's size comes
 * from the picture at the panel's DPI, and the expected places are computed from it.
 */
#include <gtest/gtest.h>

#include "app/frame/qr_panel.h"
#include "pictures/app.h"
#include "tests/fixtures/vesk/window/gui_driver.h"
#include "vesk/core/features.h"
#include "vesk/core/format.h"
#include "vesk/core/product.h"
#include "vesk/graphics/picture.h"

namespace varnelo {
namespace {

// Holds x, y, width and height, not the right and bottom edges. An array compares in one step, and
// a failure prints all four numbers.
std::array<int, 4> Edges(const ItemRect& rect) {
    return {rect.x, rect.y, rect.width, rect.height};
}

TEST(QrPanel, EachLayoutPlacesItsPiecesAndHidesTheCodeOverAText) {
    // The body measures 500 by 15 as a single line, but the cases expect it at 300 by 52, so it
    // has to wrap.
    constexpr QrPanelMeasures Measures = {
        .device = {120, 144}, .heading = {200, 30}, .bodyLine = {500, 15}, .code = {132, 132}};
    using Edges4 = std::array<int, 4>;
    const struct {
        const char* name;
        QrPanelOptions options;
        ItemRect area;
        Edges4 device, heading, body, code;
        // A hidden code still has its place. In the 500 by 400 window it starts at x 500 - 132 -
        // 26 = 342 and y 400 - 132 - 26 = 242, while the body reaches from 100 to 400 across and
        // from 293 to 345 down. They overlap, so the code is not shown.
        bool showsCode;
    } cases[] = {
        {"a phone, the block in the middle, the code at the bottom right",
         {.devicePicture = true},
         {0, 0, 1000, 700},
         {440, 255, 120, 144},
         {400, 409, 200, 30},
         {350, 443, 300, 52},
         {842, 542, 132, 132},
         true},
        {"a phone in a small window: the code would cover the body",
         {.devicePicture = true},
         {0, 0, 500, 400},
         {190, 105, 120, 144},
         {150, 259, 200, 30},
         {100, 293, 300, 52},
         {342, 242, 132, 132},
         false},
        {"no phone: the code in the middle between heading and body",
         {.devicePicture = false},
         {0, 0, 1000, 700},
         {0, 0, 0, 0},
         {400, 244, 200, 30},
         {350, 420, 300, 52},
         {434, 284, 132, 132},
         true},
        {"no phone, a low window: the body stays inside and the code gives way",
         {.devicePicture = false},
         {0, 0, 1000, 200},
         {0, 0, 0, 0},
         {400, 0, 200, 30},
         {350, 148, 300, 52},
         {434, 34, 132, 132},
         false},
        {"the corner: phone, heading over body, code, each a fifth of its size in",
         {.devicePicture = true, .corner = true},
         {0, 0, 1000, 700},
         {24, 528, 120, 144},
         {150, 602, 200, 30},
         {150, 638, 300, 52},
         {842, 542, 132, 132},
         true},
        {"the corner without a phone starts at the left edge",
         {.devicePicture = false, .corner = true},
         {0, 0, 1000, 700},
         {0, 0, 0, 0},
         {6, 602, 200, 30},
         {6, 638, 300, 52},
         {842, 542, 132, 132},
         true},
        {"the corner of a narrow window: the code would cover the body",
         {.devicePicture = true, .corner = true},
         {0, 0, 500, 700},
         {24, 528, 120, 144},
         {150, 602, 200, 30},
         {150, 638, 300, 52},
         {342, 542, 132, 132},
         false},
        {"an area that does not start at the origin moves everything",
         {.devicePicture = true},
         {100, 50, 1000, 700},
         {540, 305, 120, 144},
         {500, 459, 200, 30},
         {450, 493, 300, 52},
         {942, 592, 132, 132},
         true},
    };
    for (const auto& c : cases) {
        QrPanelMeasures measures = Measures;
        // Without a phone the device has no size, which gives the empty rectangle the cases
        // expect. The change is made to a copy, so the next case starts from the full measures.
        if (!c.options.devicePicture) measures.device = {};
        const QrPanelPieces pieces = LayOutQrPanel(measures, c.options, c.area);
        EXPECT_EQ(Edges(pieces.device), c.device) << c.name;
        EXPECT_EQ(Edges(pieces.heading), c.heading) << c.name;
        EXPECT_EQ(Edges(pieces.body), c.body) << c.name;
        EXPECT_EQ(Edges(pieces.code), c.code) << c.name;
        EXPECT_EQ(pieces.ShowsCode(), c.showsCode) << c.name;
    }
}

TEST(QrPanel, GivesItsOwnTextWithoutTheCallersAndNoCodeForAPictureItLacks) {
    const ScopedFeatures invites(FeatureChoices::Only({Feature::Mobileqrbg}));
    gui::TestWindow window(800, 600);
    QrPanel panel;
    panel.Create(window, 1);
    panel.Move({0, 0, 800, 600});

    panel.Load({});
    EXPECT_EQ(
        panel.BodyText(),
        Format(L"Download %s op uw telefoon door deze QR-code te scannen met de camera op uw apparaat.", ProductName));
    EXPECT_EQ(panel.CodePicture(), picture::MobileQrCode);
    const int side = PictureSize(picture::MobileQrCode, panel.GetDpi()).cy;
    ASSERT_GT(side, 0);
    // The code stands a fifth of its side from the right and bottom edges, in whole numbers: a
    // side of 132 would give x 800 - 132 - 26 = 642 and y 442.
    EXPECT_EQ(Edges(panel.Pieces().code), (std::array{800 - side - side / 5, 600 - side - side / 5, side, side}));
    EXPECT_FALSE(panel.Pieces().device.IsEmpty());
    gui::WaitForIdle();
    gui::Screenshot(panel, L"qr_panel_phone");
    // Options not named take their defaults, so the corner does not carry over into the later
    // loads.
    panel.Load({.corner = true});
    gui::WaitForIdle();
    gui::Screenshot(panel, L"qr_panel_corner");

    panel.Load({.devicePicture = false, .body = WideString(L"Scan mij")});
    EXPECT_EQ(panel.BodyText(), L"Scan mij");
    EXPECT_TRUE(panel.Pieces().device.IsEmpty());
    // Without the phone the code moves to the middle: a side of 132 would give x 334 and y 234.
    EXPECT_EQ(Edges(panel.Pieces().code), (std::array{(800 - side) / 2, (600 - side) / 2, side, side}));
    gui::WaitForIdle();
    gui::Screenshot(panel, L"qr_panel_without_phone");

    // The program carries one of the two QR codes a caller may choose; the other leaves the panel without one.
    panel.Load({.code = Picture{861}});
    // The panel still reports the picture asked for; only its place is empty, and the heading
    // keeps its own.
    EXPECT_EQ(panel.CodePicture(), Picture{861});
    EXPECT_TRUE(panel.Pieces().code.IsEmpty());
    EXPECT_FALSE(panel.Pieces().ShowsCode());
    EXPECT_FALSE(panel.Pieces().heading.IsEmpty());

    // A longer text is cut to its first 259 characters, not refused.
    panel.Load({.body = WideString(300, L'x')});
    EXPECT_EQ(panel.BodyText(), WideString(259, L'x'));
}

}  // namespace
}  // namespace varnelo
