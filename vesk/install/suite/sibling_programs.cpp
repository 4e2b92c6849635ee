#include "vesk/install/sibling_programs.h"

#include <sddl.h>
#include <shlobj.h>

#include <array>
#include <atomic>
#include <thread>

#include "vesk/controls/progress_window.h"
#include "vesk/core/data_folders.h"
#include "vesk/core/file.h"
#include "vesk/core/format.h"
#include "vesk/core/path.h"
#include "vesk/core/process.h"
#include "vesk/core/product.h"
#include "vesk/core/settings.h"
#include "vesk/core/shell.h"
#include "vesk/core/unique_handle.h"
#include "vesk/install/component_install.h"
#include "vesk/install/maker_servers.h"

namespace vesk {
namespace {

// The maker's name now, and the one under which older programs registered.
constexpr wchar_t CurrentMaker[] = L"Orvik Software";
constexpr wchar_t LegacyMaker[] = L"Orvik Tindra";
constexpr size_t MaxCommandLength = 4'096;
constexpr DWORD TemplatePollMs = 300;
constexpr DWORD InstallDatePollMs = 50;
constexpr DWORD InstallDateLimitMs = 30'000;
constexpr DWORD SettleMs = 1'000;
constexpr int ProgramInstallSeconds = 30;

WideString ProgramKeyPath(std::wstring_view maker, std::wstring_view key) {
    return Format(L"Software\\%s\\%s", maker, key);
}

WideString SettingsKeyPath(std::wstring_view maker, std::wstring_view key) {
    return ProgramKeyPath(maker, key) + L"\\Settings";
}

bool KeyExists(HKEY root, const WideString& path) {
    return SettingsKey(root, path).Exists();
}

SuiteProgramFolders SystemFolders() {
    if (const SuiteProgramFolders* overridden = ScopedSuiteProgramFolders::Current()) {
        return *overridden;
    }
    return {ShellFolder(CSIDL_PROGRAM_FILES), ShellFolder(CSIDL_APPDATA)};
}

std::optional<WideString> ResolveTemplate(const SiblingRunRequest& request) {
    if (!request.commandValue.empty()) {
        if (std::optional<WideString> command =
                ReadSuiteProgramSetting(request.currentOnly, request.key, request.commandValue)) {
            if (!command->empty()) {
                return command;
            }
        }
    }
    return FormatSuiteCommandLine(request.key, request.currentOnly);
}

/// Serves the pipe through which a program that hands its work to a running instance of itself names that
/// instance's process id, as four little-endian bytes.
class ProcessIdPipe {
public:
    explicit ProcessIdPipe(std::wstring_view key)
        : name_(Format(L"\\\\.\\pipe\\OrvikLSI%s", key)),
          stop_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          thread_([this] { Serve(); }) {}

    ~ProcessIdPipe() { Stop(); }
    ProcessIdPipe(const ProcessIdPipe&) = delete;
    ProcessIdPipe& operator=(const ProcessIdPipe&) = delete;

    /// The last id received; 0 when none came.
    DWORD Stop() {
        if (thread_.joinable()) {
            SetEvent(stop_.get());
            thread_.join();
        }
        return processId_;
    }

private:
    static constexpr DWORD Instances = 255;
    static constexpr DWORD BufferSize = 65'536;
    static constexpr DWORD DefaultTimeoutMs = 3'000;

    UniqueKernelHandle CreateInstance() const {
        // Only this user's programs may connect; without a descriptor the system's default applies.
        UniqueHandle<PSECURITY_DESCRIPTOR, LocalFree> descriptor;
        if (const WideString user = CurrentUserSid(); !user.empty()) {
            ConvertStringSecurityDescriptorToSecurityDescriptorW(Format(L"D:P(A;;GA;;;%s)", user).c_str(),
                                                                 SDDL_REVISION_1, descriptor.put(), nullptr);
        }
        SECURITY_ATTRIBUTES security = {sizeof security, descriptor.get(), FALSE};
        HANDLE pipe = CreateNamedPipeW(name_.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
                                       PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, Instances, BufferSize,
                                       BufferSize, DefaultTimeoutMs, descriptor ? &security : nullptr);
        return UniqueKernelHandle(pipe == INVALID_HANDLE_VALUE ? nullptr : pipe);
    }

    // Waits for the overlapped operation or the stop; false on a stop or a failure.
    bool Await(HANDLE pipe, OVERLAPPED& overlapped, DWORD& transferred) const {
        const std::array<HANDLE, 2> handles = {overlapped.hEvent, stop_.get()};
        if (WaitForMultipleObjects(2, handles.data(), FALSE, INFINITE) != WAIT_OBJECT_0) {
            CancelIo(pipe);
            GetOverlappedResult(pipe, &overlapped, &transferred, TRUE);
            return false;
        }
        return GetOverlappedResult(pipe, &overlapped, &transferred, FALSE);
    }

    bool Connect(HANDLE pipe, HANDLE event) const {
        OVERLAPPED overlapped{};
        overlapped.hEvent = event;
        if (ConnectNamedPipe(pipe, &overlapped)) {
            return true;
        }
        const DWORD error = GetLastError();
        if (error == ERROR_PIPE_CONNECTED) {
            return true;
        }
        DWORD transferred = 0;
        return error == ERROR_IO_PENDING && Await(pipe, overlapped, transferred);
    }

    void ReadProcessId(HANDLE pipe, HANDLE event) {
        uint8_t bytes[4] = {};
        DWORD received = 0;
        while (received < sizeof(bytes)) {
            OVERLAPPED overlapped{};
            overlapped.hEvent = event;
            DWORD count = 0;
            if (!ReadFile(pipe, bytes + received, sizeof(bytes) - received, &count, &overlapped) &&
                (GetLastError() != ERROR_IO_PENDING || !Await(pipe, overlapped, count))) {
                return;
            }
            if (count == 0) {
                return;
            }
            received += count;
        }
        processId_ = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<DWORD>(bytes[3]) << 24);
    }

    void Serve() noexcept {
        const UniqueKernelHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        UniqueKernelHandle pipe = CreateInstance();
        while (pipe && event && WaitForSingleObject(stop_.get(), 0) != WAIT_OBJECT_0) {
            ResetEvent(event.get());
            if (!Connect(pipe.get(), event.get())) {
                break;
            }
            UniqueKernelHandle next = CreateInstance();
            ResetEvent(event.get());
            ReadProcessId(pipe.get(), event.get());
            FlushFileBuffers(pipe.get());
            DisconnectNamedPipe(pipe.get());
            pipe = std::move(next);
        }
    }

    WideString name_;
    UniqueKernelHandle stop_;
    std::atomic<DWORD> processId_ = 0;
    std::thread thread_;
};

TaskResult WaitForProcess(TaskContext& task, HANDLE process) {
    switch (task.WaitForHandle(process)) {
        case WaitResult::Done:
            return TaskResult::Done;
        case WaitResult::Cancelled:
            return TaskResult::Cancelled;
        default:
            return TaskResult::Failed;
    }
}

// Installs the program and waits until it has left a command to start it by.
TaskResult InstallAndAwaitTemplate(const SiblingRunRequest& request, TaskContext& task) {
    const TaskResult installed =
        InstallSuiteProgram(task, request.displayName, request.installerId, request.key, request.currentOnly, L"co");
    if (installed == TaskResult::Failed) {
        // The installer is offered on the server of the components, for the user to run by hand.
        const WideString& host = Hosts().downloads;
        if (!host.empty() && IsSafeComponentId(request.installerId)) {
            OpenWithShell(Format(L"https://%s/components/%s.exe", host, request.installerId));
        }
        return TaskResult::Failed;
    }
    if (installed != TaskResult::Done) {
        return installed;
    }
    task.SetStatusText(L"Download is voltooid, nu installeren...", 0);
    const IndeterminateProgress marquee(task);
    if (task.IsCancelled()) {
        return TaskResult::Cancelled;
    }
    while (!ResolveTemplate(request)) {
        if (task.Sleep(TemplatePollMs) != WaitResult::Done) {
            return TaskResult::Cancelled;
        }
    }
    if (request.commandValue.empty()) {
        return task.Sleep(SettleMs) == WaitResult::Done ? TaskResult::Done : TaskResult::Cancelled;
    }
    // A program that names its own command writes its install date last.
    for (DWORD waited = 0; waited < InstallDateLimitMs; waited += InstallDatePollMs) {
        const WideString path = SettingsKeyPath(CurrentMaker, request.key);
        const WideString date = SettingsKey(HKEY_CURRENT_USER, path).ReadString(L"InstallDate");
        if (!date.empty() || !SettingsKey(HKEY_LOCAL_MACHINE, path).ReadString(L"InstallDate").empty()) {
            break;
        }
        if (task.Sleep(InstallDatePollMs) != WaitResult::Done) {
            return TaskResult::Cancelled;
        }
    }
    return TaskResult::Done;
}

}  // namespace

bool IsSuiteProgramInstalled(std::wstring_view key, bool currentOnly) {
    if (key.empty()) {
        return false;
    }
    const WideString current = SettingsKeyPath(CurrentMaker, key);
    if (KeyExists(HKEY_LOCAL_MACHINE, current) || KeyExists(HKEY_CURRENT_USER, current)) {
        return true;
    }
    const WideString legacy = SettingsKeyPath(LegacyMaker, key);
    return !currentOnly && (KeyExists(HKEY_LOCAL_MACHINE, legacy) || KeyExists(HKEY_CURRENT_USER, legacy));
}

bool IsSuiteProgramRegistered(std::wstring_view key) {
    if (key.empty()) {
        return false;
    }
    for (const wchar_t* maker : {CurrentMaker, LegacyMaker}) {
        for (const HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
            if (KeyExists(root, ProgramKeyPath(maker, key))) {
                return true;
            }
        }
    }
    return false;
}

std::optional<WideString> ReadSuiteProgramSetting(bool currentOnly, std::wstring_view key, std::wstring_view name) {
    if (key.empty()) {
        return std::nullopt;
    }
    for (const wchar_t* maker : {CurrentMaker, LegacyMaker}) {
        if (maker == LegacyMaker && currentOnly) {
            break;
        }
        for (const HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
            if (std::optional<WideString> value = SettingsKey(root, SettingsKeyPath(maker, key)).FindString(name)) {
                return value;
            }
        }
    }
    return std::nullopt;
}

std::optional<WideString> FindSuiteProgramPath(std::wstring_view key, bool currentOnly) {
    if (!IsSafeComponentId(key)) {
        return std::nullopt;
    }
    const SuiteProgramFolders folders = SystemFolders();
    const WideString executable = WideString(key) + L".exe";
    for (const wchar_t* maker : {CurrentMaker, LegacyMaker}) {
        if (maker == LegacyMaker && currentOnly) {
            break;
        }
        const std::array<WideString, 2> roots = {JoinPath(folders.programFiles, maker),
                                                 JoinPath(JoinPath(folders.appData, maker), L"Program Files")};
        for (const WideString& root : roots) {
            const WideString path = JoinPath(JoinPath(root, key), executable);
            if (!folders.programFiles.empty() && FileExists(path)) {
                return path;
            }
        }
    }
    return std::nullopt;
}

std::optional<WideString> FormatSuiteCommandLine(std::wstring_view key, bool currentOnly) {
    const std::optional<WideString> path = FindSuiteProgramPath(key, currentOnly);
    if (!path) {
        return std::nullopt;
    }
    // The path is part of the command, not of its format.
    WideString command;
    for (const wchar_t c : QuoteCommandArgument(*path)) {
        command += c == L'%' ? WideString(L"%%") : WideString(1, c);
    }
    return command + L" %s";
}

WideString ExpandSiblingCommand(std::wstring_view command, std::wstring_view argument) {
    WideString line;
    bool placed = false;
    for (size_t i = 0; i < command.size(); ++i) {
        if (command[i] == L'%' && i + 1 < command.size()) {
            if (command[i + 1] == L'%') {
                line += L'%';
                ++i;
                continue;
            }
            if (command[i + 1] == L's' && !placed) {
                line += argument;
                placed = true;
                ++i;
                continue;
            }
        }
        line += command[i];
    }
    return line;
}

WideString QuoteCommandArgument(std::wstring_view value) {
    WideString quoted = L"\"";
    for (const wchar_t c : value) {
        if (c != L'"') {
            quoted += c;
        }
    }
    // A final backslash would escape the closing quote.
    while (quoted.size() > 1 && quoted.back() == L'\\') {
        quoted.pop_back();
    }
    return quoted + L"\"";
}

WideString UnfetchableProgramText(std::wstring_view displayName) {
    return Format(L"%s is niet geïnstalleerd. Deze versie van %s kent geen server waarvan het kan worden gedownload.",
                  displayName, ProductName);
}

TaskResult InstallSuiteProgram(TaskContext& task, std::wstring_view displayName, std::wstring_view installerId,
                               std::wstring_view key, bool currentOnly, std::wstring_view tag) {
    if (IsSuiteProgramInstalled(key, currentOnly)) {
        return TaskResult::Done;
    }
    const std::wstring_view name = displayName.empty() ? key : displayName;
    if (!CurrentMakerServers().HasComponentServer()) {
        task.ReportError(UnfetchableProgramText(name));
        return TaskResult::Failed;
    }
    if (task.IsCancelled()) {
        return TaskResult::Cancelled;
    }
    task.SetStatusText(L"Installatieprogramma Downloaden", 0);
    task.SetStatusText({}, 1);
    TaskResult started = TaskResult::Failed;
    {
        // The download fills the first half of the bar and writes a line lower.
        ForwardingTaskContext download(task, 0, 0.5, 1);
        started = DownloadAndStartInstaller(download, installerId, displayName, tag, RejectedInstaller::Report);
        if (started == TaskResult::Done) {
            download.SetStatusText(L"Voltooid", 0);
        }
    }
    task.SetProgress(0.5);
    if (started != TaskResult::Done) {
        return started;
    }
    // An installer that has started counts once its program's settings appear, within half a minute.
    task.SetStatusText(L"Toepassing Installeren", 0);
    task.SetStatusText({}, 1);
    for (int second = 0; !IsSuiteProgramInstalled(key, currentOnly); ++second) {
        if (second == ProgramInstallSeconds) {
            return TaskResult::Failed;
        }
        if (task.Sleep(1'000) != WaitResult::Done) {
            return TaskResult::Cancelled;
        }
        task.SetProgress(0.5 + (second + 1) / (2.0 * ProgramInstallSeconds));
    }
    return task.Sleep(1'000) == WaitResult::Done ? TaskResult::Done : TaskResult::Cancelled;
}

TaskResult RunSibling(const SiblingRunRequest& request, TaskContext& task) {
    std::optional<WideString> command = ResolveTemplate(request);
    if (!command) {
        const TaskResult installed = InstallAndAwaitTemplate(request, task);
        if (installed != TaskResult::Done) {
            return installed;
        }
        command = ResolveTemplate(request);
        if (!command) {
            return TaskResult::Failed;
        }
    }
    std::optional<ProcessIdPipe> pipe;
    if (request.wait) {
        pipe.emplace(request.key);
    }
    WideString line = ExpandSiblingCommand(*command, request.argument);
    if (line.size() > MaxCommandLength) {
        return TaskResult::Failed;
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started)) {
        return TaskResult::Failed;
    }
    CloseHandle(started.hThread);
    const UniqueKernelHandle process(started.hProcess);
    if (!request.wait) {
        return TaskResult::Done;
    }
    task.SetStatusText(Format(L"Wachten op %s", request.displayName), 0);
    task.SetStatusText(Format(L"%s zal doorgaan wanneer %s afsluit.", ProductName, request.displayName), 1);
    TaskResult result = WaitForProcess(task, process.get());
    const DWORD handedTo = pipe->Stop();
    if (result == TaskResult::Done && handedTo != 0) {
        const UniqueKernelHandle running(OpenProcess(SYNCHRONIZE, FALSE, handedTo));
        if (running) {
            result = WaitForProcess(task, running.get());
        }
    }
    return result;
}

TaskResult RunSiblingWithProgress(HWND owner, const WideString& title, const SiblingRunRequest& request) {
    ProgressWindow window(title);
    return window.Run(owner, [&](TaskContext& task) { return RunSibling(request, task); });
}

namespace {

bool RunNamed(HWND owner, const wchar_t* key, const wchar_t* commandValue, const wchar_t* installerId,
              const WideString& argument, bool wait, bool currentOnly) {
    const SiblingRunRequest request{argument, key, commandValue, installerId, key, wait, currentOnly};
    return RunSiblingWithProgress(owner, Format(L"Uitvoeren %s", key), request) == TaskResult::Done;
}

}  // namespace

bool RunAudioEditor(HWND owner) {
    return RunNamed(owner, L"Sonvale", L"RunEdit", L"svsetup", {}, false, false);
}

bool EditInAudioEditorAndWait(HWND owner, const WideString& argument) {
    return RunNamed(owner, L"Sonvale", L"RunEdit", L"svsetup", argument, true, false);
}

bool RunConverter(HWND owner) {
    return RunNamed(owner, L"Convira", L"Convert", L"convirapsetup", {}, false, false);
}

bool RunMetronome(HWND owner) {
    return RunNamed(owner, L"Beatmark", L"", L"bmsetup", {}, false, false);
}

bool RunTuner(HWND owner) {
    return RunNamed(owner, L"Tunewell", L"", L"twsetup", {}, false, true);
}

bool RunTranscriber(HWND owner) {
    return RunNamed(owner, L"Notewise", L"", L"notewisesetup", {}, false, false);
}

bool RunMixer(HWND owner) {
    return RunNamed(owner, L"Trackmere", L"", L"trackmerepsetup", {}, false, true);
}

bool OpenInMixer(HWND owner, const WideString& argument) {
    return RunNamed(owner, L"Trackmere", L"", L"trackmerepsetup", argument, false, true);
}

bool StartSuiteProgram(const WideString& commandLine) {
    return RunProcessWaitIdle(commandLine, SW_SHOWNORMAL);
}

}  // namespace vesk
