#include "app/search/search_result.h"

#include "app/frame/main_score_window.h"
#include "app/frame/notices.h"
#include "vesk/core/format.h"

namespace varnelo {
namespace {

void RunToolbarEntry(MainScoreWindow& window, Notices& notices, const FeatureEntry& entry) {
    notices.SelectPage(static_cast<ToolbarPage>(entry.toolbarTab));
    // One that cannot act has a callout of its own.
    const bool acts = window.Commands().IsEnabled(entry.command);
    window.Run(entry.command);
    if (acts) notices.ShowCallout(entry.command, Format(L"Klik hier om %s opnieuw te gebruiken", entry.label));
}

void RunMenuEntry(MainScoreWindow& window, Notices& notices, const FeatureEntry& entry) {
    if (window.Commands().IsEnabled(entry.command)) {
        window.Run(entry.command);
    } else if (!window.ActiveView()) {
        notices.SelectPage(ToolbarPage::Score);
        return notices.ShowNoScoreNotice(entry.label);
    } else if (IsCommandIn(entry.command, Command::AccidentalFlat, Command::DownBow)) {
        return notices.ShowBanner(Format(L"Selecteer een toonhoogte om '%s' te gebruiken", entry.path));
    }
    notices.ShowBanner(Format(L"Gebruik %s van %s", entry.label, ReplaceAll(entry.path, L" - ", L" > ")));
}

}  // namespace

void RunSearchResult(MainScoreWindow& window, Notices& notices, const FeatureEntry& entry) {
    entry.toolbarTab == FeatureEntry::InMenu ? RunMenuEntry(window, notices, entry)
                                             : RunToolbarEntry(window, notices, entry);
}

}  // namespace varnelo
