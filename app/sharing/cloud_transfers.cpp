#include "app/sharing/cloud_transfers.h"

#include <algorithm>

#include "app/export/file_choice.h"
#include "app/frame/main_score_window.h"
#include "app/frame/score_tabs.h"
#include "app/sharing/cloud_file_dialog.h"
#include "editor/view/score_area.h"
#include "score/format/score_file.h"
#include "vesk/controls/file_pickers.h"
#include "vesk/controls/message_box.h"
#include "vesk/controls/progress_window.h"
#include "vesk/core/browser.h"
#include "vesk/core/diagnostics.h"
#include "vesk/core/file.h"
#include "vesk/core/path.h"
#include "vesk/core/shell.h"
#include "vesk/net/dropbox_provider.h"
#include "vesk/net/google_drive_provider.h"

namespace varnelo {
namespace {

constexpr wchar_t UploadUsage[] = L"CloudUp";
constexpr wchar_t DownloadUsage[] = L"CloudDn";
// Where the choosers keep their size and place.
constexpr wchar_t ChooserSection[] = L"Settings";

constexpr wchar_t UploadFailedTitle[] = L"Upload Mislukt";
constexpr wchar_t DownloadFailedTitle[] = L"Downloadfout";
constexpr wchar_t UnreachableText[] =
    L"Varnelo kan op dit moment geen verbinding maken met uw cloudservice. Probeer het later nog eens. Mogelijk moet u "
    L"zich eerst afmelden bij uw cloudaccount.";

/// The account check, and the sign-in when the check asks for one, after which the account is checked once more so
/// that the state tells what the service says now; the sign-in's result counts then. Fractions of the window's bar.
TaskResult Connect(CloudStorageProvider& provider, ProgressWindow& progress, CloudAuthState& state) {
    constexpr double CheckEnd = 0.1;
    constexpr double SignInEnd = 0.9;
    progress.SetStatusText(L"Verbinden...", 0);
    ForwardingTaskContext check(progress, 0, CheckEnd);
    const TaskResult checked = provider.CheckAccount(check, state, CloudAccessLevel::OwnFiles);
    if (state != CloudAuthState::NeedsAuthorization) return checked;
    ForwardingTaskContext signIn(progress, CheckEnd, SignInEnd - CheckEnd);
    const TaskResult authorized = provider.Authorize(signIn, CloudAccessLevel::OwnFiles);
    ForwardingTaskContext recheck(progress, SignInEnd, 1 - SignInEnd);
    std::ignore = provider.CheckAccount(recheck, state, CloudAccessLevel::OwnFiles);
    return authorized;
}

TaskResult ConnectUnderWindow(MainScoreWindow& window, CloudStorageProvider& provider, const WideString& title,
                              CloudAuthState& state) {
    ScopedProgressWindow progress(title, window.Handle());
    return Connect(provider, progress, state);
}

/// The first file that is a score.
const CloudFileEntry* FirstScore(const std::vector<CloudFileEntry>& entries) {
    const auto score = std::ranges::find_if(entries, [](const CloudFileEntry& entry) {
        return !entry.isFolder && HasExtension(entry.name, ScoreExtension);
    });
    return score == entries.end() ? nullptr : &*score;
}

}  // namespace

CloudTransfers::CloudTransfers(Browser browser)
    : browser_(browser ? std::move(browser) : [](std::wstring_view url) { return OpenWithShell(url); }) {}

std::unique_ptr<CloudStorageProvider> CloudTransfers::MakeProvider(MainScoreWindow& window,
                                                                   CloudProvider provider) const {
    const auto bringToFront = [&window] {
        // The browser has had the front; a window left on top of every other would stay in front of it.
        if (DefaultBrowserKind() == BrowserKind::LegacyEdge) return;
        window.ClearTopmost();
        window.BringToFront();
    };
    CloudHost host{.openBrowser = browser_, .bringToFront = bringToFront};
    if (provider == CloudProvider::Dropbox) return std::make_unique<DropboxProvider>(std::move(host));
    return std::make_unique<GoogleDriveProvider>(std::move(host));
}

void CloudTransfers::Upload(MainScoreWindow& window, ScoreTab& tab, CloudProvider which) {
    if (!window.Documents().EnsureSaved(tab)) return;
    const WideString path = tab.GetScore().filePath;
    if (path.empty() || !FileExists(path)) {
        return (void)ShowErrorMessage(
            window.Handle(),
            L"Kan niet uploaden omdat het bronbestand ontbreekt, mogelijk omdat het niet goed is opgeslagen",
            L"Projectbestand Ontbreekt");
    }

    const std::unique_ptr<CloudStorageProvider> provider = MakeProvider(window, which);
    CloudAuthState state = CloudAuthState::Authorized;
    const TaskResult connected = ConnectUnderWindow(window, *provider, L"Partituur Bewaren", state);
    if (connected != TaskResult::Done) {
        if (connected == TaskResult::Failed && state == CloudAuthState::Unreachable) {
            ShowErrorMessage(window.Handle(), UnreachableText, UploadFailedTitle);
        }
        return;
    }

    SetWindowPos(window.Handle(), HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    CloudUploadDialog chooser(*provider, {WideString(ScoreExtension)}, GetFileTitle(path) + WideString(ScoreExtension));
    if (!chooser.Run(window.Handle(), ChooserSection)) return;

    const TaskResult sent = RunProgressTask(window.Handle(), L"Partituur bewaren...", [&](TaskContext& task) {
        return provider->Upload(task, chooser.RemotePath(), path, nullptr, true, {});
    });
    if (sent == TaskResult::Cancelled) return;
    if (sent != TaskResult::Done) {
        RecordFailure(UploadUsage);
        return (void)ShowInfoMessage(window.Handle(), L"Upload naar cloudservice is mislukt", UploadFailedTitle);
    }
    IncrementUsageCounter(UploadUsage);
    ShowInfoMessage(window.Handle(), L"Uw partituur is geüpload", L"Upload voltooid");
}

void CloudTransfers::Download(MainScoreWindow& window, CloudProvider which) {
    const std::unique_ptr<CloudStorageProvider> provider = MakeProvider(window, which);
    CloudAuthState state = CloudAuthState::Authorized;
    const TaskResult connected = ConnectUnderWindow(window, *provider, L"downloaden...", state);
    if (connected == TaskResult::Cancelled) return RecordFailure(DownloadUsage, L"User canceled");
    if (connected != TaskResult::Done) return RecordFailure(DownloadUsage, L"Couldn't authorize");

    CloudDownloadDialog chooser(*provider);
    if (!chooser.Run(window.Handle(), ChooserSection)) return;
    const std::vector<CloudFileEntry> chosen = chooser.SelectedEntries();
    const CloudFileEntry* score = FirstScore(chosen);
    if (!score) {
        return (void)ShowErrorMessage(window.Handle(),
                                      L"Het geselecteerde item is geen Varnelo-bestand. Geen nieuwe partituur geladen.",
                                      DownloadFailedTitle);
    }

    WideString folder = GetDefaultFolder();
    if (!BrowseForFolder(window.Handle(), folder, L"Kies een locatie om de partituur op te slaan")) return;
    // The service's name becomes a name that stays inside that folder.
    const std::optional<WideString> local = LocalPathForCloudFile(folder, *score);
    if (!local) {
        RecordFailure(DownloadUsage, L"Score file download failed");
        return (void)ShowErrorMessage(window.Handle(), L"Download Mislukt", DownloadFailedTitle);
    }
    if (!ConfirmOverwrite(*local, window.Handle())) return;

    // An existing file of that name is replaced only by a complete download.
    const TaskResult fetched = RunProgressTask(window.Handle(), L"downloaden...", [&](TaskContext& task) {
        return provider->Download(task, score->path, *local, {});
    });
    if (fetched == TaskResult::Cancelled) return;
    if (fetched != TaskResult::Done) {
        RecordFailure(DownloadUsage, L"Score file download failed");
        return (void)ShowErrorMessage(window.Handle(), L"Download Mislukt", DownloadFailedTitle);
    }
    window.Documents().OpenFileByType(*local);
    RememberFolderOf(*local);
    window.Documents().SaveSession();
}

}  // namespace varnelo
