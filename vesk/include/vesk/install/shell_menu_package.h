#pragma once

#include <cstdint>

#include "vesk/core/service.h"
#include "vesk/core/strings.h"

namespace vesk {

// The packaged shell extension that the maker's programs share for their entries in the Explorer menu of Windows 11,
// and the pin of the launcher's shortcut to Start. The system's side of both is an interface, so that tests can see
// what would be asked of it.

/// The system's package manager, for this user's packages of the maker.
class PackageDeployment {
public:
    virtual ~PackageDeployment() = default;
    /// Registers a package whose files lie in another folder; true when the system reports the deployment complete.
    virtual bool AddSparsePackage(const WideString& packageFile, const WideString& externalFolder) = 0;
    /// Removes this user's packages of the name and the maker's publisher; false when they could not be looked for.
    virtual bool RemovePackagesByName(std::wstring_view name) = 0;
    /// The major version of the first such package: 0 when there is none, 65535 when the search is refused.
    virtual uint16_t GetPackageMajorVersion(std::wstring_view name) = 0;
};

/// The desktop's shell inside Explorer, as far as a pin to Start needs it.
class StartMenuShell {
public:
    virtual ~StartMenuShell() = default;
    /// Reaches the shell of the desktop and lets Explorer come to the front; false when it cannot be reached.
    virtual bool Connect() = 0;
    /// A string of the shell's own resources, in the system's language; empty when it has none of that number.
    virtual WideString LoadShellString(unsigned id) = 0;
    /// The names of the verbs that the shell offers on the file.
    virtual StringList ListVerbs(const WideString& folder, const WideString& fileName) = 0;
    /// Carries out a verb of the last list.
    virtual void InvokeVerb(size_t index) = 0;
};

/// The system's, unless a test put its own in place with a ScopedService.
PackageDeployment& CurrentPackageDeployment();
StartMenuShell& CurrentStartMenuShell();

inline constexpr uint16_t CurrentShellMenuMajorVersion = 6;

/// Keeps the shared package when a current one is registered and its library is in place; otherwise registers the
/// packages and the library that the installation put in its folder. Those files leave the folder in every case.
void InstallShellMenuPackage(const WideString& installFolder);
/// Removes the packages and the library.
void UninstallShellMenu();
/// Pins the shortcut to Start from Windows 8.1 on, unless it is pinned already. Nothing is reported.
bool PinToStart(const WideString& linkPath);

}  // namespace vesk
