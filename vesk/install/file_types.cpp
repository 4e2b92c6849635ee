/*
 * Makes the program a handler of file extensions in the registry and takes that back. A setting
 * decides whether the machine's or the user's classes are written, and former defaults are kept in
 * a backup value so that they can be restored. What is registered is noted under the product's
 * Capabilities key, where the later removal finds it. Keys shared with other programs are deleted
 * when nothing is left in them, the program's own types as a whole. RegisterProgId leaves telling
 * the shell to its callers.
 */
#include "vesk/install/file_types.h"

#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <vector>

#include "vesk/core/command_line.h"
#include "vesk/core/data_folders.h"
#include "vesk/core/date_time.h"
#include "vesk/core/format.h"
#include "vesk/core/product.h"
#include "vesk/core/settings.h"
#include "vesk/core/system_info.h"
#include "vesk/install/association_service.h"
#include "vesk/install/suite_records.h"

namespace vesk {
namespace {

// Name of the value that keeps the former default. It is used in two places, the extension's key
// under Classes and the one under Explorer's FileExts, and each holds its own.
constexpr wchar_t Backup[] = L"Varnelo.BAK";
// Ends in the dot with which every extension starts, so it matches what ProgIdFor makes by
// appending the extension.
constexpr wchar_t ProgIdPrefix[] = L"Orvik.Varnelo.";
constexpr wchar_t ApplicationKey[] = L"Software\\Classes\\Applications\\varnelo.exe";
constexpr wchar_t RegisteredApplicationsKey[] = L"Software\\RegisteredApplications";

/// A value that only names: of type none, without data, as the shell's lists of programs hold them. The key is
/// found where every settings key of the root is while a test moves them.
void WriteEmptyValue(HKEY root, const WideString& path, std::wstring_view name) {
    // Under a moved registry everything lies below the current user. The handle of the root
    // becomes part of the path, so that values for the machine and for the user do not mix.
    const RegistryRoot* scratch = ScopedRegistryRoot::Current();
    const WideString real = scratch ? Format(L"%s\\%p\\%s", scratch->path, root, path) : path;
    HKEY opened = nullptr;
    if (RegCreateKeyExW(scratch ? HKEY_CURRENT_USER : root, real.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                        &opened, nullptr) != ERROR_SUCCESS) {
        return;
    }
    RegSetValueExW(opened, WideString(name).c_str(), 0, REG_NONE, nullptr, 0);
    RegCloseKey(opened);
}

// Names are joined into key paths, some of which are later deleted with all they hold. A name such
// as "a\b" would reach a key other than the one meant.
bool HoldsKeySeparator(std::wstring_view name) {
    return name.find_first_of(L"\\/\"") != std::wstring_view::npos || name.find(L"..") != std::wstring_view::npos;
}

// Names the root outright instead of going through HKEY_CLASSES_ROOT, whose merged view hides
// whether a value is the machine's or the user's.
SettingsKey Classes(HKEY root, std::wstring_view name) {
    return SettingsKey(root, L"Software\\Classes").Child(name);
}

SettingsKey ProductSection(HKEY root, std::wstring_view section) {
    return SettingsKey(root, Format(L"Software\\%s\\%s", MakerName, ProductName)).Child(section);
}

SettingsKey UserFileExts(std::wstring_view extension) {
    return SettingsKey(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts")
        .Child(extension);
}

// The test before a shared key is deleted: a single value or subkey of another program is enough
// to keep it.
bool IsEmptyKey(const SettingsKey& key) {
    return key.ValueNames().empty() && key.SubkeyNames().empty();
}

/// Where the system keeps the user's choice, it is asked to give the extension to this program; the former default is
/// kept to be given back.
bool SetDefaultThroughService(std::wstring_view extension) {
    AssociationService* service = CurrentAssociationService();
    if (!service) return false;
    // Asked before the change, as afterwards the answer would be this program.
    const WideString previous = service->QueryCurrentDefault(extension);
    // A refusal leaves before any backup is written, and SetUserDefaultAssociation then writes the
    // registry itself.
    if (!service->SetAppAsDefault(ProductName, extension)) return false;
    const SettingsKey exts = UserFileExts(extension);
    if (!previous.empty() && previous != exts.ReadString(Backup)) exts.WriteString(Backup, previous);
    return true;
}

void SetUserDefaultAssociation(std::wstring_view extension) {
    if (SetDefaultThroughService(extension)) return;
    const SettingsKey exts = UserFileExts(extension);
    const WideString progId = ProgIdFor(extension);
    const WideString current = exts.ReadString(L"Progid");
    if (current == progId) return;
    // An existing backup is kept, so it is the first former default that comes back. It is written
    // before the value below replaces what it saves.
    if (!current.empty() && exts.ReadString(Backup).empty()) exts.WriteString(Backup, current);
    exts.WriteString(L"Progid", progId);
}

void RestoreUserAssociation(std::wstring_view extension) {
    const SettingsKey exts = UserFileExts(extension);
    if (!exts.Exists()) return;
    WideString previous = exts.ReadString(Backup);
    exts.DeleteValue(Backup);
    // A backup that names this program's own type, as when it already was the default, would hand
    // the extension back to it. It counts as having none.
    if (previous == ProgIdFor(extension)) previous.clear();
    if (AssociationService* service = CurrentAssociationService()) {
        // The service takes the name of an application and not a file type, so the former type is
        // first traced to the application that registered it.
        const WideString application = previous.empty() ? WideString() : FindRegisteredApplication(extension, previous);
        if (!application.empty() && service->SetAppAsDefault(application, extension)) return;
        const SettingsKey choice = exts.Child(L"UserChoice");
        // The user may have picked another program since; a choice is removed when it still names
        // this program's type.
        if (choice.ReadString(L"Progid") == ProgIdFor(extension)) choice.DeleteTree();
    }
    // The same care as above: a type that another program has put here meanwhile is left alone.
    if (exts.ReadString(L"Progid") == ProgIdFor(extension)) {
        if (previous.empty()) {
            exts.DeleteValue(L"Progid");
        } else {
            exts.WriteString(L"Progid", previous);
        }
    }
    if (IsEmptyKey(exts)) exts.DeleteTree();
}

/// Removes our entry from the extension's OpenWithProgIds; the key goes when that empties it, and the extension's
/// key when nothing at all is left in it.
void RemoveOpenWith(HKEY root, std::wstring_view extension) {
    const SettingsKey key = Classes(root, extension);
    const SettingsKey openWith = key.Child(L"OpenWithProgIds");
    // Leaves when there was no entry of this program, so that keys it did not touch are not tidied
    // away.
    if (!openWith.ValueExists(ProgIdFor(extension)) || !openWith.DeleteValue(ProgIdFor(extension))) return;
    // The inner key goes first, since the extension's key cannot be empty while it is there.
    if (IsEmptyKey(openWith)) openWith.DeleteTree();
    if (IsEmptyKey(key)) key.DeleteTree();
}

/// A name that stands as one key of a path in the registry.
bool IsKeyName(std::wstring_view name) {
    return !name.empty() && !HoldsKeySeparator(name);
}

/// "HKCR" as the program writes it: the classes of the installation's root, else this user's.
bool WriteClassesDefault(std::wstring_view key, std::wstring_view value) {
    // Writing to the machine's classes fails without administrator rights, and the user's own take
    // the value then. When the user's root is the first choice there is no second try.
    const HKEY root = FileTypeRoot();
    if (Classes(root, key).WriteString(L"", value)) return true;
    return root != HKEY_CURRENT_USER && Classes(HKEY_CURRENT_USER, key).WriteString(L"", value);
}

WideString ReadClassesDefault(std::wstring_view key) {
    // The user's classes come first, as they do in the merged view of Windows. An empty default
    // counts as none, and the machine's is looked at.
    for (const HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        if (WideString value = Classes(root, key).ReadString(L""); !value.empty()) return value;
    }
    return {};
}

/// The extension's file type, made ours when it has none.
WideString FindOrCreateProgId(std::wstring_view extension) {
    WideString progId = ReadClassesDefault(extension);
    if (progId.empty()) {
        for (const HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
            // Without a default, the first named entry of OpenWithProgIds is taken, so that the
            // verb lands on a type which already exists.
            for (const WideString& name : Classes(root, extension).Child(L"OpenWithProgIds").ValueNames()) {
                if (!name.empty()) {
                    progId = name;
                    break;
                }
            }
            if (!progId.empty()) break;
        }
    }
    if (progId.empty()) progId = Classes(HKEY_CURRENT_USER, extension).ReadString(L"");
    if (progId.empty()) {
        progId = ProgIdFor(extension);
        Classes(HKEY_CURRENT_USER, extension).WriteString(L"", progId);
    }
    // The type may come from another program, and callers build key paths from it. One that cannot
    // stand as a single key gives an empty result, and AddShellVerbs skips the extension.
    if (!IsKeyName(progId)) return {};
    // Also makes a type found in the list above the extension's default; a verb written to it
    // would otherwise not show.
    WriteClassesDefault(extension, progId);
    return progId;
}

/// The verb of a type, and the type's "Shell" key when that leaves it empty.
void DeleteVerb(const SettingsKey& type, std::wstring_view verb) {
    const SettingsKey shell = type.Child(L"Shell");
    if (!shell.Exists()) return;
    shell.Child(verb).DeleteTree();
    if (IsEmptyKey(shell)) shell.DeleteTree();
}

struct ShellVerb {
    WideString name;
    WideString arguments;
};

/// Entries of a name, "=" and the arguments, separated by ";".
std::vector<ShellVerb> ParseShellVerbs(std::wstring_view text) {
    // "Edit=/e; Print" gives Edit with the argument "/e" and Print without any. The first "="
    // divides, so later ones belong to the arguments, and an entry without a name is dropped.
    std::vector<ShellVerb> verbs;
    for (const WideString& entry : Split(text, L';')) {
        const size_t equals = entry.find(L'=');
        ShellVerb verb{
            WideString(Trim(std::wstring_view(entry).substr(0, equals))),
            equals == WideString::npos ? WideString() : WideString(Trim(std::wstring_view(entry).substr(equals + 1)))};
        if (IsKeyName(verb.name)) verbs.push_back(std::move(verb));
    }
    return verbs;
}

/// Separated by ","; trimmed, at most 259 characters, and only real extensions.
StringList ParseExtensions(std::wstring_view text) {
    // Of ".abc, def, .x y" one remains, ".abc": the second has no dot and the third holds a blank.
    StringList extensions;
    for (const WideString& entry : Split(text, L',')) {
        const WideString extension(Trim(entry).substr(0, 259));
        if (IsPlainExtension(extension)) extensions.push_back(extension);
    }
    return extensions;
}

}  // namespace

// Registration and removal both ask here, so the setting has to stay as it was between them;
// otherwise removal looks under the other root.
HKEY FileTypeRoot() {
    return ReadSettingBool(sections::Settings, L"InstalledByAdmin", false) ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

WideString ProgIdFor(std::wstring_view extension) {
    return Format(L"Orvik.Varnelo%s", extension);
}

// Guards the deletion of types whose names are read back from the registry. The prefix alone is
// refused, and the size is reduced by one because it counts the terminator.
bool IsOwnProgId(std::wstring_view progId) {
    return progId.starts_with(ProgIdPrefix) && progId.size() > std::size(ProgIdPrefix) - 1 &&
           !HoldsKeySeparator(progId);
}

// ".abc" passes; ".", "abc", ".a b" and ".tar.gz" do not. The dot is searched from the second
// character on, so the leading one does not count.
bool IsPlainExtension(std::wstring_view extension) {
    return extension.size() > 1 && extension[0] == L'.' && !HoldsKeySeparator(extension.substr(1)) &&
           extension.find_first_of(L" \t.", 1) == std::wstring_view::npos;
}

// Describes the program's type for the extension and offers it under "Open with", in the list of
// applications and in the default programs, but leaves the extension's default as it is.
void RegisterProgId(std::wstring_view extension, std::wstring_view description, const WideString& executable,
                    int iconIndex) {
    if (!IsPlainExtension(extension)) return;
    const HKEY root = FileTypeRoot();
    const WideString progId = ProgIdFor(extension);
    const WideString icon = Format(L"%s,%d", executable, iconIndex);
    // The doubled percent sign comes out as "%L", which the shell replaces with the long path of
    // the file. The quotes keep paths with blanks together.
    const WideString command = Format(L"\"%s\" \"%%L\"", executable);
    WideString text(description);
    // Without a description, that of the present type is borrowed. When the extension has no type,
    // the customary name is tried, "abcfile" for ".abc"; if that has none either, the text stays
    // empty.
    if (text.empty()) {
        const WideString current = Classes(root, extension).ReadString(L"");
        text = Classes(root, current.empty() ? Format(L"%sfile", extension.substr(1)) : current).ReadString(L"");
    }
    WriteEmptyValue(root, Classes(root, extension).Child(L"OpenWithProgIds").Path(), progId);
    const SettingsKey type = Classes(root, progId);
    type.WriteString(L"", text);
    type.Child(L"DefaultIcon").WriteString(L"", icon);
    type.Child(L"shell").WriteString(L"", L"Open");
    type.Child(L"shell\\open\\command").WriteString(L"", command);

    const SettingsKey application(root, ApplicationKey);
    application.WriteString(L"", L"Varnelo Dovevirorazedozerivid");
    application.Child(L"shell").WriteString(L"", L"Open");
    application.Child(L"shell\\open\\command").WriteString(L"", command);
    application.Child(L"DefaultIcon").WriteString(L"", icon);

    ProductSection(root, L"Capabilities").WriteString(L"ApplicationDescription", L"Varnelo Dovevirorazedozerivid");
    ProductSection(root, L"Capabilities\\FileAssociations").WriteString(extension, progId);
    if (IsVistaOrLater()) {
        // The value holds the path of the Capabilities key, relative to the same root; through it
        // Windows finds the associations written above.
        SettingsKey(root, RegisteredApplicationsKey)
            .WriteString(ProductName, Format(L"Software\\%s\\%s\\Capabilities", MakerName, ProductName));
    }
}

void RegisterFileType(std::wstring_view extension, std::wstring_view description, const WideString& executable,
                      int iconIndex) {
    if (!IsPlainExtension(extension)) return;
    RegisterProgId(extension, description, executable, iconIndex);
    SetUserDefaultAssociation(extension);
    const SettingsKey key = Classes(FileTypeRoot(), extension);
    const WideString progId = ProgIdFor(extension);
    const WideString former = key.ReadString(L"");
    // A second registration finds its own type here and changes nothing, so the backup does not
    // come to name this program.
    if (former != progId) {
        if (!former.empty()) key.WriteString(Backup, former);
        key.WriteString(L"", progId);
    }
    NotifyAssociationsChanged();
}

// Undoes RegisterFileType: first the user's choice, then the default of the extension, and last
// the type itself, once the extension no longer leads to it.
void UnregisterFileType(std::wstring_view extension) {
    if (!IsPlainExtension(extension)) return;
    RestoreUserAssociation(extension);
    const HKEY root = FileTypeRoot();
    const WideString progId = ProgIdFor(extension);
    const SettingsKey key = Classes(root, extension);
    if (key.Exists()) {
        // When another program has become the default since, its value stays and the backup is
        // dropped without being used.
        if (key.ReadString(L"") == progId) {
            const WideString former = key.ReadString(Backup);
            if (former.empty()) {
                key.DeleteValue(L"");
            } else {
                key.WriteString(L"", former);
            }
        }
        key.DeleteValue(Backup);
        key.Child(progId).DeleteTree();
        RemoveOpenWith(root, extension);
        // Asked again because RemoveOpenWith may already have deleted the key.
        if (key.Exists() && IsEmptyKey(key)) key.DeleteTree();
    }
    Classes(root, progId).DeleteTree();
    NotifyAssociationsChanged();
}

void UnregisterAllFileTypes() {
    const HKEY root = FileTypeRoot();
    // AddShellVerbs notes its extensions under either root, so both lists are gone through.
    for (const HKEY recorded : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        for (const WideString& extension : ProductSection(recorded, L"Capabilities\\FileTypes").ValueNames()) {
            if (!IsPlainExtension(extension)) continue;
            RemoveOpenWith(root, extension);
            UnregisterFileType(extension);
            // A verb for an extension that had no type gave it ours for this user too.
            const SettingsKey user = Classes(HKEY_CURRENT_USER, extension);
            if (user.ReadString(L"") == ProgIdFor(extension)) user.DeleteValue(L"");
            if (user.Exists() && IsEmptyKey(user)) user.DeleteTree();
            Classes(HKEY_CURRENT_USER, ProgIdFor(extension)).DeleteTree();
        }
    }
    // Types made by RegisterFileType are not in the lists above, so every extension's key is
    // searched for an entry. The names are collected before the loop, which may delete keys.
    for (const WideString& name : SettingsKey(root, L"Software\\Classes").SubkeyNames()) {
        if (IsPlainExtension(name)) RemoveOpenWith(root, name);
    }
    const SettingsKey registered(root, RegisteredApplicationsKey);
    registered.DeleteValue(ProductName);
    // Windows always lists applications there; a system without them had none before this program's.
    if (registered.Exists() && IsEmptyKey(registered)) registered.DeleteTree();
    SettingsKey(root, ApplicationKey).DeleteTree();
    const SettingsKey associations = ProductSection(root, L"Capabilities\\FileAssociations");
    for (const WideString& extension : associations.ValueNames()) {
        const WideString progId = associations.ReadString(extension);
        // The name was read from the registry and the whole tree below it goes, so it has to be
        // one of this program's types.
        if (IsOwnProgId(progId)) Classes(root, progId).DeleteTree();
    }
    // Keys that the verbs and types of this program were the first to need go when they are left empty.
    for (const HKEY made : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        if (const SettingsKey key = Classes(made, L"SystemFileAssociations"); key.Exists() && IsEmptyKey(key)) {
            key.DeleteTree();
        }
    }
    if (const SettingsKey key(HKEY_CURRENT_USER, L"Software\\Classes"); key.Exists() && IsEmptyKey(key))
        key.DeleteTree();
}

void AddRemoveFileTypes(std::wstring_view adds, std::wstring_view descriptions, std::wstring_view removes,
                        const WideString& executable, int iconIndex) {
    // From Vista on, an account without administrator rights cannot change the machine's classes.
    // The program starts itself elevated with the same lists, and this process leaves the work to
    // it.
    if (IsVistaOrLater() && !IsMemberOfAdministrators() && FileTypeRoot() == HKEY_LOCAL_MACHINE) {
        const WideString parameters =
            Format(L"-addremfiletyperun %s %s %s %s %d", QuoteArgument(adds), QuoteArgument(removes),
                   QuoteArgument(descriptions), QuoteArgument(executable), iconIndex);
        const WideString self = ExecutablePath();
        SHELLEXECUTEINFOW execute = {sizeof execute};
        execute.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC;
        execute.lpVerb = L"runas";
        execute.lpFile = self.c_str();
        execute.lpParameters = parameters.c_str();
        execute.nShow = SW_SHOWNORMAL;
        // When the user refuses the elevation the call fails, and nothing has been changed.
        if (ShellExecuteExW(&execute) && execute.hProcess) {
            // Waits until the new process is ready for input, at most 20 seconds. It does not wait
            // for the work to be done.
            WaitForInputIdle(execute.hProcess, 20'000);
            CloseHandle(execute.hProcess);
        }
        return;
    }
    // Runs of separators give no empty words, so extensions may be any number of blanks apart.
    const auto words = [](std::wstring_view text, auto isSeparator) {
        StringList list;
        WideString word;
        for (const wchar_t unit : text) {
            if (isSeparator(unit)) {
                if (!word.empty()) list.push_back(std::exchange(word, {}));
            } else {
                word += unit;
            }
        }
        if (!word.empty()) list.push_back(word);
        return list;
    };
    const auto blank = [](wchar_t unit) { return unit <= L' '; };
    // Descriptions contain blanks and are therefore divided by semicolons. They belong to the
    // extensions by position, so an empty entry has to keep its semicolon.
    const StringList texts = Split(descriptions, L';');
    const StringList added = words(adds, blank);
    for (size_t i = 0; i < added.size(); ++i) {
        // With ".abc .def" and one description, ".def" gets an empty text, and RegisterProgId
        // looks for one.
        RegisterFileType(added[i], i < texts.size() ? texts[i] : WideString(), executable, iconIndex);
    }
    // Removals come last, so an extension that is in both lists ends up removed.
    for (const WideString& extension : words(removes, blank)) UnregisterFileType(extension);
}

void AddShellVerbs(std::wstring_view verbs, std::wstring_view extensions, const WideString& executable, int iconIndex) {
    for (const ShellVerb& verb : ParseShellVerbs(verbs)) {
        for (const WideString& extension : ParseExtensions(extensions)) {
            // The verb goes to the type that the extension already has, so it shows even when
            // another program opens the files.
            const WideString progId = FindOrCreateProgId(extension);
            if (progId.empty()) continue;
            // A verb with the argument "/p" gives the quoted executable, then /p, then the quoted
            // file.
            const WideString command = Format(L"\"%s\" %s \"%%L\"", executable, verb.arguments);
            const bool machine = WriteClassesDefault(Format(L"%s\\Shell\\%s\\command", progId, verb.name), command);
            // Written under the extension as well, where the verb stays in the menu when the
            // default type changes.
            WriteClassesDefault(Format(L"SystemFileAssociations\\%s\\Shell\\%s\\command", extension, verb.name),
                                command);
            const HKEY recorded =
                machine && FileTypeRoot() == HKEY_LOCAL_MACHINE ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
            // The note by which RemoveShellVerbs finds the type again after the default has
            // changed, and UnregisterAllFileTypes the extension.
            ProductSection(recorded, L"Capabilities\\FileTypes").WriteString(extension, progId);
            RegisterProgId(extension, L"", executable, iconIndex);
            (void)WriteSuiteExtensionEntry(extension, verb.name, executable, verb.arguments, CurrentTime());
        }
    }
    NotifyAssociationsChanged();
}

void RemoveShellVerbs(std::wstring_view verbNames, std::wstring_view extensions) {
    for (const WideString& name : Split(verbNames, L';')) {
        const WideString verb(Trim(name));
        if (!IsKeyName(verb)) continue;
        for (const WideString& extension : ParseExtensions(extensions)) {
            // Collects the present default and the noted type from both roots, as the verb may sit
            // on a type that is no longer the default.
            StringList progIds;
            for (const HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
                progIds.push_back(Classes(root, extension).ReadString(L""));
                progIds.push_back(ProductSection(root, L"Capabilities\\FileTypes").ReadString(extension));
            }
            // Each type is tried under both roots, because the verb may have been written to
            // either. Repeated names do no harm: DeleteVerb finds nothing the second time.
            for (const HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
                for (const WideString& progId : progIds) {
                    if (IsKeyName(progId)) DeleteVerb(Classes(root, progId), verb);
                }
                const SettingsKey associations = Classes(root, Format(L"SystemFileAssociations\\%s", extension));
                DeleteVerb(associations, verb);
                if (associations.Exists() && IsEmptyKey(associations)) associations.DeleteTree();
            }
            RemoveSuiteExtensionEntryByText(extension, verb);
        }
    }
    NotifyAssociationsChanged();
}

// Without this, Explorer may go on showing the old icons and verbs. The flag starts the delivery
// and returns without waiting for it to finish.
void NotifyAssociationsChanged() {
    SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_FLUSHNOWAIT, nullptr, nullptr);
}

}  // namespace vesk
