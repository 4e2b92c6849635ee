/*
 * Turns page names and hosts into web addresses and opens them. OpenWebPage is the common gate:
 * the help topics here and the menu's pages go through it, so a build without a host leads to a
 * message instead of a broken address.
 */
#include "app/help/web_pages.h"

#include "app/services/optional_services.h"
#include "vesk/core/date_time.h"
#include "vesk/core/format.h"
#include "vesk/core/product.h"
#include "vesk/core/shell.h"
#include "vesk/core/user_setting.h"
#include "vesk/install/web_query.h"

namespace varnelo {

bool HasWebSite() {
    return !Hosts().web.empty();
}

bool IsWebAddress(std::wstring_view text) {
    return StartsWithNoCase(text, L"https://") || StartsWithNoCase(text, L"http://");
}

bool OpenWebPage(HWND owner, const WideString& host, const WideString& pathAndQuery) {
    if (!host.empty()) return OpenWithShell(L"https://" + host + pathAndQuery);
    ShowUnavailable(owner, L"Deze webpagina");
    return false;
}

// "viruruzi/nl/tutorial" gives "/viruruzi/nl/tutorial.html" on the older site, and "+nl/x" gives
// "/nl/x.html" on the current one. The '+' is tested before it is removed.
WebPageUrl MakeWebPageUrl(std::wstring_view page) {
    const bool onCurrentSite = page.starts_with(L'+') || page == L"nl/index";
    if (page.starts_with(L'+')) page.remove_prefix(1);
    return {onCurrentSite ? Hosts().web : Hosts().olderWeb, Format(L"/%s.html", page)};
}

Distributor Distributor::Read() {
    const SettingsKey key = SettingsKey::Machine(L"Distributor");
    const WideString productPage = HasWebSite() ? L"https://" + Hosts().web + L"/viruruzi/nl/index.html" : WideString();
    // The product page is only the fallback for a missing URL value.
    const WideString url = key.ReadString(L"URL", productPage);
    // Every user of the machine may write this key.
    return {key.ReadString(L"Name"), key.ReadString(L"Contact", Hosts().web), IsWebAddress(url) ? url : WideString()};
}

bool OnlineHelp::OpenTopic(std::wstring_view topic) {
    constexpr UserSetting<int> HelpOpens{L"HelpOpens", 0, sections::Software};
    // Counted before the host is checked, so attempts that fail count too.
    HelpOpens.Write(HelpOpens.Read() + 1);
    if (Hosts().help.empty()) {
        ShowUnavailable(GetActiveWindow(), L"De online help");
        return false;
    }
    return OpenWebPage(GetActiveWindow(), Hosts().help,
                       BuildHelpPath(topic, CurrentTime()).substr(0, MaxWebAddressLength));
}

}  // namespace varnelo
