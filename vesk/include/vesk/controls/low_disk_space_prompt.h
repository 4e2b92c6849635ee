#pragma once

#include <windows.h>

#include "vesk/core/strings.h"

namespace vesk {

/// Both kinds of retry mean: look at the free space again.
enum class LowDiskSpaceAnswer { GiveUp, Retry, TemporaryFilesDeleted, Relocate };

/// Offers ways to make room on a full disk, and carries out the one chosen.
struct LowDiskSpacePrompt {
    HWND owner = nullptr;
    WideString folder;  // Any folder on the full volume.
    bool canRelocate = true;
    WideString heading = L"Bewaren mislukt";
    WideString message = L"Bewaren mislukt door onvoldoende vrije ruimte";

    [[nodiscard]] LowDiskSpaceAnswer Run() const;
};

}  // namespace vesk
