#pragma once

#include "vesk/core/strings.h"

// A folder list is a text of folders separated by semicolons.

namespace vesk {

/// Where plug-ins are usually installed.
WideString GetVstPluginFolder();

/// The list of folders in which the user keeps instruments; the usual folder until the user chooses.
WideString ReadPluginFolders();
/// As stored: empty until the user chooses.
WideString ReadStoredPluginFolders();
bool WritePluginFolders(std::wstring_view folderList);

/// Whether the path, with any ".." resolved, is one of the folders or lies below one.
bool FolderListContains(std::wstring_view folderList, const WideString& path);
/// False when the list covers that folder already.
bool AddPluginFolder(WideString& folderList, std::wstring_view folder);
/// Drops the folders that do not exist or that another one covers. False when none is left.
bool CleanPluginFolders(WideString& folderList);

/// Whether this is a library in the user's own plug-in folders. Nothing else may be loaded on a file's say-so.
bool IsTrustedPluginPath(const WideString& path);

}  // namespace vesk
