#include "vesk/install/web_query.h"

#include <windows.h>

#include <algorithm>
#include <cmath>

#include "vesk/core/dynamic_library.h"
#include "vesk/core/features.h"
#include "vesk/core/format.h"
#include "vesk/core/product.h"
#include "vesk/core/settings.h"
#include "vesk/core/system_info.h"
#include "vesk/net/install_reference.h"

namespace vesk {
namespace {

// The release is a 32-bit program; the 64-bit build says what it is.
constexpr int ApplicationBits = sizeof(void*) * 8;
constexpr wchar_t ProductBase[] = L"viruruzi";
constexpr wchar_t MakerDomain[] = L"orvik";

SettingsKey Software() {
    return SettingsKey::User(sections::Software);
}

SettingsKey ProgramSettings() {
    return SettingsKey::User(sections::Settings);
}

std::optional<WebQuerySystem::Antivirus> QueryAntivirusHealth() {
    enum Health { Good = 0, NotMonitored = 1, Poor = 2, Snoozed = 3 };
    constexpr int AntivirusProvider = 4;
    const DynamicLibrary library = DynamicLibrary::System(L"wscapi.dll");
    const auto health = library.Find<HRESULT WINAPI(DWORD, int*)>("WscGetSecurityProviderHealth");
    int state = NotMonitored;
    if (!health || FAILED(health(AntivirusProvider, &state))) return std::nullopt;
    return WebQuerySystem::Antivirus{.present = state == Good || state == Snoozed || state == Poor,
                                     .poor = state == Poor};
}

WideString InstalledBy() {
    return Software().ReadString(L"InstalledBy", L"dl");
}

WideString Reference() {
    return Software().ReadString(L"Ref");
}

WideString SystemMarks(const WebQuerySystem& system) {
    WideString marks;
    if (system.wine) marks += L"&wine=1";
    if (system.virtualMachine) marks += L"&vm=1";
    return marks;
}

}  // namespace

WebQuerySystem WebQuerySystem::Current() {
    if (const WebQuerySystem* pretended = ScopedWebQuerySystem::Current()) return *pretended;
    const OsVersion os = CurrentOsVersion();
    return {.wine = os.wine,
            .virtualMachine = IsHyperVGuest(),
            .productType = GetWindowsProductType(),
            .major = os.major,
            .minor = os.minor,
            .antivirus = QueryAntivirusHealth()};
}

WideString BuildWebQuery() {
    const WebQuerySystem system = WebQuerySystem::Current();
    WideString query = Format(L"?software=%s&lang=%s&appname=%s&version=%s%s&appbits=%d&base=%s&domain=%s", ProductName,
                              ProductLanguage, ProductName, ProductVersion, SystemMarks(system), ApplicationBits,
                              ProductBase, MakerDomain);
    if (const WideString reference = Reference(); !reference.empty()) AppendFormat(query, L"&ref=%s", reference);
    if (system.antivirus && !system.antivirus->present) {
        query += L"&antivirus=none";
    } else if (system.antivirus && system.antivirus->poor) {
        query += L"&antivirus=expired";
    }
    AppendFormat(query, L"&instby=%s&iid=%s&help=%d&ostype=%u&osver=%d.%d", InstalledBy(),
                 Software().ReadString(L"IID"), Software().ReadInt(L"HelpOpens"), system.productType, system.major,
                 system.minor);
    if (const WideString variants = ReadSVar(); !system.wine && !variants.empty()) {
        AppendFormat(query, L"&svar=%s", variants);
    }
    return query;
}

WideString BuildDaysAndRuns(int days, int runs) {
    return Format(L"&days=%d&runs=%d", days, runs);
}

WideString BuildRefData() {
    const std::optional<ByteString> reference = ReadInstallRefData();
    return reference ? Format(L"&refdata=%s", Utf8ToWide(*reference)) : WideString();
}

std::optional<int> DaysSinceFirstInstall(TimeValue now) {
    const TimeValue installed = ProgramSettings().ReadInt64(L"InstallDateFirst");
    if (installed == 0) return std::nullopt;
    return static_cast<int>(std::floor(static_cast<double>(now - installed) / SecondsPerDay + 0.5));
}

WideString BuildRatingQuery(int rating, std::wstring_view email) {
    const WebQuerySystem system = WebQuerySystem::Current();
    WideString query = Format(
        L"?software=%s&appname=%s%%20Dovevirorazedozerivid&version=%s&rating=%d&os=Win%s"
        L"&lang=%s&appbits=%d&base=%s&domain=%s",
        ProductName, ProductName, ProductVersion, rating, SystemMarks(system), ProductLanguage, ApplicationBits,
        ProductBase, MakerDomain);
    if (const WideString reference = Reference(); !reference.empty()) AppendFormat(query, L"&ref=%s", reference);
    // The address is the user's own text, so it is encoded: an "&" in it must not start a field of its own.
    if (!email.empty()) AppendFormat(query, L"&email=%U", email);
    AppendFormat(query, L"&instby=%s&iid=%s", InstalledBy(), Software().ReadString(L"IID"));
    if (const WideString variants = ReadSVar(); !variants.empty()) AppendFormat(query, L"&svar=%s", variants);
    return query;
}

}  // namespace vesk
