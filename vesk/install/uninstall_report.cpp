#include "vesk/install/uninstall_report.h"

#include <windows.h>
#include <wbemcli.h>

#include "vesk/core/com.h"
#include "vesk/core/format.h"
#include "vesk/core/product.h"
#include "vesk/core/settings.h"
#include "vesk/core/system_info.h"
#include "vesk/gen/registry_diagnostics.h"
#include "vesk/install/maker_servers.h"
#include "vesk/install/suite_launcher.h"
#include "vesk/net/http_client.h"
#include "vesk/net/install_reference.h"

namespace vesk {
namespace {

constexpr UninstallReason Reasons[] = {
    {0,
     L"NotUsed",
     L"Ik gebruik het niet zo heel vaak",
     {},
     {},
     L"Een complete lijst van onze producten kunt u vinden op onderstaande website. Misschien vindt u een ander "
     L"product dat beter aan uw behoeften voldoet."},
    {1,
     L"Problem",
     L"Ik heb problemen bij het gebruik",
     L"Kunt u ons vertellen welke problemen u had?",
     L"[Typ hier het probleem dat u had]",
     {}},
    {2,
     L"Features",
     L"Het heeft niet de functies die ik wil",
     L"Kunt u ons laten weten welke functies ontbreken?",
     L"[Voer hier in welke functies ontbraken]",
     {}},
    {4,
     L"Prefer",
     L"Ik heb liever een ander product",
     L"Kunt u ons vertellen waarom u de voorkeur geeft aan het andere product? [Optioneel]",
     L"[Geef aan welk product u verkiest en waarom]",
     {}},
    {6, L"Other", L"Overige", {}, L"[Voer de reden voor het verwijderen in]", {}},
};

constexpr size_t MaxCommentPart = 300;
constexpr size_t MaxFailureText = 259;
constexpr size_t MaxReport = 8194;

/// The longest start of the text whose UTF-8 takes at most that many bytes, without splitting a character.
ByteString Utf8Prefix(std::wstring_view text, size_t limit) {
    ByteString bytes = WideToUtf8(text);
    if (bytes.size() <= limit) return bytes;
    size_t end = limit;
    while (end > 0 && (static_cast<uint8_t>(bytes[end]) & 0xC0) == 0x80) --end;
    bytes.resize(end);
    return bytes;
}

/// The longest start of the encoded text that fits, without splitting an escape.
ByteString EncodedPrefix(std::string_view text, size_t limit) {
    ByteString encoded = UrlEncoded(text);
    if (encoded.size() <= limit) return encoded;
    size_t end = limit;
    if (end >= 1 && encoded[end - 1] == '%')
        end -= 1;
    else if (end >= 2 && encoded[end - 2] == '%')
        end -= 2;
    encoded.resize(end);
    return encoded;
}

ByteString Encoded(std::wstring_view text) {
    return UrlEncoded(WideToUtf8(text));
}

}  // namespace

std::span<const UninstallReason> UninstallReasons() {
    return Reasons;
}

bool CanSendUninstallReport() {
    return !CurrentMakerServers().uninstallReportHost.empty();
}

ByteString UninstallCommentPart(std::wstring_view comment, std::wstring_view lastFailed,
                                std::wstring_view lastFailedReason) {
    ByteString part = Encoded(comment);
    if (lastFailed.empty()) return part;
    if (comment.empty()) {
        part += "LastFailKey=" + Encoded(lastFailed);
        if (!lastFailedReason.empty()) part += "_" + Encoded(lastFailedReason);
        return part;
    }
    const WideString failure = lastFailedReason.empty() ? Format(L" LastFailKey=%s", lastFailed)
                                                        : Format(L" LastFailKey=%s_%s", lastFailed, lastFailedReason);
    const ByteString encodedFailure = EncodedPrefix(Utf8Prefix(failure, MaxFailureText), MaxFailureText);
    if (part.size() + encodedFailure.size() <= MaxCommentPart) part += encodedFailure;
    return part;
}

ByteString BuildUninstallReport(std::wstring_view reasonKey, std::wstring_view comment, const IndexDraw& draw) {
    const SettingsKey usage = SettingsKey::User(sections::UsageStats);
    const SettingsKey settings = SettingsKey::User(sections::Settings);
    const ByteString text =
        Encoded(reasonKey) + "-" +
        UninstallCommentPart(comment, usage.ReadString(L"LastFailed"), usage.ReadString(L"LastFailedReason"));
    const OsVersion os = CurrentOsVersion();
    ByteString report = Format("software=%U&version=%U&report=UINSTALL&text=%s&language=%U&platform=Win", ProductName,
                               ProductVersion, text, ProductLanguage);
    AppendFormat(report, "&osver=%d.%d&osbuild=%d", os.major, os.minor, os.build);
    if (IsRunningUnderWine()) report += "&wine=1";
    if (IsHyperVGuest()) report += "&vm=1";
    // The process's own width tells for a 64-bit build; a 32-bit one sees a 64-bit system through WOW64.
    AppendFormat(report, "&osbits=%d&ostype=%u", sizeof(void*) == 8 || IsWow64() ? 64 : 32, GetWindowsProductType());
    AppendFormat(report, "&extra1=%d%s", settings.ReadInt64(L"InstallDate"),
                 WideToUtf8(BuildUsageSummary(CommandUseTable::ReadUsageCountsFile().Records(), draw)));
    AppendFormat(report, "&runsli=%d&minsli=%d&secsfr=%d&active10s=%d", settings.ReadInt(L"RunsSinceLastInstall"),
                 settings.ReadInt(L"MinutesRunSinceLastInstall"), settings.ReadInt(L"FirstRunDurationSeconds"),
                 settings.ReadInt(L"FirstRunActive10sec"));
    AppendFormat(report, "&rdf=%s&suite=%U&refdata=%s", WideToUtf8(BuildRdfQuery()),
                 WideToUtf8(BuildSuiteUsageQuery(draw)), ReadInstallRefData().value_or(ByteString()));
    if (report.size() > MaxReport) report.resize(MaxReport);
    return report;
}

void SendUninstallReport(TaskContext& task, std::wstring_view reasonKey, std::wstring_view comment) {
    const WideString& host = CurrentMakerServers().uninstallReportHost;
    if (host.empty()) return;
    const ByteString report = BuildUninstallReport(reasonKey, comment, RandomIndexDraw());
    (void)HttpPostForm(Format("http://%s/cgi-bin/report-nl.exe", WideToUtf8(host)), task, report);
}

WideString QueryAntivirusName() {
    // The class of the system's WMI locator.
    constexpr CLSID WbemLocator = {0x4590f811, 0x1d3a, 0x11d0, {0x89, 0x1f, 0x00, 0xaa, 0x00, 0x4b, 0x2e, 0x24}};
    constexpr DWORD ProductEnabled = 0x1000;
    const ComScope com(COINIT_MULTITHREADED);
    ComPtr<IWbemLocator> locator;
    if (FAILED(CoCreateInstance(WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(locator.put())))) return {};
    const bool vista = IsVistaOrLater();
    const UniqueHandle<BSTR, SysFreeString> space(
        SysAllocString(vista ? L"ROOT\\SecurityCenter2" : L"ROOT\\SecurityCenter"));
    ComPtr<IWbemServices> services;
    if (FAILED(locator->ConnectServer(space.get(), nullptr, nullptr, nullptr, 0, nullptr, nullptr, services.put()))) {
        return {};
    }
    if (FAILED(CoSetProxyBlanket(services.get(), RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr, RPC_C_AUTHN_LEVEL_CALL,
                                 RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE))) {
        return {};
    }
    const UniqueHandle<BSTR, SysFreeString> language(SysAllocString(L"WQL"));
    const UniqueHandle<BSTR, SysFreeString> query(SysAllocString(L"SELECT * FROM AntiVirusProduct"));
    ComPtr<IEnumWbemClassObject> products;
    if (FAILED(services->ExecQuery(language.get(), query.get(), WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY,
                                   nullptr, products.put()))) {
        return {};
    }
    WideString name;
    for (;;) {
        ComPtr<IWbemClassObject> product;
        ULONG returned = 0;
        if (products->Next(WBEM_INFINITE, 1, product.put(), &returned) != WBEM_S_NO_ERROR || returned == 0) break;
        VARIANT value;
        VariantInit(&value);
        if (vista && SUCCEEDED(product->Get(L"productState", 0, &value, nullptr, nullptr))) {
            const bool enabled = value.vt == VT_I4 && (value.lVal & ProductEnabled) != 0;
            VariantClear(&value);
            if (!enabled) continue;
        }
        if (SUCCEEDED(product->Get(L"displayName", 0, &value, nullptr, nullptr)) && value.vt == VT_BSTR &&
            value.bstrVal) {
            name = WideString(value.bstrVal).substr(0, 260);
        }
        VariantClear(&value);
    }
    return name;
}

}  // namespace vesk
