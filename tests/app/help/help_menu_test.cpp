#include <gtest/gtest.h>

#include "app/help/help_menu.h"
#include "tests/app/documents/document_fixture.h"
#include "tests/app/start/browser_stand_in.h"
#include "vesk/core/product.h"
#include "vesk/window/menu.h"

namespace varnelo {
namespace {

constexpr CommandId FirstTutorial = Command::VideoTutorials;

HMENU FindSubmenu(HMENU menu, std::wstring_view text) {
    const StringList texts = gui::MenuTexts(menu);
    const auto found = std::ranges::find(texts, text);
    return found == texts.end() ? nullptr : GetSubMenu(menu, static_cast<int>(found - texts.begin()));
}

/// The item's text and command, by its place.
std::pair<WideString, int> ItemAt(HMENU menu, int position) {
    return {gui::MenuTexts(menu).at(position), static_cast<int>(GetMenuItemID(menu, position))};
}

int PositionOf(HMENU menu, Command command) {
    for (int position = 0; position < GetMenuItemCount(menu); ++position) {
        if (static_cast<int>(GetMenuItemID(menu, position)) == static_cast<int>(command)) return position;
    }
    return -1;
}

TEST(TutorialMenu, EachEntryGoesToItsPlaceWithTheCommandOfItsRank) {
    constexpr MenuRecord Pages[] = {{Command::ProductPage, L"Start"},
                                    {Command::SupportPage, L"Ondersteuning"},
                                    {Command::MakerPage, L"Maker"},
                                    {Command::About, L"Over"}};
    constexpr TutorialMenuEntry Table[] = {
        {nullptr, L"viruruzi/nl/tutorial"}, {L"Eerste stappen", L"viruruzi/nl/first"}, {L"", nullptr}};
    const UniqueMenu menu(CreatePopupMenu());
    BuildMenuFromTable(menu.get(), Pages);
    TutorialMenuState state;
    AddTutorialMenu(menu.get(), Table, state);
    EXPECT_EQ(state.inserted, 3);
    EXPECT_EQ(gui::MenuTexts(menu.get()), (StringList{L"Start", L"Videotutorials", L"Ondersteuning", L"Maker",
                                                      L"Eerste stappen", L"", L"", L"Over"}));
    EXPECT_EQ(GetMenuItemID(menu.get(), 1), 9021u);
    EXPECT_EQ(GetMenuItemID(menu.get(), 4), 9022u);
    EXPECT_EQ(GetMenuItemID(menu.get(), 5), 9023u);
    EXPECT_TRUE(state.Holds(9023));
    EXPECT_FALSE(state.Holds(9024));
    EXPECT_FALSE(state.Holds(9020));

    // A menu without the place of the first entry gets nothing, so no command is taken for it.
    const UniqueMenu bare(CreatePopupMenu());
    BuildMenuFromTable(bare.get(), std::span(Pages).last(1));
    AddTutorialMenu(bare.get(), TutorialMenuTable, state);
    EXPECT_EQ(state.inserted, 0);
    EXPECT_EQ(gui::MenuTexts(bare.get()), StringList{L"Over"});
    EXPECT_FALSE(state.Holds(FirstTutorial));
    EXPECT_FALSE(HandleTutorialCommand(nullptr, FirstTutorial, state));
}

class MainHelpMenuTest : public DocumentFixture {};

TEST_F(MainHelpMenuTest, HasTheTutorialsAboveSupportAndASeparatorAboveAbout) {
    const HMENU help = FindSubmenu(window->GetMenu(), L"&Help");
    ASSERT_TRUE(help);
    const int support = PositionOf(help, Command::SupportPage);
    const int about = PositionOf(help, Command::About);
    ASSERT_GT(support, 0);
    ASSERT_GT(about, 1);
    EXPECT_EQ(ItemAt(help, support - 1), std::pair(WideString(L"Videotutorials"), int{FirstTutorial}));
    EXPECT_EQ(ItemAt(help, about - 1), std::pair(WideString(), 0));
    EXPECT_EQ(ItemAt(help, about - 2).second, static_cast<int>(Command::MakerPage));
    EXPECT_EQ(std::ranges::count(gui::MenuTexts(help), L"Videotutorials"), 1);
    EXPECT_EQ(window->Tutorials().inserted, 1);
}

TEST_F(MainHelpMenuTest, TheTutorialsItemOpensItsPageOnTheMakersSiteOrSaysThatThereIsNone) {
    const BrowserStandIn browser(folder);
    {
        const User user{{L"Niet Beschikbaar", [](DialogItems dialog) {
                             EXPECT_TRUE(gui::FindChild(dialog,
                                                        L"Deze webpagina is niet beschikbaar in deze versie "
                                                        L"van Varnelo.")
                                             .Exists());
                         }}};
        EXPECT_FALSE(HandleTutorialCommand(*window, FirstTutorial, window->Tutorials()));
    }
    const ScopedMakerHosts hosts({.web = L"web.test", .olderWeb = L"old.test"});
    EXPECT_FALSE(HandleTutorialCommand(*window, CommandAt(Command::VideoTutorials, 1), window->Tutorials()));
    // Through the window's commands, as the menu item, the toolbar button and the start page send it.
    window->Run(Command::VideoTutorials);
    EXPECT_EQ(browser.OpenedAddress(), L"https://old.test/viruruzi/nl/tutorial.html");
}

}  // namespace
}  // namespace varnelo
