#include "vesk/controls/low_disk_space_prompt.h"

#include <shellapi.h>

#include "vesk/controls/message_dialog.h"
#include "vesk/controls/progress_window.h"
#include "vesk/core/diagnostics.h"
#include "vesk/core/folder.h"
#include "vesk/core/path.h"
#include "vesk/core/shell.h"
#include "vesk/core/system_info.h"

namespace vesk {
namespace {

constexpr wchar_t UsageName[] = L"LowDiskSpc";

enum Choice {
    EmptyRecycleBin = 300,
    Relocate = 301,
    Explore = 302,
    Retry = 303,
    DeleteTemporaryFiles = 304,
    GiveUp = 305
};

int AskForRemedy(const LowDiskSpacePrompt& prompt) {
    MessageDialog dialog{prompt.owner, L"Onvoldoende Schijfruimte", prompt.heading, prompt.message};
    dialog.buttons = {{EmptyRecycleBin, L"Leeg prullenbak en probeer het opnieuw",
                       L"Maak wat ruimte vrij door de prullenbak te legen en opnieuw te proberen"},
                      {DeleteTemporaryFiles, L"Verwijder tijdelijke bestanden en probeer het opnieuw",
                       L"Maak wat ruimte vrij door tijdelijke bestanden te verwijderen en probeer het opnieuw"},
                      {Relocate, L"Kies een andere locatie",
                       L"Kies een andere schijf, zoals een USB-stick met voldoende vrije ruimte"},
                      {Explore, L"Verken uw harde schijf",
                       L"Open Verkenner om bestanden handmatig te verwijderen om meer ruimte vrij te maken"},
                      {Retry, L"Probeer Opnieuw", L"Maak handmatig wat ruimte vrij en probeer het opnieuw"},
                      {GiveUp, L"Annuleer", L"Sluit dit dialoogvenster en sla niet op"}};
    // Giving up is one of the remedies, with a note of its own, and Escape and the close box give up as well. Wine's
    // task dialog only closes on Escape through a Cancel button, so there it keeps one.
    dialog.showCancel = IsRunningUnderWine();
    if (!prompt.canRelocate) std::erase_if(dialog.buttons, [](const auto& button) { return button.id == Relocate; });
    return TaskDialogMessage(dialog);
}

}  // namespace

LowDiskSpaceAnswer LowDiskSpacePrompt::Run() const {
    int choice = AskForRemedy(*this);
    for (; choice == Explore; choice = AskForRemedy(*this)) OpenFolderInExplorer(GetPathRoot(folder));
    switch (choice) {
        case EmptyRecycleBin:
            if (SUCCEEDED(SHEmptyRecycleBinW(owner, nullptr, SHERB_NOCONFIRMATION | SHERB_NOSOUND)))
                IncrementUsageCounter(UsageName);
            RecordFailure(UsageName, L"EmptyRecycleBin");
            return LowDiskSpaceAnswer::Retry;
        case DeleteTemporaryFiles:
            RunProgressTask(owner, L"Tijdelijke Bestanden Verwijderen", CleanTempFolder);
            IncrementUsageCounter(UsageName);
            return LowDiskSpaceAnswer::TemporaryFilesDeleted;
        case Relocate:
            return LowDiskSpaceAnswer::Relocate;
        case Retry:
            return LowDiskSpaceAnswer::Retry;
        case GiveUp:
        case MessageDialog::Cancelled:
            RecordFailure(UsageName, L"NoFreeSpace");
            return LowDiskSpaceAnswer::GiveUp;
        default:
            return LowDiskSpaceAnswer::GiveUp;
    }
}

}  // namespace vesk
