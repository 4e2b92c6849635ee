#pragma once

#include <cstdint>
#include <optional>

#include "vesk/core/date_time.h"
#include "vesk/core/service.h"
#include "vesk/core/strings.h"

namespace vesk {

struct OsVersion {
    int major = 0;
    int minor = 0;
    int build = 0;
    int servicePack = 0;
    bool wine = false;
};

OsVersion CurrentOsVersion();

/// `const ScopedOsVersion windows10({.major = 10, .build = 19045});`
using ScopedOsVersion = ScopedOverride<OsVersion>;

bool IsRunningUnderWine();
bool IsXpSp3OrLater();

// Under Wine every test for Vista or later is false, so that the program takes its plainest paths there.

bool IsWindowsVersionAtLeast(int major, int minor);
bool IsVistaOrLater();
bool IsWindows7OrLater();
bool IsWindows8OrLater();
bool IsWindows81OrLater();
bool IsWindows10OrLater();
bool IsWindowsAbove10();
bool IsWindows11OrLater();
/// Year and month, such as 2209 for 22H2; 0 before Windows 10 or when unknown.
int WindowsReleaseId();
/// Local midnight of the day this version of Windows came out; the largest time value for one newer than Windows 10.
std::optional<TimeValue> WindowsReleaseDate();

/// The account is an administrator's, elevated or not.
bool IsUserAnAdministrator();
/// This process has an administrator's rights now.
bool IsMemberOfAdministrators();
/// A PRODUCT_ code, or 0.
uint32_t GetWindowsProductType();
bool IsWow64();
bool IsHyperVGuest();
bool CpuHasSse();
bool CpuHasSse2();

/// Without braces; empty on failure.
WideString CreateUuidText();

}  // namespace vesk
