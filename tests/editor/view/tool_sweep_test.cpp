#include "score/format/score_file.h"
#include "tests/fixtures/editor/view/view_fixture.h"

namespace varnelo {
namespace {

/// Those that ask something or wait for typing, which a test of clicks cannot give them, and those that only move the
/// view.
bool Asks(Tool tool) {
    using enum Tool;
    return tool == Pan || tool == Zoom || tool == MultiBarRest || tool == Text || tool == Lyrics || tool == Volta ||
           tool == ChordDiagram || tool == NewChord || tool == CustomTime || IsToolIn(tool, FirstKey, LastKey);
}

class ToolSweep : public ViewFixture {
protected:
    ByteBuffer File() const { return *SerializeScore(*score); }
};

TEST_F(ToolSweep, TwoClicksOfEachToolAreStepsThatUndoAndRedoWhole) {
    const std::vector<Chord*> chords = Write("C4:4 E4 G4 E4 | D4:4 F4 A4 F4 | C4:1");
    const ByteBuffer before = File();
    int tools = 0;
    int acting = 0;
    for (int id = 0; id <= static_cast<int>(Tool::LastHandbell); ++id) {
        const auto tool = static_cast<Tool>(id);
        if (Asks(tool) || !view.SetCurrentTool(tool)) continue;
        SCOPED_TRACE(testing::Message() << "tool " << id);
        ++tools;
        const int step = view.History().CurrentIndex();
        // On a note and on the next one but one, as a line, a slur or a tuplet is drawn; a placing tool puts two.
        Click(PixelOf(*chords[4]));
        Click(PixelOf(*chords[6]));
        gui::PressKey(VK_ESCAPE);
        gui::WaitForIdle();
        view.SetCurrentTool(Tool::Select);
        const int steps = view.History().CurrentIndex() - step;
        if (steps == 0) {
            EXPECT_EQ(File(), before);
            continue;
        }
        ++acting;
        EXPECT_TRUE(IsConsistent(*score));
        const ByteBuffer after = File();
        for (int undo = 0; undo < steps; ++undo) EXPECT_TRUE(view.UndoLastAction());
        EXPECT_EQ(File(), before);
        for (int redo = 0; redo < steps; ++redo) EXPECT_TRUE(view.RedoNextAction());
        EXPECT_EQ(File(), after);
        for (int undo = 0; undo < steps; ++undo) EXPECT_TRUE(view.UndoLastAction());
        ASSERT_EQ(File(), before);
        EXPECT_TRUE(ScreenIsUpToDate());
    }
    // Nearly every tool puts something on a note: a sweep in which few do has lost its way.
    EXPECT_GT(acting, tools * 3 / 4);
}

TEST_F(ToolSweep, TheCustomTimeSignatureStartsFromTheSelectedBar) {
    Write("C4:4 E4 G4 E4 | D4:4 F4 A4 F4");
    score->GetMeasure(1)->timeSignature = {TimeSignatureKind::Numeric, 7, 8};
    view.GetSelection().SelectBarRange({1});
    const auto numberAfter = [](HWND dialog, const wchar_t* label) {
        return NativeWindow(GetWindow(gui::FindChild(dialog, label), GW_HWNDNEXT)).GetText();
    };
    const gui::ExpectDialog user(L"Maatsoort", [&](DialogItems dialog) {
        EXPECT_EQ(numberAfter(dialog, L"Bovenste:"), L"7");
        EXPECT_EQ(numberAfter(dialog, L"Onderste:"), L"8");
        gui::PressKey(VK_ESCAPE);
    });
    view.SetCurrentTool(Tool::CustomTime);
    view.SetCurrentTool(Tool::Select);
}

}  // namespace
}  // namespace varnelo
