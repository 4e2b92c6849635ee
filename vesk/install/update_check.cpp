#include "vesk/install/update_check.h"

#include <cmath>
#include <cstdlib>

#include "vesk/controls/message_box.h"
#include "vesk/controls/progress_window.h"
#include "vesk/core/format.h"
#include "vesk/core/product.h"
#include "vesk/core/settings.h"
#include "vesk/core/shell.h"
#include "vesk/core/system_info.h"
#include "vesk/core/user_setting.h"
#include "vesk/install/component_install.h"
#include "vesk/install/maker_servers.h"
#include "vesk/install/web_query.h"
#include "vesk/net/http_client.h"
#include "vesk/net/url.h"

namespace vesk {
namespace {

constexpr size_t VersionFileCapacity = 2048;
constexpr DWORD VersionFileLimitMs = 17'048;
constexpr size_t FieldCapacity = 259;
constexpr TimeValue CrashCheckInterval = 28 * SecondsPerDay;
constexpr wchar_t InstallerId[] = L"varnelosetup";

constexpr UserSetting<bool> CheckAfterCrash{L"VersionCheckAfterCrash"};
constexpr UserSetting<WideString> LastCrashCheck{L"LastCrashCheck"};
constexpr UserSetting<int> CheckedSystem{L"OSCheck"};
constexpr UserSetting<int> CheckedRelease{L"OSCheckWinRelease"};
constexpr UserSetting<int> NewerVersion{L"NewerVersion"};
constexpr UserSetting<bool> PromptDisabled{L"PromptUpdateDisabled"};

/// The value after `name`, from `from` on, up to the next "&"; `from` moves past it.
std::optional<std::string_view> FindField(std::string_view text, std::string_view name, size_t& from) {
    const size_t found = text.find(name, from);
    if (found == std::string_view::npos) {
        return std::nullopt;
    }
    const size_t start = found + name.size();
    const size_t end = std::min(text.find('&', start), text.size());
    from = end;
    return text.substr(start, std::min(end - start, FieldCapacity));
}

/// The number with "." as the decimal point, whatever the user's locale says.
double ParseVersionNumber(std::string_view text) {
    double whole = 0;
    size_t i = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        whole = whole * 10 + (text[i] - '0');
    }
    if (i < text.size() && text[i] == '.') {
        double scale = 0.1;
        for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, scale /= 10) {
            whole += (text[i] - '0') * scale;
        }
    }
    return whole;
}

int CurrentSystem() {
    const OsVersion os = CurrentOsVersion();
    return os.major * 100 + os.minor;
}

TaskResult RunVersionCheckTask(HWND owner, VersionInfo& info) {
    if (CurrentMakerServers().versionHost.empty()) {
        return TaskResult::Failed;
    }
    return RunProgressTask(owner, L"Zoeken naar Updates",
                           [&info](TaskContext& task) { return FetchVersionInfo(task, info); });
}

/// The newest version known, from the settings while it is newer than this program, else from the server.
TaskResult GetNewerVersion(double& version) {
    if (const int known = NewerVersion.Read(); known != 0 && known / 100.0 > OwnVersion()) {
        version = known / 100.0;
        return TaskResult::Done;
    }
    VersionInfo info;
    const TaskResult result = RunVersionCheckTask(nullptr, info);
    if (result == TaskResult::Done) {
        NewerVersion.Write(VersionHundredths(info.version));
        version = info.version;
    }
    return result;
}

void RememberCheckedSystem() {
    CheckedSystem.Write(CurrentSystem());
    CheckedRelease.Write(WindowsReleaseId());
}

/// Only a build of some age asks, and then once for each version of the system, unless the last run crashed.
bool IsStartupCheckDue(TimeValue now) {
    const TimeValue buildDate = CurrentBuildDate();
    const bool afterCrash = CheckAfterCrash.Read();
    DeleteSetting(sections::Settings, CheckAfterCrash.name);
    const TimeValue lastCrashCheck = _wtoi64(LastCrashCheck.Read().c_str());
    if (afterCrash && (now > AddMonths(buildDate, 6).value_or(0) || lastCrashCheck < now - CrashCheckInterval)) {
        LastCrashCheck.Write(std::to_wstring(now));
    } else if (now < AddMonths(buildDate, 18).value_or(0) ||
               (CheckedSystem.Read() == CurrentSystem() && CheckedRelease.Read() == WindowsReleaseId())) {
        return false;
    }
    // A system released more than five years ago gets no more new versions.
    const TimeValue released = WindowsReleaseDate().value_or(buildDate);
    return now < AddMonths(released, 60).value_or(released);
}

/// False when the program must end.
bool DownloadAndRunInstaller() {
    ScopedProgressWindow progress(L"Update aan het downloaden", nullptr);
    const TaskResult result = DownloadAndStartInstaller(progress, InstallerId, {}, L"vc");
    if (result == TaskResult::Failed) {
        progress.ReportError(
            L"Het installatieprogramma kon niet worden gedownload. Controleer uw internetverbinding "
            L"en firewallinstellingen en probeer het later opnieuw.");
    }
    return result == TaskResult::Failed;
}

}  // namespace

std::optional<VersionInfo> ParseVersionFile(std::string_view text) {
    size_t from = 0;
    const std::optional<std::string_view> version = FindField(text, "version=", from);
    const std::optional<std::string_view> info = version ? FindField(text, "info=", from) : std::nullopt;
    if (!info || !FindField(text, "download=", from)) {
        return std::nullopt;
    }
    return VersionInfo{ParseVersionNumber(*version), Utf8ToWide(*info)};
}

int VersionHundredths(double version) {
    return static_cast<int>(std::lround(version * 100));
}

double OwnVersion() {
    return ParseVersionNumber(WideToUtf8(ProductVersion));
}

TimeValue CurrentBuildDate() {
    const BuildDate* moved = ScopedBuildDate::Current();
    return moved ? moved->time : GetBuildTime();
}

TaskResult FetchVersionInfo(TaskContext& task, VersionInfo& info) {
    task.SetStatusText(L"Controleren op bijgewerkte versie...", 0);
    task.SetStatusText(L"We zijn zo klaar. Een ogenblik geduld...", 1);
    task.SetProgress(0);
    if (task.IsCancelled()) {
        return TaskResult::Cancelled;
    }
    const WideString& host = CurrentMakerServers().versionHost;
    if (host.empty()) {
        return TaskResult::Failed;
    }
    ByteString reply;
    const TaskResult result =
        HttpGet(WideToUtf8(Format(L"http://%s/versions/%s_%s.txt", host, L"varnelo", ProductLanguage)), task, reply,
                VersionFileCapacity, VersionFileLimitMs);
    if (result != TaskResult::Done) {
        return result;
    }
    const size_t body = reply.find("\r\n\r\n");
    if (ParseHttpStatus(reply) != 200 || body == ByteString::npos) {
        return TaskResult::Failed;
    }
    const std::optional<VersionInfo> parsed = ParseVersionFile(std::string_view(reply).substr(body + 4));
    if (!parsed) {
        return TaskResult::Failed;
    }
    info = *parsed;
    task.SetProgress(1);
    return TaskResult::Done;
}

bool StartupUpdateCheck() {
    if (CurrentMakerServers().versionHost.empty()) {
        DeleteSetting(sections::Settings, CheckAfterCrash.name);
        return true;
    }
    if (!IsStartupCheckDue(CurrentTime())) {
        return true;
    }
    double newer = 0;
    if (const TaskResult result = GetNewerVersion(newer); result != TaskResult::Done) {
        return result != TaskResult::Cancelled;
    }
    RememberCheckedSystem();
    if (OwnVersion() >= newer || PromptDisabled.Read()) {
        return true;
    }
    if (!AskTwoChoices(nullptr,
                       L"Nieuwe functies en bugfixes zijn toegevoegd aan Varnelo.\r\n\r\nKlik op Update om de nieuwe "
                       L"versie te downloaden en te installeren.",
                       L"Nieuwere Versie Beschikbaar", L"Update", L"Misschien later")) {
        return true;
    }
    return DownloadAndRunInstaller();
}

void CheckForUpdatesNow(HWND owner) {
    VersionInfo info;
    if (RunVersionCheckTask(owner, info) != TaskResult::Done) {
        ShowInfoMessage(owner, L"Online versie information voor Varnelo is momenteel niet beschikbaar.",
                        L"Geen Versie-informatie");
        return;
    }
    if (OwnVersion() >= info.version) {
        // The newsletter page lives on the maker's web server; without one the question would lead nowhere.
        const WideString newsletter = NewsletterAddress();
        if (newsletter.empty()) {
            ShowInfoMessage(owner, L"De huidige versie is up-to-date.", L"Versie is Up-to-Date");
        } else if (AskTwoChoices(owner,
                                 L"De huidige versie is up-to-date.\r\n\r\nMeld u aan voor de nieuwsbrief van Orvik "
                                 L"versie Update vandaag om op de hoogte gebracht te worden van toekomstige releases.",
                                 L"Versie is Up-to-Date", L"Aanmelden", L"Misschien later")) {
            OpenWithShell(newsletter);
        }
        return;
    }
    if (PromptDisabled.Read()) {
        return;
    }
    if (AskYesNo(owner,
                 L"Een bijgewerkte versie van Varnelo is nu online beschikbaar om te downloaden. Wilt u meer "
                 L"informatie over de nieuwe versie?",
                 L"Nieuwere Versie Beschikbaar", L"Weergave", L"Annuleer") &&
        (StartsWithNoCase(info.infoAddress, L"http://") || StartsWithNoCase(info.infoAddress, L"https://"))) {
        OpenWithShell(info.infoAddress);
    }
}

}  // namespace vesk
