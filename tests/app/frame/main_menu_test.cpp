/*
 * Compares the menus of the running window, item by item, with the texts a user should read.
 * FindSubmenu walks from the menu bar down a path of titles, and the test then compares all texts
 * of the menu it reaches. A second test needs no window: it builds the search index straight from
 * the menu table and looks up one command in it.
 */
#include "app/search/feature_index.h"
#include "app/tables/main_menu_table.h"
#include "tests/app/documents/document_fixture.h"
#include "tests/fixtures/vesk/window/gui_driver.h"
#include "vesk/core/strings.h"

// The menu bar as the user opens it: submenus nest where the table opens and closes them, and an item whose command
// has a key shows that key after a tab.

namespace varnelo {
namespace {

/// The submenu reached through these item texts, from the menu bar down; null when one is missing.
HMENU FindSubmenu(HMENU menu, std::initializer_list<std::wstring_view> path) {
    for (const std::wstring_view title : path) {
        // Titles are compared whole, so a path must spell out the ampersand, as in "&Toon". Of
        // equal texts the first one counts.
        const StringList texts = gui::MenuTexts(menu);
        const auto found = std::ranges::find(texts, WideString(title));
        if (found == texts.end()) return nullptr;
        // GetSubMenu takes a zero-based position, so the index in texts must count separators too.
        // It gives null for an item that opens no submenu.
        menu = GetSubMenu(menu, static_cast<int>(found - texts.begin()));
        if (!menu) return nullptr;
    }
    return menu;
}

class MainMenu : public DocumentFixture {};

TEST_F(MainMenu, SubmenusNestAndItemsShowTheirKeys) {
    const struct {
        // The list only refers to its titles, which live as long as cases does; a copy that
        // outlives cases would dangle.
        std::initializer_list<std::wstring_view> path;
        StringList items;
    } cases[] = {
        {{L"Partituur", L"Stel Stemlabelherhaling in"},
         {L"Alleen Het Eerste Systeem", L"Eerste Systeem op Elke Pagina", L"Elk Systeem",
          L"Stel Volledige Labelherhaling in"}},
        {{L"Partituur", L"Stel Stemlabelherhaling in", L"Stel Volledige Labelherhaling in"},
         {L"Alleen Het Eerste Systeem", L"Eerste Systeem op Elke Pagina", L"Elk Systeem"}},
        {{L"&Toon", L"Gitaarakkoord"},
         {L"Toon Alleen Naam", L"Toon Alleen Diagram", L"Toon Naam en Diagram", L"Standaard"}},
        {{L"&Toon", L"Gitaarakkoord", L"Standaard"},
         {L"Toon Alleen Naam", L"Toon Alleen Diagram", L"Toon Naam en Diagram", L"", L"Lettertype..."}},
        {{L"&Bewerk", L"Auto Formaat"}, {L"Auto Formaat\tCtrl+L", L"Auto Formaat Maat", L"Auto Formaat Nieuwe Noten"}},
        {{L"Spraken"},
         {L"Spraak 1\tCtrl+1", L"Spraak 2\tCtrl+2", L"Spraak 3\tCtrl+3", L"Spraak 4\tCtrl+4", L"",
          L"Speel Spraak 1 af\tCtrl+5", L"Speel Spraak 2 af\tCtrl+6", L"Speel Spraak 3 af\tCtrl+7",
          L"Speel Spraak 4 af\tCtrl+8", L"", L"Demp Spraak 1", L"Demp Spraak 2", L"Demp Spraak 3", L"Demp Spraak 4"}},
        {{L"&Bestand", L"Uitvoeren"},
         {L"Trackmere Multitracksoftware", L"Sonvale Audiobewerkingssoftware", L"Convira Audioconverter",
          L"Tunewell Gitaarstemmingsoftware", L"Beatmark Metronoomsoftware voor Muzikanten"}},
        {{L"Afspelen"},
         {L"Afspelen\tF3", L"Stoppen\tF4", L"Stel VSTi in...\tF5", L"Stel Afspeelinstrument in...\tF6", L"",
          L"Speel Herhalingen af", L"Speel Noot af op Plaatsing", L"Schakel Metronoom in"}},
    };
    for (const auto& c : cases) {
        const HMENU menu = FindSubmenu(window->GetMenu(), c.path);
        // Stops at a missing menu before its texts are read. The last title names the case, so a
        // path needs at least one.
        ASSERT_NE(menu, nullptr) << WideToUtf8(*std::prev(c.path.end()));
        EXPECT_EQ(gui::MenuTexts(menu), c.items) << WideToUtf8(*std::prev(c.path.end()));
    }
}

// The Uitvoeren submenu expected above does not list this program, yet the index must find it, so
// its row has to stay in the table. The path in the index is joined with " - " and has no
// ampersands.
TEST(MainMenuTable, KeepsTheFirstSuiteProgramForTheSearch) {
    const FeatureList index = BuildMenuIndex(MainMenuTable());
    const auto found = std::ranges::find(index, Command::RunNotewise, &FeatureEntry::command);
    ASSERT_NE(found, index.end());
    EXPECT_EQ(found->label, L"Notewise Muziektranscriptiesoftware");
    EXPECT_EQ(found->path, L"Menu - Bestand - Uitvoeren");
}

}  // namespace
}  // namespace varnelo
