#pragma once

#include <windows.h>

#include <shobjidl.h>

#include "vesk/controls/file_pickers.h"
#include "vesk/core/com.h"

// The common item dialog of Vista and later. COM must be initialised.

namespace vesk {

/// Null when the system has none.
ComPtr<IFileOpenDialog> CreateItemDialog(const WideString& title, const WideString& startFolder, DWORD extraOptions);
/// Empty for an item outside the file system.
WideString FileSystemPath(IShellItem& item);

bool OpenWithItemDialog(const FilePicker& picker, bool multiple, StringList& files, WideString& folder);

}  // namespace vesk
