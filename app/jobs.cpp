#include "app/documents/documents.h"
#include "app/documents/start_screen.h"
#include "app/editing/score_commands.h"
#include "app/editing/tool_palettes.h"
#include "app/editing/toolbar_menus.h"
#include "app/editing/view_switches.h"
#include "app/frame/main_score_window.h"
#include "app/frame/zoom_commands.h"
#include "app/help/help_menu.h"
#include "app/playback/sound_job.h"
#include "app/services/service_commands.h"
#include "app/start/run_record.h"

namespace varnelo {

void AddJobs(MainScoreWindow& window) {
    AddHelpCommands(window);
    AddServiceCommands(window);
    AddToolbarMenus(window);
    AddViewSwitches(window);
    window.AddJob<ScoreCommands>();
    window.AddJob<ToolPalettes>();
    window.AddJob<ZoomCommands>();
    window.AddJob<RunRecord>();
    window.SetDocuments(window.AddJob<Documents>());
    window.AddJob<StartScreen>();
    AddSoundJobs(window);
}

}  // namespace varnelo
