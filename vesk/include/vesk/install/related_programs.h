#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "vesk/core/strings.h"
#include "vesk/core/unique_handle.h"
#include "vesk/install/suite_catalogue.h"
#include "vesk/window/property_sheet.h"

namespace vesk {

// The optional extras: programs of the maker that the installation, the help menu and a later reminder offer. Row i
// of the extras is the i-th related program of the catalogue; bit i of the chosen mask stands for it.

std::vector<const SuiteProduct*> RelatedPrograms();
/// The rows on offer: not installed, allowed to this user, and at most the first four.
std::vector<size_t> OfferedRelatedPrograms();
/// How many of the first related programs that can run on this system are not installed, at most four.
int CountMissingRelatedPrograms();
/// What the user chose, for this process.
uint32_t& ChosenRelatedPrograms();

/// -1 once the user answered the offer, 0 when it was skipped or postponed; counted up by later runs.
int ReadRelatedRuns();
void WriteRelatedRuns(int runs);

class OfferedRelatedRows;

/// The page of optional programs. In the installation wizard its Cancel skips the offer.
class OptionalProgramsPage : public WizardPageDialog {
public:
    explicit OptionalProgramsPage(bool inInstaller);
    ~OptionalProgramsPage() override;

    bool Skipped() const { return skipped_; }
    /// The page's height in dialog units for the rows it will offer.
    static int HeightDlu();

    void OnInit() override;
    void OnSetActive() override;
    void UpdateControls() override;
    bool OnOK() override;
    bool OnCancel() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    bool inInstaller_;
    bool skipped_ = false;
    std::unique_ptr<OfferedRelatedRows> rows_;
};

/// What the installation wizard adds: the page when there is something to offer (none otherwise), and after a
/// successful installation the start of the background install of what was chosen.
std::unique_ptr<OptionalProgramsPage> CreateInstallerOptionalProgramsPage();
/// Starts "-installrelated" of the installed program at that path for the chosen rows; nothing when none is chosen.
void StartRelatedInstallProcess(const WideString& installedExecutable);

/// The help menu's wizard "Optionele Programma's en Extra's".
void RunRelatedProgramsWizard(HWND owner);
/// The reminder of a later run, for a user who skipped the offer.
void ShowOptionalExtrasDialog(HWND owner);
/// The body of "-installrelated": installs the rows of the hexadecimal mask, then invites the user to try them.
int RunRelatedInstall(const WideString& argument);
/// The mask of such an argument: hexadecimal digits up to the first other character.
uint32_t ParseRelatedMask(std::wstring_view argument);

}  // namespace vesk
