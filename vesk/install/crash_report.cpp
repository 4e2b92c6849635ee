/*
 * Turns a crash, a hang, a pure virtual call or an invalid run-time parameter into a minidump and,
 * when the user agrees, a report to the maker. The failing process does little itself: it fills a
 * fixed-size record and starts its own executable as a child, which opens the parent by its
 * process id and writes the dump from outside. CrashReportTools gives the child its two entry
 * points, ReportCrash and SaveDump, and each answers through its channel. The handlers belong on
 * the main thread, because its id is stored when they are installed and later decides whether a
 * crash id carries the program phase.
 */
#include "vesk/install/crash_report.h"

#include <windows.h>

#include <dbghelp.h>
#include <shlobj.h>

#include <atomic>
#include <cstdlib>
#include <tuple>
#include <type_traits>

#include "vesk/controls/buttons.h"
#include "vesk/controls/message_box.h"
#include "vesk/controls/progress_window.h"
#include "vesk/core/data_folders.h"
#include "vesk/core/date_time.h"
#include "vesk/core/diagnostics.h"
#include "vesk/core/dynamic_library.h"
#include "vesk/core/file.h"
#include "vesk/core/format.h"
#include "vesk/core/memory.h"
#include "vesk/core/path.h"
#include "vesk/core/product.h"
#include "vesk/core/settings.h"
#include "vesk/core/shell.h"
#include "vesk/core/system_info.h"
#include "vesk/core/worker_thread.h"
#include "vesk/gen/memory_status.h"
#include "vesk/gen/registry_diagnostics.h"
#include "vesk/install/maker_servers.h"
#include "vesk/net/minidump_upload.h"
#include "vesk/window/dialog.h"
#include "vesk/window/dialog_background.h"
#include "vesk/window/timer.h"
#include "vesk/window/window.h"

namespace vesk {
namespace {

// Size of every text field in the records, terminator included, so a field holds at most 259
// characters. The crash id and the processor name are cut to the same length.
constexpr size_t TextUnits = 260;
// Compared with the largest free address block, not with the total of free memory: a fragmented
// address space counts as low even when much is free in small pieces.
constexpr uint32_t LowHeapMegabytes = 200;
// The same constant starts the child and stands in the table of CrashReportTools; a name that
// differs between the two would leave the child without a function to run.
constexpr wchar_t CrashReportToolName[] = L"DebugCrashReport";
constexpr wchar_t SaveDumpToolName[] = L"DebugSaveDumpFile";
constexpr wchar_t UploadStatus[] = L"Crashdump-bestand Uploaden";

// The dump types: the larger one holds the private memory and is tried only now and then when memory is short.
constexpr auto SmallDumpType = static_cast<MINIDUMP_TYPE>(MiniDumpScanMemory | MiniDumpWithIndirectlyReferencedMemory);
constexpr auto LargeDumpType = static_cast<MINIDUMP_TYPE>(0x1E05);

/// Passed unchanged from the crashed process to the child; both are the same build.
struct CrashRecord {
    // Held by value, like the context below: the pointers Windows hands to the filter are
    // addresses in the crashed process and mean nothing in the child.
    EXCEPTION_RECORD exception;
    CONTEXT context;
    uint32_t processId;
    uint32_t threadId;
    wchar_t module[TextUnits];
    wchar_t kind[TextUnits];
    wchar_t crashId[TextUnits];
    // Both figures are measured in the crashed process; the child has an address space of its own
    // and could not find them out from there.
    uint32_t freeMegabytes;
    uint32_t largestFreeMegabytes;
};
// The record crosses the pipe as raw bytes. A string class as a member would fail to compile here;
// a raw pointer would pass, yet be useless on the other side.
static_assert(std::is_trivially_copyable_v<CrashRecord>);

// Asks the child for a dump of a running process. It carries no exception, so the dump shows the
// state of the threads without naming one of them as the crashed one.
struct DumpRequest {
    uint32_t processId;
    uint32_t threadId;
    wchar_t path[TextUnits];
};
static_assert(std::is_trivially_copyable_v<DumpRequest>);

// Set first thing in the filter and read by the recovery callback, which then leaves the reporting
// to the crash and shows no dialog.
std::atomic<bool> crashInProgress = false;
// Goes from false to true once and stays there, so one crash per process is reported, whatever
// fails afterwards.
std::atomic<bool> filterEntered = false;
std::atomic<CrashCleanup> crashCleanup = nullptr;
// Zero until InstallCrashHandlers has run. No thread has that id, so until then no thread passes
// for the main one.
std::atomic<DWORD> mainThreadId = 0;

// A view of the record itself, not a copy: ReadInput fills the record through it. The record has
// to outlive the span.
template <class Record>
std::span<uint8_t> BytesOf(Record& record) {
    return {reinterpret_cast<uint8_t*>(&record), sizeof record};
}

// Cuts the text to what fits and terminates it in any case: of 300 characters the first 259 are
// copied, and the zero goes to index 259.
void CopyText(wchar_t (&target)[TextUnits], std::wstring_view text) {
    const size_t length = std::min(text.size(), TextUnits - 1);
    std::copy_n(text.data(), length, target);
    target[length] = L'\0';
}

/// A text field of a record that came through a pipe.
WideString TextOf(wchar_t (&field)[TextUnits]) {
    // A field that arrives without a terminator would otherwise be read past its end. Text written
    // by CopyText is not changed by this.
    field[TextUnits - 1] = L'\0';
    return field;
}

// Rounds down, so 5,767,168 bytes, which is five and a half megabytes, gives 5. A figure too large
// for 32 bits is held at the maximum instead of wrapping round to a small one.
uint32_t Megabytes(uint64_t bytes) {
    return static_cast<uint32_t>(std::min<uint64_t>(bytes >> 20, UINT32_MAX));
}

// The dump of an invalid parameter goes because the failure at hand is now the one to report. Left
// behind, it would make a later SubmitProblemReport without a dump of its own call that run an
// InvalidParameter.
void RunCrashCleanup() {
    if (const CrashCleanup cleanup = crashCleanup.load()) {
        cleanup();
    }
    DeleteFileW(InvalidParameterDumpPath().c_str());
}

// For an address inside a loaded module, the allocation base of its memory region is the module's
// handle, so no list of modules has to be walked. An address outside every module, as after a jump
// through a bad pointer, gives an empty name.
WideString ModuleNameOf(const void* address) {
    MEMORY_BASIC_INFORMATION region{};
    wchar_t path[520] = {};
    if (!VirtualQuery(address, &region, sizeof region) || !region.AllocationBase ||
        !GetModuleFileNameW(static_cast<HMODULE>(region.AllocationBase), path, std::size(path))) {
        return {};
    }
    return GetFileNamePart(path);
}

// Runs on the thread that crashed. It gathers what the child cannot find out from outside, waits
// for the child's answer so that this process still exists while it is dumped, and then ends the
// process.
LONG WINAPI CrashExceptionFilter(EXCEPTION_POINTERS* pointers) {
    crashInProgress = true;
    // Comes before the guard below, so a second crash runs it again. A registered cleanup
    // therefore has to bear more than one call.
    RunCrashCleanup();
    // The exchange hands the former value to exactly one caller as false, even when two threads
    // crash at the same moment. The others pass their exception on.
    if (filterEntered.exchange(true)) {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    // Static: the heap of a crashed process may be what failed.
    static CrashRecord record;
    record = {};
    record.exception = *pointers->ExceptionRecord;
    // A nested exception is linked by an address of this process, which the child could not
    // follow; the chain is cut here.
    record.exception.ExceptionRecord = nullptr;
    record.context = *pointers->ContextRecord;
    record.processId = GetCurrentProcessId();
    record.threadId = GetCurrentThreadId();
    record.freeMegabytes = Megabytes(AvailableMemory());
    record.largestFreeMegabytes = Megabytes(LargestFreeAddressBlock());
    CopyText(record.module, ModuleNameOf(record.exception.ExceptionAddress));
    // An exception code that CrashKind does not know gives an empty kind, and the crash id then
    // begins with a dash.
    const WideString kind = CrashKind(record.exception.ExceptionCode, record.largestFreeMegabytes);
    CopyText(record.kind, kind);
    // The id is made here and not in the child, because FormatCrashId reads the name, the id and
    // the phase of the thread it runs on. It also needs the module stored above.
    CopyText(record.crashId, FormatCrashId(kind, record.module));
    PlainTaskContext task;
    std::ignore =
        RunToolInChildProcess(CrashReportToolName, ExecutablePath(), task, BytesOf(record), ToolPatience::Patient);
    // Nothing of the damaged process runs on: no destructor, no handler of the run time.
    TerminateProcess(GetCurrentProcess(), 1);
    return EXCEPTION_EXECUTE_HANDLER;
}

using InvalidParameterHandler = void(__cdecl*)(const wchar_t*, const wchar_t*, const wchar_t*, unsigned, uintptr_t);

// Each call replaces the dump of the one before, as the path stays the same within a revision. The
// file therefore tells of the last invalid parameter, not the first.
void __cdecl OnInvalidParameter(const wchar_t*, const wchar_t*, const wchar_t*, unsigned, uintptr_t) {
    // Reported only when this run later ends abnormally; the failing call returns its error meanwhile.
    std::ignore = SaveDumpThroughChild(InvalidParameterDumpPath());
}

/// Only some run times call the handler; the others leave the parameter unchecked.
void InstallInvalidParameterHandler() {
    // Both run times may be loaded side by side, each with a handler of its own, so both are set.
    // GetModuleHandleW finds a module without adding a reference, so there is nothing to release.
    for (const wchar_t* runtime : {L"ucrtbase.dll", L"msvcrt.dll"}) {
        const HMODULE module = GetModuleHandleW(runtime);
        if (!module) {
            continue;
        }
        using Setter = InvalidParameterHandler(__cdecl*)(InvalidParameterHandler);
        // The step through void* avoids compiler warnings about a cast between unrelated function
        // types. A run time without this export gives null and is passed over.
        if (const auto set = reinterpret_cast<Setter>(
                reinterpret_cast<void*>(GetProcAddress(module, "_set_invalid_parameter_handler")))) {
            set(OnInvalidParameter);
        }
    }
}

// Version 10.0 gives "Win100", version 6.1 gives "Win61", and under Wine "-wine" follows.
WideString SystemName() {
    const OsVersion os = CurrentOsVersion();
    return Format(L"Win%d%d%s", os.major, os.minor, IsRunningUnderWine() ? L"-wine" : L"");
}

// The phase number is either one of the ProgramPhase values or the number of a running command,
// which the default case shows: 57 gives "(Cmd57)". In the message loop the current dialog message
// and the last command are added, such as "Ukn0(Msg273LstCmd57)".
WideString PhaseText() {
    switch (const int32_t phase = CurrentProgramPhase()) {
        case static_cast<int32_t>(ProgramPhase::GlobalStartUp):
            return L"GloIni1";
        case static_cast<int32_t>(ProgramPhase::InterfaceStartUp):
            return L"GuiIni2";
        case static_cast<int32_t>(ProgramPhase::InterfaceTearDown):
            return L"GuiDes3";
        case static_cast<int32_t>(ProgramPhase::GlobalTearDown):
            return L"GloDes4";
        case static_cast<int32_t>(ProgramPhase::MessageLoop):
            return Format(L"Ukn0(Msg%dLstCmd%d)", CurrentDialogMessage(), LastCommand());
        default:
            return Format(L"(Cmd%d)", phase);
    }
}

/// "2026-12-29-14-05-09-0042.dmp", as the collection stores it: the time of day is the universal one, so that the
/// dumps of every time zone sort together.
WideString UploadName(std::wstring_view prefix) {
    // The offset added first is the one ToLocalTime takes off again. In a zone two hours ahead, a
    // report made at 16:05 is named 14-05.
    const std::optional<LocalTime> local = ToLocalTime(AddUtcOffset(CurrentTime()));
    const LocalTime time = local.value_or(LocalTime{});
    // The Microsoft run time keeps the state of rand for each thread, so each thread needs a seed
    // of its own. The thread id keeps two threads that begin in the same tick from drawing the
    // same numbers.
    static thread_local const bool seeded = [] {
        srand(static_cast<unsigned>(GetTickCount() ^ GetCurrentThreadId()));
        return true;
    }();
    std::ignore = seeded;
    // The four random digits, 0000 to 9999, tell apart dumps that are named within the same
    // second, on this machine or on another.
    return Format(L"%s%.4d-%.2d-%.2d-%.2d-%.2d-%.2d-%04d.dmp", prefix, time.year, time.month, time.day, time.hour,
                  time.minute, time.second, rand() % 10000);
}

// The name in the registry can be padded with blanks on either side. For "  Abc  " the first
// character is at 2 and the last at 4, so three are kept; a missing or blank name gives an empty
// text.
WideString ProcessorName() {
    const SettingsKey processor(HKEY_LOCAL_MACHINE, L"Hardware\\Description\\System\\CentralProcessor\\0");
    WideString name = processor.ReadString(L"ProcessorNameString").substr(0, TextUnits - 1);
    const size_t first = name.find_first_not_of(L' ');
    const size_t last = name.find_last_not_of(L' ');
    return first == WideString::npos ? WideString() : name.substr(first, last - first + 1);
}

/// The system's figures, as one query text.
WideString SystemInfoQuery() {
    const OsVersion os = CurrentOsVersion();
    // GlobalMemoryStatusEx fills the structure when its first member holds the size. The other
    // members start at zero, which is what the report shows if the call fails.
    MEMORYSTATUSEX memory{sizeof memory};
    GlobalMemoryStatusEx(&memory);
    const CommitFigures commit = QueryCommitFigures().value_or(CommitFigures{});
    const SettingsKey software = SettingsKey::User(sections::Software);
    // The bits of the system are 64 for a 64-bit build and also for a 32-bit one under WOW64, so a
    // 32-bit build on 64-bit Windows sends osbits=64 and appbits=32.
    return Format(
        L"osver=%d.%d %d&osbits=%d&appbits=%d&memphys=%u&cpu=%U&user=%s&rdf=%s&svnr=%s&decoder=%U&encoder=%U&svar=%U"
        L"&pgsize=%u&pgused=%u",
        os.major, os.minor, os.build, IsWow64() || sizeof(void*) == 8 ? 64 : 32, static_cast<int>(sizeof(void*) * 8),
        Megabytes(memory.ullTotalPhys), ProcessorName(), IsUserAnAdministrator() ? L"admin" : L"std", BuildRdfQuery(),
        ProductRevision, software.ReadString(L"RunningDecoder"), software.ReadString(L"RunningEncoder"),
        software.ReadString(L"SVar"), Megabytes(commit.systemLimit), Megabytes(commit.systemTotal));
}

// The whole query is encoded once more because it travels as the value of one parameter, "data";
// its own "&" signs would otherwise end that parameter. Before encoding it reads like
// "dump=a.dmp&memfrhp=900&memfrlg=150&osver=...", and without an upload name the dump part is left
// out.
WideString EncodedReportData(std::wstring_view uploadName, uint32_t freeMegabytes, uint32_t largestFreeMegabytes) {
    WideString data = uploadName.empty() ? WideString() : Format(L"dump=%s&", uploadName);
    AppendFormat(data, L"memfrhp=%u&memfrlg=%u&%s", freeMegabytes, largestFreeMegabytes, SystemInfoQuery());
    return UrlEncoded(data);
}

/// Opens the maker's problem-report page; only with a web host.
void OpenProblemReportPage(std::wstring_view xi, std::wstring_view data) {
    const WideString& host = CurrentMakerServers().webHost;
    if (host.empty()) {
        return;
    }
    const WideString iid = ReadSettingString(sections::Software, L"IID");
    // The address is cut at 8193 characters. The data comes late in it, so an overlong report
    // loses its end and keeps the product, the version and the crash id.
    OpenWithShell(Format(L"https://%s/software/nl/bug.html?software=%s&version=%s&lang=%s&xi=%s&iid=%U&data=%s"
                         L"&appbits=%d&rdf=%s",
                         host, ProductName, ProductVersion, ProductLanguage, xi, iid, data,
                         static_cast<int>(sizeof(void*) * 8), BuildRdfQuery())
                      .substr(0, 8193));
}

/// Done when the collection answered. Only with a crash-report host.
TaskResult UploadDump(TaskContext& task, const WideString& dumpPath, std::wstring_view uploadName) {
    // Without a host or a dump it fails before anything is sent, so ReportCrash can call it
    // without checking either.
    const WideString& host = CurrentMakerServers().crashReportHost;
    if (host.empty() || dumpPath.empty()) {
        return TaskResult::Failed;
    }
    return UploadMinidump(task, MinidumpUploadUrl(WideToUtf8(host)), dumpPath, uploadName);
}

constexpr wchar_t CrashTitle[] = L"Abnormaal Uitvoeringsprobleem";
constexpr wchar_t CrashText[] = L"Varnelo Dovevirorazedozerivid is gecrashed vanwege een abnormale uitzondering.";

/// True when the user wants it reported. Without anywhere to send it, the notice only says where the dump is.
bool AskToReportCrash(const WideString& dumpPath) {
    // Topmost, because the question comes from the child process while the window of the crashed
    // one may still be on the screen.
    if (CanSendProblemReports()) {
        return AskYesNoTopmost(Format(L"%s\r\n\r\nHelp ons dit probleem op te lossen door hieronder op 'Meld Fout' te "
                                      L"klikken en de details met onze ontwikkelaars te delen.\r\n\r\nBedankt voor uw "
                                      L"hulp!",
                                      CrashText),
                               CrashTitle, L"Meld Fout", L"Nee");
    }
    // An empty path means that no dump could be written, and the notice then says so instead of
    // naming a file.
    const WideString where = dumpPath.empty() ? WideString(L"Er kon geen beschrijving van de fout worden bewaard.")
                                              : Format(L"Een beschrijving van de fout is bewaard in:\r\n%s", dumpPath);
    const MessageBoxButton ok[] = {{IDOK, L"OK"}};
    ShowMessageBox(MB_OK | MB_ICONERROR | MB_TOPMOST | MB_SETFOREGROUND, nullptr,
                   Format(L"%s\r\n\r\n%s", CrashText, where), CrashTitle, ok);
    return false;
}

/// A task that reports to nobody but names what it does.
class UploadTask final : public PlainTaskContext {
public:
    UploadTask() { SetStatusText(UploadStatus, 0); }
};

// Runs in the child. The dump comes first, while the crashed process still waits and can be read;
// the question follows, so a user who declines still has the dump on disk.
TaskResult ReportCrash(ToolChannel& channel) {
    CrashRecord record{};
    if (!channel.ReadInput(BytesOf(record))) {
        channel.SendResult(TaskResult::Failed, BytesOf(record));
        return TaskResult::Failed;
    }
    WideString dumpPath = CrashDumpPath();
    {
        // The block closes the handle of the crashed process before the question is shown, which
        // can stay open for a long time.
        const UniqueKernelHandle process(OpenProcess(PROCESS_ALL_ACCESS, FALSE, record.processId));
        EXCEPTION_POINTERS pointers{&record.exception, &record.context};
        if (!process || !WriteMinidump(&pointers, process.get(), record.processId, record.threadId, dumpPath,
                                       record.largestFreeMegabytes, TextOf(record.crashId))) {
            // From here on an empty path stands for "no dump": the notice, the upload name and the
            // upload all go by it.
            dumpPath.clear();
        }
    }
    // Written before the question, so that the setting holds whatever the user answers.
    WriteSettingBool(sections::Settings, L"VersionCheckAfterCrash", true);
    if (AskToReportCrash(dumpPath)) {
        // A dump that exists but is empty is still announced, with a name like
        // "zero-2026-12-29-14-05-09-0042.dmp", so that the collection can tell it from a usable
        // one.
        const WideString uploadName =
            dumpPath.empty() ? WideString() : UploadName(FileSizeByName(dumpPath) == 0 ? L"zero-" : L"");
        OpenProblemReportPage(Format(L"GUI-%s", TextOf(record.crashId)),
                              EncodedReportData(uploadName, record.freeMegabytes, record.largestFreeMegabytes));
        UploadTask upload;
        // A failed upload is not shown to the user. The dump stays where it is, whereas
        // SubmitProblemReport deletes its file after the upload.
        std::ignore = UploadDump(upload, dumpPath, uploadName);
    }
    // Done means that the crash was dealt with; it is sent even when the dump or the upload
    // failed.
    channel.SendResult(TaskResult::Done, BytesOf(record));
    return TaskResult::Done;
}

// Runs in the child on behalf of SaveDumpThroughChild, which turns the answer into true or false.
// With neither an exception nor a crash id, the dump gets no exception information and no comment.
TaskResult SaveDump(ToolChannel& channel) {
    DumpRequest request{};
    if (!channel.ReadInput(BytesOf(request))) {
        channel.SendResult(TaskResult::Failed, BytesOf(request));
        return TaskResult::Failed;
    }
    const UniqueKernelHandle process(OpenProcess(PROCESS_ALL_ACCESS, FALSE, request.processId));
    const bool written = process && WriteMinidump(nullptr, process.get(), request.processId, request.threadId,
                                                  TextOf(request.path), Megabytes(LargestFreeAddressBlock()), {});
    const TaskResult result = written ? TaskResult::Done : TaskResult::Failed;
    channel.SendResult(result, BytesOf(request));
    return result;
}

// Used for the large dump alone. It keeps the modules and threads in and declines the other
// callback types, such as CancelCallback.
BOOL CALLBACK IncludeModulesAndThreads(void*, const PMINIDUMP_CALLBACK_INPUT input, PMINIDUMP_CALLBACK_OUTPUT output) {
    if (!input || !output) {
        return FALSE;
    }
    switch (input->CallbackType) {
        case ModuleCallback:
        case ThreadCallback:
        case ThreadExCallback:
        case IncludeThreadCallback:
        case IncludeModuleCallback:
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

// Has to be called on the main thread, since it records the id of its caller. The phase is set
// before the filter, so that even a crash right after this has a phase to show.
void InstallCrashHandlers() {
    mainThreadId = GetCurrentThreadId();
    SetProgramPhase(ProgramPhase::GlobalStartUp);
    SetLastCommand(static_cast<int32_t>(ProgramPhase::MessageLoop));
    SetUnhandledExceptionFilter(CrashExceptionFilter);
    InstallInvalidParameterHandler();
    // Leaves the filter room to run when the main thread's stack overflows.
    RequestStackGuarantee();
}

// The function is called from the exception filter, from OnPureVirtualCall and from the recovery
// callback, so on any thread and with the program in an unknown state. A null pointer takes the
// cleanup away.
void SetCrashCleanup(CrashCleanup cleanup) {
    crashCleanup = cleanup;
}

// A block of 150 megabytes turns an access violation into "AccessViolationLowHeap"; at exactly 200
// the suffix is gone. A code outside the table gives an empty text.
WideString CrashKind(DWORD exceptionCode, uint32_t largestFreeMegabytes) {
    constexpr DWORD PossibleDeadlock = 0xC0000194;
    constexpr std::pair<DWORD, const wchar_t*> Kinds[] = {
        {EXCEPTION_ACCESS_VIOLATION, L"AccessViolation"},   {EXCEPTION_ILLEGAL_INSTRUCTION, L"IllegalInstruction"},
        {EXCEPTION_FLT_DIVIDE_BY_ZERO, L"FltDivideByZero"}, {EXCEPTION_INT_DIVIDE_BY_ZERO, L"IntDivideByZero"},
        {EXCEPTION_STACK_OVERFLOW, L"StackOverflow"},       {PossibleDeadlock, L"PossibleDeadlock"},
    };
    for (const auto& [code, name] : Kinds) {
        if (code == exceptionCode) {
            return Format(L"%s%s", name, largestFreeMegabytes < LowHeapMegabytes ? L"LowHeap" : L"");
        }
    }
    return {};
}

// Joins the parts by dashes, except that the phase follows the thread's name directly: a main
// thread named "Main" gives an id such as "AccessViolation-Win100-a.dll-MainGuiIni2".
WideString FormatCrashId(std::wstring_view kind, std::wstring_view module) {
    const std::string_view threadName = CurrentThreadName();
    // A thread named by its id has no name worth reporting.
    const WideString name = threadName.empty()                                       ? WideString(L"Unknown")
                            : threadName.front() >= '0' && threadName.front() <= '9' ? WideString()
                                                                                     : Utf8ToWide(threadName);
    // The phase and the command describe what the main thread is doing, so they would mislead in
    // the id of another thread.
    const WideString phase = GetCurrentThreadId() == mainThreadId ? PhaseText() : WideString();
    // One less than the size of the record's field, so that CopyText takes the id whole.
    return Format(L"%s-%s-%s-%s%s", kind, SystemName(), module, name, phase).substr(0, TextUnits - 1);
}

namespace {

/// The user's roaming application data, or what stands in for it.
WideString RoamingFolder() {
    const DataFolderRoots* roots = ScopedDataFolders::Current();
    return roots ? roots->user : ShellFolder(CSIDL_APPDATA);
}

}  // namespace

// The name is fixed, so a new crash replaces the dump of the former one and they do not pile up.
WideString CrashDumpPath() {
    return JoinPath(RoamingFolder(), ProductName, L".dmp");
}

// The revision in the name keeps a newer build from taking the dump of an older one for its own.
WideString InvalidParameterDumpPath() {
    return JoinPath(RoamingFolder(), Format(L"%s_IP_%s", ProductName, ProductRevision), L".dmp");
}

// Tries the large dump under narrow conditions and falls back to the small one. A write that fails
// leaves no file, so a dump found at the path is one that was completed.
bool WriteMinidump(EXCEPTION_POINTERS* exception, HANDLE process, DWORD processId, DWORD threadId,
                   const WideString& path, uint32_t largestFreeMegabytes, std::wstring_view crashId) {
    const DynamicLibrary dbghelp = DynamicLibrary::System(L"dbghelp.dll");
    const auto write = dbghelp.Find<decltype(MiniDumpWriteDump)>("MiniDumpWriteDump");
    // Leaves before the file is opened, since CREATE_ALWAYS would empty a dump that is already
    // there.
    if (!write) {
        return false;
    }
    UniqueKernelHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        return false;
    }
    // FALSE says that the exception pointers are addresses in the process that writes the dump.
    // That holds because the child points them at its own copy of the record; TRUE would have them
    // looked up in the dumped process.
    MINIDUMP_EXCEPTION_INFORMATION exceptionInfo{threadId, exception, FALSE};
    // The stream takes a pointer that is not const and does not copy, so this string has to live
    // until the last write is done.
    WideString comment(crashId);
    // The size is in bytes and counts the terminator: an id of 40 characters takes 82.
    MINIDUMP_USER_STREAM stream{CommentStreamW, static_cast<ULONG>((comment.size() + 1) * sizeof(wchar_t)),
                                comment.data()};
    MINIDUMP_USER_STREAM_INFORMATION streams{comment.empty() ? 0UL : 1UL, &stream};
    MINIDUMP_EXCEPTION_INFORMATION* const exceptionParameter = exception ? &exceptionInfo : nullptr;
    bool written = false;
    // The two lowest bits of the tick count are zero about one time in four, which makes the large
    // dump an occasional sample. The other times the small one is written straight away.
    if ((GetTickCount() & 3) == 0 && largestFreeMegabytes < LowHeapMegabytes) {
        MINIDUMP_CALLBACK_INFORMATION callback{IncludeModulesAndThreads, nullptr};
        written = write(process, processId, file.get(), LargeDumpType, exceptionParameter, &streams, &callback);
    }
    if (!written) {
        // A large dump that failed halfway may have left bytes behind. The file is emptied so that
        // the small dump starts at its beginning; after no attempt at all this changes nothing.
        SetFilePointer(file.get(), 0, nullptr, FILE_BEGIN);
        SetEndOfFile(file.get());
        written = write(process, processId, file.get(), SmallDumpType, exceptionParameter, &streams, nullptr);
    }
    if (!written) {
        // The error is read before the file is closed and deleted, as either call could replace
        // it. SubmitProblemReport reads the setting to name the failure.
        WriteSettingInt(L"Errors", L"DmpErr", static_cast<int64_t>(GetLastError()));
    }
    // The file was opened without sharing for deletion, so DeleteFileW would fail while this
    // handle is open.
    file.reset();
    if (!written) {
        DeleteFileW(path.c_str());
    }
    return written;
}

// Blocks until the child has answered. The path has to fit a record field, 259 characters.
bool SaveDumpThroughChild(const WideString& path) {
    DumpRequest request{GetCurrentProcessId(), GetCurrentThreadId(), {}};
    CopyText(request.path, path);
    PlainTaskContext task;
    return RunToolInChildProcess(SaveDumpToolName, ExecutablePath(), task, BytesOf(request), ToolPatience::Patient) ==
           TaskResult::Done;
}

// Either host is enough. The page needs the web host and the upload the crash-report host, so one
// of the two may happen without the other.
bool CanSendProblemReports() {
    const MakerServers& servers = CurrentMakerServers();
    return !servers.crashReportHost.empty() || !servers.webHost.empty();
}

WideString EncodedProblemReportData() {
    return EncodedReportData({}, Megabytes(AvailableMemory()), Megabytes(LargestFreeAddressBlock()));
}

// With dumpThisProcess set, the running process is dumped now and the caller's kind is kept.
// Without it, the report is about an earlier run, and the kind is replaced by what that run left
// behind.
void SubmitProblemReport(bool dumpThisProcess, std::wstring_view kind, HWND owner) {
    if (!CanSendProblemReports()) {
        return;
    }
    const uint32_t freeMegabytes = Megabytes(AvailableMemory());
    const uint32_t largestFreeMegabytes = Megabytes(LargestFreeAddressBlock());
    WideString reportKind(kind);
    WideString dumpPath;
    if (dumpThisProcess) {
        dumpPath = CrashDumpPath();
        if (!SaveDumpThroughChild(dumpPath)) {
            dumpPath.clear();
        }
    } else {
        // A run that ended abnormally left at most the dump of an invalid parameter.
        const WideString invalidParameterDump = InvalidParameterDumpPath();
        const int dumpError = ReadSettingInt(L"Errors", L"DmpErr", 0);
        // The order matters: a dump with content outweighs a recorded error, a recorded error
        // outweighs an empty file, and without any of them the cause is given as unknown.
        if (FileSizeByName(invalidParameterDump) > 0) {
            reportKind = L"InvalidParameter";
            dumpPath = invalidParameterDump;
        } else if (dumpError != 0) {
            // The number is shown as its bits in hexadecimal: -2147024784 gives
            // "DmpErr(80070070)".
            reportKind = Format(L"DmpErr(%X)", static_cast<uint32_t>(dumpError));
        } else if (FileExists(invalidParameterDump)) {
            reportKind = L"DmpSize";
        } else {
            reportKind = L"DmpUnknownErr";
        }
    }
    const WideString uploadName = dumpPath.empty() ? WideString() : UploadName({});
    OpenProblemReportPage(Format(L"%s-%s-MAIN(Cmd%d)", reportKind, SystemName(), CurrentProgramPhase()),
                          EncodedReportData(uploadName, freeMegabytes, largestFreeMegabytes));
    // With a web host alone the dump is not sent, and it then stays on disk.
    if (!dumpPath.empty() && !CurrentMakerServers().crashReportHost.empty()) {
        ScopedProgressWindow progress(UploadStatus, owner);
        std::ignore = UploadDump(progress, dumpPath, uploadName);
        // Deleted whether or not the upload worked, so that a later call does not report the same
        // dump again.
        DeleteFileW(dumpPath.c_str());
    }
}

namespace {

using ErrorReportingCall = HRESULT WINAPI(PCWSTR, BOOL);
constexpr wchar_t ExecutableName[] = L"varnelo.exe";

/// The function of the system's error reporting, for all users and then for this one.
bool CallErrorReporting(const char* function, bool untilDone) {
    // The library is loaded at run time, so a system without it or without the function gives
    // false and the program still starts.
    const DynamicLibrary library = DynamicLibrary::System(L"wer.dll");
    const auto call = library.Find<ErrorReportingCall>(function);
    if (!call) {
        return false;
    }
    bool done = false;
    // The setting for all users needs administrator rights; the one for this user is what an
    // ordinary account can still get.
    for (const BOOL allUsers : {TRUE, FALSE}) {
        const bool answered = call(ExecutableName, allUsers) == S_OK;
        done = done || answered;
        if (done && untilDone) {
            break;
        }
    }
    return done;
}

}  // namespace

bool ExcludeFromErrorReporting() {
    return CallErrorReporting("WerAddExcludedApplication", true);
}

// Both scopes are tried, because nothing here records in which of them the exclusion was made.
void RemoveErrorReportingExclusion() {
    CallErrorReporting("WerRemoveExcludedApplication", false);
}

// Does its own cleanup, as no exception has passed through the filter. With nowhere to send a
// report, the dump is saved at once and the notice tells where; otherwise it is made after the
// user has agreed.
void OnPureVirtualCall() {
    RunCrashCleanup();
    if (!CanSendProblemReports()) {
        // The dump stays for whoever looks into it.
        const WideString dumpPath = CrashDumpPath();
        std::ignore = AskToReportCrash(SaveDumpThroughChild(dumpPath) ? dumpPath : WideString());
    } else if (AskYesNoTopmost(L"Oeps! Varnelo had een abnormale afsluiting. Help ons dit probleem op te lossen door "
                               L"hieronder op 'Meld Fout' te klikken en een foutenrapport in te voeren voor onze "
                               L"ontwikkelaars.\r\n\r\nDank u!",
                               L"Abnormale Afsluiting Gedetecteerd", L"Meld Fout", L"Nee")) {
        SubmitProblemReport(true, L"PureVirtualCall", nullptr);
    }
}

namespace {

using RecoveryCallback = DWORD WINAPI(void*);
using RegisterRecoveryCall = HRESULT WINAPI(RecoveryCallback*, void*, DWORD, DWORD);
using RecoveryInProgressCall = HRESULT WINAPI(BOOL*);
using RecoveryFinishedCall = void WINAPI(BOOL);

// The longest time the system waits between two signs of life from the recovery callback. Poll
// gives one about every 100 milliseconds.
constexpr DWORD RecoveryPingMs = 1000;
constexpr wchar_t MainWindowTitle[] = L"Varnelo Dovevirorazedozerivid";
std::atomic<RecoveryInProgressCall*> recoveryInProgress = nullptr;
std::atomic<RecoveryFinishedCall*> recoveryFinished = nullptr;

// The system may end the process as soon as this is called, so cleanup and settings have to be
// done before it.
void FinishRecovery() {
    if (RecoveryFinishedCall* finished = recoveryFinished.load()) {
        finished(FALSE);
    }
}

/// Offered while the system waits to close the program that hangs.
class HangReportDialog final : public Dialog {
public:
    enum Item { TextId = 1001, ReportId = 1002, CloseId = 1004 };

private:
    void OnInit() override {
        SetClientSizeDlu(Width, Height);
        CentreOnScreen();
        AttachThemedBackground(*this, GetSysColor(COLOR_WINDOW));
        SetText(L"Informeer Ontwikkelingsteam");
        CreateLabel(TextId,
                    L"Het spijt ons voor de onderbreking van uw werk. Help ons het probleem op te lossen door "
                    L"een rapport in te dienen.");
        CreateCommandLinkButton(*this, ReportId, L"Meld Fout",
                                L"We zouden graag ervoor zorgen dat dit nooit meer gebeurt. Vertel ons wat u aan het "
                                L"doen was toen het programma stopte te reageren.");
        CreateCommandLinkButton(*this, CloseId, L"Sluit Varnelo",
                                L"Ik denk niet dat ik informatie heb die de ontwikkelaars kan helpen.");
        const int margin = DluToPixelsX(Margin);
        const int top = DluToPixelsY(Margin);
        const int width = DluToPixelsX(Width) - 2 * margin;
        const int textHeight = DluToPixelsY(TextHeight);
        const int gap = DluToPixelsY(Gap);
        // Of the 160 units of height, two margins of 7, the text of 20 and two gaps of 4 leave 118
        // for the two buttons. They are converted to pixels before they are halved.
        const int buttonHeight = DluToPixelsY(Height - 2 * Margin - TextHeight - 2 * Gap) / 2;
        SetDlgItemPos(TextId, {margin, top, width, textHeight});
        SetDlgItemPos(ReportId, {margin, top + textHeight + gap, width, buttonHeight});
        SetDlgItemPos(CloseId, {margin, top + textHeight + 2 * gap + buttonHeight, width, buttonHeight});
        // A delay of zero lets OnInit finish first; the first poll then comes from the message
        // loop.
        poll_.StartOnce(std::chrono::milliseconds(0), [this] { Poll(); });
    }

    void OnCommand(int id, int) override {
        if (id == ReportId) {
            SubmitProblemReport(true, L"AbHangSysCb", Handle());
        }
        if (id == ReportId || id == CloseId) {
            // Posted rather than sent, so that the dialog closes after this handler has returned.
            // For a report this comes once SubmitProblemReport is through.
            PostMessageW(Handle(), WM_COMMAND, IDCANCEL, 0);
        }
    }

    // The timer stops first, so that no poll follows the end of the recovery. Every way of closing
    // the dialog passes here, which is why OnApplicationRecovery does not finish the recovery
    // after DoModal.
    void OnDestroy() override {
        poll_.Stop();
        FinishRecovery();
    }

    /// The system's wait is kept alive while the user decides; when the user cancels it there, the dialog goes.
    void Poll() {
        RecoveryInProgressCall* inProgress = recoveryInProgress.load();
        BOOL cancelled = FALSE;
        // Without the function, or when it fails, polling ends but the dialog stays open for the
        // user.
        if (!inProgress || FAILED(inProgress(&cancelled))) {
            return;
        }
        if (cancelled) {
            PostMessageW(Handle(), WM_COMMAND, IDCANCEL, 0);
        } else {
            poll_.StartOnce(std::chrono::milliseconds(100), [this] { Poll(); });
        }
    }

    static constexpr int Width = 250;
    static constexpr int Height = 160;
    static constexpr int Margin = 7;
    static constexpr int TextHeight = 20;
    static constexpr int Gap = 4;
    Timer poll_;
};

}  // namespace

bool RegisterHangRecovery() {
    if (IsRunningUnderWine() || CurrentOsVersion().major < 6) {
        return false;
    }
    // Static, because the two function pointers stored below are used long after this call and
    // need the library to stay loaded.
    static const DynamicLibrary kernel = DynamicLibrary::System(L"kernel32.dll");
    const auto registerRecovery = kernel.Find<RegisterRecoveryCall>("RegisterApplicationRecoveryCallback");
    if (!registerRecovery) {
        return false;
    }
    // Both pointers are stored before the registration, so that the callback finds them whenever
    // the system calls it.
    recoveryInProgress = kernel.Find<RecoveryInProgressCall>("ApplicationRecoveryInProgress");
    recoveryFinished = kernel.Find<RecoveryFinishedCall>("ApplicationRecoveryFinished");
    return SUCCEEDED(registerRecovery(OnApplicationRecovery, nullptr, RecoveryPingMs, 0));
}

// Called by the system on a thread of its own while the program hangs, so the dialog can run here
// although the main window no longer answers.
DWORD WINAPI OnApplicationRecovery(void*) {
    if (crashInProgress) {
        FinishRecovery();
        return 0;
    }
    RunCrashCleanup();
    WriteSettingBool(sections::Settings, L"VersionCheckAfterCrash", true);
    if (!CanSendProblemReports()) {
        // Nowhere to send a report to: the next start looks for a newer version all the same.
        FinishRecovery();
        return 0;
    }
    // "#32770" is the window class of dialogs. When no window has the title, the owner is null and
    // the dialog stands alone.
    const HWND owner = FindWindowW(L"#32770", MainWindowTitle);
    HangReportDialog dialog;
    dialog.DoModal(owner);
    return 0;
}

// The span points into the array, which is static so that it outlives the call.
std::span<const ChildTool> CrashReportTools() {
    static const ChildTool tools[] = {{CrashReportToolName, ReportCrash}, {SaveDumpToolName, SaveDump}};
    return tools;
}

}  // namespace vesk
