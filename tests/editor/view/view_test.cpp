/*
 * Drives a score view, its recovery copy and the area of score tabs through real window input,
 * then compares scroll position, zoom, colours and files with what a user should see. The fixtures
 * supply an open view and its score; input goes in as wheel turns, drags, clicks and window
 * messages, while edits go through ExecuteAction or ShowPreview. Painting and automatic saving
 * happen later, so tests wait for idle or for a condition before they look. Each test builds on
 * the state its earlier steps left behind, so their order matters.
 */
#include "editor/undo/actions.h"
#include "editor/view/handles/staff_points.h"
#include "editor/view/score_area.h"
#include "score/format/score_file.h"
#include "tests/fixtures/editor/view/view_fixture.h"
#include "tests/fixtures/vesk/core/temp_folder.h"
#include "vesk/core/file.h"
#include "vesk/core/settings.h"

namespace varnelo {
namespace {

using namespace std::chrono_literals;

// The score must be longer than the window, or there would be nothing to scroll; the zoom test
// also needs a bar with index 39.
class LongScoreView : public ViewFixture {
protected:
    LongScoreView() : ViewFixture(2, 40) {}
    LONG ScrollY() const { return view.GetViewport().ScrollPosition().y; }
};

TEST_F(LongScoreView, ScrollsWithWheelBarAndHandButNeverOffThePages) {
    Write("C4:4 D4 E4 F4");
    const LONG top = ScrollY();
    EXPECT_EQ(top, view.GetViewport().ScrollRange().top);
    // The view already stands at the top of its range, so a turn upwards must change nothing.
    gui::TurnWheel(Window(), 1);
    EXPECT_EQ(ScrollY(), top);
    gui::TurnWheel(Window(), -2);
    EXPECT_GT(ScrollY(), top);
    // The scroll bar counts from zero at the top of the range, whereas the viewport's own position
    // need not start at zero.
    EXPECT_EQ(GetScrollPos(Window(), SB_VERT), ScrollY() - top);
    EXPECT_TRUE(ScreenIsUpToDate());

    const LONG beforePan = ScrollY();
    view.SetCurrentTool(Tool::Pan);
    // The hand moves from y 300 to 230, and the page follows it: the scroll position grows by 70.
    gui::Drag(Window(), {400, 300}, {380, 230});
    EXPECT_EQ(ScrollY(), beforePan + 70);
    EXPECT_TRUE(ScreenIsUpToDate());

    SendMessageW(Window(), WM_VSCROLL, SB_BOTTOM, 0);
    // The lowest position puts the end of the range at the window's bottom edge, not at its top.
    EXPECT_EQ(ScrollY() + view.GetViewport().ClientSize().cy, view.GetViewport().ScrollRange().bottom);
    EXPECT_EQ(view.CurrentPage()->index, score->PageCount() - 1);
    EXPECT_FALSE(view.IsModified());
}

TEST_F(LongScoreView, ZoomsAboutTheClickWithinItsLimits) {
    // At 100 % a millimetre of the page is a millimetre of the screen.
    EXPECT_NEAR(view.GetViewport().Zoom(), static_cast<float>(frame.GetDpi()) / 25.4f, 0.001f);
    view.ZoomToPercent(200);
    view.SetCurrentTool(Tool::Zoom);
    const POINT pixel{300, 250};
    const PointF point = view.GetViewport().ToScene(pixel);
    Click(pixel);
    EXPECT_EQ(view.GetViewport().ZoomPercent(), 300);
    EXPECT_LT((view.GetViewport().ToScene(pixel) - point).Length(), 0.1f);
    // A click multiplies by 1.5: 200 becomes 300, and 450 is held at the limit of 400. With Shift
    // it divides, so 400 gives 266.67, rounded to 267.
    Click(pixel);
    EXPECT_EQ(view.GetViewport().ZoomPercent(), 400);
    Click(pixel, ShiftKey);
    EXPECT_EQ(view.GetViewport().ZoomPercent(), 267);
    view.ZoomToPercent(1);
    EXPECT_EQ(view.GetViewport().ZoomPercent(), 10);

    view.ZoomToPercent(100);
    view.GetPlaybackDisplay().ScrollNoteIntoView(39);
    EXPECT_TRUE(view.IsRectVisible(BarRect(score->measures[39])));
    // Fitting a page keeps what stands at the window's top edge in place, like the zoom levels; across, the page
    // then fits and cannot scroll.
    SendMessageW(Window(), WM_VSCROLL, SB_TOP, 0);
    // Moving off the top first makes the check mean something, since at the top the edge could
    // stay put by chance.
    view.ScrollBy(0, 300);
    const float top = view.GetViewport().ToScene({0, 0}).y;
    view.ZoomToFit();
    EXPECT_FLOAT_EQ(view.GetViewport().Zoom(), view.FitFactor());
    // Zoom is in pixels per millimetre, so the tolerance is one pixel: scroll positions are whole
    // pixels.
    EXPECT_NEAR(view.GetViewport().ToScene({0, 0}).y, top, 1 / view.GetViewport().Zoom());
    gui::Screenshot(Window(), L"view_fit");
}

TEST_F(LongScoreView, SoundingNotesLightUpUntilAnEdit) {
    Chord& chord = *Write("B4:4")[0];
    const POINT head = Shifted(PixelOf(chord), 0, 0.05f);
    view.GetPlaybackDisplay().SetSounding(chord, true);
    gui::WaitForIdle();
    EXPECT_EQ(gui::Capture(Window()).Pixel(head.x, head.y), SelectedColour);
    // The title does not touch the chord, yet this edit must still put its light out.
    view.ExecuteAction(NewSetTitleAction(*score, L"Titel"));
    EXPECT_FALSE(view.GetPlaybackDisplay().IsSounding(chord));
    EXPECT_TRUE(ScreenIsUpToDate());
}

class SavedView : public ViewFixture {
protected:
    SavedView() {
        view.GetAutoSave().SetAutoSaveFile(copy);
        view.GetAutoSave().delay = 20ms;
    }
    // Returns a value, so it cannot use ASSERT: a failed read is recorded and the title of the
    // fresh score is returned.
    static WideString TitleIn(const WideString& path) {
        Score loaded;
        EXPECT_EQ(ReadScoreFile(loaded, path), LoadStatus::Loaded);
        return loaded.Title();
    }

    // Must stay declared before the path below, which is built from it.
    TempFolder folder;
    const WideString copy = folder.Path(L"herstel.vnl");
};

TEST_F(SavedView, TheRecoveryCopyLeavesOutAPreviewAndGoesWithARealSave) {
    view.ExecuteAction(NewSetTitleAction(*score, L"Echt"));
    // The preview is put over the real edit before the delay runs out, so the copy is written
    // while the score itself shows "Proef".
    view.ShowPreview(NewSetTitleAction(*score, L"Proef"));
    ASSERT_TRUE(gui::WaitUntil([&] { return FileExists(copy); }));
    EXPECT_EQ(TitleIn(copy), L"Echt");
    EXPECT_EQ(score->Title(), L"Proef");
    EXPECT_TRUE(view.IsModified());

    const WideString moved = folder.Path(L"elders.vnl");
    view.GetAutoSave().SetAutoSaveFile(moved);
    EXPECT_FALSE(FileExists(copy));
    // The folder "geen" does not exist, so the save fails; the changes must still count as unsaved
    // and the recovery copy must remain.
    EXPECT_FALSE(view.SaveScoreFile(folder.Path(L"geen\\map.vnl")));
    EXPECT_TRUE(view.IsModified() && FileExists(moved));

    const WideString path = folder.Path(L"lied.vnl");
    view.ShowPreview(NewSetTitleAction(*score, L"Proef"));
    ASSERT_TRUE(view.SaveScoreFile(path));
    EXPECT_EQ(TitleIn(path), L"Echt");
    EXPECT_FALSE(view.IsModified() || FileExists(moved));
    EXPECT_EQ(ReadSettingString(sections::Settings, L"LastSavedFile"), path);
}

TEST(ScoreArea, ShowsOneTabAndClosesOneInTheMiddleOfItsWork) {
    gui::TestWindow frame;
    ScoreArea area(NullHost::None(), ViewCommands::None());
    ASSERT_TRUE(area.Create(frame));
    area.Move(frame.ClientRect());
    ScoreTab& first = area.AddTab(MakeScore(1, 2));
    ScoreTab& second = area.AddTab(MakeScore(1, 2));
    EXPECT_EQ(area.Neighbour(first), &second);
    EXPECT_EQ(area.Neighbour(second), &first);

    area.ShowTab(&first);
    // Leaves the first tab with a tool and a caret active, both of which must be gone once the
    // other tab is shown.
    first.View().SetCurrentTool(Tool::Pan);
    first.View().GetStepInput().StartMidiStepInputCaret();
    area.ShowTab(&second);
    EXPECT_FALSE(first.View().GetWindow().IsVisible());
    EXPECT_TRUE(second.View().GetWindow().HasFocus());
    EXPECT_EQ(first.View().CurrentTool(), Tool::Select);
    EXPECT_FALSE(first.View().GetStepInput().Caret());
    area.Move({0, 0, 300, 200});
    EXPECT_EQ(second.View().GetWindow().RectInParent(), area.ClientRect());

    second.View().ExecuteAction(NewExchangeBarsAction(second.GetScore(), 0, 1, 0));
    // The tab is removed with an edit made and a preview still showing. Waiting for idle
    // afterwards lets messages still queued for it come through; its reference is not used again.
    second.View().ShowPreview(NewAddBarAction(second.GetScore()));
    area.RemoveTab(second);
    gui::WaitForIdle();
    EXPECT_EQ(area.Neighbour(first), nullptr);
}

}  // namespace
}  // namespace varnelo
