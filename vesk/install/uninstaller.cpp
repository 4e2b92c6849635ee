#include "vesk/install/uninstaller.h"

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <set>

#include "uninstall_feedback.h"

#include "vesk/controls/message_box.h"
#include "vesk/core/data_folders.h"
#include "vesk/core/features.h"
#include "vesk/core/file.h"
#include "vesk/core/folder.h"
#include "vesk/core/format.h"
#include "vesk/core/notify_window.h"
#include "vesk/core/path.h"
#include "vesk/core/product.h"
#include "vesk/core/settings.h"
#include "vesk/core/system_info.h"
#include "vesk/gen/command_use_table.h"
#include "vesk/install/component_install.h"
#include "vesk/install/crash_report.h"
#include "vesk/install/file_types.h"
#include "vesk/install/install_data_file.h"
#include "vesk/install/install_folder.h"
#include "vesk/install/installer.h"
#include "vesk/install/push_notifications.h"
#include "vesk/install/scheduled_tasks.h"
#include "vesk/install/shortcuts.h"
#include "vesk/install/suite_shell.h"
#include "vesk/install/toast_notifications.h"
#include "vesk/install/uninstall_report.h"
#include "vesk/window/property_sheet.h"

namespace vesk {
namespace {

constexpr wchar_t TempFolderName[] = L"orvikuninst";
constexpr wchar_t CopyName[] = L"uninst.exe";
constexpr wchar_t InstanceClass[] = L"OrvikSoftware_InstanceUninst";
constexpr wchar_t UrlSchemeKey[] = L"Software\\Classes\\orvik.varnelo";
constexpr DWORD ProgramFolderRetry = 3000;

enum ConfirmItem { ConfirmTextId = 101, RemoveId = 104, NothingId = 105, RepairId = 108, GoBackId = 109 };

bool IsRealFolder(const WideString& path) {
    return IsFolderOfItsOwn(path);
}

/// The folders from the shared one down to the entry's, when each of them is a folder of its own.
std::optional<StringList> RealFolderChain(const WideString& sharedFolder, std::wstring_view relative) {
    StringList chain;
    WideString path = sharedFolder;
    if (!IsRealFolder(path)) return std::nullopt;
    for (const WideString& step : Split(relative, L'/')) {
        if (step.empty()) continue;
        path = JoinPath(path, step);
        if (!IsRealFolder(path)) return std::nullopt;
        chain.push_back(path);
    }
    return chain;
}

void RemoveFolderWhenEmpty(const WideString& folder) {
    if (IsRealFolder(folder)) RemoveDirectoryW(folder.c_str());
}

/// Folders that the program made while it ran, such as one for tunings, go too when nothing is in them.
void RemoveEmptySubfolders(const WideString& folder) {
    for (const FolderEntry& entry : ListFolder(folder)) {
        if (!entry.IsFolder() || entry.IsLink() || !IsRealFolder(entry.path)) continue;
        RemoveEmptySubfolders(entry.path);
        RemoveDirectoryW(entry.path.c_str());
    }
}

std::optional<WideString> SetupCopy(std::wstring_view name) {
    const WideString path = SettingsKey::Machine(sections::Software).ReadString(name);
    return IsOwnSetupCopy(path) ? std::optional(path) : std::nullopt;
}

/// What the user chose on the confirmation page.
enum class UninstallChoice { Nothing, Remove, Repair, GoBack };

class ConfirmUninstallPage : public WizardPageDialog {
public:
    /// With `asksFeedback` the choice to remove leads on to the feedback page.
    explicit ConfirmUninstallPage(bool asksFeedback)
        : asksFeedback_(asksFeedback), installer_(SetupCopy(L"Installer")), previous_(SetupCopy(L"PreviousInstaller")) {
        SetHasHelp(false);
    }

    UninstallChoice Choice() const { return choice_; }
    /// Read by the feedback page while the sheet runs.
    const bool& Removing() const { return removing_; }
    const std::optional<WideString>& Installer() const { return installer_; }
    const std::optional<WideString>& PreviousInstaller() const { return previous_; }

    void OnInit() override {
        CreateLabel(ConfirmTextId, L"Bevestig wat u wilt doen:");
        CreateRadioButton(RemoveId, L"Verwijder Varnelo", WS_GROUP);
        if (installer_) CreateRadioButton(RepairId, L"Repareer (herinstalleer Varnelo)");
        if (previous_) CreateRadioButton(GoBackId, L"Terugdraaien naar de eerder geïnstalleerde versie");
        CreateRadioButton(NothingId, L"Niets (Niet verwijderen)");
        LayoutBox& column = Layout().AddColumnBox();
        column.AddText(ConfirmTextId, 60);
        column.AddVerticalSpace(DluToPixelsY(8));
        for (const ItemId id : {RemoveId, RepairId, GoBackId, NothingId}) {
            if ((id == RepairId && !installer_) || (id == GoBackId && !previous_)) continue;
            column.AddCheckBox(id);
            OnClick(id, [this] { UpdateControls(); });
        }
        UpdateLayout();
        FocusDlgItem(RemoveId);
        CenterSheetOnDesktop();
    }

    void OnSetActive() override { UpdateControls(); }

    void UpdateControls() override {
        const bool removing = IsDlgItemChecked(RemoveId);
        const bool other = IsDlgItemChecked(NothingId) || (installer_ && IsDlgItemChecked(RepairId)) ||
                           (previous_ && IsDlgItemChecked(GoBackId));
        if (removing && asksFeedback_) {
            SetWizardButtons(PSWIZB_NEXT);
        } else {
            SetWizardButtons(removing || other ? PSWIZB_FINISH : PSWIZB_DISABLEDFINISH);
        }
    }

    bool OnOK() override {
        choice_ = UninstallChoice::Nothing;
        if (IsDlgItemChecked(RemoveId)) choice_ = UninstallChoice::Remove;
        if (installer_ && IsDlgItemChecked(RepairId)) choice_ = UninstallChoice::Repair;
        if (previous_ && IsDlgItemChecked(GoBackId)) choice_ = UninstallChoice::GoBack;
        removing_ = choice_ == UninstallChoice::Remove;
        // Both run a stored setup program, which only a build that knows the publisher's signature may start; the
        // page stays, so that another choice can be made.
        if ((choice_ == UninstallChoice::Repair || choice_ == UninstallChoice::GoBack) && !CanRunVerifiedSetups()) {
            ShowSetupUnavailable(Handle(), choice_ == UninstallChoice::Repair
                                               ? L"Repareren"
                                               : L"Terugdraaien naar de eerder geïnstalleerde versie");
            return false;
        }
        return true;
    }

private:
    bool asksFeedback_;
    std::optional<WideString> installer_;
    std::optional<WideString> previous_;
    UninstallChoice choice_ = UninstallChoice::Nothing;
    bool removing_ = false;
};

/// True when the user chose to remove the program. Where the build names a report server, a second page asks why.
bool RunUninstallWizard() {
    HiddenWindow instance(InstanceClass, ProductName, HiddenWindow::Kind::TopLevel,
                          [](UINT, WPARAM, LPARAM) { return std::optional<LRESULT>(); });
    const bool asksFeedback = CanSendUninstallReport();
    ConfirmUninstallPage confirm(asksFeedback);
    UninstallFeedbackPage feedback(confirm.Removing());
    WizardSheet sheet;
    sheet.AddWizardPage(confirm, L"Verwijder Software", L"Verwijdering Bevestiging", {318, 125});
    if (asksFeedback) {
        sheet.AddWizardPage(feedback, L"Verwijder Software", L"Verzend Opmerkingen voor Verwijdering", {318, 125});
    }
    if (!sheet.Run(nullptr, Format(L"Verwijderen Varnelo Dovevirorazedozerivid v %s", ProductVersion))) return false;
    switch (confirm.Choice()) {
        case UninstallChoice::Remove:
            return true;
        case UninstallChoice::Repair:
            (void)RunVerifiedSetup(nullptr, *confirm.Installer());
            return false;
        case UninstallChoice::GoBack:
            (void)RunVerifiedSetup(nullptr, *confirm.PreviousInstaller());
            return false;
        case UninstallChoice::Nothing:
            return false;
    }
    return false;
}

bool RefuseWhileInUse(const WideString& program, bool quiet) {
    if (!FileExists(program) || !IsFileLockedForWriting(program)) return false;
    if (!quiet) {
        ShowWarningMessage(nullptr,
                           L"Varnelo kan niet worden verwijderd omdat het door een andere gebruiker op deze computer "
                           L"wordt gebruikt. Log andere gebruikers uit en probeer het opnieuw als Administrator.",
                           L"Verwijder Software");
    }
    return true;
}

void RemoveProgramFolder(const InstallFolder& folder) {
    (void)DeleteFolderTree(folder.path, ProgramFolderRetry);
    const WideString maker = GetFolderPart(folder.path);
    RemoveFolderWhenEmpty(maker);
    if (folder.perUser) RemoveFolderWhenEmpty(GetFolderPart(maker));
}

/// Has the temporary copy and its folder deleted at the next restart, when this is that copy.
void ScheduleOwnDeletion() {
    const WideString self = ExecutablePath();
    const WideString folder = GetFolderPart(self);
    if (ToLower(GetFileNamePart(folder)) != TempFolderName || ToLower(GetFileNamePart(self)) != CopyName) return;
    MoveFileExW(self.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING);
    MoveFileExW(folder.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING);
}

}  // namespace

void RemoveInstalledSharedFiles(const InstalledProduct& product, const WideString& sharedFolder) {
    std::set<WideString> folders;
    const auto remove = [&](const InstallFileEntry& entry) {
        if (entry.InProgramFolder()) return;
        const std::optional<StringList> chain = RealFolderChain(sharedFolder, entry.folder);
        if (!chain) return;
        (void)DeleteFileRetrying(JoinPath(chain->empty() ? sharedFolder : chain->back(), entry.name), 0);
        folders.insert(chain->begin(), chain->end());
    };
    std::ranges::for_each(product.files, remove);
    std::ranges::for_each(product.renamedFiles, remove);
    // The deepest first, so that a folder emptied by its subfolders goes too.
    std::vector<WideString> ordered(folders.begin(), folders.end());
    std::ranges::sort(ordered, [](const WideString& a, const WideString& b) { return a.size() > b.size(); });
    std::ranges::for_each(ordered, RemoveFolderWhenEmpty);
    if (IsRealFolder(sharedFolder)) RemoveEmptySubfolders(sharedFolder);
    RemoveFolderWhenEmpty(sharedFolder);
    RemoveFolderWhenEmpty(GetFolderPart(sharedFolder));
}

bool RemoveInstallation(const InstalledProduct& product, const InstallFolder& folder, bool quiet) {
    const WideString program = JoinPath(folder.path, L"varnelo.exe");
    if (RefuseWhileInUse(program, quiet)) return false;
    for (const HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) SettingsKey(root, UrlSchemeKey).DeleteTree();
    for (const std::wstring_view extension : product.fileTypes) UnregisterFileType(extension);
    RemoveInstalledSharedFiles(product, CreateSharedDataFolder());
    UnregisterSuiteIntegration();
    UnregisterToastActivator();
    RemoveSuiteDesktopShortcuts(program);
    RemoveProgramShortcuts();
    RemoveProgramFolder(folder);
    DeleteAllProgramTasks();
    UnregisterAllFileTypes();
    for (const HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        const SettingsKey maker(root, Format(L"Software\\%s", MakerName));
        maker.Child(ProductName).DeleteTree();
        if (maker.SubkeyNames().empty() && maker.ValueNames().empty()) maker.DeleteTree();
    }
    RemoveUninstallEntry();
    if (IsVistaOrLater()) RemoveErrorReportingExclusion();
    // What runs of the program left in the user's folders; the user's own files there stay.
    for (const WideString& left : {CrashDumpPath(), InvalidParameterDumpPath(), NotificationsFilePath()}) {
        (void)DeleteFileRetrying(left, 0);
    }
    // The shared components serve every program of the maker; they go with the last of them.
    if (!OtherMakerProgramsRemain()) RemoveComponentRecords();
    return true;
}

void StartUninstall(bool quiet, bool userMode) {
    const WideString arguments = quiet ? L"-uninstall2 -quiet" : L"-uninstall2";
    if (userMode && IsVistaOrLater() && IsMemberOfAdministrators()) {
        // A per-user installation is removed with the user's own rights.
        LaunchAsShellUser(ExecutablePath(), quiet ? L"-uninstall -quiet" : L"-uninstall", SW_SHOWNORMAL);
        return;
    }
    const WideString temp = JoinPath(UserTempFolder(), TempFolderName);
    (void)DeleteFolderTree(temp);
    if (!CreateFolderPath(temp)) return;
    const WideString copy = JoinPath(temp, CopyName);
    if (!CopyFileRetrying(ExecutablePath(), copy)) return;
    const bool elevate = IsVistaOrLater() && !IsFolderWritable(ExecutableFolder());
    for (const wchar_t* verb : {elevate ? L"runas" : L"open", L"open"}) {
        SHELLEXECUTEINFOW execute = {sizeof execute};
        execute.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
        execute.lpVerb = verb;
        execute.lpFile = copy.c_str();
        execute.lpParameters = arguments.c_str();
        execute.lpDirectory = temp.c_str();
        execute.nShow = SW_SHOWNORMAL;
        if (ShellExecuteExW(&execute)) return;
    }
}

void RunUninstall(const InstalledProduct& product, bool quiet) {
    const std::optional<InstallFolder> folder = RecordedInstallFolder();
    if (!quiet && !folder) {
        ShowInfoMessage(nullptr, L"Varnelo is niet op deze computer geïnstalleerd; er is niets te verwijderen.",
                        L"Verwijder Software");
    }
    // The boxes draw a feature variant, which is recorded among the settings that the removal deletes; drawn now, it
    // is kept in memory, and nothing is written after the removal.
    (void)IsFeatureOn(Feature::TaskDialogMessages);
    if (folder && (quiet || RunUninstallWizard()) && RemoveInstallation(product, *folder, quiet)) {
        const bool gone = !FileExists(JoinPath(folder->path, L"varnelo.exe"));
        if (!quiet && gone) {
            WideString text = L"Verwijderen voltooid. We vinden het jammer dat u gaat.";
            if (!Hosts().web.empty()) {
                text += Format(L" Als u van gedachten verandert en Varnelo wilt herinstalleren, bezoek dan %s.",
                               Hosts().web);
            }
            ShowInfoBox(L"Sluit", L"Verwijderen Voltooid", nullptr, text);
        } else if (!quiet) {
            ShowWarningMessage(nullptr,
                               L"Varnelo kon niet helemaal worden verwijderd: het programma zelf is nog aanwezig. "
                               L"Start de computer opnieuw op en probeer het nog eens.",
                               L"Verwijder Software");
        }
        CommandUseTable::DeleteUsageCountsFile();
    }
    ScheduleOwnDeletion();
}

}  // namespace vesk
