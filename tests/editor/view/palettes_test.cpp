/*
 * Builds the note and toolbox panes in a test window, clicks their buttons and reads back what
 * reached the recording host, which buttons are marked and what the tooltips say. Tool buttons
 * arrive in host.tools and other commands in host.commands, each in click order. The toolbox is
 * made of groups, and a button is found by its group and its index in it. The last test turns to
 * the chord list, which depends on the number of strings.
 */
#include "editor/view/palettes/fretboard_chord_panel.h"
#include "editor/view/palettes/tool_panes.h"
#include "tests/fixtures/editor/undo/recording_host.h"
#include "tests/fixtures/vesk/core/scratch_settings.h"
#include "tests/fixtures/vesk/window/gui_driver.h"

namespace varnelo {
namespace {

// The buttons of a pane are numbered from here in the order of their tables.
constexpr ItemId FirstButton = 1000;

// Gives both panes a size and shows them, since the buttons are clicked as real windows.
class Palettes : public testing::Test {
protected:
    Palettes() {
        panes.Create(frame);
        MoveWindow(panes.NoteTools(), 0, 0, 100, 500, TRUE);
        MoveWindow(panes.Toolbox(), 300, 0, 220, 580, TRUE);
        ShowWindow(panes.NoteTools(), SW_SHOW);
        ShowWindow(panes.Toolbox(), SW_SHOW);
    }

    /// The button of a group of the toolbox, which is unfolded first.
    HWND ToolboxButton(Tool shown, ItemId group, int index) {
        // Choosing a tool that belongs to the group is what unfolds it.
        panes.SelectPaletteTool(shown);
        // Two lookups are needed: the group is a child of the groups' window, and the button a
        // child of the group.
        return GetDlgItem(GetDlgItem(panes.Groups().Handle(), group), FirstButton + index);
    }

    // Declared first, so the scratch folders are in place before the panes are built and outlive
    // them.
    ScratchDataFolders folders;
    gui::TestWindow frame{700, 600};
    RecordingHost host;
    // The second stands on the command that shares its number with the first button of a pane.
    static constexpr Shortcut Keys[] = {{'3', ToolCommand(Tool::QuarterNote)}, {CtrlKey | 'N', FirstButton}};
    // Built from the host, so it has to be declared after it. Being last, it is also destroyed
    // before the host and the frame.
    ToolPanes panes{host, Keys};
};

TEST_F(Palettes, ButtonsChooseToolsAndVoicesAndShowWhatIsCurrent) {
    // The index counts from 0, so this is the second voice and arrives as FirstInputVoice plus 1.
    gui::Click(GetDlgItem(GetDlgItem(panes.Groups().Handle(), ItemId(ToolboxGroup::Voices)), FirstButton + 1));
    gui::Click(GetDlgItem(GetDlgItem(panes.Groups().Handle(), ItemId(ToolboxGroup::Relations)), FirstButton + 5));
    EXPECT_EQ(host.commands, (std::vector<int>{static_cast<int>(CommandAt(Command::FirstInputVoice, 1)),
                                               static_cast<int>(Command::Tie)}));

    // Notes beside rests: the quarter note is the fifth button, the quarter rest the sixth.
    gui::Click(GetDlgItem(panes.NoteTools(), FirstButton + 4));
    gui::Click(GetDlgItem(panes.NoteTools(), FirstButton + 5));
    gui::Click(ToolboxButton(Tool::FirstTempoChange, ToolboxGroup::TempoChanges, 2));
    // Index 14 is the end of the handbell group, which shows that its buttons run on to the last
    // tool.
    gui::Click(ToolboxButton(Tool::FirstHandbell, ToolboxGroup::Handbells, 14));
    EXPECT_EQ(host.tools, (std::vector<Tool>{Tool::QuarterNote, Tool::QuarterRest, ToolAt(Tool::FirstTempoChange, 2),
                                             Tool::LastHandbell}));
    gui::Screenshot(frame, L"palettes");

    // Showing a tool and marking a voice are independent: both stay pressed, the tool listed
    // first.
    panes.ShowCurrent(Tool::EighthRest);
    panes.MarkInputVoiceButton(2);
    EXPECT_EQ(panes.PressedCommands(), (std::vector<int>{ToolCommand(Tool::EighthRest),
                                                         static_cast<int>(CommandAt(Command::FirstInputVoice, 2))}));
}

TEST_F(Palettes, TheVoiceButtonsShowTheInputVoicePressedAndTheSelectedNotesVoiceInBold) {
    // Voices count from 0, and their commands follow one another from FirstInputVoice.
    const auto voiceButton = [](int voice) { return static_cast<int>(CommandAt(Command::FirstInputVoice, voice)); };
    using Commands = std::vector<int>;
    panes.MarkInputVoiceButton(1);
    panes.MarkSelectedVoiceButton(3);
    EXPECT_EQ(panes.PressedCommands(), Commands{voiceButton(1)});
    EXPECT_EQ(panes.EmphasisedCommands(), Commands{voiceButton(3)});

    // A voice that has no button leaves both marks where they were.
    panes.MarkInputVoiceButton(VoiceCount);
    panes.MarkSelectedVoiceButton(VoiceCount);
    EXPECT_EQ(panes.PressedCommands(), Commands{voiceButton(1)});
    EXPECT_EQ(panes.EmphasisedCommands(), Commands{voiceButton(3)});

    panes.MarkSelectedVoiceButton(0);
    EXPECT_EQ(panes.EmphasisedCommands(), Commands{voiceButton(0)});
    // Unlike a number that is too high, -1 means no voice and clears the mark.
    panes.MarkInputVoiceButton(-1);
    panes.MarkSelectedVoiceButton(-1);
    EXPECT_EQ(panes.PressedCommands(), Commands{});
    EXPECT_EQ(panes.EmphasisedCommands(), Commands{});
}

TEST_F(Palettes, TipsNameTheShortcutOfTheButtonsCommand) {
    // The 3 comes from the first entry of Keys, which is bound to the quarter note's command.
    EXPECT_EQ(gui::TooltipOf(GetDlgItem(panes.NoteTools(), FirstButton + 4)), L"Kwart Noot (3)");
    // This button's number equals the command of Ctrl+N in Keys. No shortcut in the tip shows that
    // the search goes by the button's command and not by its number.
    EXPECT_EQ(gui::TooltipOf(GetDlgItem(panes.NoteTools(), FirstButton)), L"Hele Noot");

    // The palette names its tools in its own words, which are not always the menu's.
    const struct {
        // A tool of the same group, used to unfold it; the button under test is the one at index.
        Tool shown;
        ToolboxGroup group;
        int index;
        const wchar_t* tip;
    } tips[] = {
        {Tool::Vibrato, ToolboxGroup::Lines, 0, L"8va (Één octaaf hoger)"},
        {Tool::Vibrato, ToolboxGroup::Lines, 1, L"8va (Eén octaaf lager)"},
        {Tool::Vibrato, ToolboxGroup::Lines, 4, L"Pedaal"},
        {Tool::Vibrato, ToolboxGroup::Lines, 8, L"Pedaallift einde"},
        {Tool::Vibrato, ToolboxGroup::Lines, 9, L"Demp Palm"},
        {Tool::Vibrato, ToolboxGroup::Lines, 10, L"Laat Bellen"},
        {Tool::Vibrato, ToolboxGroup::Lines, 11, L"Vibrato"},
        {Tool::TimeSixFour, ToolboxGroup::TimeSignatures, 5, L"4/4 common time"},
        {Tool::TimeSixFour, ToolboxGroup::TimeSignatures, 6, L"2/2 alla breve"},
        {Tool::TimeSixFour, ToolboxGroup::TimeSignatures, 7, L"Vrije Tijd"},
    };
    for (const auto& each : tips) {
        EXPECT_EQ(gui::TooltipOf(ToolboxButton(each.shown, each.group, each.index)), each.tip) << each.index;
    }
}

TEST_F(Palettes, TheChordGroupListsChordsOfItsStringsByNameAndChoosesOne) {
    FretboardChordPanel& chords = panes.Chords();
    const auto names = [&] {
        StringList list;
        for (const ChordSymbolData& chord : chords.Chords()) list.push_back(chord.name);
        return list;
    };
    // Also makes back() and end() - 1 below valid.
    ASSERT_GT(chords.Chords().size(), 2u);
    // The last entry is not a chord but the one for adding a chord, so the checks of order and
    // string count leave it out.
    EXPECT_TRUE(HasFlag(chords.Chords().back().displayFlags, ChordDisplay::AddEntry));
    EXPECT_TRUE(std::ranges::is_sorted(chords.Chords().begin(), chords.Chords().end() - 1, ChordSymbolData::NameLess));
    EXPECT_TRUE(std::ranges::all_of(chords.Chords().begin(), chords.Chords().end() - 1,
                                    [](const ChordSymbolData& chord) { return chord.stringCount == 6; }));
    // A copy of the names, still there to compare with once the list has been rebuilt for four
    // strings.
    const StringList six = names();
    const auto am = std::ranges::find(six, L"Am");
    ASSERT_NE(am, six.end());
    // The position in the names is the position in the panel's list, as names() keeps its order.
    chords.Choose(static_cast<int>(am - six.begin()));
    EXPECT_EQ(host.tools, std::vector<Tool>{Tool::ChordDiagram});
    // Letters typed together find a chord by the start of its name.
    chords.TypeAhead(L'E');
    chords.TypeAhead(L'm');
    ASSERT_TRUE(chords.Selected());
    EXPECT_EQ(chords.Selected()->name, L"Em");
    // One from Choose() and one from each letter: typing chooses the chord found so far at once,
    // without waiting for the rest of the name.
    EXPECT_EQ(host.tools.size(), 3u);

    panes.SetChordStringCount(4);
    EXPECT_NE(names(), six);
    // The number of strings is also written to the settings.
    EXPECT_EQ(FretboardPanelStrings.Read(), 4);
}

}  // namespace
}  // namespace varnelo
