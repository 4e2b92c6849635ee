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

TerminationMarker::TerminationMarker()
    : file_(CreateFileW(Path().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                        nullptr)) {
    if (!file_) return;  // A copy on another desktop holds it.
    const Stamp now;
    Stamp previous;
    DWORD count = 0;
    cutShort_ = ReadFile(file_.get(), &previous, sizeof previous, &count, nullptr) && count == sizeof previous &&
                previous.IsFromSameBoot(now);
    SetFilePointer(file_.get(), 0, nullptr, FILE_BEGIN);
    WriteFile(file_.get(), &now, sizeof now, &count, nullptr);
    liveMarker = this;
    SetCrashCleanup([] {
        if (TerminationMarker* marker = liveMarker.exchange(nullptr)) marker->Delete();
    });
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
    if (AskYesNoTopmost(L"Liep Varnelo vast of is het programma gestopt met werken?\r\n\r\nKlik op 'Crash' als Varnelo "
                        L"is gestopt met werken. Klik op 'Iets anders' als het door iets anders kwam, als u niets "
                        L"verkeerds hebt gemerkt of het u niet herinnert.",
                        Title, L"Crash", L"Iets anders") &&
        AskYesNoTopmost(
            L"Oeps! Varnelo had een abnormale afsluiting. Help ons dit probleem op te lossen door hieronder "
            L"op 'Meld Fout' te klikken en een foutenrapport in te voeren voor onze ontwikkelaars.\r\n\r\n"
            L"Dank u!",
            Title, L"Meld Fout", L"Nee")) {
        Service<Updates>().SubmitProblemReport(owner);
    }
}

}  // namespace varnelo
