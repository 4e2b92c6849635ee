#pragma once

#include <windows.h>

#include <optional>

#include "vesk/core/strings.h"

namespace vesk {

/// Opens a file or an address with the program that handles it.
bool OpenWithShell(std::wstring_view target);
bool OpenFolderInExplorer(const WideString& folder);

/// Makes "orvik.varnelo:" addresses start the program, for this user or for the machine.
[[nodiscard]] bool RegisterUrlProtocol(HKEY root, std::wstring_view programPath);
bool WriteUninstallEstimatedSize(HKEY root, uint32_t kilobytes);

}  // namespace vesk
