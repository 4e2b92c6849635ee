#pragma once

#include <windows.h>

#include <optional>

#include "vesk/core/strings.h"

namespace vesk {

/// Opens a file or an address with the program that handles it.
bool OpenWithShell(std::wstring_view target);
bool OpenFolderInExplorer(const WideString& folder);

/// What Windows says of an error code, in the user's language; empty when it has no words for it.
WideString SystemErrorText(DWORD error);

/// Makes "orvik.varnelo:" addresses start the program, for this user or for the machine.
[[nodiscard]] bool RegisterUrlProtocol(HKEY root, std::wstring_view programPath);
bool WriteUninstallEstimatedSize(HKEY root, uint32_t kilobytes);

}  // namespace vesk
