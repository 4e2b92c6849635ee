#include "vesk/core/system_info.h"

#include <windows.h>

#include <lm.h>
#include <rpc.h>

#include <cpuid.h>

#include <algorithm>
#include <array>
#include <tuple>

#include "vesk/core/date_time.h"
#include "vesk/core/dynamic_library.h"
#include "vesk/core/number_text.h"
#include "vesk/core/settings.h"

namespace vesk {
namespace {

constexpr int VistaMajor = 6;
constexpr int FirstWindows11Build = 22000;

DynamicLibrary Kernel() {
    return DynamicLibrary::System(L"kernel32.dll");
}

OsVersion QueryOsVersion() {
    OSVERSIONINFOEXW info{};
    info.dwOSVersionInfoSize = sizeof info;
    GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info));
    return {static_cast<int>(info.dwMajorVersion), static_cast<int>(info.dwMinorVersion),
            static_cast<int>(info.dwBuildNumber), info.wServicePackMajor,
            Kernel().Find<void()>("wine_get_unix_file_name") != nullptr};
}

}  // namespace

OsVersion CurrentOsVersion() {
    static const OsVersion real = QueryOsVersion();
    const OsVersion* pretended = ScopedOsVersion::Current();
    return pretended ? *pretended : real;
}

bool IsRunningUnderWine() {
    return CurrentOsVersion().wine;
}

bool IsXpSp3OrLater() {
    const OsVersion os = CurrentOsVersion();
    return os.major >= VistaMajor || (os.major == 5 && os.minor == 1 && os.servicePack >= 3);
}

bool IsWindowsVersionAtLeast(int major, int minor) {
    const OsVersion os = CurrentOsVersion();
    return !(os.wine && major >= VistaMajor) && std::tie(os.major, os.minor) >= std::tie(major, minor);
}

bool IsVistaOrLater() {
    return IsWindowsVersionAtLeast(6, 0);
}

bool IsWindows7OrLater() {
    return IsWindowsVersionAtLeast(6, 1);
}

bool IsWindows8OrLater() {
    return IsWindowsVersionAtLeast(6, 2);
}

bool IsWindows81OrLater() {
    return IsWindowsVersionAtLeast(6, 3);
}

bool IsWindows10OrLater() {
    return IsWindowsVersionAtLeast(6, 4);
}

bool IsWindowsAbove10() {
    return IsWindowsVersionAtLeast(10, 1);
}

bool IsWindows11OrLater() {
    return IsWindowsAbove10() || (IsWindowsVersionAtLeast(10, 0) && CurrentOsVersion().build >= FirstWindows11Build);
}

int WindowsReleaseId() {
    constexpr int SpringMonth = 4;
    constexpr int AutumnMonth = 9;
    if (!IsWindows10OrLater()) {
        return 0;
    }
    const SettingsKey key(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion");
    const WideString release = key.ReadString(L"DisplayVersion");
    if (release.size() < 4 || release[2] != L'H') {
        return key.ReadInt(L"ReleaseId");
    }
    return ParseInt(release) * 100 + (release[3] == L'1' ? SpringMonth : AutumnMonth);
}

std::optional<TimeValue> WindowsReleaseDate() {
    constexpr TimeValue NewerThanKnown = 2'147'483'647;
    struct Release {
        bool (*test)();
        LocalTime day;
    };
    static constexpr std::array<Release, 4> Releases = {{{IsWindows81OrLater, {2013, 10, 18}},
                                                         {IsWindows8OrLater, {2012, 10, 26}},
                                                         {IsWindows7OrLater, {2009, 10, 22}},
                                                         {IsVistaOrLater, {2007, 1, 30}}}};
    if (IsWindowsAbove10()) {
        return NewerThanKnown;
    }
    if (IsWindows10OrLater()) {
        // Year and month of the release; without one, month 0 of 2000, which is December 1999.
        const int release = WindowsReleaseId();
        return MakeLocalTime({.year = 2000 + release / 100, .month = release % 100});
    }
    const auto found = std::ranges::find_if(Releases, [](const Release& release) { return release.test(); });
    return MakeLocalTime(found == Releases.end() ? LocalTime{2001, 10, 25} : found->day);
}

bool IsUserAnAdministrator() {
    std::array<wchar_t, UNLEN + 1> name{};
    auto size = static_cast<DWORD>(name.size());
    UniqueHandle<BYTE*, NetApiBufferFree> info;
    return GetUserNameW(name.data(), &size) && NetUserGetInfo(nullptr, name.data(), 1, info.put()) == NERR_Success &&
           reinterpret_cast<const USER_INFO_1*>(info.get())->usri1_priv == USER_PRIV_ADMIN;
}

bool IsMemberOfAdministrators() {
    SID_IDENTIFIER_AUTHORITY authority = {SECURITY_NT_AUTHORITY};
    UniqueHandle<PSID, FreeSid> group;
    BOOL member = FALSE;
    return AllocateAndInitializeSid(&authority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0,
                                    0, group.put()) &&
           CheckTokenMembership(nullptr, group.get(), &member) && member;
}

uint32_t GetWindowsProductType() {
    const DynamicLibrary kernel = Kernel();
    const auto getProductInfo = kernel.Find<decltype(GetProductInfo)>("GetProductInfo");
    DWORD type = 0;
    return getProductInfo && getProductInfo(6, 3, 0, 0, &type) ? type : 0;
}

bool IsWow64() {
    BOOL wow64 = FALSE;
    return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

bool IsHyperVGuest() {
    const SettingsKey bios(HKEY_LOCAL_MACHINE, L"Hardware\\Description\\System\\BIOS");
    return bios.ReadString(L"BaseBoardManufacturer") == L"Microsoft Corporation" &&
           bios.ReadString(L"BaseBoardProduct") == L"Virtual Machine";
}

namespace {

struct CpuFeatures {
    bool sse = false;
    bool sse2 = false;
};

// What the processor reports in the feature bits of its identification, function 1.
CpuFeatures ReportCpuFeatures() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return {};
    return {.sse = (edx >> 25 & 1) != 0, .sse2 = (edx >> 26 & 1) != 0};
}

// Asked once as the program starts; both stay false for code that runs before that.
const CpuFeatures cpuFeatures = ReportCpuFeatures();

}  // namespace

bool CpuHasSse() {
    return cpuFeatures.sse;
}

bool CpuHasSse2() {
    return cpuFeatures.sse2;
}

WideString CreateUuidText() {
    UUID id;
    const RPC_STATUS status = UuidCreate(&id);
    RPC_WSTR text = nullptr;
    if ((status != RPC_S_OK && status != RPC_S_UUID_LOCAL_ONLY) || UuidToStringW(&id, &text) != RPC_S_OK) {
        return {};
    }
    const UniqueHandle<RPC_WSTR*, RpcStringFreeW> owner(&text);
    return reinterpret_cast<const wchar_t*>(text);
}

}  // namespace vesk
