#pragma once

#include "vesk/core/dynamic_library.h"

namespace vesk {

/// Bound at run time, so that the program also starts where it is missing.
inline const DynamicLibrary& DirectSoundLibrary() {
    // Never freed: its mixer thread may outlive the last object.
    static const auto& library = *new DynamicLibrary(DynamicLibrary::System(L"dsound.dll"));
    return library;
}

}  // namespace vesk
