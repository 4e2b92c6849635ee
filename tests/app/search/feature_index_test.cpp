/*
 * Checks how menu and toolbar tables are flattened into a searchable list of commands, how a query
 * picks entries from it, and what is stored about a query afterwards. One menu table feeds both
 * the indexing and the search tests, so a changed row shifts the expected results in both. Search
 * results are compared as command numbers in order, because the ranking matters as much as the
 * matches. The query memory test runs as a sequence over stored settings.
 */
#include <gtest/gtest.h>

#include "app/search/feature_index.h"
#include "pictures/controls.h"
#include "tests/fixtures/vesk/core/scratch_settings.h"

namespace varnelo {
namespace {

// The rows cover the special cases: -102 is indexed as 102, command 0 gets no entry, a single &
// vanishes from the text and && becomes one &.
constexpr MenuRecord Table[] = {
    BeginSubmenu(L"&Bestand"),
    {101, L"&Open..."},
    BeginSubmenu(L"&Exporteer"),
    {-102, L"Als &PDF"},
    {0, L"Geen opdracht"},
    EndSubmenu,
    MenuSeparator,
    {103, L"Op&slaan && sluiten"},
    EndSubmenu,
    BeginSubmenu(L"&Noten"),
    {104, L"Kruis"},
    {101, L"open..."},  // the same command under another path
    EndSubmenu,
};

TEST(FeatureIndex, HoldsEveryCommandWithItsMenuPath) {
    const FeatureList index = BuildMenuIndex(Table);
    EXPECT_EQ(index, (FeatureList{{Command(101), L"Open...", L"Menu - Bestand"},
                                  {Command(102), L"Als PDF", L"Menu - Bestand - Exporteer"},
                                  {Command(103), L"Opslaan & sluiten", L"Menu - Bestand"},
                                  {Command(104), L"Kruis", L"Menu - Noten"},
                                  {Command(101), L"open...", L"Menu - Noten"}}));

    // Texts and paths are kept to 259 characters.
    const WideString longText(300, L'a');
    const MenuRecord deep[] = {BeginSubmenu(longText.c_str()), {105, longText.c_str()}, EndSubmenu};
    // The "Menu - " prefix counts towards the path's limit: its 7 characters leave room for 252 of
    // the 300 letters.
    const FeatureList cut = BuildMenuIndex(deep);
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0].label, WideString(259, L'a'));
    EXPECT_EQ(cut[0].path, (L"Menu - " + longText).substr(0, 259));
}

TEST(FeatureIndex, FindsTheFirstWordsMatchesFirstAndEachEntryOnce) {
    FeatureList index = BuildMenuIndex(Table);
    // Command 104 must still come up once for "kruis", whereas 101 comes up twice for "open"
    // because its two entries have different paths.
    index.push_back({Command(104), L"KRUIS", L"Menu - Noten"});  // differs only in letter case
    const auto commands = [&](std::wstring_view query) {
        std::vector<int> found;
        for (const FeatureEntry& entry : SearchCommands(index, query)) found.push_back(int(entry.command));
        return found;
    };
    EXPECT_EQ(commands(L"kruis pdf"), (std::vector{104, 102}));
    // The tab separates two words. "pdf" puts 102 first, then "bestand" adds 101 and 103 through
    // their paths without repeating 102.
    EXPECT_EQ(commands(L"pdf\tbestand"), (std::vector{102, 101, 103}));
    EXPECT_EQ(commands(L"open"), (std::vector{101, 101}));
    EXPECT_TRUE(commands(L"  \t ").empty());
    EXPECT_TRUE(commands(L"opdracht").empty());

    // A limit stops the search, in the middle of a word's matches too.
    const auto limited = [&](int limit) { return SearchCommands(index, L"kruis pdf", limit).size(); };
    EXPECT_EQ(limited(NoSearchLimit), 2u);
    EXPECT_EQ(limited(1), 1u);
    EXPECT_EQ(limited(0), 0u);
    // "open" gives two entries and "pdf" one, so a limit equal to the total cuts nothing.
    EXPECT_EQ(SearchCommands(index, L"open pdf", 3).size(), 3u);
}

TEST(FeatureIndex, RemembersTheLastQueryThatFoundAndLogsThoseThatDidNot) {
    const ScratchSettings settings;
    constexpr UserSetting<WideString> Logs{L"Logs", {}, L"Search"};
    const struct {
        const wchar_t* query;
        bool found;
        const wchar_t* lastSearch;
        const wchar_t* logs;
    } steps[] = {
        {L"  kruis\t", true, L"kruis", L""},
        {L"", false, L"kruis", L""},  // Enter on an empty field
        {L"xyz", false, L"", L" SearchItems:xyz"},
        {L"noot ", false, L"", L" SearchItems:xyz_noot "},  // logged as typed
        {L"   ", false, L"", L" SearchItems:xyz_noot _   "},
        {L"pdf", true, L"pdf", L" SearchItems:xyz_noot _   "},
    };
    // Each row starts from what the previous rows stored, so their order matters. Failed queries
    // are appended to the log with an underscore between them.
    for (const auto& step : steps) {
        RememberSearch(step.query, step.found);
        EXPECT_EQ(setting::LastSearch.Read(), step.lastSearch) << step.query;
        EXPECT_EQ(Logs.Read(), step.logs) << step.query;
    }
}

TEST(FeatureIndex, OffersTheToolbarsButtonsButNotItsLines) {
    static constexpr ToolbarButtonRecord buttons[] = {
        {301, picture::CaptionUndo, L"Open"}, ToolbarSeparator, {302, picture::CaptionRedo, L"Bewaar"}};
    static constexpr ToolbarTabRecord tabs[] = {{300, L"Partituur", buttons}};
    ToolbarModel model;
    model.SetTabs(tabs);
    const FeatureList index = BuildToolbarIndex(model);
    std::vector<int> commands;
    // Neither caption contains the query, so both buttons are found through their tab's name.
    for (const FeatureEntry& entry : SearchCommands(index, L"partituur")) {
        EXPECT_FALSE(entry.label.empty()) << "a search by the tab's name lists no empty rows";
        commands.push_back(int(entry.command));
    }
    EXPECT_EQ(std::vector(commands.begin(), commands.begin() + 2), (std::vector{301, 302}));
}

}  // namespace
}  // namespace varnelo
