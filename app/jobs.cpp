/*
 * Wires up the main score window: commands, menus and switches first, then the jobs for editing,
 * documents, playback and sound. Nearly everything talks through the window and the notices taken
 * from it at the top. AddJob returns a reference to the new job, and later jobs take such
 * references in their constructors, so a job must be added before the ones that use it.
 */
#include "app/documents/documents.h"
#include "app/documents/start_screen.h"
#include "app/editing/score_commands.h"
#include "app/editing/tool_palettes.h"
#include "app/editing/toolbar_menus.h"
#include "app/editing/view_switches.h"
#include "app/frame/main_score_window.h"
#include "app/frame/zoom_commands.h"
#include "app/help/help_menu.h"
#include "app/playback/keyboard_host.h"
#include "app/playback/note_input.h"
#include "app/playback/sound_job.h"
#include "app/services/service_commands.h"
#include "app/start/push_notices.h"
#include "app/start/run_record.h"

namespace varnelo {

void AddJobs(MainScoreWindow& window) {
    ScoreTabs& tabs = window.Tabs();
    Notices& notices = window.GetNotices();
    AddHelpCommands(window);
    AddServiceCommands(window, tabs, notices);
    AddToolbarMenus(window, notices, window.Tools());
    AddViewSwitches(window, notices);
    // Kept by reference because ScoreCommands works on these same palettes.
    ToolPalettes& palettes = window.AddJob<ToolPalettes>(notices, window.GetWorkspace());
    window.AddJob<ScoreCommands>(notices, window.GetHints(), window.Tools(), palettes);
    window.AddJob<ZoomCommands>();
    window.AddJob<RunRecord>();
    window.AddJob<PushNotices>(notices);
    Documents& documents = window.AddJob<Documents>(tabs, notices, window.RecentFiles(), window.Sound());
    // The window learns of the documents before the start screen, which also uses them, is made.
    window.SetDocuments(documents);
    window.AddJob<StartScreen>(documents, window.RecentFiles(), window.GetWorkspace());
    // A chain that fixes the order: the note input needs the keyboard, and the sound job needs the
    // note input.
    KeyboardHost& keyboard = window.AddJob<KeyboardHost>(notices);
    NoteInput& input = window.AddJob<NoteInput>(window.Sound(), keyboard);
    window.SetSound(window.AddJob<SoundJob>(tabs, notices, input, window.GetPlaybackBar(), window.Windows()));
}

}  // namespace varnelo
