#include "vesk/install/suite_shell.h"

#include <windows.h>

#include "vesk/core/data_folders.h"
#include "vesk/core/format.h"
#include "vesk/core/path.h"
#include "vesk/core/settings.h"
#include "vesk/install/component_install.h"
#include "vesk/install/sibling_programs.h"
#include "vesk/install/suite_catalogue.h"

namespace vesk {
namespace {

// Parts of a key that may be deleted: never empty, never a way up or aside.
bool IsKeyPart(std::wstring_view part) {
    return IsSafeComponentId(part) && part.find(L' ') == std::wstring_view::npos;
}

WideString ClassesPath(std::wstring_view rest) {
    return WideString(L"Software\\Classes\\") + WideString(rest);
}

WideString UserFileType(std::wstring_view extension) {
    return SettingsKey(HKEY_CURRENT_USER, ClassesPath(Format(L".%s", extension))).ReadString({});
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

WideString InstalledExecutable() {
    return JoinPath(ExecutableFolder(), L"varnelo.exe");
}

}  // namespace

WideString SuiteExtFindCommand(std::wstring_view executable, std::wstring_view key) {
    return Format(L"%s -extfind %s \"%%L\"", QuoteCommandArgument(executable), key);
}

void RemoveSystemFileAssociationVerb(std::wstring_view verbKey, std::wstring_view extension) {
    if (!IsKeyPart(verbKey) || !IsKeyPart(extension)) {
        return;
    }
    const WideString path = ClassesPath(Format(L"SystemFileAssociations\\.%s\\Shell\\%s", extension, verbKey));
    for (const HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER}) {
        const SettingsKey verb(root, path);
        if (verb.Exists()) {
            verb.DeleteTree();
        }
    }
}

void RemoveVerbsOfInstalledPrograms() {
    const WideString executable = InstalledExecutable();
    for (const SuiteShellVerb& row : CurrentSuiteCatalogue().verbs) {
        if (!IsSuiteProgramRegistered(row.key) || !IsKeyPart(row.verbKey)) {
            continue;
        }
        const WideString command = SuiteExtFindCommand(executable, row.key);
        for (const WideString& extension : Extensions(row.extensions)) {
            const WideString type = UserFileType(extension);
            if (IsKeyPart(type)) {
                const SettingsKey verb(HKEY_CURRENT_USER, ClassesPath(Format(L"%s\\Shell\\%s", type, row.verbKey)));
                // Only a verb that is still exactly ours; another program may have taken it over.
                if (verb.Child(L"command").ReadString({}) == command) {
                    verb.DeleteTree();
                }
            }
            RemoveSystemFileAssociationVerb(row.verbKey, extension);
        }
    }
}

}  // namespace vesk
