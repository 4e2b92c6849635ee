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
#include "vesk/gen/command_use_table.h"
#include "vesk/gen/usage_summary.h"
#include "vesk/net/install_reference.h"
#include "vesk/net/mail_account.h"
#include "vesk/net/socket.h"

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

WideString BuildInstallerVariants() {
    const WideString variants = ReadInstallerSVar();
    return variants.empty() ? WideString() : Format(L"&instsvar=%s", variants);
}

WideString BuildNetworkClass(uint32_t productType, uint32_t address) {
    // 0 unknown or core, 1 home, 2 professional and the rest, 3 small business, 4 server.
    const auto osClass = [productType] {
        const auto in = [productType](std::initializer_list<uint32_t> types) {
            return std::ranges::find(types, productType) != types.end();
        };
        if (in({0, 11, 47, 66, 121, 122})) return 0;
        if (in({2, 3, 5, 26, 67, 68}) || (productType >= 98 && productType <= 101)) return 1;
        if (in({6, 16})) return 3;
        if (in({1, 4, 27, 28, 125, 126, 129, 130, 133}) || (productType >= 70 && productType <= 72)) return 4;
        return 2;
    }();
    const uint32_t first = address & 0xFF;
    const wchar_t* addressClass = first >= 1 && first <= 126     ? L"A"
                                  : first >= 128 && first <= 191 ? L"B"
                                  : first >= 192 && first <= 223 ? L"C"
                                                                 : L"";
    return Format(L"&osclass=%d&ipprivclass=%s", osClass, addressClass);
}

WideString BuildNetworkClass() {
    return BuildNetworkClass(GetWindowsProductType(), GetLocalHostAddress());
}

WideString BuildHelpPath(std::wstring_view topic, TimeValue now) {
    const int days = DaysSinceFirstInstall(now).value_or(0);
    return Format(L"/help/en/varnelo/win/%U.html", topic) + BuildWebQuery() +
           BuildUsageSummary(CommandUseTable::ReadUsageCountsFile().Records(), RandomIndexDraw()) +
           BuildDaysAndRuns(days, ProgramSettings().ReadInt(L"Runs") + 1);
}

WideString BuildNewsletterPath(std::wstring_view email) {
    // The address is the user's own text, so it is encoded: an "&" in it must not start a field of its own.
    return Format(L"/software/nl/newsletter.html?software=%s&appname=%s&version=%s&lang=%s", ProductName, ProductName,
                  ProductVersion, ProductLanguage) +
           (email.empty() ? WideString() : Format(L"&email=%U", email));
}

WideString NewsletterAddress() {
    if (Hosts().web.empty()) return {};
    const std::optional<MailAccount> account = FindDefaultMailAccount();
    return L"https://" + Hosts().web + BuildNewsletterPath(account ? account->address : WideString());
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
