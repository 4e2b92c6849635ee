#pragma once

#include "vesk/core/service.h"
#include "vesk/core/strings.h"

namespace vesk {

inline constexpr wchar_t MakerName[] = L"Orvik Software";
inline constexpr wchar_t ProductName[] = L"Varnelo";
inline constexpr wchar_t ProductVersion[] = L"10.53";
/// The build's revision, as reports and the maker's notices name it.
inline constexpr wchar_t ProductRevision[] = L"820056";
inline constexpr wchar_t ProductLanguage[] = L"nl";
/// The program's name and version, as the status bar of each of its windows shows them.
WideString ProductVersionLine();
/// The same line in the middle of a field of 259 characters, padded with spaces: the main window's status bar.
WideString CentredProductVersionLine();
/// The class of a hidden window, titled with the product's name, that stands for a copy of the program which still asks
/// the user something after its main window has gone; an installer closes such copies through it.
inline constexpr wchar_t InstanceChainClass[] = L"OrvikSoftware_InstanceChain";

/// Names of the servers that the program talks to or opens pages on. An empty name means that there is no such
/// server: no look-up, no wait and no browser.
struct MakerHosts {
    WideString web;
    WideString olderWeb;
    WideString help;
    WideString downloads;  // Versions, components and notices.
    WideString reports;    // Crash dumps and installation reports.
    WideString socialNetwork;
    WideString microblog;
    WideString professionalNetwork;
};

/// All empty unless a ScopedMakerHosts names them.
const MakerHosts& Hosts();

using ScopedMakerHosts = ScopedOverride<MakerHosts>;

}  // namespace vesk
