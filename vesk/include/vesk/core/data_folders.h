#pragma once

#include "vesk/core/service.h"
#include "vesk/core/strings.h"

namespace vesk {

WideString ExecutablePath();
WideString ExecutableFolder();
WideString UserTempFolder();
/// A folder of the shell, such as CSIDL_PERSONAL; empty when unknown.
WideString ShellFolder(int csidl);

// These answer the path even when the folder could not be created; its user finds out.

/// This user's folder of the product.
WideString CreateUserDataFolder();
/// Inside this user's folder.
WideString CreateLogFolder();
/// The product's folder for all users, each of whom may write in it.
WideString CreateSharedDataFolder();
WideString CreateSharedSubfolder(std::wstring_view name);
/// Takes the maker's folder too when nothing else is left in it.
void RemoveSharedDataFolder();
bool GrantEveryoneAccess(const WideString& path);

/// A file or folder that ships with the program: the one in the shared data folder when it is there, else the one
/// in "data" beside the executable.
WideString InstalledDataPath(std::wstring_view name);

/// A path that does not exist yet and that no other thread or process is given. Nothing is created.
WideString MakeUniqueFileName(std::wstring_view folder, std::wstring_view extension);
/// The same in the user's temporary folder.
WideString MakeTempFileName(std::wstring_view extension = L".tmp");

/// What stands in for the system's application-data and temporary folders.
struct DataFolderRoots {
    WideString user;
    WideString shared;
    WideString temp;
};

using ScopedDataFolders = ScopedOverride<DataFolderRoots>;

}  // namespace vesk
