#include "vesk/install/installer.h"

#include <windows.h>
#include <iphlpapi.h>
#include <shellapi.h>

#include <algorithm>
#include <random>

#include "install_wizard.h"
#include "vesk/controls/message_box.h"
#include "vesk/core/command_line.h"
#include "vesk/core/data_folders.h"
#include "vesk/core/date_time.h"
#include "vesk/core/dynamic_library.h"
#include "vesk/core/file.h"
#include "vesk/core/folder.h"
#include "vesk/core/format.h"
#include "vesk/core/notify_window.h"
#include "vesk/core/path.h"
#include "vesk/core/product.h"
#include "vesk/core/settings.h"
#include "vesk/core/shell.h"
#include "vesk/core/system_info.h"
#include "vesk/core/zip.h"
#include "vesk/gen/command_use_table.h"
#include "vesk/install/code_signature.h"
#include "vesk/install/crash_report.h"
#include "vesk/install/file_types.h"
#include "vesk/install/maker_servers.h"
#include "vesk/install/related_programs.h"
#include "vesk/install/shortcuts.h"
#include "vesk/install/suite_launcher.h"
#include "vesk/install/suite_shell.h"
#include "vesk/install/toast_notifications.h"
#include "vesk/net/install_reference.h"

namespace vesk {
namespace {

constexpr wchar_t InstanceClass[] = L"OrvikSoftware_InstanceInst";
constexpr wchar_t BootstrapClass[] = L"OrvikSoftware_InstanceBoot";
constexpr wchar_t ExecutableName[] = L"varnelo.exe";
constexpr wchar_t ResumeKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
constexpr wchar_t ResumeValue[] = L"VarneloInstall";
constexpr wchar_t UninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Varnelo";
/// What the setup carries beside the data file for the program's own folder: components, the instrument bank.
constexpr wchar_t CompanionZip[] = L"companion.zip";
constexpr DWORD DataOpenBudget = 2000;
constexpr DWORD ExecutableCopyBudget = 3000;
constexpr DWORD SetupCopyBudget = 1000;
constexpr size_t MaxArgumentLength = 259;

WideString ProgramPath(const InstallFolder& folder) {
    return JoinPath(folder.path, ExecutableName);
}

/// Eight bytes from the tick count and the first adapter's address, in Base64 with "+" and "/" made "0".
WideString CreateInstallationId() {
    uint8_t address[6] = {};
    const DynamicLibrary helper = DynamicLibrary::System(L"iphlpapi.dll");
    if (const auto getAdapters = helper.Find<ULONG WINAPI(PIP_ADAPTER_INFO, PULONG)>("GetAdaptersInfo")) {
        ULONG size = 0;
        getAdapters(nullptr, &size);
        std::vector<uint8_t> buffer(std::max<ULONG>(size, sizeof(IP_ADAPTER_INFO)));
        const auto* adapter = reinterpret_cast<PIP_ADAPTER_INFO>(buffer.data());
        size = static_cast<ULONG>(buffer.size());
        if (getAdapters(reinterpret_cast<PIP_ADAPTER_INFO>(buffer.data()), &size) == NO_ERROR &&
            adapter->AddressLength >= 6) {
            std::copy_n(adapter->Address, 6, address);
        }
    }
    if (std::all_of(std::begin(address), std::end(address), [](uint8_t byte) { return byte == 0; })) {
        std::random_device device;
        const uint32_t v = device();
        const uint32_t w = device();
        for (int i = 0; i < 4; ++i) address[i] = static_cast<uint8_t>(v >> (8 * i));
        address[4] = static_cast<uint8_t>(w);
        address[5] = static_cast<uint8_t>(w >> 8);
    }
    const uint32_t ticks = (GetTickCount() / 256) % 65536;
    const uint8_t bytes[8] = {static_cast<uint8_t>(ticks),
                              static_cast<uint8_t>(ticks >> 8),
                              address[5],
                              address[4],
                              address[3],
                              address[2],
                              address[1],
                              address[0]};
    constexpr wchar_t Alphabet[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    WideString id;
    for (size_t i = 0; i < 8; i += 3) {
        const size_t count = std::min<size_t>(3, 8 - i);
        uint32_t group = 0;
        for (size_t j = 0; j < 3; ++j) group = group << 8 | (j < count ? bytes[i + j] : 0);
        for (size_t j = 0; j <= count; ++j) id += Alphabet[(group >> (18 - 6 * j)) & 63];
    }
    std::ranges::replace(id, L'+', L'0');
    std::ranges::replace(id, L'/', L'0');
    return id;
}

void RecordSetupCopy(const WideString& installer, const InstallFolder& folder) {
    const WideString copy = JoinPath(folder.path, SetupCopyName());
    if (!EqualsNoCase(installer, copy)) (void)CopyFileRetrying(installer, copy, SetupCopyBudget);
    const SettingsKey software = SettingsKey::Machine(sections::Software);
    const WideString current = software.ReadString(L"Installer");
    if (current.empty()) {
        software.WriteString(L"Installer", copy);
        return;
    }
    if (EqualsNoCase(current, copy)) return;
    const WideString previous = software.ReadString(L"PreviousInstaller");
    if (!previous.empty() && GetFileTitle(previous).ends_with(Format(L"_v%s", ProductVersion))) {
        software.DeleteValue(L"PreviousInstaller");
    } else {
        software.WriteString(L"PreviousInstaller", current);
    }
    software.WriteString(L"Installer", copy);
}

void SetInstallResumeEntry(const WideString& installer) {
    SettingsKey(HKEY_CURRENT_USER, ResumeKey).WriteString(ResumeValue, QuoteArgument(installer));
}

void ClearInstallResumeEntry() {
    SettingsKey(HKEY_CURRENT_USER, ResumeKey).DeleteValue(ResumeValue);
}

/// The window that stands for a running installation, brought forward; true when there was one.
bool BringRunningInstallerForward(bool bootstrap) {
    HWND running = FindWindowW(InstanceClass, ProductName);
    if (!running && !bootstrap) running = FindWindowW(BootstrapClass, ProductName);
    if (!running) return false;
    const HWND shown = reinterpret_cast<HWND>(GetWindowLongPtrW(running, GWLP_USERDATA));
    if (shown && IsWindow(shown)) SetForegroundWindow(shown);
    return true;
}

/// The folder checked, the product's questions asked; false when the installation is not to start.
bool PrepareInstallation(const InstalledProduct& product, const InstallFolder& folder, HWND owner) {
    if (!FolderExists(folder.path)) {
        ShowErrorBox(L"Doorgaan", L"Installatiefout", owner,
                     L"Om software te installeren moet u ingelogd zijn als Administrator van deze computer. Als dit "
                     L"niet lukt, vraag dan de beheerder van uw computer om in te loggen en voer het "
                     L"installatiebestand opnieuw uit.");
        return false;
    }
    SettingsKey::User(sections::UsageStatsChoice).WriteInt(L"llinad", IsMemberOfAdministrators() ? 1 : 0);
    if (product.confirmInstall && !product.confirmInstall(owner)) return false;
    RemoveSuiteDesktopShortcuts(ProgramPath(folder));
    RemoveNumberedSuiteShortcuts();
    CleanUpSuiteRegistrations();
    return true;
}

}  // namespace

void StoreInstallerArguments(const StringList& arguments) {
    const SettingsKey software = SettingsKey::User(sections::Software);
    if (const WideString variants = InstallerArgument(arguments, L"-instsvar"); !variants.empty()) {
        software.WriteString(L"InstallerSVar", variants);
    }
    const WideString reference = InstallerArgument(arguments, L"-instrefdata");
    if (!reference.empty() && software.ReadString(L"RefData").empty()) software.WriteString(L"RefData", reference);
}

WideString InstallerArgument(const StringList& arguments, std::wstring_view option) {
    for (size_t i = 1; i + 1 < arguments.size(); ++i) {
        if (arguments[i] == option) return arguments[i + 1].substr(0, MaxArgumentLength);
    }
    return {};
}

InstallThread::InstallThread(const InstalledProduct& product, StringList arguments, InstallFolder folder)
    : product_(product),
      arguments_(std::move(arguments)),
      folder_(std::move(folder)),
      thread_("Install", [this](TaskContext& task) { status_ = Run(task); }) {}

bool InstallThread::Start() {
    status_ = InstallStatus::Running;
    return thread_.Start(THREAD_PRIORITY_LOWEST);
}

void InstallThread::Wait() {
    if (thread_.Handle()) WaitForSingleObject(thread_.Handle(), INFINITE);
}

InstallStatus InstallThread::Run(TaskContext& task) {
    SettingsKey::Machine({}).OpenToAllUsers();
    if (folder_.path.empty() || !FolderExists(folder_.path)) return InstallStatus::NoFolder;
    const WideString dataPath = InstallerArgument(arguments_, L"-instdata");
    if (dataPath.empty()) return InstallStatus::MissingData;
    const UniqueKernelHandle data =
        CreateFileRetrying(dataPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING, DataOpenBudget);
    if (!data) return InstallStatus::MissingData;

    // The whole file is checked before anything of an installation already there is overwritten.
    const std::optional<InstallDataTable> table = ReadInstallDataTable(data.get(), product_.files.size());
    if (!table) return InstallStatus::Corrupt;
    if (const InstallStatus sum = CheckInstallDataSum(data.get(), *table, task); sum != InstallStatus::Done) return sum;

    const WideString program = ProgramPath(folder_);
    if (!EqualsNoCase(ExecutablePath(), program) &&
        !CopyFileRetrying(ExecutablePath(), program, ExecutableCopyBudget)) {
        return InstallStatus::WriteFailed;
    }
    const WideString shared = CreateSharedDataFolder();
    if (const InstallStatus copied = CopyInstallData(data.get(), *table, product_.files, folder_.path, shared, task);
        copied != InstallStatus::Done) {
        return copied;
    }
    const WideString companion = JoinPath(GetFolderPart(dataPath), CompanionZip);
    if (FileExists(companion) && ExtractZipToFolder(task, companion, folder_.path) != TaskResult::Done) {
        return InstallStatus::WriteFailed;
    }
    if (task.IsCancelled()) return InstallStatus::Running;

    SettingsKey::User(sections::Settings).WriteString(L"InstallerPath", folder_.path);
    SettingsKey::Machine(sections::Settings).WriteString(L"InstallerPath", folder_.path);
    FinishInstallation();
    // Which download this installation came from, asked once; a build without the service asks nothing.
    const WideString& referenceHost = CurrentMakerServers().referenceHost;
    if (!referenceHost.empty() && SettingsKey::User(sections::Software).ReadString(L"RefData").empty()) {
        (void)QueryInstallRefData(task, WideToUtf8(referenceHost));
    }
    return InstallStatus::Done;
}

void InstallThread::FinishInstallation() {
    const WideString program = ProgramPath(folder_);
    // A crash is reported by the program itself, not by the system.
    if (IsVistaOrLater()) (void)ExcludeFromErrorReporting();
    // Before the shortcuts, which carry the activator's class id.
    RegisterToastActivator(program);
    // The launcher lists the maker's programs; it is worth a place on the desktop only when they can be fetched.
    if (CurrentMakerServers().HasComponentServer()) CreateSuiteDesktopShortcut(program);
    CreateStartMenuShortcut(program);
    CreateDesktopShortcut(program);

    const SettingsKey user = SettingsKey::User(sections::Settings);
    const WideString previous = user.ReadString(L"CurrentVersion");
    const bool otherVersion = !previous.empty() && previous != ProductVersion;
    if (otherVersion) {
        SettingsKey::User(sections::UsageStats).DeleteTree();
        SettingsKey::User(sections::UsageStatsChoice).DeleteTree();
    }
    const WideString installer = InstallerArgument(arguments_, L"-installer");
    if (!installer.empty()) {
        SettingsKey::Machine(sections::Settings).WriteString(L"InstallerName", ToLower(GetFileTitle(installer)));
    }
    if (!RegisterUrlProtocol(HKEY_LOCAL_MACHINE, program)) (void)RegisterUrlProtocol(HKEY_CURRENT_USER, program);
    if (product_.setUpAfterInstall) product_.setUpAfterInstall();
    RegisterSuiteIntegration();

    const SettingsKey software = SettingsKey::User(sections::Software);
    software.DeleteValue(L"ShowSurvey");
    software.DeleteValue(L"ShowSurveyNow");
    const TimeValue now = CurrentTime();
    user.WriteInt(L"InstallDate", now);
    if (user.ReadInt64(L"InstallDateFirst") == 0) user.WriteInt(L"InstallDateFirst", now);
    for (const wchar_t* counter : {L"RunsSinceLastInstall", L"MinutesRunSinceLastInstall", L"FirstRunDurationSeconds"})
        user.WriteInt(counter, 0);
    SettingsKey::User(L"RDF").DeleteTree();
    DeleteSuiteUsage();
    if (otherVersion) user.WriteString(L"PreviousVersion", previous);
    user.WriteString(L"CurrentVersion", ProductVersion);

    if (!installer.empty()) RecordSetupCopy(installer, folder_);
    if (const WideString by = InstallerArgument(arguments_, L"-instby"); !by.empty()) {
        software.WriteString(L"InstalledBy", by);
        StoreInstallerArguments(arguments_);
    } else {
        software.DeleteValue(L"InstalledBy");
    }
    if (software.ReadString(L"IID").empty()) software.WriteString(L"IID", CreateInstallationId());
    WriteUninstallEntry(program,
                        Format(folder_.perUser ? L"\"%s\" -uninstall -usermode" : L"\"%s\" -uninstall", program));
}

void WriteUninstallEntry(const WideString& executable, const WideString& command) {
    const InstallFolder folder{GetFolderPart(executable)};
    const uint64_t bytes = FolderSizeBytes(folder.path) + FolderSizeBytes(CreateSharedDataFolder());
    const WideString version(ProductVersion);
    const size_t dot = version.find(L'.');
    const auto write = [&](HKEY root) {
        const SettingsKey entry(root, UninstallKey);
        entry.WriteString(L"DisplayName", L"Varnelo Dovevirorazedozerivid");
        entry.WriteString(L"Publisher", MakerName);
        entry.WriteString(L"UninstallString", command);
        entry.WriteString(L"DisplayIcon", executable);
        entry.WriteString(L"Version", version);
        entry.WriteString(L"DisplayVersion", version);
        entry.WriteDword(L"EstimatedSize", static_cast<uint32_t>(std::min<uint64_t>(bytes / 1024, UINT32_MAX)));
        entry.WriteString(L"VersionMajor", version.substr(0, dot));
        entry.WriteString(L"VersionMinor", dot == WideString::npos ? L"" : version.substr(dot + 1));
        entry.WriteString(L"InstallLocation", folder.path);
        // The maker's pages are named only when the build knows the web server.
        if (!Hosts().web.empty()) {
            entry.WriteString(L"URLInfoAbout", Hosts().web + L"/viruruzi/nl/support.html");
            entry.WriteString(L"URLUpdateInfo", Hosts().web + L"/viruruzi/nl/index.html");
        }
        return entry.ReadString(L"UninstallString") == command;
    };
    if (!write(HKEY_LOCAL_MACHINE)) write(HKEY_CURRENT_USER);
}

void RemoveUninstallEntry() {
    for (const HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) SettingsKey(root, UninstallKey).DeleteTree();
}

bool LaunchAsShellUser(const WideString& file, const WideString& arguments, int showCommand) {
    if (!FileExists(file)) return false;
    // The program starts in its own folder: one inherited from this process, such as the setup program's temporary
    // folder, could not be removed while the program runs.
    const WideString folder = GetFolderPart(file);
    WideString commandLine = QuoteArgument(file);
    if (!arguments.empty()) commandLine += L" " + arguments;
    using CreateWithToken =
        BOOL WINAPI(HANDLE, DWORD, LPCWSTR, LPWSTR, DWORD, LPVOID, LPCWSTR, LPSTARTUPINFOW, LPPROCESS_INFORMATION);
    static const DynamicLibrary advapi = DynamicLibrary::System(L"advapi32.dll");
    const auto createWithToken = advapi.Find<CreateWithToken>("CreateProcessWithTokenW");
    DWORD shellProcess = 0;
    if (const HWND shell = GetShellWindow()) GetWindowThreadProcessId(shell, &shellProcess);
    if (createWithToken && shellProcess != 0 && !IsRunningUnderWine()) {
        const UniqueKernelHandle process(OpenProcess(MAXIMUM_ALLOWED, FALSE, shellProcess));
        HANDLE token = nullptr;
        HANDLE primary = nullptr;
        if (process && OpenProcessToken(process.get(), TOKEN_ASSIGN_PRIMARY | TOKEN_DUPLICATE | TOKEN_QUERY, &token)) {
            const UniqueKernelHandle shellToken(token);
            if (DuplicateTokenEx(token, MAXIMUM_ALLOWED, nullptr, SecurityImpersonation, TokenPrimary, &primary)) {
                const UniqueKernelHandle userToken(primary);
                STARTUPINFOW startup = {sizeof startup};
                startup.dwFlags = STARTF_USESHOWWINDOW;
                startup.wShowWindow = static_cast<WORD>(showCommand);
                PROCESS_INFORMATION started = {};
                if (createWithToken(primary, 0, file.c_str(), commandLine.data(), 0, nullptr, folder.c_str(), &startup,
                                    &started)) {
                    if (showCommand == SW_SHOWNORMAL) AllowSetForegroundWindow(started.dwProcessId);
                    CloseHandle(started.hThread);
                    CloseHandle(started.hProcess);
                    return true;
                }
            }
        }
    }
    SHELLEXECUTEINFOW execute = {sizeof execute};
    execute.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    execute.lpVerb = L"open";
    execute.lpFile = file.c_str();
    execute.lpParameters = arguments.empty() ? nullptr : arguments.c_str();
    execute.lpDirectory = folder.c_str();
    execute.nShow = showCommand;
    return ShellExecuteExW(&execute) != 0;
}

SetupStart StartVerifiedSetup(const WideString& path, PROCESS_INFORMATION* started) {
    const std::optional<VerifiedFile> verified = VerifyComponentSignature(path);
    if (!verified) return SetupStart::NotSigned;
    STARTUPINFOW startup = {sizeof startup};
    PROCESS_INFORMATION process = {};
    WideString commandLine = QuoteArgument(verified->Path());
    if (!CreateProcessW(verified->Path().c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        return SetupStart::Failed;
    }
    if (started) {
        *started = process;
    } else {
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    return SetupStart::Started;
}

bool CanRunVerifiedSetups() {
    return std::ranges::any_of(CurrentMakerServers().publisherNames,
                               [](const WideString& name) { return !name.empty(); });
}

void ShowSetupUnavailable(HWND owner, std::wstring_view what) {
    ShowInfoMessage(owner, Format(L"%s is niet beschikbaar in deze versie van %s.", what, ProductName), ProductName);
}

bool RunVerifiedSetup(HWND owner, const WideString& path) {
    if (!CanRunVerifiedSetups()) {
        ShowSetupUnavailable(owner, L"Een installatieprogramma uitvoeren");
        return false;
    }
    switch (StartVerifiedSetup(path)) {
        case SetupStart::Started:
            return true;
        case SetupStart::NotSigned:
            ShowErrorMessage(owner,
                             Format(L"Het installatieprogramma \"%s\" is niet door %s ondertekend en wordt niet "
                                    L"uitgevoerd.",
                                    GetFileNamePart(path), MakerName),
                             L"Installatiefout");
            return false;
        case SetupStart::Failed:
            break;
    }
    ShowErrorMessage(owner, L"Het installatieprogramma kon niet worden uitgevoerd.", L"Installatiefout");
    return false;
}

void ShowInstallError(InstallStatus status, HWND owner) {
    const wchar_t* text = nullptr;
    switch (status) {
        case InstallStatus::Done:
        case InstallStatus::Refused:
            return;
        case InstallStatus::MissingData:
            text =
                L"Het installatieprogramma ontbreekt gegevensbestanden.\r\n\r\nDownload en voer het "
                L"installatieprogramma opnieuw uit.";
            break;
        case InstallStatus::NoFolder:
            text =
                L"De toepassingsmap kon niet gemaakt worden.\r\n\r\nSluit alle andere toepassingen af en voer het "
                L"installatieprogramma opnieuw uit.";
            break;
        case InstallStatus::WriteFailed:
            text =
                L"Een toepassingsbestand kon niet worden geschreven.\r\n\r\nSluit alle andere toepassingen af en "
                L"voer het installatieprogramma opnieuw uit.";
            break;
        case InstallStatus::Corrupt:
            text =
                L"Installatiebestand corrupt.\n\nEen controlesomfout is gedetecteerd in uw installatiebestand, "
                L"download en installeer bestand opnieuw.";
            break;
        default:
            text =
                L"Er is een onbekende fout opgetreden.\r\n\r\nDownload en voer het installatieprogramma opnieuw "
                L"uit.";
    }
    ShowErrorBox(L"Doorgaan", L"Installatiefout", owner, text);
}

namespace {

/// The reminder is scheduled by the installed program, as the user who is logged on, and not by this elevated copy.
void StartScheduledTaskInstall(const InstallFolder& folder) {
    LaunchAsShellUser(ProgramPath(folder), L"-installsched", SW_HIDE);
}

}  // namespace

int RunInstaller(const InstalledProduct& product, const StringList& arguments, bool bootstrap) {
    if (BringRunningInstallerForward(bootstrap)) return static_cast<int>(InstallStatus::Refused);
    HiddenWindow instance(InstanceClass, ProductName, HiddenWindow::Kind::TopLevel,
                          [](UINT, WPARAM, LPARAM) { return std::optional<LRESULT>(); });
    const SettingsKey software = SettingsKey::User(sections::Software);
    if (!bootstrap) software.DeleteValue(L"InstallerDomain");
    const bool quiet = GetEnvironmentVariableW(L"LQUIET", nullptr, 0) > 0;
    if (bootstrap) {
        void* window = nullptr;
        if (swscanf(InstallerArgument(arguments, L"-bootstrap").c_str(), L"%p", &window) == 1) {
            SetWindowLongPtrW(instance.Handle(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
        }
    }
    software.DeleteValue(L"SVar");
    CommandUseTable::DeleteUsageCountsFile();
    SettingsKey::Machine({}).OpenToAllUsers();
    if (product.closeRunningInstances) product.closeRunningInstances();

    const InstallFolder folder = DetermineInstallFolder();
    InstallThread thread(product, arguments, folder);
    if (bootstrap || quiet) {
        if (!PrepareInstallation(product, folder, nullptr)) return static_cast<int>(InstallStatus::Refused);
        if (!thread.Start()) return static_cast<int>(InstallStatus::Running);
        thread.Wait();
        if (thread.Status() != InstallStatus::Done) {
            if (!bootstrap) ShowInstallError(thread.Status(), nullptr);
            return static_cast<int>(thread.Status());
        }
        StartScheduledTaskInstall(folder);
        if (!quiet) LaunchAsShellUser(ProgramPath(folder), {}, SW_SHOWNORMAL);
        return 0;
    }

    const WideString installer = InstallerArgument(arguments, L"-installer");
    if (!installer.empty()) SetInstallResumeEntry(installer);
    InstallWizard wizard(product, thread, folder, instance.Handle());
    const InstallStatus result = wizard.Run([&](HWND owner) { return PrepareInstallation(product, folder, owner); });
    if (!wizard.Started() || result != InstallStatus::Done) {
        ClearInstallResumeEntry();
        return static_cast<int>(wizard.Started() ? result : InstallStatus::Refused);
    }
    ClearInstallResumeEntry();
    StartRelatedInstallProcess(ProgramPath(folder));
    STARTUPINFOW startup = {sizeof startup};
    GetStartupInfoW(&startup);
    LaunchAsShellUser(ProgramPath(folder), {},
                      (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : SW_SHOWNORMAL);
    StartScheduledTaskInstall(folder);
    return 0;
}

}  // namespace vesk
