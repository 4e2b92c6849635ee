/*
 * Checks the records behind the main toolbar's tabs, with the optional features all on and all
 * off. The fixture sets the features first and then restarts, so that the window is built under
 * them. The tests read the toolbar's model through Tab and Button instead of looking at the
 * screen, and choose tabs by running their commands. Some buttons swap only at that moment, so
 * their state is checked before and after.
 */
#include "tests/app/documents/document_fixture.h"
#include "vesk/core/features.h"

namespace varnelo {
namespace {

using enum Command;

class MainToolbar : public DocumentFixture, public testing::WithParamInterface<bool> {
protected:
    // features_ is initialised before the body runs, so Restart already sees the choices.
    // Restarting any earlier would test a window made under other features.
    MainToolbar() : features_(GetParam() ? FeatureChoices::AllOn() : FeatureChoices::AllOff()) { Restart(); }

    // Answers a reference into the toolbar's model, so a caller that keeps it sees later changes
    // to the buttons. A missing tab throws, which fails the test with a message instead of reading
    // a wrong record.
    const ToolbarTab& Tab(Command command) const {
        for (const ToolbarTab& tab : window->Toolbar().Model().Tabs()) {
            if (tab.command == static_cast<int>(command)) return tab;
        }
        throw std::logic_error("no such tab");
    }

    /// The buttons of a tab that show, or that show after the separator that follows a button.
    static std::vector<int> Shown(const ToolbarTab& tab) {
        std::vector<int> commands;
        for (const ToolbarButton& button : tab.buttons) {
            // A separator becomes 0, so that order and neighbours can be compared as plain
            // numbers, as in {0, 0, SendByEmail}.
            if (!button.hidden) commands.push_back(button.IsLine() ? 0 : button.command);
        }
        return commands;
    }

    // Finds hidden buttons as well, so a test can tell a button that is hidden from one that is
    // not there, which throws.
    static const ToolbarButton& Button(const ToolbarTab& tab, Command command) {
        const auto found = std::ranges::find(tab.buttons, static_cast<int>(command), &ToolbarButton::command);
        if (found == tab.buttons.end()) throw std::logic_error("no such button");
        return *found;
    }

private:
    const ScopedFeatures features_;
};

TEST_P(MainToolbar, HasItsButtonsInTheirKindsAndSwapsThoseOfTheVariants) {
    const bool on = GetParam();
    const std::vector<int> score = Shown(Tab(ScoreToolbarTab));
    // The variants differ in the button that stands before the two separators: SaveButton with the
    // features on, Export with them off.
    const auto save = std::ranges::find(score, static_cast<int>(on ? SaveButton : Export));
    ASSERT_NE(save, score.end());
    // Takes the three entries after the one found, so at least three must follow it.
    EXPECT_EQ(std::vector(save + 1, save + 4), (std::vector<int>{0, 0, static_cast<int>(SendByEmail)}))
        << "two separators";

    // A menu keeps its button down while it is open, but for those of the voice, the drum instrument, the note head and
    // the new drum score.
    constexpr auto DropDown = ToolbarButtonStyle::DropDown;
    constexpr auto CheckableDropDown = ToolbarButtonStyle::Checkable | DropDown;
    const struct {
        Command tab;
        Command button;
        ToolbarButtonStyle style;
    } menus[] = {
        {ScoreToolbarTab, NewScoreMenu, CheckableDropDown},
        {ScoreToolbarTab, CloudMenu, CheckableDropDown},
        {ScoreToolbarTab, MidiMenu, CheckableDropDown},
        {NotationToolbarTab, MeasureMenu, CheckableDropDown},
        {NotationToolbarTab, RepeatMenu, CheckableDropDown},
        {NotationToolbarTab, VoiceMenu, DropDown},
        {NotationToolbarTab, MoreSymbolsMenu, CheckableDropDown},
        {NotationToolbarTab, SignatureMenu, CheckableDropDown},
        {DrumsToolbarTab, NewDrumScoreMenu, DropDown},
        {DrumsToolbarTab, DrumInstrumentMenu, DropDown},
        {DrumsToolbarTab, MeasureMenu, CheckableDropDown},
        {DrumsToolbarTab, NoteHeadMenu, DropDown},
        {GuitarToolbarTab, NewGuitarScoreMenu, CheckableDropDown},
        {GuitarToolbarTab, ChordDisplayMenu, CheckableDropDown},
        {GuitarToolbarTab, MeasureMenu, CheckableDropDown},
        {GuitarToolbarTab, VoiceMenu, DropDown},
    };
    for (const auto& menu : menus) {
        // The whole style is compared, so a flag too many fails as much as a missing one.
        EXPECT_EQ(Button(Tab(menu.tab), menu.button).style, menu.style) << static_cast<int>(menu.button);
    }

    // The drum tab offers the snare-drum score through a menu where there is one, the guitar tab the string count:
    // the plain buttons show until the tab is chosen.
    const ToolbarTab& drums = Tab(DrumsToolbarTab);
    const ToolbarTab& guitar = Tab(GuitarToolbarTab);
    // Before either tab is chosen, both variants show the same plain buttons.
    EXPECT_FALSE(Button(drums, NewDrumScore).hidden);
    EXPECT_TRUE(Button(drums, NewDrumScoreMenu).hidden);
    EXPECT_FALSE(Button(guitar, FretboardTool).hidden);
    EXPECT_TRUE(Button(guitar, FretboardButton).hidden);
    // Choosing a tab is what swaps its buttons. With the features on, NewDrumScore hides and
    // NewDrumScoreMenu shows; with them off, both stay as they were. The references taken above
    // read the new state.
    window->Run(DrumsToolbarTab);
    window->Run(GuitarToolbarTab);
    EXPECT_EQ(Button(drums, NewDrumScore).hidden, on);
    EXPECT_EQ(Button(drums, NewDrumScoreMenu).hidden, !on);
    EXPECT_EQ(Button(guitar, FretboardTool).hidden, on);
    EXPECT_EQ(Button(guitar, FretboardButton).hidden, !on);
}

TEST_P(MainToolbar, KeepsEveryRecordOfItsTablesAndHidesTheStandIns) {
    const struct {
        Command tab;
        size_t records;
    } tabs[] = {{ScoreToolbarTab, 23},  {EditToolbarTab, 17}, {NotationToolbarTab, 25}, {DrumsToolbarTab, 18},
                {GuitarToolbarTab, 18}, {HelpToolbarTab, 5},  {SuiteToolbarTab, 6}};
    // The toolbar puts its own suite button, divider and overflow button after each tab's records.
    constexpr size_t ToolbarsOwn = 3;
    // Hidden buttons count too, so the numbers hold for both variants: the score tab has 23
    // records and 3 of the toolbar's own, 26 in all. A record added to a table needs its number
    // raised here.
    for (const auto& tab : tabs) {
        EXPECT_EQ(Tab(tab.tab).buttons.size(), tab.records + ToolbarsOwn) << static_cast<int>(tab.tab);
    }

    const struct {
        Command tab;
        Command button;
    } hidden[] = {{EditToolbarTab, AutoFormat},
                  {EditToolbarTab, AutoFormatBars},
                  {EditToolbarTab, AutoFormatNewNotesButton},
                  {DrumsToolbarTab, DrumKit},
                  {SuiteToolbarTab, RunNotewise}};
    // These must be present and hidden: Button throws if a record was left out altogether.
    for (const auto& h : hidden) EXPECT_TRUE(Button(Tab(h.tab), h.button).hidden) << static_cast<int>(h.button);
    EXPECT_FALSE(Button(Tab(EditToolbarTab), AutoFormatButton).hidden);
    EXPECT_FALSE(Button(Tab(DrumsToolbarTab), DrumKitButton).hidden);
    EXPECT_TRUE(Button(Tab(EditToolbarTab), AutoFormatNewNotesButton).Has(ToolbarButtonStyle::Checkable));
}

// Bool gives false and true, so each test runs once per variant, with AllOff or AllOn in its name.
INSTANTIATE_TEST_SUITE_P(Variants, MainToolbar, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "AllOn" : "AllOff"; });

}  // namespace
}  // namespace varnelo
