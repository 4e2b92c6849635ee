/*
 * Checks the Help menu, from the rows it holds to the pages its commands open. Menus are read back
 * by position as pairs of text and command. Commands that open a page are sent while a
 * BrowserStandIn is in place, and the address it recorded is compared; ScopedMakerHosts supplies
 * the test hosts for the maker's pages. Services, hosts and expected dialogs are scoped objects,
 * so they have to be made before the command is sent and live until it has returned.
 */
#include <gtest/gtest.h>

#include "app/help/help_menu.h"
#include "app/help/web_pages.h"
#include "app/services/program_suite.h"
#include "tests/app/documents/document_fixture.h"
#include "tests/app/start/browser_stand_in.h"
#include "vesk/core/format.h"
#include "vesk/core/product.h"
#include "vesk/core/settings.h"
#include "vesk/window/menu.h"

namespace varnelo {
namespace {

constexpr CommandId FirstTutorial = Command::VideoTutorials;

// The position among the texts is also the item's position in the menu, which is what GetSubMenu
// asks for. The result is null when no item has the text, and also when the item found opens no
// submenu.
HMENU FindSubmenu(HMENU menu, std::wstring_view text) {
    const StringList texts = gui::MenuTexts(menu);
    const auto found = std::ranges::find(texts, text);
    return found == texts.end() ? nullptr : GetSubMenu(menu, static_cast<int>(found - texts.begin()));
}

/// The item's text and command, by its place.
std::pair<WideString, int> ItemAt(HMENU menu, int position) {
    // GetMenuItemID gives an unsigned 0xFFFFFFFF for an item that opens a submenu; the cast turns
    // it into -1.
    return {gui::MenuTexts(menu).at(position), static_cast<int>(GetMenuItemID(menu, position))};
}

int PositionOf(HMENU menu, Command command) {
    for (int position = 0; position < GetMenuItemCount(menu); ++position) {
        if (static_cast<int>(GetMenuItemID(menu, position)) == static_cast<int>(command)) return position;
    }
    return -1;
}

// The first table entry goes above Support, the others above About, and the command follows the
// entry's rank in the table rather than its place in the menu. Here rank 0 lands at position 1 as
// 9021, rank 1 at position 4 as 9022 and rank 2 at position 5 as 9023. A null text in the first
// entry gives the item the name Videotutorials.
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
    // Three entries were inserted from 9021 on, so the state holds 9021 to 9023; 9024 and 9020 lie
    // just outside.
    EXPECT_TRUE(state.Holds(9023));
    EXPECT_FALSE(state.Holds(9024));
    EXPECT_FALSE(state.Holds(9020));

    // A menu without the place of the first entry gets nothing, so no command is taken for it.
    const UniqueMenu bare(CreatePopupMenu());
    BuildMenuFromTable(bare.get(), std::span(Pages).last(1));
    // The state still counts the three entries of the menu above. This call has to set it back to
    // 0, or a command of the former menu would still be taken for a tutorial.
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
        // The handler returns false although the user has been told, so false does not by itself
        // mean that the command went without an answer.
        EXPECT_FALSE(HandleTutorialCommand(*window, FirstTutorial, window->Tutorials()));
    }
    const ScopedMakerHosts hosts({.web = L"web.test", .olderWeb = L"old.test"});
    // The window's menu has one tutorial entry, so rank 1 is outside what the state holds and is
    // refused even with the hosts set.
    EXPECT_FALSE(HandleTutorialCommand(*window, CommandAt(Command::VideoTutorials, 1), window->Tutorials()));
    // Through the window's commands, as the menu item, the toolbar button and the start page send it.
    window->Run(Command::VideoTutorials);
    EXPECT_EQ(browser.OpenedAddress(), L"https://old.test/viruruzi/nl/tutorial.html");
}

/// A suite whose missing programs the test decides.
class SuiteMissing final : public ProgramSuite {
public:
    explicit SuiteMissing(int missing) : missing_(missing) {}
    int CountMissingRelatedPrograms() const override { return missing_; }

private:
    int missing_;
};

using MenuRow = std::pair<WideString, int>;

std::vector<MenuRow> Rows(HMENU menu) {
    std::vector<MenuRow> rows;
    for (int position = 0; position < GetMenuItemCount(menu); ++position) rows.push_back(ItemAt(menu, position));
    return rows;
}

// The whole menu, row for row: a distributor adds its own page first, and the extras are offered only while some
// related program is missing.
TEST(MainHelpMenu, HoldsEveryRowWithTheDistributorsPageAndTheExtrasOnlyWhenSomethingIsMissing) {
    constexpr int Popup = -1;
    const struct {
        const wchar_t* distributor;
        int missing;
    } cases[] = {{L"", 0}, {L"Muziekhuis Alkmaar", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.distributor));
        const SettingsKey distributor = SettingsKey::Machine(L"Distributor");
        // A name left in the settings would add a row, so the key is removed before each case.
        distributor.DeleteTree();
        if (*c.distributor) {
            ASSERT_TRUE(distributor.WriteString(L"Name", c.distributor));
        }
        SuiteMissing suite(c.missing);
        const ScopedService<ProgramSuite> scoped(suite);
        const UniqueMenu bar(CreateMenu());
        PopupMenu file;
        file.AppendItem(Command::Open, L"Open");
        // AppendMenuW makes the popup part of the bar, and destroying the bar destroys it too.
        // Release gives up the handle so that it is not destroyed twice.
        AppendMenuW(bar.get(), MF_POPUP, reinterpret_cast<UINT_PTR>(std::move(file).Release().release()), L"&Bestand");
        AddHelpMenu(bar.get());

        // AddHelpMenu also adds to the menu that stands first: the popup held just Open before,
        // and now ends with row 9049 and Exit.
        EXPECT_EQ(
            Rows(GetSubMenu(bar.get(), 0)),
            (std::vector<MenuRow>{{L"Open", static_cast<int>(Command::Open)}, {L"", 9049}, {L"E&xit\tAlt+F4", 801}}));
        ASSERT_EQ(gui::MenuTexts(bar.get()).at(1), L"&Help");
        std::vector<MenuRow> help = {{L"&Help-inhoud\tF1", 9},
                                     {L"", 0},
                                     {L"Varnelo Startpagina", 9005},
                                     {L"Varnelo delen", Popup},
                                     {L"Technische Ondersteuning", 9006},
                                     {L"Varnelo Communityforum", 9014},
                                     {L"Varnelo FAQ-pagina", 9016},
                                     {L"Verzend Suggestie voor Verbetering of Feedback", 9007},
                                     {L"Verzend Foutrapport", 9008},
                                     {L"&Controleer voor Bijgewerkte Versie...", 9003},
                                     {L"Aanmelden voor Nieuwsbrief", 9010},
                                     {L"", 0},
                                     {L"Like Orvik Software op Facebook", 9030},
                                     {L"Volg Orvik Software op Twitter", 9031},
                                     {L"", 0},
                                     {L"Audio Software Downloadcatalogus", 9012},
                                     {L"Orvik Software Startpagina", 9009},
                                     {L"&Over Varnelo...", 9090}};
        // The row further down is inserted first, so that its index still counts from the base
        // list. Once the distributor's row stands at 2, index 9 would be the error report row and
        // the extras would land one place too high.
        if (c.missing > 0) help.insert(help.begin() + 9, {L"&Installeer Optionele Tools en Extra's...", 9002});
        if (*c.distributor) help.insert(help.begin() + 2, {L"Muziekhuis Alkmaar Startpagina", 9001});
        const HMENU helpMenu = GetSubMenu(bar.get(), 1);
        EXPECT_EQ(Rows(helpMenu), help);
        EXPECT_EQ(Rows(FindSubmenu(helpMenu, L"Varnelo delen")),
                  (std::vector<MenuRow>{
                      {L"Delen op Facebook", 9310}, {L"Delen op Twitter", 9311}, {L"Delen op LinkedIn", 9316}}));
    }
    // Later tests would otherwise find the last distributor's name in the settings.
    SettingsKey::Machine(L"Distributor").DeleteTree();
}

TEST_F(MainHelpMenuTest, TheDistributorsItemOpensTheDistributorsAddress) {
    const SettingsKey distributor = SettingsKey::Machine(L"Distributor");
    ASSERT_TRUE(distributor.WriteString(L"Name", L"Muziekhuis Alkmaar"));
    ASSERT_TRUE(distributor.WriteString(L"URL", L"https://muziekhuis.test/varnelo"));
    const BrowserStandIn browser(folder);
    window->Run(Command::DistributorPage);
    EXPECT_EQ(browser.OpenedAddress(), L"https://muziekhuis.test/varnelo");
    distributor.DeleteTree();
}

TEST(BetaBuild, IsOneForLongerTheEarlierItsVersion) {
    constexpr TimeValue Built = 1'700'000'000;
    constexpr TimeValue Day = 24 * 60 * 60;
    struct Case {
        double version;
        int days;
        bool beta;
    };
    // Versions 1.5 and 10.53 are tried on both sides of their limit: 17 days is still beta for 1.5
    // and 18 is not, while for 10.53 the limit falls between 6 and 7. Version 0.9 is still a beta
    // after 1000 days.
    constexpr Case Cases[] = {{0.9, 1000, true}, {1.5, 17, true},  {1.5, 18, false}, {2.0, 10, true},
                              {2.99, 11, false}, {10.53, 6, true}, {10.53, 7, false}};
    for (const auto& [version, days, beta] : Cases) {
        EXPECT_EQ(IsBetaBuild(version, Built, Built + days * Day), beta) << version << " after " << days << " days";
    }
    // The limit is exact to the second rather than rounded to whole days: 6 days is still beta and
    // one second more is not.
    EXPECT_FALSE(IsBetaBuild(10.53, Built, Built + 6 * Day + 1));
}

TEST_F(MainHelpMenuTest, BetaStandsAtTheRightOfTheMenuBarOnlyForABetaBuild) {
    const HMENU bar = window->GetMenu();
    const int last = GetMenuItemCount(bar) - 1;
    const bool beta = static_cast<int>(GetMenuItemID(bar, last)) == static_cast<int>(Command::Beta);
    // The menu must agree with IsBetaBuild either way, so which half of the test runs depends on
    // the age of the build. Without the Beta item there is nothing more to check.
    ASSERT_EQ(beta, IsBetaBuild());
    if (!beta) return;
    EXPECT_EQ(gui::MenuTexts(bar).back(), L"Beta");
    MENUITEMINFOW item = {sizeof item, MIIM_FTYPE};
    ASSERT_TRUE(GetMenuItemInfoW(bar, last, TRUE, &item));
    EXPECT_TRUE(item.fType & MFT_RIGHTJUSTIFY);
}

TEST_F(MainHelpMenuTest, TheStatusBarShowsTheVersionInTheMiddleOfItsField) {
    const WideString line = window->StatusBar().GetText(status_part::Version);
    ASSERT_EQ(line.size(), 259u);
    const size_t first = line.find_first_not_of(L' ');
    const size_t last = line.find_last_not_of(L' ');
    EXPECT_EQ(line.substr(first, last - first + 1), L"Varnelo v10.53");
    // The spaces before and after may differ by one, because they cannot be split evenly when
    // their number is odd. The 14 characters of the version text leave 245 of the 259, so the
    // sides are 122 and 123.
    EXPECT_LE(std::max(first, line.size() - 1 - last) - std::min(first, line.size() - 1 - last), 1u);
}

TEST_F(MainHelpMenuTest, TheErrorReportPageIsToldOfTheInstallationAndTheMachine) {
    // The space in the value must come back as %20 in the address.
    ASSERT_TRUE(WriteSettingString(sections::Software, L"IID", L"a1 b2"));
    const ScopedMakerHosts hosts({.web = L"web.test"});
    const auto opened = [&](const std::function<void()>& send) {
        const TempFolder place;
        const BrowserStandIn browser(place);
        send();
        return browser.OpenedAddress().value_or(L"");
    };
    const WideString prefix =
        L"https://web.test/software/nl/bug.html?software=Varnelo&version=10.53&lang=nl&iid=a1%20b2&data=";
    const WideString fromMain = opened([&] { window->Run(Command::SendErrorReport); });
    EXPECT_TRUE(fromMain.starts_with(prefix)) << WideToUtf8(fromMain);
    // The equals sign is looked for as %3D, because this pair stands inside the value of data and
    // is escaped there, unlike the separate rdf key below.
    EXPECT_NE(fromMain.find(L"memfrhp%3D"), WideString::npos) << "the memory that is free";
    EXPECT_NE(fromMain.find(L"&rdf="), WideString::npos);
    // The same value from every build.
    EXPECT_TRUE(fromMain.ends_with(L"&appbits=32")) << WideToUtf8(fromMain);

    // The other windows leave that key out.
    gui::TestWindow other;
    const WideString fromOther = opened([&] { RunWindowHelpCommand(other, Command::SendErrorReport, {}); });
    EXPECT_TRUE(fromOther.starts_with(prefix)) << WideToUtf8(fromOther);
    EXPECT_EQ(fromOther.find(L"&appbits="), WideString::npos) << WideToUtf8(fromOther);

    // The beta dialog of another window reports from that window too.
    const WideString fromBeta = opened([&] {
        const User user{Press(L"Varnelo - v 10.53 Beta", L"Meld een probleem")};
        EXPECT_TRUE(RunWindowHelpCommand(other, Command::Beta, {}));
    });
    EXPECT_TRUE(fromBeta.starts_with(prefix)) << WideToUtf8(fromBeta);
    EXPECT_EQ(fromBeta.find(L"&appbits="), WideString::npos) << WideToUtf8(fromBeta);

    // Their suggestion page is told the name and version only; the main window's also the language.
    const ScopedMakerHosts olderHosts({.olderWeb = L"old.test"});
    EXPECT_EQ(opened([&] { RunWindowHelpCommand(other, Command::SendSuggestion, {}); }),
              L"https://old.test/suggestions/nl/index.html?software=Varnelo&version=10.53");
    EXPECT_EQ(opened([&] { window->Run(Command::SendSuggestion); }),
              L"https://old.test/suggestions/nl/index.html?software=Varnelo&version=10.53&lang=nl");
}

// The maker's pages learn which program asks, and the help pages how it is used.
TEST_F(MainHelpMenuTest, TheNewsletterAndTheHelpPagesCarryTheirQueries) {
    const ScopedMakerHosts hosts({.web = L"web.test", .help = L"help.test"});
    OnlineHelp help;
    const ScopedService<HelpPages> helpService(help);
    const struct {
        Command command;
        const wchar_t* start;
        const wchar_t* holds;
    } cases[] = {
        {Command::Newsletter,
         L"https://web.test/software/nl/newsletter.html?software=Varnelo&appname=Varnelo&version=10.53&lang=nl", L""},
        {Command::HelpContents, L"https://help.test/help/en/varnelo/win/index.html?software=Varnelo&lang=nl",
         L"&days="},
    };
    for (const auto& c : cases) {
        const TempFolder own;
        const BrowserStandIn browser(own);
        window->Run(c.command);
        const WideString opened = browser.OpenedAddress().value_or(L"(nothing)");
        EXPECT_TRUE(opened.starts_with(c.start)) << WideToUtf8(opened);
        // The start is compared in full, but of days just the key is looked for, so its value
        // plays no part in the result.
        EXPECT_NE(opened.find(c.holds), WideString::npos) << WideToUtf8(opened);
    }
}

/// The Suite command always opens the launcher on its sound programs, whichever tab was looked at last.
TEST_F(MainHelpMenuTest, TheSuiteCommandOpensTheLauncherOnAudio) {
    MakersProgramSuite suite;
    const ScopedService<ProgramSuite> scoped(suite);
    // Another tab is stored as the last one, so that a launcher opening on the stored tab would
    // fail the test.
    WriteSettingString(sections::Settings, L"SelectedTab", L"Video");
    WideString shown;
    gui::ExpectDialog user(L"Orvik Software Suite", [&](DialogItems dialog) {
        const HWND tabs = dialog.Item(107).Handle();  // the launcher's tab strip
        wchar_t text[64]{};
        TCITEMW item{.mask = TCIF_TEXT, .pszText = text, .cchTextMax = 64};
        SendMessageW(tabs, TCM_GETITEMW, SendMessageW(tabs, TCM_GETCURSEL, 0, 0), reinterpret_cast<LPARAM>(&item));
        // The text is copied out while the launcher is open; the comparison follows after Escape
        // has closed it and Run has returned.
        shown = text;
        gui::PressKey(VK_ESCAPE);
    });
    window->Run(Command::Suite);
    EXPECT_EQ(shown, L"Audio");
}

}  // namespace
}  // namespace varnelo
