#include <gtest/gtest.h>
#include <shellapi.h>

#include "tests/fixtures/vesk/window/gui_driver.h"
#include "vesk/core/format.h"
#include "vesk/core/settings.h"
#include "vesk/install/maker_servers.h"
#include "vesk/install/suite_launcher.h"

namespace vesk {
namespace {

// A catalogue of the test's own: an unknown program in a row, two tasks of one program, weights of every kind.
constexpr SuiteProduct Products[] = {
    {L"Varnelo", L"Varnelo", L"varnelosetup", L"viruruzi", 0, L"Noten."},
    {L"Alpha", L"Alpha", L"asetup", L"alpha", 0, L"A."},
    {L"Bravo", L"Bravo", L"bsetup", L"+bravo", 5, L"B."},
    {L"Charlie", L"charlie", L"csetup", L"charlie", 0, L"C."},
    {L"Delta", L"Delta", L"dsetup", L"delta", 9, L"D."},
    {L"Echo", L"Echo", L"esetup", L"echo", 5, L"E."},
};

constexpr SuiteTask Tasks[] = {
    {L"Populair", L"Alpha", L"a1"}, {L"Audio", L"Varnelo", L"Schrijf muzieknotaties"},
    {L"Audio", L"Charlie", L"c1"},  {L"Audio", L"Bravo", L"b1"},
    {L"audio", L"Alpha", L"a2"},    {L"Audio", L"Nobody", L"n1"},
    {L"Audio", L"Delta", L"d1"},    {L"Audio", L"Echo", L"e1"},
    {L"Audio", L"Alpha", L"a3"},    {L"Video", L"Bravo", L"b2"},
};

SuiteCatalogue TestCatalogue() {
    return {Products, Tasks};
}

StringList Keys(const std::vector<SuiteTile>& tiles) {
    StringList keys;
    for (const SuiteTile& tile : tiles) keys.emplace_back(tile.product->key);
    return keys;
}

TEST(SuiteLauncherTest, TabsFollowTheFirstTaskOfEachCategoryWithoutRegardToCase) {
    EXPECT_EQ(SuiteCategories(TestCatalogue()), (StringList{L"Populair", L"Audio", L"Video"}));
}

TEST(SuiteLauncherTest, MissingProgramsComeFirstThenByWeightThenByName) {
    SettingsKey(HKEY_CURRENT_USER, L"Software\\Orvik Software\\Delta\\Settings").Create();
    const std::vector<SuiteTile> own = BuildSuiteTiles(TestCatalogue(), L"AUDIO", false);
    // Bravo and Echo weigh the same and keep their order; Alpha's three tasks are one tile.
    EXPECT_EQ(Keys(own), (StringList{L"Bravo", L"Echo", L"Alpha", L"Charlie", L"Delta"}));
    EXPECT_EQ(own[2].tasks.size(), 2U);
    EXPECT_TRUE(own.back().installed);
    EXPECT_EQ(Keys(BuildSuiteTiles(TestCatalogue(), L"Audio", true))[4], L"Varnelo");
}

TEST(SuiteLauncherTest, RecommendedTasksAreDistinctAtMostThreeAndNeverTheProgramItself) {
    size_t next = 0;
    // Draws Echo's row three times, then the program's own row and the unknown program's.
    const size_t draws[] = {6, 6, 6, 0, 4, 1};
    const auto scripted = [&](size_t count) { return draws[next++ % std::size(draws)] % count; };
    const std::vector<const SuiteTask*> picked = PickRecommendedTasks(TestCatalogue(), L"Audio", scripted);
    ASSERT_EQ(picked.size(), 1U);
    EXPECT_EQ(picked[0]->text, L"e1");

    const auto counting = [n = size_t{0}](size_t count) mutable { return n++ % count; };
    EXPECT_EQ(PickRecommendedTasks(TestCatalogue(), L"Video", counting).size(), 1U);
    // The first row is the program's own: drawn, it leaves a line empty.
    EXPECT_EQ(PickRecommendedTasks(TestCatalogue(), L"Audio", counting).size(), 2U);
    const auto fromSecond = [n = size_t{1}](size_t count) mutable { return n++ % count; };
    EXPECT_EQ(PickRecommendedTasks(TestCatalogue(), L"Audio", fromSecond).size(), 3U);
}

TEST(SuiteLauncherTest, LinkUsesCountInOneRecordAndFeedTheQuery) {
    const auto first = [](size_t) { return size_t{0}; };
    EXPECT_EQ(BuildSuiteUsageQuery(first), L"dt=Audio&oi=0&oe=0&os=0&ai=0&ar=0");

    RecordSuiteLinkUse(L"Bravo", L"Audio", L"Mix vele sporen tegelijk", false);
    RecordSuiteLinkUse(L"Bravo", L"Audio", L"Mix vele sporen tegelijk", true);
    RecordSuiteLinkUse(L"Bravo", L"Audio", L"", true);
    const SettingsKey links = SettingsKey::User(L"SuiteUsage").Child(L"Links");
    EXPECT_EQ(links.SubkeyNames(), (StringList{L"1", L"2"}));
    EXPECT_EQ(links.Child(L"1").ReadInt(L"lc"), 2);
    EXPECT_EQ(BuildSuiteUsageQuery(first), L"lk=Bravo&lt=Au&lf=Mixvelespore&lc=2&dt=Audio&oi=0&oe=0&os=0&ai=1&ar=2");
}

TEST(SuiteLauncherTest, TheSuiteIconIsInTheProgramWhereShortcutsLookForIt) {
    // A shortcut names it by its resource number, as the negative index -910.
    wchar_t program[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, program, MAX_PATH);
    HICON large = nullptr;
    HICON small = nullptr;
    ASSERT_GT(ExtractIconExW(program, -910, &large, &small, 1), 0U);
    EXPECT_NE(large, nullptr);
    EXPECT_NE(small, nullptr);
    DestroyIcon(large);
    DestroyIcon(small);
}

TEST(SuiteLauncherTest, TheLauncherShowsItsIconPicturesAndLinksWithoutOverlaps) {
    const ScopedSuiteCatalogue catalogue(TestCatalogue());
    const ScopedMakerServers noServers(MakerServers{});
    gui::ExpectDialog user(L"Orvik Software Suite", [](DialogItems dialog) {
        EXPECT_NE(dialog.Send(WM_GETICON, ICON_BIG), 0);
        EXPECT_NE(dialog.Send(WM_GETICON, ICON_SMALL), 0);
        for (const ItemId picture : {112, 120, 123, 128}) {
            EXPECT_NE(dialog.Item(picture).Send(STM_GETICON), 0) << picture;
        }
        EXPECT_EQ(gui::FindLayoutFaults(dialog), StringList{});
        gui::Screenshot(dialog, L"suite_launcher");
        // The links are links: without the maker's web site each says that its page is not there.
        for (const ItemId link : {121, 124, 128}) {
            bool told = false;
            gui::ExpectDialog notice([&](DialogItems box) {
                told = gui::FindChild(box, L"Deze webpagina is niet beschikbaar in deze versie van Varnelo.").Exists();
                gui::PressKey(VK_RETURN);
            });
            gui::Click(dialog.Item(link));
            EXPECT_TRUE(told) << link;
        }
        gui::PressKey(VK_ESCAPE);
    });
    ShowSuiteDialog(nullptr);
}

}  // namespace
}  // namespace vesk
