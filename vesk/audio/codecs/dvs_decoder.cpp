/*
 * Decodes a DVS recording by loading an installed component library and making one blocking call
 * to its DVS_Decode export. The library's progress callback carries only a fraction, so the task
 * it belongs to is kept in a process-wide pointer for the length of the call. A mutex held around
 * the call keeps that pointer to one decode at a time. A non-zero return code is turned into a
 * Dutch message and reported on the task.
 */
#include <atomic>
#include <mutex>
#include <tuple>

#include "decoder_workers.h"
#include "vesk/core/components.h"
#include "vesk/core/dynamic_library.h"
#include "vesk/core/file.h"
#include "vesk/core/format.h"
#include "vesk/core/strings.h"

namespace vesk {
namespace {

constexpr std::wstring_view DvsComponent = L"dvsdec2";
// The library takes paths of at most this many bytes, its terminating zero included.
constexpr size_t DvsPathLimit = 260;

using DvsProgress = void __stdcall(double fraction);
using DvsDecode = int __stdcall(const char* source, const char* output, HMODULE library, DvsProgress* progress);

// The library reports progress to one callback of the process, so one decode runs at a time.
std::mutex dvsDecoding;
// Null between decodes. Atomic, so that the callback can read it on whichever thread it runs.
std::atomic<TaskContext*> progressTarget = nullptr;

void __stdcall ForwardProgress(double fraction) {
    // One load serves both the test and the call; a report that finds null is dropped.
    if (TaskContext* task = progressTarget.load()) task->SetProgress(fraction);
}

// Clears the pointer on every way out of the scope, so it can't outlive the task it refers to.
struct ProgressTarget {
    explicit ProgressTarget(TaskContext& task) { progressTarget = &task; }
    ~ProgressTarget() { progressTarget = nullptr; }
};

// The message for one of the library's error codes.
WideString DvsErrorMessage(int code) {
    // Both arrays share one index and follow the order of the library's codes from 13 on.
    static constexpr std::wstring_view Libraries[] = {L"s520.dll", L"a1600.dll", L"a1800.dll", L"a4800.dll"};
    static constexpr std::wstring_view Variants[] = {L"S520 DVS", L"A1600 DVS", L"A1800 DVS", L"A4800 DVS"};
    constexpr std::wstring_view HeaderFailed = L"Verwijdering %s bestandsheader mislukt.\r\n\r\n";
    switch (code) {
        case 1:
            return L"Kan de DLL decoder in de hulpbronnen niet vinden.";
        case 2:
            return L"Kan de DLL decoder niet laden van de hulpbronnen.";
        case 3:
            return L"Kan het tijdelijke DLL decoderbestand niet schrijven.";
        case 4:
            return L"Kan het DVS bestand niet openen.";
        case 5:
            return L"Het bestand is geen geldig DVS bestand.";
        case 6:
            return L"Onherkenbaar DVS formaat variant.";
        case 7:
            return L"Ongeldig tijdelijk bestandspad.";
        case 8:
            return Format(HeaderFailed, L"DVS") + L"Kan het invoerbestand niet openen.";
        case 9:
            return Format(HeaderFailed, L"DVS") + L"Kan niet lezen van het invoerbestand.";
        case 10:
            return Format(HeaderFailed, L"DVS") + L"Kan het uitvoerbestand niet openen.";
        case 11:
            return Format(HeaderFailed, L"DVS") + L"Kan niet schrijven naar het uitvoerbestand.";
        case 12:
            return Format(HeaderFailed, L"DVS") + L"Ongeldige schrijfbuffergrootte.";
        default:
            break;
    }
    // Four variants with three errors each: code 18 gives variant 5 / 3 = 1 and remainder 2, the
    // failed decoding of "A1600 DVS". Another variant needs an entry in both arrays and a higher
    // upper bound.
    if (code >= 13 && code <= 24) {
        const int variant = (code - 13) / 3;
        switch ((code - 13) % 3) {
            case 0:
                return Format(L"Kan %s niet laden.", Libraries[variant]);
            case 1:
                return Format(L"Kan decoder niet laden van %s.", Libraries[variant]);
            default:
                return Format(L"%s decodering mislukt.\r\n\r\nControleer of het bestand %s geldig en compleet is.",
                              Variants[variant], L"DVS");
        }
    }
    return L"DVS decodering mislukt.\r\n\r\nEr is geen nadere informatie beschikbaar.";
}

}  // namespace

TaskResult DecodeDvsFile(TaskContext& task, const WideString& source, const WideString& output) {
    task.SetStatusText(L"DVS-bestand decoderen", 0);
    task.SetStatusText(source, 1);
    task.SetProgress(0);
    const std::optional<WideString> path = EnsureComponent(task, DvsComponent);
    if (!path) return task.IsCancelled() ? TaskResult::Cancelled : TaskResult::Failed;

    const DynamicLibrary library(*path);
    if (!library) {
        task.ReportError(L"Kan het geïnstalleerde DVS decoderingsonderdeel niet laden.");
        return TaskResult::Failed;
    }
    auto* decode = library.Find<DvsDecode>("DVS_Decode");
    if (!decode) {
        task.ReportError(L"Kan het geïnstalleerde DVS decoderingsonderdeel niet initieren.");
        return TaskResult::Failed;
    }
    const ByteString sourceBytes = WideToUtf8(source);
    const ByteString outputBytes = WideToUtf8(output);
    // The size leaves out the terminating zero, so 259 bytes still fit and 260 do not. UTF-8 bytes
    // count here, not characters: an "é" takes two.
    if (sourceBytes.size() >= DvsPathLimit || outputBytes.size() >= DvsPathLimit) {
        task.ReportError(DvsErrorMessage(7));
        return TaskResult::Failed;
    }

    const std::scoped_lock oneAtATime(dvsDecoding);
    // Must follow the lock: destruction runs in reverse, so the pointer is cleared before the next
    // decode can set its own.
    const ProgressTarget target(task);
    const int code = decode(sourceBytes.c_str(), outputBytes.c_str(), library.Handle(), ForwardProgress);
    if (code == 0) return TaskResult::Done;
    // What the decoder left is the opener's to judge; it opens the output only after a success.
    task.ReportError(DvsErrorMessage(code));
    return TaskResult::Failed;
}

}  // namespace vesk
