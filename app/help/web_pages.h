#pragma once

#include <windows.h>

#include "score/model/namespace.h"
#include "vesk/core/help_pages.h"
#include "vesk/core/strings.h"

namespace varnelo {

bool HasWebSite();

/// Only addresses of web pages are safe to hand to the shell.
bool IsWebAddress(std::wstring_view text);

/// Opens a page in the browser. Without a host it tells the user that there is no such page, and answers false.
bool OpenWebPage(HWND owner, const WideString& host, const WideString& pathAndQuery);

/// Where a page of the maker's sites lies.
struct WebPageUrl {
    /// Empty when the build names no such site.
    WideString host;
    WideString path;
};
/// The page is named without ".html". A name that begins with '+', and the start page "nl/index", are on the current
/// site; any other name is on the older one.
WebPageUrl MakeWebPageUrl(std::wstring_view page);

/// Whoever handed the program to the user, as the installer noted it.
struct Distributor {
    static Distributor Read();

    /// Empty when it came from the maker.
    WideString name;
    WideString contact;
    /// A web address, or empty.
    WideString url;
};

/// The help pages on the maker's site.
class OnlineHelp final : public HelpPages {
public:
    bool OpenTopic(std::wstring_view topic) override;
};

}  // namespace varnelo
