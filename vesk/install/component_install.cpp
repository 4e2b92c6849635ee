#include "vesk/install/component_install.h"

#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>
#include <wincrypt.h>

#include <algorithm>
#include <tuple>

#include "vesk/controls/message_box.h"
#include "vesk/core/data_folders.h"
#include "vesk/core/file.h"
#include "vesk/core/folder.h"
#include "vesk/core/format.h"
#include "vesk/core/install_location.h"
#include "vesk/core/path.h"
#include "vesk/core/process.h"
#include "vesk/core/product.h"
#include "vesk/core/settings.h"
#include "vesk/core/shell.h"
#include "vesk/core/zip.h"
#include "vesk/install/code_signature.h"
#include "vesk/install/install_data_file.h"
#include "vesk/install/maker_servers.h"
#include "vesk/install/sibling_programs.h"
#include "vesk/net/http_client.h"

namespace vesk {
namespace {

constexpr DWORD SevenZipLimitMs = 3'600'000;
constexpr DWORD ComponentWaitMs = 10'000;
constexpr DWORD InstallerIdleMs = 120'000;
// Any two installs of components wait for each other, whichever component they are for.
constexpr wchar_t AnyInstallMutex[] = L"Global\\Orvik Software Component Install";

WideString ComponentKey(std::wstring_view id) {
    return Format(L"Software\\%s\\Components\\%s", MakerName, id);
}

bool CanWriteIn(const WideString& folder) {
    if (!CreateFolderPath(folder)) {
        return false;
    }
    const WideString probe = MakeUniqueFileName(folder, L".tmp");
    const UniqueKernelHandle file(CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                              FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    return static_cast<bool>(file);
}

/// The maker's name and its former one, under both of which components were shared.
constexpr std::wstring_view MakerNames[] = {MakerName, L"Orvik Tindra"};
constexpr DWORD ComponentFolderRetry = 3000;

ComponentFolderRoots SystemRoots() {
    return {ShellFolder(CSIDL_PROGRAM_FILES), ShellFolder(CSIDL_APPDATA)};
}

void RecordComponentPath(std::wstring_view id, const WideString& path, bool machineWide) {
    if (machineWide) {
        SettingsKey(HKEY_LOCAL_MACHINE, ComponentKey(id)).WriteString(L"Path", path);
    }
    SettingsKey(HKEY_CURRENT_USER, ComponentKey(id)).WriteString(L"Path", path);
}

// A zip that came with the program: beside it, among its bundled components, or in the folder it was installed in.
std::optional<WideString> FindBundledZip(std::wstring_view id) {
    const WideString folder = ExecutableFolder();
    const WideString installed = GetInstallerPath();
    for (const WideString& path :
         {JoinPath(folder, id, L".zip"), JoinPath(JoinPath(folder, L"components"), id, L".zip"),
          installed.empty() ? WideString() : JoinPath(installed, id, L".zip")}) {
        if (path.empty()) {
            continue;
        }
        if (FileExists(path)) {
            return path;
        }
    }
    return std::nullopt;
}

// Waits for the machine-wide lock of one component, and for the one of all components; false when cancelled.
bool AcquireInstallLocks(TaskContext& task, NamedMutex& component, NamedMutex& any) {
    for (NamedMutex* mutex : {&any, &component}) {
        while (!mutex->Acquire(50)) {
            if (task.IsCancelled()) {
                return false;
            }
        }
    }
    return true;
}

bool WaitForComponent(TaskContext& task, std::wstring_view id) {
    for (DWORD waited = 0; !GetComponentPath(id); waited += 300) {
        if (waited > ComponentWaitMs || task.Sleep(300) != WaitResult::Done) {
            return false;
        }
    }
    return true;
}

WideString InstallerParameters(bool quiet, std::wstring_view tag) {
    WideString parameters = Format(L"%s-instby %sVarnelo", quiet ? L"-LQUIET " : L"", tag);
    const WideString variants = ReadSettingString(L"Software", L"InstallerSVar");
    if (!variants.empty()) {
        parameters += L" -instsvar " + QuoteCommandArgument(variants);
    }
    const WideString reference = ReadSettingString(L"Software", L"RefData");
    if (!reference.empty()) {
        parameters += L" -instrefdata " + QuoteCommandArgument(reference);
    }
    return parameters;
}

// Starts a verified installer while its file is still held against writing, and waits until it is ready for input.
TaskResult StartInstaller(const VerifiedFile& installer, std::wstring_view tag, bool quiet) {
    wchar_t previous[4] = {};
    const bool wasQuiet = GetEnvironmentVariableW(L"LQUIET", previous, std::size(previous)) > 0;
    if (quiet) {
        SetEnvironmentVariableW(L"LQUIET", L"1");
    }
    const WideString parameters = InstallerParameters(quiet, tag);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_DDEWAIT;
    info.lpVerb = L"open";
    info.lpFile = installer.Path().c_str();
    info.lpParameters = parameters.c_str();
    info.nShow = quiet ? SW_SHOWNOACTIVATE : SW_SHOWNORMAL;
    const bool started = ShellExecuteExW(&info);
    const DWORD error = GetLastError();
    if (quiet) {
        SetEnvironmentVariableW(L"LQUIET", wasQuiet ? L"1" : nullptr);
    }
    if (!started) {
        return error == ERROR_CANCELLED ? TaskResult::Cancelled : TaskResult::Failed;
    }
    const UniqueKernelHandle process(info.hProcess);
    if (process) {
        WaitForInputIdle(process.get(), InstallerIdleMs);
    }
    return TaskResult::Done;
}

TaskResult DownloadFromHost(TaskContext& task, const WideString& host, std::wstring_view fileName,
                            const WideString& target) {
    if (host.empty()) {
        return TaskResult::Failed;
    }
    const TaskResult result = HttpDownloadFile(Format(L"http://%s/components/nl/%s", host, fileName), task, target);
    return result != TaskResult::Failed
               ? result
               : HttpDownloadFile(Format(L"http://%s/components/%s", host, fileName), task, target);
}

// Waits until the component that the started installer brings is recorded.
TaskResult InstallComponentDownload(TaskContext& task, std::wstring_view id, std::wstring_view displayName) {
    TaskResult result = DownloadAndStartInstaller(task, id, displayName, L"co");
    if (result == TaskResult::Done) {
        result = WaitForComponent(task, id) ? TaskResult::Done : TaskResult::Failed;
    }
    if (result == TaskResult::Done) {
        task.SetStatusText(L"Voltooid", 0);
    }
    task.SetProgress(1);
    return result;
}

/// The shared zip comes from the component server, else from the web server, into the shared folder, and goes once
/// it is unpacked.
bool InstallSharedZipComponent(TaskContext& task, std::wstring_view id, const MakerServers& servers) {
    bool machineWide = false;
    const WideString folder = ChooseSharedComponentFolder(machineWide);
    if (folder.empty()) {
        return false;
    }
    const WideString zip = JoinPath(folder, id, L".zip");
    TaskResult result = TaskResult::Failed;
    for (const WideString* host : {&servers.componentHost, &servers.webHost}) {
        if (host->empty()) {
            continue;
        }
        result = HttpDownloadFile(Format(L"http://%s/components/shared/%s.zip", *host, id), task, zip);
        if (result != TaskResult::Failed) {
            break;
        }
    }
    if (result == TaskResult::Done) {
        result = InstallDownloadedZipComponent(task, zip);
    }
    std::ignore = DeleteFileRetrying(zip, 500);
    return result == TaskResult::Done && GetComponentPath(id);
}

/// The last way: the browser downloads the installer, and the user runs it while the question waits.
bool InstallThroughBrowser(TaskContext& task, std::wstring_view id, const MakerServers& servers) {
    const WideString url =
        Format(L"http://%s/components/%s.exe", servers.webHost.empty() ? servers.componentHost : servers.webHost, id);
    if (OpenWithShell(url)) {
        const WideString text = Format(
            L"Een install-on-demand-component kon niet automatisch worden geïnstalleerd en "
            L"is gedownload met uw webbrowser.\r\n\r\nVind de downloadmap en open het "
            L"volgende bestand: %s.exe",
            id);
        while (!GetComponentPath(id) &&
               AskTwoChoices(GetActiveWindow(), text, L"Install-on-demand-onderdeel kan niet worden geïnstalleerd",
                             L"Doorgaan", L"Annuleer")) {
        }
    }
    if (GetComponentPath(id)) {
        return true;
    }
    task.ReportError(
        Format(L"Een installatie op aanvraag onderdeel kon niet automatisch geïnstalleerd worden. Start "
               L"het via de onderstaande URL en probeer het opnieuw.\r\n   %s",
               url));
    return false;
}

}  // namespace

// Fetches the installer from the component server, else from the main web server, and runs it once its signature
// is the maker's. A file from the component server that is not signed by the maker is fetched again from the web
// server.
TaskResult DownloadAndStartInstaller(TaskContext& task, std::wstring_view id, std::wstring_view displayName,
                                     std::wstring_view tag, RejectedInstaller rejected) {
    task.SetStatusText(L"Uitvoeren op aanvraag initialiseren...", 0);
    task.SetStatusText(Format(L"%s...", displayName.empty() ? id : displayName), 1);
    if (task.IsCancelled()) {
        return TaskResult::Cancelled;
    }
    if (!IsSafeComponentId(id) || !IsInternetConnected()) {
        return TaskResult::Failed;
    }
    const UniqueTempFolder folder;
    if (folder.Path().empty()) {
        return TaskResult::Failed;
    }
    const WideString fileName = WideString(id) + L".exe";
    const WideString target = JoinPath(folder.Path(), fileName);
    const MakerServers& servers = CurrentMakerServers();
    std::optional<VerifiedFile> installer;
    bool refused = false;
    TaskResult result = TaskResult::Failed;
    for (const WideString* host : {&servers.componentHost, &servers.webHost}) {
        result = DownloadFromHost(task, *host, fileName, target);
        if (result == TaskResult::Cancelled) {
            return result;
        }
        if (result != TaskResult::Done) {
            continue;
        }
        installer = FileSizeByName(target) > 0 ? VerifyComponentSignature(target) : std::nullopt;
        if (installer) {
            break;
        }
        refused = true;
        result = TaskResult::Failed;
        std::ignore = DeleteFileRetrying(target, 500);
    }
    if (!installer) {
        if (refused && rejected == RejectedInstaller::Report) {
            task.ReportError(
                L"Kan de installatie op aanvraag onderdeelhandtekening niet verifiëren. Neem contact op met "
                L"Orvik-ondersteuning.");
        }
        return TaskResult::Failed;
    }
    task.SetStatusText(L"Installatie op aanvraag uitvoeren", 0);
    return StartInstaller(*installer, tag, true);
}

bool IsSafeComponentId(std::wstring_view id) {
    return !id.empty() && id.find(L"..") == std::wstring_view::npos && std::ranges::none_of(id, [](wchar_t c) {
        return c < L' ' || std::wstring_view(L"\\/:\"*?<>|").find(c) != std::wstring_view::npos;
    });
}

WideString ChooseSharedComponentFolder(bool& machineWide) {
    const ComponentFolderRoots* overridden = ScopedComponentFolderRoots::Current();
    const ComponentFolderRoots roots = overridden ? *overridden : SystemRoots();
    for (const bool machine : {true, false}) {
        const WideString& root = machine ? roots.machine : roots.user;
        if (root.empty()) {
            continue;
        }
        const WideString folder = JoinPath(JoinPath(JoinPath(root, MakerName), L"Components"), L"Shared");
        if (CanWriteIn(folder)) {
            machineWide = machine;
            return folder;
        }
    }
    return {};
}

bool FileMatchesSha256(const WideString& path, std::wstring_view expectedHex) {
    if (expectedHex.size() != 64) {
        return false;
    }
    const UniqueKernelHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) {
        return false;
    }
    HCRYPTPROV provider = 0;
    if (!CryptAcquireContextW(&provider, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT)) {
        return false;
    }
    HCRYPTHASH hash = 0;
    uint8_t digest[32] = {};
    DWORD size = sizeof(digest);
    bool hashed = CryptCreateHash(provider, CALG_SHA_256, 0, 0, &hash);
    uint8_t buffer[65536];
    DWORD read = 0;
    while (hashed && ReadFile(file.get(), buffer, sizeof(buffer), &read, nullptr) && read > 0) {
        hashed = CryptHashData(hash, buffer, read, 0);
    }
    hashed = hashed && read == 0 && CryptGetHashParam(hash, HP_HASHVAL, digest, &size, 0);
    if (hash) {
        CryptDestroyHash(hash);
    }
    CryptReleaseContext(provider, 0);
    if (!hashed) {
        return false;
    }
    WideString actual;
    for (const uint8_t byte : digest) {
        actual += Format(L"%02x", byte);
    }
    return std::ranges::equal(actual, expectedHex, [](wchar_t a, wchar_t b) { return a == towlower(b); });
}

TaskResult InstallZipComponent(TaskContext& task, const WideString& zipPath) {
    const WideString id = ReplaceExtension(GetFileNamePart(zipPath), L"");
    if (!IsSafeComponentId(id)) {
        return TaskResult::Failed;
    }
    bool machineWide = false;
    const WideString folder = ChooseSharedComponentFolder(machineWide);
    if (folder.empty()) {
        return TaskResult::Failed;
    }
    const WideString destination = JoinPath(folder, id);
    const TaskResult result = ExtractZipToFolder(task, zipPath, destination);
    if (result != TaskResult::Done) {
        return result;
    }
    if (!FolderExists(destination)) {
        return TaskResult::Failed;
    }
    RecordComponentPath(id, destination, machineWide);
    return TaskResult::Done;
}

TaskResult InstallDownloadedZipComponent(TaskContext& task, const WideString& zipPath) {
    if (!FileMatchesSha256(zipPath, CurrentMakerServers().sharedZipSha256)) {
        task.ReportError(L"Het gedownloade onderdeel is niet het verwachte bestand en wordt niet geïnstalleerd.");
        return TaskResult::Failed;
    }
    return InstallZipComponent(task, zipPath);
}

TaskResult Run7Zip(TaskContext& task, std::wstring_view arguments) {
    const std::optional<WideString> unpacker = GetComponentPath(SevenZipComponent);
    if (!unpacker) {
        return task.IsCancelled() ? TaskResult::Cancelled : TaskResult::Failed;
    }
    // The empty password keeps the unpacker from asking for one; adding and deleting take no password.
    const bool takesPassword = !arguments.starts_with(L'a') && !arguments.starts_with(L'd');
    const WideString commandLine = Format(L"\"%s\"%s %s", *unpacker, takesPassword ? L" -p " : L"", arguments);
    std::optional<PipedProcess> process = SpawnWithPipes(commandLine, 0, 0);
    if (!process) {
        return TaskResult::Failed;
    }
    const WaitResult waited = task.WaitForHandle(process->process.get(), SevenZipLimitMs);
    if (waited != WaitResult::Done) {
        return waited == WaitResult::Cancelled ? TaskResult::Cancelled : TaskResult::Failed;
    }
    return process->ExitCode() == DWORD{0} ? TaskResult::Done : TaskResult::Failed;
}

TaskResult Extract7z(TaskContext& task, const WideString& archive, const WideString& destination) {
    return Run7Zip(task, Format(L"x -aoa -y \"%s\" -o\"%s\"", archive, destination));
}

namespace {

/// What an install finds already there.
enum class Present { Keep, Replace };

bool InstallComponentOnce(TaskContext& task, std::wstring_view id, std::wstring_view displayName, Present present) {
    const std::wstring_view name = displayName.empty() ? id : displayName;
    if (!IsSafeComponentId(id)) {
        task.ReportError(Format(L"\"%s\" is geen geldige naam van een onderdeel.", id));
        return false;
    }
    NamedMutex component(Format(L"Global\\%s", id));
    NamedMutex any(AnyInstallMutex);
    if (!AcquireInstallLocks(task, component, any)) {
        return false;
    }
    // Another process may have installed it while this one waited.
    if (present == Present::Keep && GetComponentPath(id)) {
        return true;
    }
    if (const std::optional<WideString> zip = FindBundledZip(id); zip && present == Present::Keep) {
        return InstallZipComponent(task, *zip) == TaskResult::Done && GetComponentPath(id);
    }
    const MakerServers& servers = CurrentMakerServers();
    if (!servers.HasComponentServer()) {
        task.ReportError(
            Format(L"Het onderdeel \"%s\" is niet geïnstalleerd. Deze versie van %s kent geen server "
                   L"waarvan het kan worden gedownload.",
                   name, ProductName));
        return false;
    }
    if (id == SharedZipComponentId) {
        return InstallSharedZipComponent(task, id, servers);
    }
    const TaskResult result = InstallComponentDownload(task, id, displayName);
    component.Release();
    any.Release();
    if (GetComponentPath(id)) {
        return true;
    }
    if (result == TaskResult::Cancelled || task.IsCancelled()) {
        return false;
    }
    return InstallThroughBrowser(task, id, servers);
}

}  // namespace

bool InstallComponent(TaskContext& task, std::wstring_view id, std::wstring_view displayName) {
    return InstallComponentOnce(task, id, displayName, Present::Keep);
}

bool UpdateComponentIfOutdated(TaskContext& task, std::wstring_view id) {
    // Without a version server nothing is ever outdated, and nothing is asked.
    if (CurrentMakerServers().versionHost.empty() || !IsSafeComponentId(id)) {
        return false;
    }
    auto installedVersion = [&]() -> std::optional<double> {
        for (const HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
            const SettingsKey key(root, ComponentKey(id));
            const WideString path = key.ReadString(L"Path");
            if (path.empty()) {
                continue;
            }
            if (!FileExists(path)) {
                return 0.0;
            }
            const WideString version = key.ReadString(L"Version");
            return version.empty() ? std::nullopt : std::optional<double>(_wtof(version.c_str()));
        }
        return 0.0;
    };
    const double installed = installedVersion().value_or(1.0);
    double available = 1.0;
    ByteString reply;
    const ByteString url =
        WideToUtf8(Format(L"http://%s/versions/components/%s_nl.txt", CurrentMakerServers().versionHost, id));
    if (HttpGet(url, task, reply, 2048, 17'048) == TaskResult::Done && reply.starts_with("HTTP/1.") &&
        reply.size() > 12 && reply.substr(9, 3) == "200") {
        const size_t found = reply.find("version=");
        if (found != ByteString::npos) {
            available = atof(reply.c_str() + found + 8);
        }
    }
    if (task.IsCancelled() || installed >= available || !InstallComponentOnce(task, id, {}, Present::Replace)) {
        return false;
    }
    const std::optional<double> now = installedVersion();
    return now ? *now >= available : GetComponentPath(id).has_value();
}

TaskResult InstallingComponentProvider::UpdateComponent(TaskContext& task, std::wstring_view id,
                                                        std::wstring_view displayName) {
    if (GetComponentPath(id)) {
        // A recorded component older than the one the version server lists is installed anew; one that came with
        // the program has no record and stays as it is. Until a new one is there the old one serves.
        const bool recorded =
            std::ranges::any_of(std::initializer_list<HKEY>{HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE},
                                [&](HKEY root) { return SettingsKey(root, ComponentKey(id)).ValueExists(L"Path"); });
        if (recorded) {
            std::ignore = UpdateComponentIfOutdated(task, id);
        }
        return TaskResult::Done;
    }
    if (InstallComponent(task, id, displayName)) {
        return TaskResult::Done;
    }
    return task.IsCancelled() ? TaskResult::Cancelled : TaskResult::Failed;
}

bool OtherMakerProgramsRemain() {
    const ComponentFolderRoots* overridden = ScopedComponentFolderRoots::Current();
    const ComponentFolderRoots roots = overridden ? *overridden : SystemRoots();
    for (const std::wstring_view maker : MakerNames) {
        StringList folders;
        if (!roots.machine.empty()) folders.push_back(JoinPath(roots.machine, maker));
        if (!roots.user.empty()) folders.push_back(JoinPath(JoinPath(roots.user, maker), L"Program Files"));
        for (const WideString& programs : folders) {
            for (const FolderEntry& entry : ListFolder(programs)) {
                if (entry.IsFolder() && !EqualsNoCase(GetFileNamePart(entry.path), L"Components")) return true;
            }
        }
    }
    return false;
}

void RemoveComponentRecords() {
    for (const HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        for (const std::wstring_view maker : MakerNames) {
            const SettingsKey makerKey(root, Format(L"Software\\%s", maker));
            if (!makerKey.Exists()) continue;
            makerKey.Child(L"Components").DeleteTree();
            if (makerKey.SubkeyNames().empty() && makerKey.ValueNames().empty()) makerKey.DeleteTree();
        }
    }
    const ComponentFolderRoots* overridden = ScopedComponentFolderRoots::Current();
    const ComponentFolderRoots roots = overridden ? *overridden : SystemRoots();
    for (const WideString& root : {roots.machine, roots.user}) {
        if (root.empty()) continue;
        for (const std::wstring_view maker : MakerNames) {
            const WideString makerFolder = JoinPath(root, maker);
            const WideString components = JoinPath(makerFolder, L"Components");
            if (IsFolderOfItsOwn(components)) (void)DeleteFolderTree(components, ComponentFolderRetry);
            RemoveDirectoryW(makerFolder.c_str());
        }
    }
}

}  // namespace vesk
