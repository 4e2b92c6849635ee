/*
 * Registers the chord and key palette commands of the guitar tab. The handlers ask for the active
 * view when they run, and without one they show a callout instead of acting. The number of strings
 * lives in a user setting: the menu reads it to set its check mark, and the commands behind the
 * menu items write it.
 */
#include "app/editing/guitar_tools.h"

#include "app/frame/main_score_window.h"
#include "app/frame/notices.h"
#include "app/frame/workspace.h"
#include "vesk/core/format.h"
#include "vesk/core/user_setting.h"
#include "vesk/window/menu.h"
#include "vesk/window/tooltips.h"

namespace varnelo {
namespace {

/// The strings of the chord shapes in the key palette.
constexpr UserSetting<int> FretboardPanelStrings{L"FretboardPanelString", 6};
// The number of strings that the first command of the run stands for. Index 0 means 3 strings and
// index 3 means 6, the default of the setting. Menu and handler both add this offset, so they must
// go on using the same one.
constexpr int FewestStrings = 3;

/// Without a score the guitar tab's new-score button says what is missing, whichever tab is current.
void ShowNoGuitarScore(MainScoreWindow& window, const wchar_t* tool) {
    window.GetNotices().ShowCallout(Command::NewGuitarScoreMenu,
                                    Format(L"Voeg een nieuwe partituur toe om de tool %s te gebruiken.", tool));
}

void ChordTool(MainScoreWindow& window) {
    if (!window.ActiveView()) return ShowNoGuitarScore(window, L"Akkoord");
    window.SelectTool(Tool::NewChord);
}

void KeyTool(MainScoreWindow& window) {
    if (!window.ActiveView()) return ShowNoGuitarScore(window, L"Toets");
    window.GetWorkspace().ShowToolboxes();
    window.SelectTool(Tool::ChordDiagram);
    // The toolboxes were shown above, before their window is asked for. If there still is none,
    // the tool stays chosen and only the balloon is left out.
    if (const HWND toolbox = window.GetWorkspace().ToolboxWindow()) {
        window.GetBalloon().Show(toolbox, {L"Selecteer toetsakkoorden"}, ItemRect{0, 0, 40, 40});
    }
}

void ShowStringsMenu(MainScoreWindow& window) {
    if (!window.ActiveView()) return ShowNoGuitarScore(window, L"Weergave");
    PopupMenu menu;
    // Read afresh each time the menu opens, so the check mark shows the last choice written by
    // SetStrings.
    const int current = FretboardPanelStrings.Read();
    for (Command command : CommandsFrom(Command::FirstFretboardStrings, Command::LastFretboardStrings)) {
        const int strings = FewestStrings + CommandIndex(command, Command::FirstFretboardStrings);
        menu.AppendItem(command, Format(L"%d snaren", strings), {.checked = strings == current});
    }
    menu.TrackAtCursor(window);
}

void SetStrings(MainScoreWindow& window, int strings) {
    window.GetWorkspace().ShowToolboxes();
    FretboardPanelStrings.Write(strings);
}

}  // namespace

// The handlers keep a reference to the window, so they may run only while it lives; they are
// stored in its own command table.
void AddGuitarToolCommands(MainScoreWindow& window) {
    CommandTable& commands = window.Commands();
    commands.Add(Command::ChordTool, [&window] { ChordTool(window); }).EnabledWhen(window.HasScore());
    commands.Add({Command::FretboardTool, Command::FretboardButton}, [&window] { KeyTool(window); })
        .EnabledWhen(window.HasScore());
    commands.Add(Command::FretboardStringsMenu, [&window] { ShowStringsMenu(window); }).EnabledWhen(window.HasScore());
    commands.AddRun(Command::FirstFretboardStrings, Command::LastFretboardStrings,
                    [&window](int index) { SetStrings(window, FewestStrings + index); });
}

}  // namespace varnelo
