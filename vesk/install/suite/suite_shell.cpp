#include "vesk/install/suite_shell.h"

#include <windows.h>

#include <shlobj.h>

#include "pictures/suite.h"
#include "vesk/core/com.h"
#include "vesk/core/data_folders.h"
#include "vesk/core/date_time.h"
#include "vesk/core/file.h"
#include "vesk/core/folder.h"
#include "vesk/core/format.h"
#include "vesk/core/install_location.h"
#include "vesk/core/path.h"
#include "vesk/core/product.h"
#include "vesk/core/settings.h"
#include "vesk/core/system_info.h"
#include "vesk/install/component_install.h"
#include "vesk/install/maker_servers.h"
#include "vesk/install/shell_menu_package.h"
#include "vesk/install/sibling_programs.h"
#include "vesk/install/suite_catalogue.h"
#include "vesk/install/suite_records.h"

namespace vesk {
namespace {

constexpr wchar_t UnhandledTypeName[] = L"Niet-afgehandelde Extensie Handler Vinder";
constexpr wchar_t ShellIcon[] = L"%SystemRoot%\\system32\\shell32.dll,19";
constexpr wchar_t SuiteFolderName[] = L"Orvik Software Suite";
constexpr std::wstring_view OpenedByDefault[] = {L"pdf", L"docx", L"doc", L"xls", L"xlsx", L"rtf", L"csv", L"pptx"};

// Parts of a key that may be deleted: never empty, never a way up or aside.
bool IsKeyPart(std::wstring_view part) {
    return IsSafeComponentId(part) && part.find(L' ') == std::wstring_view::npos;
}

SettingsKey Classes(HKEY root, std::wstring_view rest) {
    return SettingsKey(root, L"Software\\Classes\\" + WideString(rest));
}

/// The installed program, which is not the running one while an installer or an uninstaller's copy runs.
WideString InstalledExecutable() {
    const WideString installed = GetInstallerPath();
    return JoinPath(installed.empty() ? ExecutableFolder() : installed, L"varnelo.exe");
}

SuiteShellFolders Folders() {
    if (const SuiteShellFolders* overridden = ScopedSuiteShellFolders::Current()) {
        return *overridden;
    }
    return {ShellFolder(CSIDL_COMMON_PROGRAMS), ShellFolder(CSIDL_PROGRAMS), ShellFolder(CSIDL_PROFILE),
            ShellFolder(CSIDL_FAVORITES), InstalledExecutable()};
}

StringList Extensions(std::wstring_view list) {
    StringList extensions;
    for (size_t start = 0; start < list.size();) {
        const size_t end = std::min(list.find(L' ', start), list.size());
        if (end > start) {
            extensions.emplace_back(list.substr(start, end - start));
        }
        start = end + 1;
    }
    return extensions;
}

WideString TypeOf(HKEY root, std::wstring_view extension) {
    return Classes(root, Format(L".%s", extension)).ReadString({});
}

// The type of an extension; when none is known and `create` is set, "<ext>file" becomes this user's.
WideString FindFileType(std::wstring_view extension, bool create) {
    for (const HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        if (WideString type = TypeOf(root, extension); !type.empty()) {
            return type;
        }
    }
    const WideString choice =
        SettingsKey(
            HKEY_CURRENT_USER,
            Format(L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.%s\\UserChoice", extension))
            .ReadString(L"Progid");
    if (!choice.empty() && choice.find(L"Applications\\") == WideString::npos && IsKeyPart(choice) &&
        (Classes(HKEY_CURRENT_USER, choice).Exists() || Classes(HKEY_LOCAL_MACHINE, choice).Exists())) {
        return choice;
    }
    if (!create) {
        return {};
    }
    const WideString type = Format(L"%sfile", extension);
    Classes(HKEY_CURRENT_USER, Format(L".%s", extension)).WriteString({}, type);
    return type;
}

bool EitherHas(std::wstring_view path, std::wstring_view value = {}) {
    return !Classes(HKEY_CURRENT_USER, path).ReadString(value).empty() ||
           !Classes(HKEY_LOCAL_MACHINE, path).ReadString(value).empty();
}

bool EitherExists(std::wstring_view path) {
    return Classes(HKEY_CURRENT_USER, path).Exists() || Classes(HKEY_LOCAL_MACHINE, path).Exists();
}

HKEY VerbRoot() {
    return ReadSettingBool(sections::Settings, L"InstalledByAdmin", false) ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

// Another program's icon stays: only the one written here is removed.
void DeleteOwnIcon(HKEY root, const WideString& type) {
    const SettingsKey icon = Classes(root, type + L"\\DefaultIcon");
    if (icon.ReadString({}) == ShellIcon) {
        icon.DeleteTree();
    }
}

bool HasSubkeys(HKEY root, const WideString& path) {
    return !Classes(root, path).SubkeyNames().empty();
}

/// A type that the registration made for an extension nobody handled ("<ext>file" in this user's classes) goes again
/// once nothing is left in it, and with it the extension's empty key; what another program added keeps them.
void ForgetCreatedType(std::wstring_view extension) {
    const WideString type = Format(L"%sfile", extension);
    const WideString current = TypeOf(HKEY_CURRENT_USER, extension);
    if (!current.empty() && current != type) return;
    const SettingsKey typeKey = Classes(HKEY_CURRENT_USER, type);
    const SettingsKey shell = typeKey.Child(L"Shell");
    if (shell.Exists() && shell.SubkeyNames().empty() && shell.ValueNames().size() <= 1 &&
        (shell.ReadString({}).empty() || shell.ReadString({}) == L"open")) {
        shell.DeleteTree();
    }
    const WideString name = typeKey.ReadString({});
    if (typeKey.Exists() && (!typeKey.SubkeyNames().empty() || typeKey.ValueNames().size() > 1 ||
                             (!name.empty() && name != UnhandledTypeName))) {
        return;
    }
    typeKey.DeleteTree();
    const SettingsKey extensionKey = Classes(HKEY_CURRENT_USER, Format(L".%s", extension));
    if (!extensionKey.Exists()) return;
    extensionKey.DeleteValue({});
    if (extensionKey.ValueNames().empty() && extensionKey.SubkeyNames().empty()) extensionKey.DeleteTree();
}

void DeleteVerbIfCommand(HKEY root, const WideString& type, std::wstring_view verbKey, const WideString& command) {
    const SettingsKey verb = Classes(root, Format(L"%s\\Shell\\%s", type, verbKey));
    if (verb.Child(L"command").ReadString({}) == command) {
        verb.DeleteTree();
    }
}

bool CreateShellLink(const WideString& link, const WideString& target, const WideString& arguments,
                     const WideString& description, const WideString& iconFile, int iconIndex) {
    const ComScope com;
    IShellLinkW* shellLink = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&shellLink)))) {
        return false;
    }
    shellLink->SetPath(target.c_str());
    if (!arguments.empty()) shellLink->SetArguments(arguments.c_str());
    if (!description.empty()) shellLink->SetDescription(description.c_str());
    if (!iconFile.empty()) shellLink->SetIconLocation(iconFile.c_str(), iconIndex);
    IPersistFile* file = nullptr;
    bool saved = SUCCEEDED(shellLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)));
    if (saved) {
        saved = SUCCEEDED(file->Save(link.c_str(), TRUE));
        file->Release();
    }
    shellLink->Release();
    if (saved) SHChangeNotify(SHCNE_CREATE, SHCNF_PATHW, link.c_str(), nullptr);
    return saved;
}

void CreateExtFindShortcuts(const WideString& folder, const WideString& executable) {
    for (const SuiteShortcut& row : CurrentSuiteCatalogue().shortcuts) {
        if (!IsKeyPart(row.key)) continue;
        CreateShellLink(JoinPath(folder, row.name, L".lnk"), executable, Format(L"-extfind %s", row.key),
                        Format(L"Snelle Installatie op aanvraag %s", row.name), L"shell32.dll", 19);
    }
}

void RegisterFileTypes(const WideString& executable) {
    for (const SuiteFileType& row : CurrentSuiteCatalogue().fileTypes) {
        if (row.keep || !IsKeyPart(row.extension) || !IsKeyPart(row.key) || IsSuiteProgramRegistered(row.key)) {
            continue;
        }
        const WideString type = FindFileType(row.extension, true);
        if (!IsKeyPart(type)) continue;
        if (!EitherHas(type)) Classes(HKEY_CURRENT_USER, type).WriteString({}, UnhandledTypeName);
        if (!EitherHas(type + L"\\shell") && !EitherExists(type + L"\\shell\\open")) {
            Classes(HKEY_CURRENT_USER, type + L"\\shell\\open\\command")
                .WriteString({}, SuiteExtFindCommand(executable, row.key));
            Classes(HKEY_CURRENT_USER, type + L"\\DefaultIcon").WriteString({}, ShellIcon);
        }
    }
}

void RegisterVerbs(const WideString& executable) {
    const HKEY root = VerbRoot();
    for (const SuiteShellVerb& row : CurrentSuiteCatalogue().verbs) {
        if (!IsKeyPart(row.verbKey) || !IsKeyPart(row.key) || IsSuiteProgramRegistered(row.key)) continue;
        for (const WideString& extension : Extensions(row.extensions)) {
            if (!IsKeyPart(extension)) continue;
            const WideString type = FindFileType(extension, true);
            const SettingsKey verb =
                Classes(root, Format(L"SystemFileAssociations\\.%s\\Shell\\%s", extension, row.verbKey));
            verb.WriteString({}, row.text);
            verb.Child(L"command").WriteString({}, SuiteExtFindCommand(executable, row.key));
            if (!IsKeyPart(type)) continue;
            const bool documentType = std::ranges::any_of(
                OpenedByDefault, [&](std::wstring_view listed) { return EqualsNoCase(listed, extension); });
            if (!EitherHas(type + L"\\shell") && documentType) {
                Classes(HKEY_CURRENT_USER, type + L"\\Shell").WriteString({}, L"open");
            } else if (!EitherHas(type + L"\\DefaultIcon")) {
                Classes(HKEY_CURRENT_USER, type + L"\\DefaultIcon").WriteString({}, ShellIcon);
            }
        }
    }
}

void DeleteShortcutFolder(const WideString& folder) {
    if (folder.empty() || !FolderExists(folder)) return;
    // Only the shortcuts written here, then the folder when nothing else is left in it.
    for (const SuiteShortcut& row : CurrentSuiteCatalogue().shortcuts) {
        DeleteFileW(JoinPath(folder, row.name, L".lnk").c_str());
    }
    RemoveDirectoryW(folder.c_str());
}

}  // namespace

WideString SuiteExtFindCommand(std::wstring_view executable, std::wstring_view key) {
    return Format(L"%s -extfind %s \"%%L\"", QuoteCommandArgument(executable), key);
}

void RegisterSuiteIntegration() {
    const SuiteShellFolders folders = Folders();
    // Handlers, verbs and shortcuts that would install a program on demand claim the user's files for programs that
    // nobody can fetch while the program knows no server.
    const bool canFetch = CurrentMakerServers().HasComponentServer();
    if (canFetch) {
        RegisterFileTypes(folders.executable);
        RegisterVerbs(folders.executable);
    }
    if (!IsRunningUnderWine() && IsWindows8OrLater()) {
        for (const WideString& programs : {folders.commonPrograms, folders.userPrograms}) {
            const WideString link = JoinPath(programs, L"Orvik Suite.lnk");
            if (programs.empty()) continue;
            if (FileExists(link)) break;
            if (CreateShellLink(link, folders.executable, L"-extsuite", L"Orvik Software Suite", folders.executable,
                                -static_cast<int>(picture::SuiteIcon))) {
                PinToStart(link);
                break;
            }
        }
    }
    if (canFetch) {
        WideString folder = JoinPath(folders.commonPrograms, SuiteFolderName);
        if (folders.commonPrograms.empty() || !CreateFolderPath(folder)) {
            folder = JoinPath(folders.userPrograms, SuiteFolderName);
            if (folders.userPrograms.empty() || !CreateDirectoryW(folder.c_str(), nullptr)) folder.clear();
        }
        if (!folder.empty()) CreateExtFindShortcuts(folder, folders.executable);
        if (!IsRunningUnderWine() && IsWindows10OrLater() && !folders.profile.empty()) {
            const WideString profileFolder = JoinPath(folders.profile, SuiteFolderName);
            if (CreateFolderPath(profileFolder)) CreateExtFindShortcuts(profileFolder, folders.executable);
        }
    }
    if (!Hosts().web.empty() && !folders.favourites.empty()) {
        CreateShellLink(JoinPath(folders.favourites, L"Orvik Software Downloadsite.lnk"),
                        Format(L"https://%s/nl/", Hosts().web), {}, {}, {}, 0);
    }
    SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
    if (UsesSuiteShellMenu()) {
        SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
        RegisterSuiteProgram(folders.executable, GetBuildTime());
        InstallShellMenuPackage(GetFolderPart(folders.executable));
        WriteSuiteOffers();
    }
}

void CleanUpSuiteRegistrations() {
    const SuiteCatalogue& catalogue = CurrentSuiteCatalogue();
    for (const SuiteFileType& row : catalogue.fileTypes) {
        if (EqualsNoCase(row.key, OwnSuiteKey)) UnregisterExtFindHandler(row.key, row.extension, {});
    }
    const WideString own = ToLower(Format(L"-extfind %s", OwnSuiteKey));
    for (const SuiteShellVerb& row : catalogue.verbs) {
        if (!IsKeyPart(row.verbKey)) continue;
        for (const WideString& extension : Extensions(row.extensions)) {
            if (!IsKeyPart(extension)) continue;
            const WideString type = FindFileType(extension, false);
            if (!IsKeyPart(type)) continue;
            for (const HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
                const SettingsKey verb = Classes(root, Format(L"%s\\shell\\%s", type, row.verbKey));
                if (ToLower(verb.Child(L"command").ReadString({})).find(own) == WideString::npos) continue;
                verb.DeleteTree();
                if (!HasSubkeys(root, type + L"\\shell")) DeleteOwnIcon(root, type);
            }
        }
    }
}

void UnregisterExtFindHandler(std::wstring_view key, std::wstring_view extension, std::wstring_view executable) {
    if (!IsKeyPart(key) || !IsKeyPart(extension)) return;
    const WideString sought =
        executable.empty() ? Format(L"-extfind %s \"%%L\"", key) : SuiteExtFindCommand(executable, key);
    for (const HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        const WideString type = TypeOf(root, extension);
        if (!IsKeyPart(type)) continue;
        const SettingsKey typeKey = Classes(root, type);
        if (typeKey.Child(L"shell\\open\\command").ReadString({}).find(sought) == WideString::npos) continue;
        if (typeKey.Child(L"shell").ReadString({}) == L"open") typeKey.Child(L"shell").WriteString({}, L"");
        typeKey.Child(L"shell\\open").DeleteTree();
        if (typeKey.ReadString({}) == UnhandledTypeName) typeKey.WriteString({}, L"");
        DeleteOwnIcon(root, type);
        if (root == HKEY_CURRENT_USER && !HasSubkeys(root, type + L"\\shell") && type == Format(L"%sfile", extension)) {
            Classes(root, Format(L".%s", extension)).WriteString({}, L"");
        }
    }
}

void RemoveSystemFileAssociationVerb(std::wstring_view verbKey, std::wstring_view extension) {
    if (!IsKeyPart(verbKey) || !IsKeyPart(extension)) return;
    for (const HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        const SettingsKey verb = Classes(root, Format(L"SystemFileAssociations\\.%s\\Shell\\%s", extension, verbKey));
        if (verb.Exists()) verb.DeleteTree();
        for (const WideString& made : {Format(L"SystemFileAssociations\\.%s\\Shell", extension),
                                       Format(L"SystemFileAssociations\\.%s", extension)}) {
            const SettingsKey key = Classes(root, made);
            if (key.Exists() && key.SubkeyNames().empty() && key.ValueNames().empty()) key.DeleteTree();
        }
    }
}

void RemoveVerbsOfInstalledPrograms() {
    const WideString executable = Folders().executable;
    for (const SuiteShellVerb& row : CurrentSuiteCatalogue().verbs) {
        if (!IsSuiteProgramRegistered(row.key) || !IsKeyPart(row.verbKey)) continue;
        const WideString command = SuiteExtFindCommand(executable, row.key);
        for (const WideString& extension : Extensions(row.extensions)) {
            const WideString type = TypeOf(HKEY_CURRENT_USER, extension);
            // Only a verb that is still exactly ours; another program may have taken it over.
            if (IsKeyPart(type)) DeleteVerbIfCommand(HKEY_CURRENT_USER, type, row.verbKey, command);
            RemoveSystemFileAssociationVerb(row.verbKey, extension);
        }
    }
}

void UnregisterSuiteIntegration() {
    const SuiteShellFolders folders = Folders();
    const SuiteCatalogue& catalogue = CurrentSuiteCatalogue();
    for (const SuiteFileType& row : catalogue.fileTypes) {
        UnregisterExtFindHandler(row.key, row.extension, folders.executable);
    }
    for (const SuiteShellVerb& row : catalogue.verbs) {
        if (!IsKeyPart(row.verbKey)) continue;
        const WideString command = SuiteExtFindCommand(folders.executable, row.key);
        for (const WideString& extension : Extensions(row.extensions)) {
            if (!IsKeyPart(extension)) continue;
            if (const WideString type = TypeOf(HKEY_CURRENT_USER, extension); IsKeyPart(type)) {
                DeleteVerbIfCommand(HKEY_CURRENT_USER, type, row.verbKey, command);
                if (!HasSubkeys(HKEY_CURRENT_USER, type + L"\\Shell")) DeleteOwnIcon(HKEY_CURRENT_USER, type);
            }
            if (const WideString type = TypeOf(HKEY_LOCAL_MACHINE, extension); IsKeyPart(type)) {
                DeleteVerbIfCommand(HKEY_LOCAL_MACHINE, type, row.verbKey, command);
                DeleteVerbIfCommand(HKEY_CURRENT_USER, type, row.verbKey, command);
            }
            RemoveSystemFileAssociationVerb(row.verbKey, extension);
            ForgetCreatedType(extension);
        }
    }
    for (const SuiteFileType& row : catalogue.fileTypes) {
        if (IsKeyPart(row.extension)) ForgetCreatedType(row.extension);
    }
    for (const WideString& programs : {folders.commonPrograms, folders.userPrograms}) {
        if (programs.empty()) continue;
        DeleteShortcutFolder(JoinPath(programs, SuiteFolderName));
        DeleteFileW(JoinPath(programs, SuiteFolderName, L".lnk").c_str());
        if (!IsRunningUnderWine() && IsWindows8OrLater()) DeleteFileW(JoinPath(programs, L"Orvik Suite.lnk").c_str());
    }
    if (!folders.profile.empty()) DeleteShortcutFolder(JoinPath(folders.profile, SuiteFolderName));
    if (!folders.favourites.empty()) {
        DeleteFileW(JoinPath(folders.favourites, L"Orvik Software Downloadsite.lnk").c_str());
    }
    SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
    UnregisterSuiteRecords();
}

}  // namespace vesk
