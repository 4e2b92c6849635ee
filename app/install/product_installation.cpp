/*
 * Describes this product to the shared installation code and handles the maintenance options of
 * the command line. ThisProduct collects the file tables, the agreement and three callbacks in one
 * record, which RunMaintenance passes to the installer and the uninstaller.
 * ConfirmInstallOverOldFormat and PrepareEditorAfterInstall are reached through that record.
 * RestorePreviousVersion is a separate way in, used by the Beta dialog.
 */
#include "app/install/product_installation.h"

#include <algorithm>

#include "app/install/agreement.h"
#include "app/start/single_instance.h"
#include "vesk/controls/message_box.h"
#include "vesk/core/data_folders.h"
#include "vesk/core/features.h"
#include "vesk/core/file.h"
#include "vesk/core/number_text.h"
#include "vesk/core/path.h"
#include "vesk/core/product.h"
#include "vesk/core/settings.h"
#include "vesk/install/file_types.h"
#include "vesk/install/scheduled_tasks.h"
#include "vesk/install/uninstaller.h"

namespace varnelo {
namespace {

constexpr InstallFileEntry FileTable[] = {
#include "installed_files.inc"
};
static_assert(std::size(FileTable) == 159, "the setup data file has one size for each of 159 files");

struct ExampleName {
    std::wstring_view carried;
    std::wstring_view shown;
};

// Pairs the name under which an example is delivered with the name the user sees.
// PrepareEditorAfterInstall does the renaming.
constexpr ExampleName ExampleNames[] = {
    {L"Dance of the Sugar Plum Fairy.nl.vnl", L"Dans van de Suikerboonfee.vnl"},
    {L"Greensleeves (What Child is This).nl.vnl", L"Greensleeves (What Child is This).vnl"},
    {L"Grooving.nl.vnl", L"Grooving.vnl"},
    {L"Working on the Railroad.nl.vnl", L"Working on the Railroad.vnl"},
};

// The names on disk after the renaming, taken from ExampleNames so that the two cannot differ. A
// new example needs a line here as well.
constexpr InstallFileEntry RenamedExamples[] = {
    {L"examples", ExampleNames[0].shown},
    {L"examples", ExampleNames[1].shown},
    {L"examples", ExampleNames[2].shown},
    {L"examples", ExampleNames[3].shown},
};

constexpr std::wstring_view ScoreFileTypes[] = {L".vnl"};

// Looks past the first argument, the program itself. The size test comes first because begin() + 1
// is not valid on an empty list.
bool HasOption(const StringList& arguments, std::wstring_view option) {
    return arguments.size() > 1 && std::find(arguments.begin() + 1, arguments.end(), option) != arguments.end();
}

/// "-quiet" counts only beside another option.
bool IsQuiet(const StringList& arguments) {
    return arguments.size() > 2 && HasOption(arguments, L"-quiet");
}

}  // namespace

std::span<const InstallFileEntry> InstalledFiles() {
    return FileTable;
}

// Built on the first call and shared after that. The record refers to tables with static lifetime,
// so it can be kept for as long as the program runs.
const InstalledProduct& ThisProduct() {
    static const InstalledProduct product{
        .files = FileTable,
        .renamedFiles = RenamedExamples,
        .fileTypes = ScoreFileTypes,
        .agreement = EndUserAgreement,
        .closeRunningInstances = CloseRunningInstances,
        .confirmInstall = ConfirmInstallOverOldFormat,
        .setUpAfterInstall = PrepareEditorAfterInstall,
    };
    return product;
}

// True means go on. The question is asked only if the former settings key holds a CurrentVersion
// below 1.0: "0.9" asks, while "1.2" or a missing value goes on at once.
bool ConfirmInstallOverOldFormat(HWND owner) {
    const SettingsKey former(HKEY_CURRENT_USER, L"Software\\Orvik Tindra\\Varnelo\\Settings");
    // No settings for the user, the machine or the former key: nothing was installed before, so
    // there is nothing to warn of.
    if (!SettingsKey::User(sections::Settings).Exists() && !SettingsKey::Machine(sections::Settings).Exists() &&
        !former.Exists()) {
        return true;
    }
    const std::optional<WideString> version = former.FindString(L"CurrentVersion");
    if (!version || ParseDouble(*version) >= 1.0) return true;
    return AskYesNoWarning(owner,
                           L"Deze versie van Varnelo ondersteunt geen .vnr-partituurbestanden gemaakt met eerdere "
                           L"versies van Varnelo. Als deze versie is geïnstalleerd, zulllen bestaande .vnr-bestanden "
                           L"niet toegankelijk zijn.\n\n Wilt u doorgaan?",
                           L"Installatiewaarschuwing", L"Installeer", L"Annuleer");
}

// Registers the score file type, gives the examples their visible names and prepares the first
// window. It does nothing without a recorded install folder or when the program file is not in it,
// as the registration needs the program's path.
void PrepareEditorAfterInstall() {
    const std::optional<InstallFolder> folder = RecordedInstallFolder();
    if (!folder) return;
    const WideString program = JoinPath(folder->path, ToLower(ProductName) + L".exe");
    if (!FileExists(program)) return;
    UnregisterFileType(L".vnr");
    RegisterFileType(L".vnl", L"Varnelo Muzieknotatiebestand", program, IsFeatureOn(Feature::Differentdocicn) ? 1 : 0);

    const WideString examples = JoinPath(CreateSharedDataFolder(), L"examples");
    for (const ExampleName& example : ExampleNames) {
        const WideString carried = JoinPath(examples, example.carried);
        const WideString shown = JoinPath(examples, example.shown);
        // A missing delivered file means this example was renamed earlier or not installed, so a
        // visible file from before is left alone.
        if (!FileExists(carried)) continue;
        // Clears the name for the move, so that a new installation replaces the older copy.
        // Results are ignored here, and one file that is in use does not hold up the others.
        if (FileExists(shown)) (void)DeleteFileRetrying(shown);
        (void)MoveFileRetrying(carried, shown);
    }

    const SettingsKey window = SettingsKey::User(sections::MainWindow);
    // Only for a user who has not run the program and has no stored window size; a size that was
    // chosen before is kept.
    if (ReadSettingInt(sections::Settings, L"Runs", 0) == 0 && window.ReadInt(L"Width") == 0 &&
        window.ReadInt(L"Height") == 0) {
        window.WriteString(L"Maximized", L"1");
    }
}

// The first matching option decides, and the arguments after it are taken by position, so each
// size test covers the highest index its branch reads. The file type branches report success
// whatever came of the work.
int ProductInstallation::RunMaintenance(const StringList& arguments) {
    if (arguments.size() > 1 && arguments[1] == L"-installsched") {
        (void)InstallScheduledTasks();
        return EXIT_SUCCESS;
    }
    if (arguments.size() >= 7 && arguments[1] == L"-addremfiletyperun") {
        // On the command line the removed extensions come before the descriptions.
        AddRemoveFileTypes(arguments[2], arguments[4], arguments[3], arguments[5], _wtoi(arguments[6].c_str()));
        return EXIT_SUCCESS;
    }
    if (arguments.size() >= 6 && arguments[1] == L"-addfiletyperunspecial") {
        AddShellVerbs(arguments[4], arguments[2], arguments[3], _wtoi(arguments[5].c_str()));
        return EXIT_SUCCESS;
    }
    // The old verbs are removed before the new ones are added, so an extension that is in both
    // lists ends up registered.
    if (arguments.size() >= 7 && arguments[1] == L"-addremfiletyperunspecial") {
        RemoveShellVerbs(arguments[4], arguments[2]);
        AddShellVerbs(arguments[5], arguments[2], arguments[3], _wtoi(arguments[6].c_str()));
        return EXIT_SUCCESS;
    }
    if (arguments.size() >= 4 && arguments[1] == L"-remfiletyperunspecial") {
        RemoveShellVerbs(arguments[3], arguments[2]);
        return EXIT_SUCCESS;
    }
    // Unlike the options above, this one may stand anywhere after the program name. Whole
    // arguments are compared, so "-uninstall2" does not match here and reaches its own branch.
    if (HasOption(arguments, L"-uninstall")) {
        CloseRunningInstances();
        StartUninstall(IsQuiet(arguments), HasOption(arguments, L"-usermode"));
        return EXIT_SUCCESS;
    }
    if (HasOption(arguments, L"-uninstall2")) {
        RunUninstall(ThisProduct(), IsQuiet(arguments));
        return EXIT_SUCCESS;
    }
    // Both branches run the same installer and differ only in the last flag.
    if (arguments.size() > 1 && arguments[1] == L"-bootstrap") {
        return RunInstaller(ThisProduct(), arguments, true);
    }
    if (arguments.size() > 1 && arguments[1] == L"-installer") {
        return RunInstaller(ThisProduct(), arguments, false);
    }
    // Anything not recognised here is left to the base class.
    return Installation::RunMaintenance(arguments);
}

// The Beta dialog has only seen that a file exists at this path. If IsOwnSetupCopy turns it down,
// the user is told that the earlier version is gone and nothing is started.
void ProductInstallation::RestorePreviousVersion(HWND owner, const WideString& installer) {
    if (!IsOwnSetupCopy(installer)) {
        ShowErrorMessage(owner, L"De vorige versie van Varnelo is niet meer op deze computer aanwezig.",
                         L"Terugkeren naar Vorige Versie");
        return;
    }
    (void)RunVerifiedSetup(owner, installer);
}

}  // namespace varnelo
