#pragma once

#include <windows.h>

#include <span>

#include "vesk/core/child_tool.h"
#include "vesk/core/strings.h"

// A crash is never handled inside the damaged process: the exception filter hands a record of it to a child copy of
// the program, which writes the minidump and asks the user whether to report it, and the crashed process then ends
// with exit code 1.

namespace vesk {

/// Called first thing in the entry routine, on the main thread.
void InstallCrashHandlers();

/// Runs on every crash path before anything else: the run's termination marker is deleted there.
using CrashCleanup = void (*)();
void SetCrashCleanup(CrashCleanup cleanup);

/// As the crash is named in reports: "AccessViolation", "StackOverflowLowHeap"; empty for a code without a name.
WideString CrashKind(DWORD exceptionCode, uint32_t largestFreeMegabytes);
/// "AccessViolation-Win61-varnelo.exe-MAIN(Cmd40112)": kind, system, module, and the calling thread's name followed
/// by the main thread's phase. At most 259 characters.
WideString FormatCrashId(std::wstring_view kind, std::wstring_view module);

/// "Varnelo.dmp" in the user's application-data folder: the dump of the last crash, hang or pure virtual call.
WideString CrashDumpPath();
/// The dump written when the run time reported an invalid parameter; a normal end deletes it.
WideString InvalidParameterDumpPath();

/// Writes a minidump of the process; the exception, when given, is in this process's memory. The crash id goes into
/// the dump's comment stream. A failed dump leaves no file, and its error code in the settings.
[[nodiscard]] bool WriteMinidump(EXCEPTION_POINTERS* exception, HANDLE process, DWORD processId, DWORD threadId,
                                 const WideString& path, uint32_t largestFreeMegabytes, std::wstring_view crashId);
/// A minidump of this process, written by a child copy of the program. False when the child could not write it.
[[nodiscard]] bool SaveDumpThroughChild(const WideString& path);

/// Whether the maker has anywhere to receive a problem report: without, nothing offers to send one.
bool CanSendProblemReports();
/// The figures of the machine and of this run that go with a problem report, as one percent-encoded value of a web
/// query. Walks the whole address space.
WideString EncodedProblemReportData();
/// Reports a hang, a pure virtual call or a run that ended abnormally, from the running program. Only called after
/// the user asked for it.
void SubmitProblemReport(bool dumpThisProcess, std::wstring_view kind, HWND owner);

/// Asks the system to call the program back when it has stopped responding and the user lets the system close it,
/// so that the hang can be reported. For the life of the process; false where the system has no such service, and
/// under Wine, which never calls back.
bool RegisterHangRecovery();
/// What the system calls then, on a thread of its own while the main thread hangs: the run counts as ended
/// abnormally, and when the maker can receive reports the user is offered to send one. Always 0.
DWORD WINAPI OnApplicationRecovery(void* unused);

/// Keeps the system's own error reporting away from the program, for the installation; false when the system cannot.
bool ExcludeFromErrorReporting();
/// Undoes that, for the uninstallation.
void RemoveErrorReportingExclusion();

/// What a call of a pure virtual function does before the process ends.
void OnPureVirtualCall();

/// "DebugCrashReport" and "DebugSaveDumpFile", which the program must run when started with their names.
std::span<const ChildTool> CrashReportTools();

}  // namespace vesk
