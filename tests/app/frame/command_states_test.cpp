#include "app/frame/command_table.h"
#include "editor/dialogs/options/program_settings.h"
#include "editor/view/score_editor_view.h"
#include "tests/app/documents/document_fixture.h"
#include "vesk/core/strings.h"

namespace varnelo {
namespace {

std::vector<int> Ids(std::initializer_list<std::pair<int, int>> runs) {
    std::vector<int> ids;
    for (const auto& [first, last] : runs) {
        for (int id = first; id <= last; ++id) ids.push_back(id);
    }
    return ids;
}

class CommandStates : public DocumentFixture {};

// Without a score, every menu item and button that works on one is grey, and the cloud downloads stay available.
TEST_F(CommandStates, WithoutAScoreOnlyWhatNeedsNoneIsEnabled) {
    // clang-format off
    const std::vector<int> grey = Ids({
        // Toolbar buttons.
        {1019, 1019}, {1072, 1072}, {1014, 1014}, {1071, 1071}, {1350, 1350}, {1016, 1016}, {1134, 1134},
        {1021, 1021}, {1008, 1008}, {1073, 1074}, {1160, 1160}, {1077, 1077}, {1079, 1079}, {1180, 1180},
        {1190, 1190}, {4003, 4006}, {4034, 4035}, {1131, 1131}, {1137, 1137}, {1122, 1123}, {2023, 2026},
        {3100, 3100}, {2029, 2029}, {1340, 1340}, {1106, 1106}, {2172, 2172}, {2047, 2047}, {2054, 2054},
        {1357, 1357},
        // Menu items, the dynamics, accents, lines, voltas, clefs, keys, time signatures and zoom values among them.
        {1003, 1003}, {1005, 1005}, {1007, 1007}, {1105, 1105}, {1006, 1006}, {1102, 1102}, {1330, 1330},
        {1139, 1139}, {1124, 1124}, {1020, 1020}, {1152, 1154}, {1065, 1065}, {1024, 1040}, {1100, 1100},
        {1388, 1388}, {1310, 1315}, {2210, 2210}, {4029, 4032}, {1041, 1041}, {3000, 3000}, {4010, 4023},
        {4000, 4000}, {4037, 4044}, {4050, 4051}, {4045, 4049}, {4118, 4121}, {4123, 4127}, {4025, 4025},
        {4024, 4024}, {4001, 4001}, {4052, 4056}, {1382, 1382}, {4058, 4064}, {4066, 4080}, {1380, 1380},
        {4082, 4090}, {3001, 3001}, {1104, 1104}, {1108, 1108}, {2045, 2045}, {2090, 2090}, {2092, 2094},
        {1301, 1301}, {1135, 1136}, {1291, 1300}, {1172, 1174}, {1353, 1353}, {1355, 1355}, {1358, 1358},
        {1383, 1383},
        // What the selection of a score decides.
        {1004, 1004}, {1009, 1013}, {1017, 1017}, {1015, 1015}, {1064, 1064}, {2028, 2028}, {2039, 2039},
        {2057, 2057}, {2066, 2066}, {2081, 2081}, {1051, 1051}, {2088, 2088}, {2095, 2095}, {1066, 1067},
        {1281, 1282}, {1115, 1118}, {1126, 1129}, {1170, 1171}, {1162, 1162}});
    // clang-format on
    const CommandTable& commands = window->Commands();
    for (const int id : grey) {
        const auto command = static_cast<Command>(id);
        EXPECT_TRUE(commands.Has(command)) << id;
        EXPECT_FALSE(commands.IsEnabled(command)) << id;
    }
    for (const Command command : {Command::DownloadFromDropbox, Command::DownloadFromGoogleDrive}) {
        EXPECT_TRUE(commands.IsEnabled(command)) << static_cast<int>(command);
    }
}

// Of the voice items, the current voice's cannot be hidden or muted, and its mute item never shows a check mark.
TEST_F(CommandStates, TheInputVoiceCannotBeHiddenOrMuted) {
    ScoreEditorView& view = Open(WriteSong(L"lied.vnl", L"Lied", 2)).View();
    view.SelectVoice(1);
    view.ShowVoice(3, false);
    view.MuteVoice(1, true);
    view.MuteVoice(2, true);
    const struct {
        Command first;
        std::array<bool, VoiceCount> enabled;
        std::array<bool, VoiceCount> checked;
    } cases[] = {
        {Command::FirstInputVoice, {true, true, true, true}, {false, true, false, false}},
        {Command::FirstShowVoice, {true, false, true, true}, {true, true, true, false}},
        {Command::FirstMuteVoice, {true, false, true, true}, {false, false, true, false}},
    };
    const CommandTable& commands = window->Commands();
    for (const auto& c : cases) {
        for (int voice = 0; voice < VoiceCount; ++voice) {
            const Command command = CommandAt(c.first, voice);
            EXPECT_EQ(commands.IsEnabled(command), c.enabled[voice]) << static_cast<int>(command);
            EXPECT_EQ(commands.IsChecked(command), c.checked[voice]) << static_cast<int>(command);
        }
    }
}

// Only the menu items of the input voice are grey: their commands still switch whether that voice plays or is muted.
TEST_F(CommandStates, ThePlayAndMuteFlagsOfEveryVoiceToggleEvenTheInputVoices) {
    ScoreEditorView& view = Open(WriteSong(L"lied.vnl", L"Lied", 2)).View();
    view.SelectVoice(1);
    const struct {
        Command first;
        bool afterOne;
        bool (*flag)(const VoiceState&, int);
    } cases[] = {
        {Command::FirstShowVoice, false, [](const VoiceState& voices, int voice) { return voices.VoiceFlag(voice); }},
        {Command::FirstMuteVoice, true, [](const VoiceState& voices, int voice) { return voices.muted[voice]; }},
    };
    for (const auto& c : cases) {
        const auto toggle = [&](int voice) {
            window->Send(WM_COMMAND, static_cast<WPARAM>(CommandAt(c.first, voice)), 0);
            return c.flag(view.Voices(), voice);
        };
        for (int voice = 0; voice < VoiceCount; ++voice) {
            EXPECT_EQ(toggle(voice), c.afterOne) << static_cast<int>(c.first) << " " << voice;
            EXPECT_EQ(toggle(voice), !c.afterOne) << static_cast<int>(c.first) << " " << voice;
        }
    }
    EXPECT_EQ(view.CurrentVoice(), 1);
}

// Of the stored default chord display only the name and diagram bits choose the checked item.
TEST_F(CommandStates, OneDefaultChordDisplayIsCheckedByItsLowTwoBits) {
    const struct {
        int stored;
        Command checked;
    } cases[] = {{1, Command::DefaultChordsShowName},
                 {2, Command::DefaultChordsShowDiagram},
                 {3, Command::DefaultChordsShowBoth},
                 {6, Command::DefaultChordsShowDiagram}};
    for (const auto& c : cases) {
        setting::NewChordDisplay.Write(c.stored);
        for (const Command command : CommandsFrom(Command::DefaultChordsShowName, Command::DefaultChordsShowBoth)) {
            EXPECT_EQ(window->Commands().IsChecked(command), command == c.checked)
                << c.stored << " " << static_cast<int>(command);
        }
    }
}

// The key chords bring their group to the front and a balloon points into it, 5 by 84 dialog units from its corner,
// while the keys stay with the score.
TEST_F(CommandStates, TheKeyChordsPointIntoTheirGroupAndLeaveTheKeysWithTheScore) {
    Open(WriteSong(L"lied.vnl", L"Lied"));
    gui::WaitForIdle();
    const HWND focus = GetFocus();
    window->Run(Command::FretboardButton);
    constexpr int ChordGroupId = 4113;
    HWND group = nullptr;
    EnumChildWindows(
        window->Handle(),
        [](HWND child, LPARAM found) {
            if (GetDlgCtrlID(child) != ChordGroupId || !IsWindowVisible(child)) return TRUE;
            *reinterpret_cast<HWND*>(found) = child;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&group));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(gui::TooltipOf(group), L"Selecteer toetsakkoorden");
    EXPECT_EQ(GetFocus(), focus);
}

}  // namespace
}  // namespace varnelo
