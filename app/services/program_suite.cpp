#include "app/services/program_suite.h"

#include <commctrl.h>

#include <algorithm>

#include "app/application.h"
#include "vesk/core/com.h"
#include "vesk/core/features.h"
#include "vesk/core/format.h"
#include "vesk/install/maker_servers.h"
#include "vesk/install/related_programs.h"
#include "vesk/install/scheduled_tasks.h"
#include "vesk/install/sibling_programs.h"
#include "vesk/install/suite_catalogue.h"
#include "vesk/install/suite_launcher.h"
#include "vesk/install/suite_options.h"
#include "vesk/install/toast_notifications.h"

namespace varnelo {
namespace {

struct SiblingRow {
    SuiteProgram program;
    const wchar_t* key;
    const wchar_t* commandValue;
    const wchar_t* installerId;
    bool currentOnly;
};

constexpr SiblingRow Siblings[] = {
    {SuiteProgram::Notewise, L"Notewise", L"", L"notewisesetup", false},
    {SuiteProgram::Tunewell, L"Tunewell", L"", L"twsetup", true},
    {SuiteProgram::Beatmark, L"Beatmark", L"", L"bmsetup", false},
    {SuiteProgram::Convira, L"Convira", L"Convert", L"convirapsetup", false},
    {SuiteProgram::Trackmere, L"Trackmere", L"", L"trackmerepsetup", true},
    {SuiteProgram::Sonvale, L"Sonvale", L"RunEdit", L"svsetup", false},
};

const SiblingRow& RowOf(SuiteProgram program) {
    return *std::ranges::find(Siblings, program, &SiblingRow::program);
}

void InitControls() {
    const INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_WIN95_CLASSES | ICC_USEREX_CLASSES};
    InitCommonControlsEx(&controls);
}

}  // namespace

bool MakersProgramSuite::IsAvailable() const {
    // Offers lead somewhere only when the programs can be fetched, or one of them is there already.
    return CurrentMakerServers().HasComponentServer() || std::ranges::any_of(Siblings, [](const SiblingRow& row) {
               return IsSuiteProgramInstalled(row.key, row.currentOnly);
           });
}

int MakersProgramSuite::CountMissingRelatedPrograms() const {
    return vesk::CountMissingRelatedPrograms();
}

void MakersProgramSuite::InstallRelatedPrograms(HWND owner) {
    RunRelatedProgramsWizard(owner);
}

void MakersProgramSuite::Run(HWND owner, SuiteProgram program, const WideString& file) {
    const SiblingRow& row = RowOf(program);
    const SiblingRunRequest request{file.empty() ? WideString() : QuoteCommandArgument(file),
                                    row.key,
                                    row.commandValue,
                                    row.installerId,
                                    row.key,
                                    false,
                                    row.currentOnly};
    (void)RunSiblingWithProgress(owner, Format(L"Uitvoeren %s", row.key), request);
}

void MakersProgramSuite::ShowSuiteDialog(HWND owner) {
    vesk::ShowSuiteDialog(owner, L"Audio");
}

std::optional<int> MakersProgramSuite::RunOption(const StringList& arguments) {
    if (arguments.size() < 2) return std::nullopt;
    const WideString& option = arguments[1];
    if (option == L"-suite" || option == L"-extsuite" || option == L"-extfind") InitControls();
    if (option == L"-suite") {
        vesk::ShowSuiteDialog(nullptr);
    } else if (option == L"-extsuite") {
        RunSuiteFromOtherProgram(arguments);
    } else if (option == L"-extfind") {
        HandleExtFind(arguments);
    } else if (option == L"-notifyinstalled") {
        // The reminder a day after the installation, which runs once; where the system has no such notifications
        // nothing shows.
        DeleteProgramTask(InstalledReminderTask);
        if (IsFeatureOn(Feature::InstalledNotification)) {
            const ComScope com;
            RegisterToastActivatorClassObject();
            (void)LoadWinRt();
            (void)ShowInstalledToast();
        }
    } else if (IsRelatedInstallOption(option)) {
        return RunRelatedInstall(arguments.size() > 2 ? arguments[2] : WideString());
    } else {
        return std::nullopt;
    }
    return EXIT_SUCCESS;
}

}  // namespace varnelo
