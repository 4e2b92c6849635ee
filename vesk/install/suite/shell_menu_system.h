#pragma once

#include "vesk/install/shell_menu_package.h"

namespace vesk {

/// Windows 11's package manager, bound by name; on other systems every search finds nothing and every change fails.
PackageDeployment& SystemPackageDeployment();
/// The shell's automation objects inside the running Explorer.
StartMenuShell& SystemStartMenuShell();

}  // namespace vesk
