/*
 * Runs print jobs against a test spooler that logs its calls as characters and can be told which
 * call fails and with what value. Pages reach it through a printer surface, and the log shows
 * where the job stopped. The other tests check where a page lands on the sheet and how settings
 * are written to a DEVMODE.
 */
#include "vesk/graphics/printing.h"

#include <gtest/gtest.h>

#include "tests/fixtures/vesk/graphics/bitmap_spooler.h"

namespace vesk {
namespace {

struct TwoPages : PrintJob {
    void RenderPages(PrinterSurface& surface, const PrintSettings&) override {
        const auto draw = [](GraphicsContext& context) { context.FillRect(colors::Black, 0, 0, 10, 10); };
        // Both results are ignored, so the job asks for a second page even after the first failed;
        // the expected logs show that this request must not reach the spooler.
        std::ignore = surface.PrintPage(draw);
        std::ignore = surface.PrintPage(draw);
    }
};

TEST(Printing, ReportsEveryFailureAndStops) {
    const struct {
        char failingCall;
        int failure;
        std::string_view calls;
        TaskResult result;
    } cases[] = {{0, 0, "<()()>", TaskResult::Done},          {'<', SP_USERABORT, "<", TaskResult::Cancelled},
                 {'<', SP_ERROR, "<", TaskResult::Failed},    {'(', 0, "<(!", TaskResult::Failed},
                 {')', SP_ERROR, "<()!", TaskResult::Failed}, {'>', SP_ERROR, "<()()>", TaskResult::Failed}};
    for (const auto& expected : cases) {
        BitmapSpooler spooler;
        spooler.failingCall = expected.failingCall;
        spooler.failure = expected.failure;
        TwoPages job;
        const PrintResult result = RunPrintJob(spooler, {}, job);
        EXPECT_EQ(spooler.calls, expected.calls);
        EXPECT_EQ(result.result, expected.result);
        EXPECT_EQ(result.ErrorText().empty(), expected.result != TaskResult::Failed);
    }
}

TEST(Printing, CentresThePageOnTheMeasuredSheet) {
    BitmapSpooler spooler;
    const PrintSettings settings{.paperId = PaperId::Invalid, .scale = 0.5f, .sheet = {{{100, 300}, {5, 10, 95, 290}}}};
    // The printable area spans 5 to 95 and 10 to 290 mm, so its middle is (50, 150) on the sheet
    // and (45, 140) from the area's own corner.
    const PointF centre = PrinterSurface(spooler).PageTransform(settings, {80, 80}).TransformPoint({40, 40});
    const double pixelsPerMillimetre = GetDeviceCaps(spooler.Dc(), LOGPIXELSX) / 25.4;
    EXPECT_NEAR(centre.x, 45 * pixelsPerMillimetre, 0.05);
    EXPECT_NEAR(centre.y, 140 * pixelsPerMillimetre, 0.05);
}

TEST(Printing, PaperWithoutAWindowsCodeIsSentBySize) {
    DEVMODEW mode{};
    ApplyPrintSettings({.paperId = PaperId::Manual, .customPaper = {100.05f, 300}}, mode);
    EXPECT_EQ(mode.dmPaperSize, DMPAPER_USER);
    EXPECT_EQ(mode.dmPaperLength, 3000);
    // The same mode is used again, so a length flag left over from the custom size would show
    // below.
    ApplyPrintSettings({.paperId = PaperId::A3}, mode);
    EXPECT_EQ(WindowsToPaperId(mode.dmPaperSize), PaperId::A3);
    EXPECT_EQ(mode.dmFields & (DM_PAPERLENGTH | DM_COLOR), 0u);
}

}  // namespace
}  // namespace vesk
