#pragma once

#include <windows.h>
// GDI+ needs the COM declarations that the lean <windows.h> leaves out.
#include <objidl.h>

#include <gdiplus.h>

namespace vesk {

namespace flat = Gdiplus::DllExports;

}  // namespace vesk
