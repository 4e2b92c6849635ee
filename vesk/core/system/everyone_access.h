#pragma once

#include <windows.h>

#include <sddl.h>

#include "vesk/core/unique_handle.h"

namespace vesk {

/// A security descriptor that grants every user full access, inherited by all that lies below. Null on failure.
inline UniqueHandle<PSECURITY_DESCRIPTOR, LocalFree> EveryoneAccessDescriptor() {
    UniqueHandle<PSECURITY_DESCRIPTOR, LocalFree> descriptor;
    ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:(A;OICI;GA;;;WD)", SDDL_REVISION_1, descriptor.put(),
                                                         nullptr);
    return descriptor;
}

}  // namespace vesk
