#include "editor/view/score_editor_view.h"
#include "tests/app/documents/document_fixture.h"

namespace varnelo {
namespace {

class ToolSelecting : public DocumentFixture {
protected:
    const ToolbarButton& Button(Command command) const {
        return *window->Toolbar().Model().FindButton(static_cast<int>(command));
    }
    /// As the button shows it once its tab is current.
    bool Checked(Command command) const { return window->Commands().IsChecked(command).value_or(false); }
    void Select(Tool tool) { window->Run(static_cast<Command>(ToolCommand(tool))); }
};

// A group's button shows the tool last chosen from it and chooses that again; only the button of the current tool is
// checked, and the notes buttons of the three tabs act as one.
TEST_F(ToolSelecting, EachGroupButtonShowsAndChoosesItsLastTool) {
    const ScoreEditorView& view = Open(WriteSong(L"lied.vnl", L"Lied")).View();
    Select(Tool::EighthNote);
    Select(Tool::QuarterRest);
    const std::pair<Command, int> pictures[] = {
        {Command::Notes, 446}, {Command::GuitarNotes, 515}, {Command::DrumNotes, 524}, {Command::Rests, 452}};
    for (const auto& [command, picture] : pictures) {
        EXPECT_EQ(static_cast<int>(Button(command).picture), picture) << static_cast<int>(command);
    }
    EXPECT_TRUE(Checked(Command::Rests));
    for (const Command notes : {Command::Notes, Command::GuitarNotes, Command::DrumNotes}) {
        EXPECT_FALSE(Checked(notes)) << static_cast<int>(notes);
    }

    window->Run(Command::Notes);
    EXPECT_EQ(view.CurrentTool(), Tool::EighthNote);
    for (const Command notes : {Command::Notes, Command::GuitarNotes, Command::DrumNotes}) {
        EXPECT_TRUE(Checked(notes)) << static_cast<int>(notes);
    }
    EXPECT_FALSE(Checked(Command::Rests));
    window->Run(Command::Rests);
    EXPECT_EQ(view.CurrentTool(), Tool::QuarterRest);

    // A tool without a button of its own leaves every button unchecked.
    window->SelectTool(Tool::FirstHandbell);
    EXPECT_EQ(view.CurrentTool(), Tool::FirstHandbell);
    EXPECT_FALSE(Checked(Command::Rests));
    EXPECT_FALSE(Checked(Command::Notes));
}

}  // namespace
}  // namespace varnelo
