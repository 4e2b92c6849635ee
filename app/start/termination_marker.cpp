#include "app/start/termination_marker.h"

#include <lmcons.h>

#include "app/services/optional_services.h"
#include "vesk/controls/message_box.h"
#include "vesk/core/data_folders.h"
#include "vesk/core/date_time.h"
#include "vesk/core/path.h"
#include "vesk/install/crash_report.h"

namespace varnelo {
namespace {

/// The two clocks agree on the time between two stamps only when the computer has been on all along.
struct Stamp {
    uint32_t seconds = static_cast<uint32_t>(CurrentTime());
    uint32_t uptime = GetTickCount();

    bool IsFromSameBoot(const Stamp& later) const {
        constexpr int32_t Tolerance = 2000;
        const auto drift = static_cast<int32_t>((later.seconds - seconds) * 1000 + uptime - later.uptime);
        return drift > -Tolerance && drift < Tolerance;
    }
};

/// The marker of this run, for the crash handlers; there is one at most.
std::atomic<TerminationMarker*> liveMarker = nullptr;

}  // namespace

WideString TerminationMarker::Path() {
    wchar_t user[UNLEN + 1] = {};
    DWORD length = std::size(user);
    GetUserNameW(user, &length);
    return JoinPath(UserTempFolder(), L"_varnelo_rl_", user);
}

TerminationMarker::TerminationMarker() {
    const WideString path = Path();
    // A new marker means that the previous run ended normally; one that is still there is looked at, then removed.
    file_.reset(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                            nullptr));
    if (file_) {
        const Stamp now;
        DWORD count = 0;
        WriteFile(file_.get(), &now, sizeof now, &count, nullptr);
        liveMarker = this;
        SetCrashCleanup([] {
            if (TerminationMarker* marker = liveMarker.exchange(nullptr)) marker->Delete();
        });
        return;
    }
    UniqueKernelHandle left(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!left) return;  // A copy on another desktop holds it.
    Stamp previous;
    DWORD count = 0;
    const bool read = ReadFile(left.get(), &previous, sizeof previous, &count, nullptr) && count == sizeof previous;
    left.reset();
    DeleteFileW(path.c_str());
    // This run goes without a marker, so that one abnormal end is asked about once.
    cutShort_ = read && previous.IsFromSameBoot(Stamp());
}

TerminationMarker::~TerminationMarker() {
    if (liveMarker.exchange(nullptr) == this) SetCrashCleanup(nullptr);
    Delete();
    // An invalid parameter of a run that ended normally is not worth a report.
    DeleteFileW(InvalidParameterDumpPath().c_str());
}

void TerminationMarker::Delete() {
    if (!file_) return;
    file_.reset();
    DeleteFileW(Path().c_str());
}

void AskAboutAbnormalTermination(HWND owner) {
    constexpr wchar_t Title[] = L"Abnormale Afsluiting Gedetecteerd";
    if (!AskYesNoTopmost(L"Liep Varnelo vast of is het programma gestopt met werken?\r\n\r\nKlik op 'Crash' als "
                         L"Varnelo is gestopt met werken. Klik op 'Iets anders' als het door iets anders kwam, als u "
                         L"niets verkeerds hebt gemerkt of het u niet herinnert.",
                         Title, L"Crash", L"Iets anders")) {
        return;
    }
    // The second question should not look like the first one coming back.
    Sleep(600);
    if (AskYesNoTopmost(
            L"Oeps! Varnelo had een abnormale afsluiting. Help ons dit probleem op te lossen door hieronder "
            L"op 'Meld Fout' te klikken en een foutenrapport in te voeren voor onze ontwikkelaars.\r\n\r\n"
            L"Dank u!",
            Title, L"Meld Fout", L"Nee")) {
        Service<Updates>().SubmitProblemReport(owner);
    }
}

}  // namespace varnelo
