#include "editor/dialogs/start/start_panel.h"

#include <gtest/gtest.h>

#include "editor/dialogs/options/program_settings.h"
#include "editor/dialogs/start/start_page.h"
#include "editor/vocabulary/command.h"
#include "tests/fixtures/vesk/window/gui_driver.h"
#include "vesk/core/format.h"

namespace varnelo {
namespace {

class StartScreen : public testing::Test {
protected:
    // The same room at every resolution, so that the page keeps all its columns.
    void Show(StringList recentFiles, SIZE size = {1250, 600}) {
        ShowInPixels(std::move(recentFiles), {window.ScaleForDpi(size.cx), window.ScaleForDpi(size.cy)});
    }

    /// The panel fills the window, or its top left corner when the window has more room.
    void ShowInPixels(StringList recentFiles, SIZE size, SIZE roomAround = {}) {
        window.ResizeClientArea(size.cx + roomAround.cx, size.cy + roomAround.cy);
        panel = std::make_unique<StartPanel>(std::move(recentFiles));
        ASSERT_TRUE(panel->Create(window, {0, 0, size.cx, size.cy}));
        gui::WaitForIdle();
    }

    void SetUp() override {
        // As the main window does: the file is opened, and that ends the screen.
        window.OnMessage(NotificationMessage(StartPanel::OpenRecentFileCode), [this](WPARAM pointer, LPARAM) {
            if (const std::optional<WideString> path = panel ? panel->RecentFileAt(pointer) : std::nullopt) {
                panel.reset();
                opened.push_back(*path);
            }
            return Handled;
        });
    }

    PaintedElement* Find(ItemId id) { return panel->Page().Elements().FindById(id); }

    void Click(ItemId id) {
        const PointF middle = Find(id)->OriginInHost() + Find(id)->LocalBounds().Centre();
        gui::Click(panel->Item(StartPage::ControlId), POINT{RoundFloat(middle.x), RoundFloat(middle.y)});
    }

    gui::TestWindow window{1250, 600};
    std::unique_ptr<StartPanel> panel;
    StringList opened;
};

TEST_F(StartScreen, PostsCommandsAndKeepsTheSetting) {
    Show({});
    for (const Command command :
         {Command::LastExample, Command::Open, Command::TutorialPlugins, Command::Faq, Command::NewScore}) {
        window.commands.clear();
        Click(command);
        EXPECT_EQ(window.commands, std::vector{static_cast<int>(command)});
    }
    gui::Screenshot(window, L"start_screen");

    for (const bool shown : {false, true}) {
        Click(StartPage::DontShowAgainId);
        EXPECT_EQ(setting::ShowStartScreen.Read(), shown);
    }
    // Closing the screen keeps what its box shows, also when the setting was written elsewhere meanwhile.
    panel->SetDontShowAgain(true);
    setting::ShowStartScreen.Write(true);
    panel.reset();
    EXPECT_FALSE(setting::ShowStartScreen.Read());
}

// Every element has its own id, but only those that stand for a command post one; the ids of the decorations are
// commands of the main window too, which a click on them must not start.
TEST_F(StartScreen, PostsOnlyTheCommandsOfItsEntries) {
    Show({});
    // Narrow enough for the tutorials' second row, wide enough for all three columns.
    panel->Move({0, 0, panel->ColumnsToPixels(190), window.ClientRect().height});
    gui::WaitForIdle();
    struct Case {
        ItemId element;
        std::vector<int> posted;
    };
    const auto command = [](Command id) { return std::vector{static_cast<int>(id)}; };
    const Case cases[] = {
        {Command::NewTrebleScore, command(Command::NewTrebleScore)},
        {StartPage::OpenOtherId, command(Command::Open)},
        {StartPage::HelpLinkId, command(Command::Help)},
        {Command::Forum, command(Command::Forum)},
        {Command::VideoTutorials, command(Command::VideoTutorials)},
        {Command::TutorialPluginsLink, command(Command::TutorialPluginsLink)},
        {StartPage::FirstTutorialPictureId, command(Command::TutorialStart)},
        {StartPage::FirstTutorialPictureId + 1, command(Command::TutorialPlacing)},
        {StartPage::FirstTutorialPictureId + 4, command(Command::TutorialTranscribe)},
        {StartPage::FirstTutorialPictureId + 5, command(Command::TutorialPlugins)},
        {StartPage::TitleId, {}},
        {StartPage::FilesHeadingId, {}},
        {StartPage::SeparatorId, {}},
        {StartPage::HelpHeadingId, {}},
        {StartPage::TutorialsHeadingId, {}},
        {StartPage::HelpPictureId, {}},
        {StartPage::TutorialsPictureId, {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(static_cast<int>(test.element));
        ASSERT_TRUE(Find(test.element));
        window.commands.clear();
        Click(test.element);
        gui::WaitForIdle();
        EXPECT_EQ(window.commands, test.posted);
    }

    // The columns are panels behind the entries, so what they report is sent here directly.
    for (const ItemId column : {StartPage::FilesColumnId, StartPage::TilesColumnId, StartPage::HelpColumnId}) {
        SCOPED_TRACE(static_cast<int>(column));
        ASSERT_TRUE(Find(column));
        window.commands.clear();
        SendMessageW(panel->Handle(), WM_COMMAND, static_cast<int>(column), 0);
        gui::WaitForIdle();
        EXPECT_EQ(window.commands, std::vector<int>{});
    }
}

TEST_F(StartScreen, OpensARecentFileUntilTheListIsCleared) {
    const StringList files{L"C:\\Muziek\\Sonate.vnl", L"C:\\Muziek\\Koraal.vnl"};
    Show({L"", files[0]});
    EXPECT_TRUE(Find(Command::FirstExample)) << "a list without its first entry counts as empty";
    Show(files);
    EXPECT_FALSE(Find(Command::FirstExample));
    panel->DisableRecentEntries();
    Click(StartPage::FirstRecentFileId);

    Show(files);
    Click(StartPage::FirstRecentFileId + 1);
    EXPECT_TRUE(gui::WaitUntil([&] { return !panel; }));
    EXPECT_EQ(opened, StringList{files[1]});
}

TEST_F(StartScreen, ListsEveryRecentFileButOpensOnlyTheFirstTen) {
    StringList files;
    for (int index = 0; index < 12; ++index) files.push_back(Format(L"C:\\Muziek\\Stuk %d.vnl", index));
    Show(files, {1250, 800});
    ASSERT_TRUE(Find(StartPage::FirstRecentFileId + 11));
    window.commands.clear();
    Click(StartPage::FirstRecentFileId + 10);
    gui::WaitForIdle();
    EXPECT_TRUE(panel && opened.empty() && window.commands.empty());

    Click(StartPage::FirstRecentFileId + 9);
    EXPECT_TRUE(gui::WaitUntil([&] { return !panel; }));
    EXPECT_EQ(opened, StringList{files[9]});

    // Cleared, the list is plain text to its end.
    Show(files, {1250, 800});
    panel->DisableRecentEntries();
    for (int index = 0; index < 12; ++index) EXPECT_FALSE(Find(StartPage::FirstRecentFileId + index)->IsEnabled());
}

// The page's sizes are in average characters of the dialog font, scaled by how the main window compares with one of
// 230.33 by 44.23 of them, each factor kept between 0.75 and 2.5.
TEST_F(StartScreen, SizesFollowTheWindowItWasMadeIn) {
    struct Case {
        float across;
        float down;
    };
    for (const Case factors : {Case{0.6f, 0.6f}, Case{1, 1}, Case{1.1f, 1.7f}}) {
        SCOPED_TRACE(Format(L"%g by %g", factors.across, factors.down));
        const SIZE size{window.ColumnsToPixels(230.33f * factors.across), window.LinesToPixels(44.23f * factors.down)};
        // The page's own window counts, not the larger one around it.
        ShowInPixels({}, size, {window.ColumnsToPixels(60), window.LinesToPixels(10)});
        gui::Screenshot(*panel, Format(L"start_screen_%gx%g", factors.across, factors.down));
        const float across = std::clamp(factors.across, 0.75f, 2.5f);
        const float down = std::clamp(factors.down, 0.75f, 2.5f);
        PaintedElement& tile = *Find(Command::NewScore);
        EXPECT_NEAR(tile.Bounds().Width(), tile.CharWidthsToPixels(50 * across), 1.5f);
        EXPECT_NEAR(tile.Bounds().Height(), tile.CharHeightsToPixels(5.05f), 1.5f);
        EXPECT_NEAR(tile.Bounds().top, tile.CharHeightsToPixels(2.25f * across), 1.5f);
        EXPECT_NEAR(Find(Command::NewTrebleScore)->Bounds().top, tile.Bounds().bottom, 1.5f);

        // A tutorial picture is 32.55 by 8.25, or smaller in that shape where the column has no room for it.
        PaintedElement& tutorial = *Find(StartPage::FirstTutorialPictureId);
        const float width = tutorial.CharWidthsToPixels(32.55f * across);
        EXPECT_LE(tutorial.Bounds().Width(), width + 1);
        EXPECT_NEAR(tutorial.Bounds().Height(),
                    tutorial.CharHeightsToPixels(8.25f * down) * tutorial.Bounds().Width() / width, 1.5f);
        EXPECT_NEAR(Find(StartPage::FirstTutorialPictureId + 1)->Bounds().left - tutorial.Bounds().right,
                    tutorial.CharWidthsToPixels(3.75f), 1.5f);
        // Its text link reaches 7.5 further.
        EXPECT_NEAR(Find(Command::TutorialStart)->Bounds().Width(),
                    tutorial.Bounds().Width() + tutorial.CharWidthsToPixels(7.5f), 1.5f);
        EXPECT_NEAR(Find(StartPage::HelpLinkId)->Bounds().Width(), tutorial.CharWidthsToPixels(50), 1.5f);
    }
}

// The left column is the page colour with white texts on it; the other two columns are white.
TEST_F(StartScreen, PaintsTheLeftColumnInThePageColour) {
    constexpr Color PageColour{43, 87, 154};
    for (const bool withRecent : {false, true}) {
        SCOPED_TRACE(withRecent ? "recent files" : "examples");
        Show(withRecent ? StringList{L"C:\\Muziek\\Menuet.vnl"} : StringList{});
        const RasterImage shown = gui::Capture(panel->Item(StartPage::ControlId));
        gui::Screenshot(panel->Item(StartPage::ControlId), withRecent ? L"start_colours_recent" : L"start_colours");
        const auto boundsOf = [this](ItemId id) {
            const PointF origin = Find(id)->OriginInHost();
            return Find(id)->LocalBounds().OffsetCopy(origin.x, origin.y);
        };
        const auto pixel = [&](float x, float y) { return shown.Pixel(RoundFloat(x), RoundFloat(y)); };

        const RectF open = boundsOf(StartPage::OpenOtherId);
        const RectF checkBox = boundsOf(StartPage::DontShowAgainId);
        EXPECT_EQ(pixel(open.Centre().x, (open.bottom + checkBox.top) / 2), PageColour);
        const RectF lastTile = boundsOf(Command::OpenAllExamples);
        EXPECT_EQ(pixel(lastTile.Centre().x, lastTile.bottom + 10), colors::White);
        const RectF faq = boundsOf(Command::Faq);
        EXPECT_EQ(pixel(faq.right + 20, faq.Centre().y), colors::White);

        // The first entry's text is white on the page colour: its smoothed letters have cores of (near) white.
        const RectF entry = boundsOf(withRecent ? ItemId{StartPage::FirstRecentFileId} : ItemId{Command::FirstExample});
        const auto isWhite = [](Color colour) { return std::min({colour.red, colour.green, colour.blue}) > 220; };
        int white = 0;
        for (int y = RoundFloat(entry.top); y < RoundFloat(entry.bottom); ++y) {
            for (int x = RoundFloat(entry.left); x < RoundFloat(entry.right); ++x) white += isWhite(shown.Pixel(x, y));
        }
        EXPECT_GT(white, 20);
        EXPECT_EQ(pixel(entry.right - 2, entry.Centre().y), PageColour);

        // The right column's links are black: their darkest letters hold no blue of the page colour.
        for (const ItemId link : {ItemId{StartPage::HelpLinkId}, ItemId{Command::Faq}, ItemId{Command::VideoTutorials},
                                  ItemId{Command::TutorialStart}}) {
            SCOPED_TRACE(static_cast<int>(link));
            const RectF area = boundsOf(link);
            Color darkest = colors::White;
            const auto lightness = [](Color colour) { return colour.red + colour.green + colour.blue; };
            for (int y = RoundFloat(area.top); y < RoundFloat(area.bottom); ++y) {
                for (int x = RoundFloat(area.left); x < RoundFloat(area.right); ++x) {
                    if (lightness(shown.Pixel(x, y)) < lightness(darkest)) darkest = shown.Pixel(x, y);
                }
            }
            EXPECT_LT(darkest.blue, 60);
        }
    }
}

// A tile is white at rest with its first picture; under the mouse it takes the lighter tile colour and shows its
// second picture in the first one's place.
TEST_F(StartScreen, TilesShowTheirSecondPictureUnderTheMouse) {
    Show({});
    const HWND page = panel->Item(StartPage::ControlId);
    for (const Command command :
         {Command::NewScore, Command::NewTrebleScore, Command::Open, Command::OpenAllExamples}) {
        SCOPED_TRACE(static_cast<int>(command));
        PaintedElement& tile = *Find(command);
        const PointF origin = tile.OriginInHost();
        const RectF bounds = tile.LocalBounds().OffsetCopy(origin.x, origin.y);
        // The picture stands at the tile's left, its text further on.
        const int left = RoundFloat(bounds.left + tile.CharWidthsToPixels(1.5f));
        const int side = panel->ScaleForDpi(48);
        const int top = RoundFloat(bounds.Centre().y) - side / 2;
        struct Look {
            Color ground;
            /// Where the picture has ink, row by row.
            std::vector<bool> ink;
        };
        const auto look = [&] {
            const RasterImage shown = gui::Capture(page);
            Look seen{shown.Pixel(RoundFloat(bounds.Centre().x), RoundFloat(bounds.top) + 2), {}};
            for (int y = top; y < top + side; ++y) {
                for (int x = left; x < left + side; ++x) seen.ink.push_back(shown.Pixel(x, y) != seen.ground);
            }
            return seen;
        };
        gui::MoveMouse(page, {RoundFloat(bounds.right) + 2, RoundFloat(bounds.top) - 2});
        gui::WaitForIdle();
        const Look rest = look();
        EXPECT_EQ(rest.ground, colors::White);

        gui::MoveMouse(page, {RoundFloat(bounds.Centre().x), RoundFloat(bounds.Centre().y)});
        gui::WaitForIdle();
        const Look lit = look();
        gui::Screenshot(page, Format(L"start_tile_%d", static_cast<int>(command)));
        EXPECT_EQ(lit.ground, (Color{228, 233, 242}));
        int changed = 0;
        for (size_t index = 0; index < rest.ink.size(); ++index) changed += rest.ink[index] != lit.ink[index];
        EXPECT_GT(changed, side * side / 20) << "the same picture under the mouse";
    }
}

TEST_F(StartScreen, DropsColumnsAsItNarrows) {
    Show(StringList(12, L"C:\\Muziek\\Een partituur met een naam die veel te lang is voor de kolom.vnl"));
    for (const int columns : {190, 150, 100, 60}) {
        panel->Move({0, 0, panel->ColumnsToPixels(static_cast<float>(columns)), 480});
        gui::WaitForIdle();
        gui::Screenshot(*panel, Format(L"start_screen_%d", columns));
        EXPECT_EQ(Find(StartPage::FirstRecentFileId)->Parent()->IsVisible(), columns > 175);
        EXPECT_EQ(Find(Command::Faq)->Parent()->IsVisible(), columns > 115);
        // Below four across, the second row of tutorials has links of its own.
        EXPECT_EQ(Find(Command::TutorialPluginsLink)->IsVisible(), columns < 200);
        // The tiles alone never make a page narrower than 58.75 and a tutorial row of two links, 7.5 each, and 5.75.
        if (columns < 115) {
            EXPECT_GE(Find(Command::NewScore)->Parent()->Bounds().Width(), panel->ColumnsToPixels(79.5f) - 1);
        }
    }
}

}  // namespace

}  // namespace varnelo
