/*
 * Drives the zoom commands through the main window and reads the result back from the open score's
 * viewport. WriteSong makes a score, Open gives access to its view, and the tests hold a reference
 * to the viewport, so a later read shows what a command changed. The last test reads the
 * percentage from the status bar's child windows, since it must still stand there once the score
 * is closed.
 */
#include "editor/view/score_editor_view.h"
#include "tests/app/documents/document_fixture.h"

namespace varnelo {
namespace {

using enum Command;

class ZoomCommands : public DocumentFixture {};

TEST_F(ZoomCommands, KeepWhatStandsAtTheTopLeftCornerInPlace) {
    ScoreEditorView& view = Open(WriteSong(L"lied.vnl", L"Lied", 40)).View();
    const Viewport& viewport = view.GetViewport();
    window->Run(CommandAt(FirstZoomLevel, 4));
    // At 100% a millimetre of the page is a millimetre of the screen.
    EXPECT_NEAR(viewport.Zoom(), static_cast<float>(window->GetDpi()) * 0.03937008f, 0.001f);

    window->Run(CommandAt(FirstZoomLevel, 3));
    view.ScrollBy(40, 200);
    for (const Command command : {ZoomIn, ZoomOut, CommandAt(FirstZoomLevel, 2)}) {
        const PointF corner = viewport.ToScene({0, 0});
        const int before = viewport.ZoomPercent();
        window->Run(command);
        EXPECT_NE(viewport.ZoomPercent(), before);
        // One over the zoom is one screen pixel in scene units, so the corner may move by less
        // than a pixel. At 96 dpi and 100% the zoom is about 3.78 pixels a millimetre, which
        // allows some 0.26 mm.
        EXPECT_LT((viewport.ToScene({0, 0}) - corner).Length(), 1 / viewport.Zoom()) << static_cast<int>(command);
    }
    // The fit is about the same corner, but there the page may no longer scroll across.
    for (const Command command : {ZoomToFit, ZoomControlFit}) {
        window->Run(CommandAt(FirstZoomLevel, 3));
        const float top = viewport.ToScene({0, 0}).y;
        window->Run(command);
        EXPECT_FLOAT_EQ(viewport.Zoom(), view.FitFactor());
        EXPECT_NEAR(viewport.ToScene({0, 0}).y, top, 1 / viewport.Zoom()) << static_cast<int>(command);
    }
}

// Zooming in and out goes to the next multiple of ten, from wherever the zoom stands.
TEST_F(ZoomCommands, StepToTheNextMultipleOfTen) {
    ScoreEditorView& view = Open(WriteSong(L"lied.vnl", L"Lied", 4)).View();
    const Viewport& viewport = view.GetViewport();
    struct Step {
        int from;
        Command command;
        int to;
    };
    for (const Step& step : {Step{95, ZoomIn, 100}, {100, ZoomIn, 110}, {95, ZoomOut, 90}, {100, ZoomOut, 90}}) {
        // ZoomBy takes a factor on the present zoom, so the wanted percentage is turned into an
        // absolute zoom and divided by the current one. Going from 100% to 95% gives 0.95.
        view.ZoomBy(static_cast<float>(step.from) / 100 * viewport.BaseZoom() / viewport.Zoom(), POINT{0, 0});
        ASSERT_EQ(viewport.ZoomPercent(), step.from);
        window->Run(step.command);
        EXPECT_EQ(viewport.ZoomPercent(), step.to) << step.from << " " << static_cast<int>(step.command);
    }
}

/// The value button of the status bar's zoom control.
WideString ZoomValueText(MainScoreWindow& window) {
    WideString found;
    EnumChildWindows(
        window.StatusBar().Bar().Handle(),
        [](HWND child, LPARAM data) -> BOOL {
            wchar_t text[32] = {};
            GetWindowTextW(child, text, 32);
            // TRUE goes on to the next child; the first text that ends in a percent sign ends the
            // search. Without one the result stays empty.
            if (!std::wstring_view(text).ends_with(L'%')) return TRUE;
            *reinterpret_cast<WideString*>(data) = text;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

TEST_F(ZoomCommands, WithoutAScoreTheControlKeepsItsLastValue) {
    EXPECT_EQ(ZoomValueText(*window), L"10%") << "the slider's lowest place";
    Open(WriteSong(L"lied.vnl", L"Lied", 4));
    window->Run(CommandAt(FirstZoomLevel, 3));
    EXPECT_EQ(ZoomValueText(*window), L"150%");
    window->Run(Close);
    ASSERT_EQ(window->ActiveView(), nullptr);
    EXPECT_EQ(ZoomValueText(*window), L"150%");
}

}  // namespace
}  // namespace varnelo
