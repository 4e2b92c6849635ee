#include <utility>
#include <vector>

#include "app/frame/command_table.h"
#include "app/frame/notices.h"
#include "app/playback/playback_settings.h"
#include "editor/dialogs/options/program_settings.h"
#include "tests/app/documents/document_fixture.h"
#include "vesk/core/diagnostics.h"

namespace varnelo {
namespace {

using Run = std::pair<int, int>;

// Every id that the window answers, from its menus, buttons, keys, banners, pop-up menus and hints. The numbers are
// kept in usage counts and in the commands that other programs of the family send, so none may go missing.
// clang-format off
constexpr Run Answered[] = {
    // New scores, opening, closing and saving.
    {1000, 1003}, {1004, 1008}, {1150, 1151}, {1155, 1156}, {2021, 2022}, {2091, 2091}, {2166, 2167}, {2171, 2176},
    {1052, 1052}, {1054, 1063}, {1102, 1102}, {1105, 1107}, {1330, 1330}, {1357, 1358}, {1360, 1361},
    // Clipboard, undo, tools that end, the radial menu, formatting and bars.
    {1009, 1018}, {1022, 1022}, {1014, 1016}, {1064, 1067}, {1072, 1072}, {1281, 1282}, {1341, 1342}, {1350, 1351},
    {1383, 1384}, {2042, 2042},
    // Windows, options and tabs.
    {1019, 1021}, {1124, 1125}, {1200, 1200}, {3000, 3001}, {2044, 2044}, {2048, 2048}, {1043, 1044}, {1119, 1121},
    // Texts, repeats, page arrangement, chord display and transposing.
    {1020, 1020}, {1152, 1154}, {1024, 1040}, {2092, 2094}, {1310, 1315}, {2025, 2025}, {2210, 2210}, {1051, 1051},
    // Zoom, panes and playback.
    {1069, 1070}, {1301, 1301}, {1135, 1136}, {1291, 1300}, {1100, 1100}, {1388, 1388}, {7001, 7004}, {1101, 1101},
    {1041, 1042}, {1103, 1104}, {1108, 1108}, {1139, 1139}, {1202, 1202}, {1210, 1210}, {1220, 1220},
    // Voices.
    {1115, 1118}, {1126, 1129}, {4029, 4032}, {1122, 1123},
    // Tools and their menus.
    {1073, 1080}, {2026, 2026}, {2029, 2029}, {1180, 1181}, {1190, 1191}, {1131, 1132}, {1137, 1138}, {1134, 1134},
    {1340, 1340}, {1386, 1386}, {1381, 1381}, {1160, 1162}, {4108, 4112}, {1170, 1174}, {1380, 1380}, {1382, 1382},
    {1387, 1387}, {2095, 2101}, {2103, 2161}, {4000, 4001}, {4003, 4008}, {4010, 4027}, {4034, 4035}, {4037, 4056},
    {4058, 4064}, {4066, 4080}, {4082, 4091}, {4093, 4106}, {4118, 4121}, {4123, 4127}, {2023, 2024}, {3100, 3111},
    {2081, 2081},
    // Fretted and drum notation, colours, the mixer, MIDI input and the keyboard.
    {2020, 2020}, {2027, 2028}, {2057, 2057}, {2039, 2041}, {2056, 2056}, {2066, 2072}, {2189, 2192}, {2064, 2064},
    {2085, 2090}, {2177, 2177}, {2043, 2043}, {2045, 2047}, {2049, 2049}, {2052, 2054}, {2077, 2080}, {2188, 2188},
    // Cloud, the family's programs, banner buttons, hints, help, tutorials and examples.
    {1352, 1356}, {2000, 2000}, {2002, 2006}, {2010, 2016}, {2018, 2018}, {2055, 2055}, {2168, 2170}, {2174, 2174},
    {2200, 2209}, {5001, 5001}, {9021, 9021}, {1133, 1133}, {801, 801},
};
// clang-format on

class CommandDispatch : public DocumentFixture {};

TEST_F(CommandDispatch, EveryIdThatTheWindowAnswersHasAHandler) {
    const CommandTable& commands = window->Commands();
    for (const auto& [first, last] : Answered) {
        for (int id = first; id <= last; ++id) EXPECT_TRUE(commands.Has(static_cast<Command>(id))) << id;
    }
}

// Every command ends a passing tip before it runs, even one that nothing takes or that the window sends itself, except
// the one by which the window hands the focus to its score; a held tip stays.
TEST_F(CommandDispatch, EveryCommandButTheFocusOneEndsAPassingTip) {
    constexpr int Untaken = 8999;
    ASSERT_FALSE(window->Commands().Has(static_cast<Command>(Untaken)));
    Notices& notices = window->GetNotices();
    const struct {
        int id;
        bool held;
        bool stays;
    } cases[] = {
        {static_cast<int>(Command::FocusView), false, true},
        {static_cast<int>(Command::RetryMidiInput), false, false},
        {static_cast<int>(Command::MidiDevicesChanged), false, false},
        {Untaken, false, false},
        {static_cast<int>(Command::ForgetBannerFile), false, false},
        {Untaken, true, true},
        {static_cast<int>(Command::RetryMidiInput), true, true},
    };
    for (const auto& c : cases) {
        c.held ? notices.ShowHeldBanner(L"Tip") : notices.ShowBanner(L"Tip");
        ASSERT_TRUE(window->Banner().IsShown());
        window->Send(WM_COMMAND, static_cast<WPARAM>(c.id), 0);
        EXPECT_EQ(window->Banner().IsShown(), c.stays) << c.id << (c.held ? " held" : "");
        notices.HideBanner();
    }
}

// The commands that only keep a choice store it where the next run reads it, score or none.
TEST_F(CommandDispatch, TheStoredChoicesAreWrittenAsTheirCommandsSay) {
    const auto send = [&](Command command) { window->Send(WM_COMMAND, static_cast<WPARAM>(command), 0); };
    for (const bool withScore : {false, true}) {
        if (withScore) Open(WriteSong(L"lied.vnl", L"Lied"));
        const struct {
            Command command;
            int stored;
        } chordDisplays[] = {{Command::DefaultChordsShowBoth, 3},
                             {Command::DefaultChordsShowName, 1},
                             {Command::DefaultChordsShowDiagram, 2}};
        for (const auto& c : chordDisplays) {
            send(c.command);
            EXPECT_EQ(setting::NewChordDisplay.Read(), c.stored) << static_cast<int>(c.command);
        }
        for (const auto* option : {&setting::PlayRepeats, &setting::PlayPlacedNotes}) {
            const bool before = option->Read();
            send(option == &setting::PlayRepeats ? Command::PlayRepeats : Command::PlayPlacedNotes);
            EXPECT_EQ(option->Read(), !before) << WideToUtf8(option->name);
            send(option == &setting::PlayRepeats ? Command::PlayRepeats : Command::PlayPlacedNotes);
            EXPECT_EQ(option->Read(), before) << WideToUtf8(option->name);
        }
        window->GetNotices().bannerFile = L"C:\\lied.vnl";
        send(Command::ForgetBannerFile);
        EXPECT_EQ(window->GetNotices().bannerFile, L"");
    }
}

// What a crash report tells of the main thread: the id of the command that runs, and the last that came from the loop
// itself; a command sent while another runs, or before the loop, leaves that one alone.
TEST_F(CommandDispatch, ARunningCommandIsThePhaseAndTheLastOneFromTheLoopIsKept) {
    const int32_t before = CurrentProgramPhase();
    const int32_t outer = static_cast<int32_t>(Command::FocusView);
    const int32_t inner = static_cast<int32_t>(Command::ShowShareIcons);
    const auto send = [&](int32_t id) { SendMessageW(window->Handle(), WM_COMMAND, id, 0); };
    struct Seen {
        int32_t phase;
        int32_t last;
        bool operator==(const Seen&) const = default;
    };
    std::vector<Seen> seen;
    window->Commands().Add(Command::FocusView, [&] {
        seen.push_back({CurrentProgramPhase(), LastCommand()});
        send(inner);
    });
    window->Commands().Add(Command::ShowShareIcons, [&] { seen.push_back({CurrentProgramPhase(), LastCommand()}); });

    SetProgramPhase(ProgramPhase::MessageLoop);
    SetLastCommand(0);
    send(outer);
    EXPECT_EQ(seen, (std::vector<Seen>{{outer, outer}, {inner, outer}}));
    EXPECT_EQ(CurrentProgramPhase(), static_cast<int32_t>(ProgramPhase::MessageLoop));

    SetProgramPhase(ProgramPhase::InterfaceStartUp);
    send(inner);
    EXPECT_EQ(seen.back(), (Seen{inner, outer}));
    EXPECT_EQ(LastCommand(), outer);
    EXPECT_EQ(CurrentProgramPhase(), static_cast<int32_t>(ProgramPhase::InterfaceStartUp));
    SetProgramPhase(before);
}

}  // namespace
}  // namespace varnelo
