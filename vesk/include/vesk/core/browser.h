#pragma once

namespace vesk {

/// The program that opens web pages for this user.
enum class BrowserKind { None = 0, Other = 1, Firefox = 2, Chrome = 3, InternetExplorer = 4, LegacyEdge = 5 };

/// From the user's choice for ".html" (the one the system keeps on Vista and later, else the older record), else the
/// handler of "http". Version and Wine flag come from CurrentOsVersion, so that a test can set them.
BrowserKind DefaultBrowserKind();
/// The major number of the installed Internet Explorer is at least this; false when none is recorded.
bool IsInternetExplorerAtLeast(int major);

}  // namespace vesk
