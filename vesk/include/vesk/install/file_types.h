#pragma once

#include <windows.h>

#include "vesk/core/strings.h"

// The program's file associations, under the machine's classes for an installation by an administrator and under
// the user's otherwise. Nothing here deletes a key that this program did not write: a ProgId must be one of ours, an
// extension must be a real one, and a value is taken back only while it still holds what was written here.

namespace vesk {

/// HKEY_LOCAL_MACHINE when the installation was made for all users.
HKEY FileTypeRoot();
/// "Orvik.Varnelo.vnl" for ".vnl".
WideString ProgIdFor(std::wstring_view extension);
/// A ProgId that this program writes: ours by its prefix, and a single key name.
bool IsOwnProgId(std::wstring_view progId);
/// A dot, then at least one character, and nothing that separates keys or paths.
bool IsPlainExtension(std::wstring_view extension);

void RegisterProgId(std::wstring_view extension, std::wstring_view description, const WideString& executable,
                    int iconIndex);
/// Makes this program open the extension, keeping the former default so that it can be given back.
void RegisterFileType(std::wstring_view extension, std::wstring_view description, const WideString& executable,
                      int iconIndex);
/// Gives the extension back to whoever had it before, and removes our ProgId.
void UnregisterFileType(std::wstring_view extension);
/// Everything that any registration of this program wrote, as the uninstaller needs.
void UnregisterAllFileTypes();

/// Handles "-addremfiletyperun": extensions to add, one description for each added extension separated by ";", and
/// extensions to remove; each list of extensions is separated by spaces. A user without administrator's rights on an
/// installation for all users asks for them by starting the program again.
void AddRemoveFileTypes(std::wstring_view adds, std::wstring_view descriptions, std::wstring_view removes,
                        const WideString& executable, int iconIndex);

/// Handles "-addfiletyperunspecial": for each extension (separated by ","), the verbs (entries of a name, "=" and
/// the arguments, separated by ";") open files of that type with the executable. The extension is recorded, so that
/// an uninstallation takes it back.
void AddShellVerbs(std::wstring_view verbs, std::wstring_view extensions, const WideString& executable, int iconIndex);
/// Handles "-remfiletyperunspecial": the verbs of those names (separated by ";"), from every type the extensions have.
void RemoveShellVerbs(std::wstring_view verbNames, std::wstring_view extensions);

/// Tells the shell that associations changed.
void NotifyAssociationsChanged();

}  // namespace vesk
