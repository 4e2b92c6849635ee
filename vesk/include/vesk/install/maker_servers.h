#pragma once

#include <array>

#include "vesk/core/product.h"
#include "vesk/core/service.h"
#include "vesk/core/strings.h"

namespace vesk {

/// Every host and publisher name of the maker that the program knows, all in one place. The build sets them; each
/// is empty unless the build names it. An empty host means that nothing is looked up, connected, opened in a browser
/// or waited for on its behalf.
struct MakerServers {
    /// Version files of the program and its components.
    WideString versionHost;
    /// Component installers and shared zip components.
    WideString componentHost;
    /// The main web server: pages for the browser, and the second source of installers.
    WideString webHost;
    /// A second web domain of the maker and its download mirror, from which other language editions come.
    WideString secondWebHost;
    WideString mirrorHost;
    /// Receives crash dumps.
    WideString crashReportHost;
    /// Answers the install reference data.
    WideString referenceHost;
    /// Receives what users tell the maker when they remove the program.
    WideString uninstallReportHost;
    /// The names of which a code signature's signer must carry one. An empty name matches nothing.
    std::array<WideString, 3> publisherNames;
    /// The SHA-256 of the shared zip component, in hexadecimal; a downloaded zip that differs is refused.
    WideString sharedZipSha256;
    /// The publisher of the shell menu's packages: the distinguished name in the maker's signing certificate.
    WideString packagePublisher;

    bool HasComponentServer() const { return !componentHost.empty() || !webHost.empty(); }
};

/// The record that is in force: the build's, or a test's ScopedMakerServers.
const MakerServers& CurrentMakerServers();
/// What the build set.
MakerServers BuiltInMakerServers();

using ScopedMakerServers = ScopedOverride<MakerServers>;

/// The same hosts as the pages of the program's help and web commands name them.
MakerHosts ToMakerHosts(const MakerServers& servers);

}  // namespace vesk
