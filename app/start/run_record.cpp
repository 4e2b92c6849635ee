#include "app/start/run_record.h"

#include <tuple>

#include "app/frame/main_score_window.h"
#include "app/services/optional_services.h"
#include "vesk/controls/message_dialog.h"
#include "vesk/core/diagnostics.h"
#include "vesk/core/features.h"
#include "vesk/core/format.h"
#include "vesk/core/notify_window.h"
#include "vesk/core/product.h"
#include "vesk/core/shell.h"
#include "vesk/gen/usage_summary.h"
#include "vesk/install/related_programs.h"
#include "vesk/install/scheduled_tasks.h"
#include "vesk/install/toast_notifications.h"
#include "vesk/install/web_query.h"
#include "vesk/net/mail_account.h"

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
constexpr UserSetting<WideString> InstallerDomain{L"InstallerDomain", L"", sections::Software};
constexpr int RatingRun = 9;
constexpr std::chrono::hours ThanksDelay{16};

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

/// Opens a page of the maker's web site with its query; nothing without a host.
bool OpenThanksPage(const WideString& host, std::wstring_view path, const WideString& query) {
    if (host.empty()) return false;
    return OpenWithShell(Format(L"https://%s%s%s", host, path, query).substr(0, MaxWebAddressLength));
}

WideString UsageSummary() {
    return BuildUsageSummary(CommandUseTable::ReadUsageCountsFile().Records(), RandomIndexDraw());
}

/// Once after half a year of use, and once more after a year.
void OpenLongTermThanksPage(TimeValue now) {
    const int opened = LongTermDays.Read();
    if (opened >= 365) return;
    const std::optional<int> days = DaysSinceFirstInstall(now);
    if (!days || *days < 180 || (*days < 365 && opened >= 180)) return;
    const WideString query =
        BuildWebQuery() + UsageSummary() + BuildDaysAndRuns(*days, setting::Runs.Read() + 1) + BuildRefData();
    if (OpenThanksPage(Hosts().olderWeb, L"/software/nl/thanksforusing.html", query)) LongTermDays.Write(*days);
}

void OpenFirstRunThanksPage() {
    if (ThanksOpened.Read() || Hosts().olderWeb.empty()) return;
    ThanksOpened.Write(true);
    WideString query = BuildWebQuery() + UsageSummary();
    if (const int seconds = FirstRunSeconds.Read(); seconds >= 1) AppendFormat(query, L"&secsfr=%d", seconds);
    AppendFormat(query, L"&active10s=%d", FirstRunActivity.Read());
    query += BuildRefData();
    // An installer of the maker's may have named the host that the user came from.
    const WideString domain = InstallerDomain.Read();
    const bool plainHost = !domain.empty() && domain.find_first_of(L"/\\?#@:%\" ") == WideString::npos;
    OpenThanksPage(plainHost ? domain : Hosts().olderWeb, L"/software/nl/thanks.html", query);
}

}  // namespace

void RunRecord::AskForRatingIfDue() {
    if (std::exchange(ratingDue, false)) AskForRating();
}

void RunRecord::AskForRating() {
    if (Hosts().olderWeb.empty()) return;
    enum Rating { Love = 5000, Fine, NeedsWork, Hate, Private };
    HWND shown = nullptr;
    // An installer that closes the running copies of the program finds this one by the window, and closes the prompt.
    const HiddenWindow chain(InstanceChainClass, ProductName, HiddenWindow::Kind::TopLevel,
                             [&shown](UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
                                 if (message != WM_CLOSE) return std::nullopt;
                                 if (shown) PostMessageW(shown, WM_CLOSE, 0, 0);
                                 return 0;
                             });
    MessageDialog dialog{
        .caption = Format(L"%s Beoordelen", ProductName),
        .content = Format(L"Geniet u van %s?", ProductName),
        .buttons = {{Love, L"Ik hou ervan", L"Klik hier als u Varnelo echt top vondt"},
                    {Fine, L"Het is oké", L"Klik hier als u vindt dat dit programma doet wat het moet doen"},
                    {NeedsWork, L"Er moet aan gewerkt worden",
                     L"Klik hier als u vindt dat dit programma bruikbaar is maar verbeterd zou kunnen worden"},
                    {Hate, L"Ik haat het", L"Klik hier als u Varnelo niet zo top vondt"},
                    {Private, L"Wil ik liever niet delen"}},
        .onShown = [&shown](HWND window) { shown = window; }};
    const int choice = TaskDialogMessage(dialog);
    if (choice < Love || choice > Hate) return;
    const std::optional<MailAccount> account = FindDefaultMailAccount();
    const WideString query = BuildRatingQuery(choice - Love + 1, account ? account->address : WideString()) +
                             BuildRefData() + UsageSummary();
    OpenThanksPage(Hosts().olderWeb, L"/software/rateit.html", query);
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

RunRecord::RunRecord(MainScoreWindow& window) : window_(window), thanksDue_(!ThanksOpened.Read()) {
    if (RunsSinceInstall.Read() > 0) DeleteProgramTask(InstalledReminderTask);
    if (thanksDue_) {
        thanks_.StartOnce(ThanksDelay, [this] {
            OpenFirstRunThanksPage();
            thanksDue_ = !ThanksOpened.Read();
        });
    }
}

void RunRecord::CountRun() {
    if (setting::Runs.Read() == RatingRun - 1) ratingDue = true;
    Increase(setting::Runs);
    Increase(RunsSinceInstall);
}

void RunRecord::OnCommandStarting(Command command) {
    commandUse_.CountCommandUse(static_cast<uint16_t>(command));
    if (const TimeValue now = CurrentTime(); thanksDue_ && now - lastActivity_ > ActivitySpell) {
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
    // A click on a notification from now on starts a new copy, and what this run showed has had its time.
    RevokeToastActivatorClassObject();
    std::ignore = RemoveToastGroup();
    CountDaysUsed(now);
    OpenLongTermThanksPage(now);
    OpenFirstRunThanksPage();
    if (ending == AppFrameWindow::Ending::ByUser) CountRun();
    // The main window is on its way out, so the offer stands on its own.
    OfferRelatedPrograms(nullptr);
}

}  // namespace varnelo
