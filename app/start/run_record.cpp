#include "app/start/run_record.h"

#include <tuple>

#include "app/frame/main_score_window.h"
#include "app/services/optional_services.h"
#include "vesk/controls/message_dialog.h"
#include "vesk/core/diagnostics.h"
#include "vesk/core/features.h"
#include "vesk/core/format.h"
#include "vesk/core/product.h"
#include "vesk/core/shell.h"
#include "vesk/install/related_programs.h"
#include "vesk/install/scheduled_tasks.h"

namespace varnelo {
namespace {

constexpr UserSetting<int> RunsSinceInstall{L"RunsSinceLastInstall"};
constexpr UserSetting<int> MinutesSinceInstall{L"MinutesRunSinceLastInstall"};
constexpr UserSetting<int> FirstRunSeconds{L"FirstRunDurationSeconds"};
constexpr UserSetting<int> FirstRunActivity{L"FirstRunActive10sec"};
constexpr UserSetting<int> DaysUsed{L"DaysUsedProgram"};
constexpr wchar_t LastDayUsed[] = L"DayFirstRunDate";
constexpr UserSetting<bool> ThanksOpened{L"Thanks"};
constexpr UserSetting<int> LongTermDays{L"LongTermDays"};
constexpr wchar_t FirstInstallDate[] = L"InstallDateFirst";
constexpr int RatingRun = 9;

/// Set at the end of the run that asks for a rating.
bool ratingDue = false;

/// Commands within so many seconds count as one spell of activity.
constexpr TimeValue ActivitySpell = 10;

void Increase(const UserSetting<int>& figure, int amount = 1) {
    figure.Write(figure.Read() + amount);
}

void CountDaysUsed(TimeValue now) {
    const SettingsKey key = SettingsKey::User(sections::Settings);
    if (FormatDateText(key.ReadInt64(LastDayUsed)) == FormatDateText(now)) return;
    Increase(DaysUsed);
    key.WriteInt(LastDayUsed, now);
}

WideString ProductQuery() {
    return Format(L"software=%s&version=%s&lang=%s", ProductName, ProductVersion, ProductLanguage);
}

/// Opens a page of the maker's older web site; nothing without one.
bool OpenThanksPage(std::wstring_view path, const WideString& query) {
    if (Hosts().olderWeb.empty()) return false;
    return OpenWithShell(Format(L"https://%s%s?%s", Hosts().olderWeb, path, query).substr(0, 8193));
}

/// Once after half a year of use, and once more after a year.
void OpenLongTermThanksPage(TimeValue now) {
    const int opened = LongTermDays.Read();
    const TimeValue installed = SettingsKey::User(sections::Settings).ReadInt64(FirstInstallDate);
    if (opened >= 365 || installed <= 0 || now < installed) return;
    const auto days = static_cast<int>((now - installed) / SecondsPerDay);
    if (days < 180 || (days < 365 && opened >= 180)) return;
    if (OpenThanksPage(L"/software/nl/thanksforusing.html", Format(L"%s&days=%d", ProductQuery(), days))) {
        LongTermDays.Write(days);
    }
}

void OpenFirstRunThanksPage() {
    if (ThanksOpened.Read() || Hosts().olderWeb.empty()) return;
    ThanksOpened.Write(true);
    WideString query = ProductQuery();
    if (const int seconds = FirstRunSeconds.Read(); seconds >= 1) AppendFormat(query, L"&secsfr=%d", seconds);
    AppendFormat(query, L"&active10s=%d", FirstRunActivity.Read());
    OpenThanksPage(L"/software/nl/thanks.html", query);
}

}  // namespace

void RunRecord::AskForRatingIfDue() {
    if (!std::exchange(ratingDue, false) || Hosts().olderWeb.empty()) return;
    enum Rating { Love = 5000, Fine, NeedsWork, Hate, Private };
    MessageDialog dialog{
        .caption = Format(L"%s Beoordelen", ProductName),
        .content = Format(L"Geniet u van %s?", ProductName),
        .buttons = {{Love, L"Ik hou ervan", L"Klik hier als u Varnelo echt top vondt"},
                    {Fine, L"Het is oké", L"Klik hier als u vindt dat dit programma doet wat het moet doen"},
                    {NeedsWork, L"Er moet aan gewerkt worden",
                     L"Klik hier als u vindt dat dit programma bruikbaar is maar verbeterd zou kunnen worden"},
                    {Hate, L"Ik haat het", L"Klik hier als u Varnelo niet zo top vondt"},
                    {Private, L"Wil ik liever niet delen"}}};
    const int choice = TaskDialogMessage(dialog);
    if (choice < Love || choice > Hate) return;
    OpenThanksPage(L"/software/rateit.html", Format(L"%s&rating=%d&appbits=%d", ProductQuery(), choice - Love + 1,
                                                    static_cast<int>(sizeof(void*) * 8)));
}

void OfferRelatedPrograms(HWND owner) {
    const int runs = ReadRelatedRuns();
    // Unsigned, so that the -1 of an answered offer lies above every count.
    if (static_cast<uint32_t>(runs) > 3) return;
    WriteRelatedRuns(runs + 1);
    if (runs < 3) return;
    if (Service<ProgramSuite>().CountMissingRelatedPrograms() > 0 && IsFeatureOn(Feature::ExtrasOnThirdRun)) {
        ShowOptionalExtrasDialog(owner);
    }
}

RunRecord::RunRecord(MainScoreWindow& window) : window_(window) {
    if (RunsSinceInstall.Read() > 0) DeleteProgramTask(InstalledReminderTask);
}

void RunRecord::CountRun() {
    if (setting::Runs.Read() == RatingRun - 1) ratingDue = true;
    Increase(setting::Runs);
    Increase(RunsSinceInstall);
}

void RunRecord::OnCommandStarting(Command command) {
    SetLastCommand(static_cast<int32_t>(command));
    commandUse_.CountCommandUse(static_cast<uint16_t>(command));
    if (const TimeValue now = CurrentTime(); firstRun_ && now - lastActivity_ > ActivitySpell) {
        lastActivity_ = now;
        Increase(FirstRunActivity);
    }
}

void RunRecord::OnDestroy() {
    const TimeValue now = CurrentTime();
    const int seconds = static_cast<int>(std::max<TimeValue>(now - start_, 0));
    if (FirstRunSeconds.Read() == 0) FirstRunSeconds.Write(seconds);
    Increase(MinutesSinceInstall, (seconds + 30) / 60);
    // The counts are statistics: a failure loses one session's worth, and the program is closing.
    std::ignore = commandUse_.WriteUsageCountsFile();

    // When the system or an installer ends the program, nothing else may happen.
    const AppFrameWindow::Ending ending = window_.HowItEnded();
    if (ending == AppFrameWindow::Ending::BySystem) return;
    CountDaysUsed(now);
    OpenLongTermThanksPage(now);
    OpenFirstRunThanksPage();
    if (ending == AppFrameWindow::Ending::ByUser) CountRun();
    // The main window is on its way out, so the offer stands on its own.
    OfferRelatedPrograms(nullptr);
}

}  // namespace varnelo
