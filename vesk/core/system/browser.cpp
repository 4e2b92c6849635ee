#include "vesk/core/browser.h"

#include <windows.h>

#include "vesk/core/format.h"
#include "vesk/core/settings.h"
#include "vesk/core/strings.h"
#include "vesk/core/system_info.h"

namespace vesk {
namespace {

constexpr wchar_t FileExtsKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\FileExts\\.html";

/// A value of the merged classes, this user's before the machine's.
WideString ReadClasses(std::wstring_view key, std::wstring_view name = {}) {
    for (const HKEY root : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        if (WideString value = SettingsKey(root, L"Software\\Classes").Child(key).ReadString(name); !value.empty()) {
            return value;
        }
    }
    return {};
}

}  // namespace

BrowserKind DefaultBrowserKind() {
    const bool userChoice = IsVistaOrLater() && !IsRunningUnderWine();
    const WideString progId =
        SettingsKey(HKEY_CURRENT_USER, userChoice ? Format(L"%s\\UserChoice", FileExtsKey) : WideString(FileExtsKey))
            .ReadString(L"Progid");
    WideString command;
    if (!progId.empty()) {
        const WideString open = Format(L"%s\\shell\\open", progId);
        if (ReadClasses(open, L"PackageId").find(L"MicrosoftEdge") != WideString::npos) return BrowserKind::LegacyEdge;
        command = ReadClasses(open + L"\\command");
    }
    if (command.empty()) command = ReadClasses(L"http\\shell\\open\\command");
    if (command.empty()) return BrowserKind::None;
    command = ToLower(command);
    const auto holds = [&](std::wstring_view name) { return command.find(name) != WideString::npos; };
    if (holds(L"iexplore.exe") || holds(L"iexplorer.exe")) return BrowserKind::InternetExplorer;
    if (holds(L"firefox.exe")) return BrowserKind::Firefox;
    if (holds(L"chrome.exe")) return BrowserKind::Chrome;
    return BrowserKind::Other;
}

bool IsInternetExplorerAtLeast(int major) {
    const SettingsKey explorer(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Internet Explorer");
    std::optional<WideString> version = explorer.FindString(L"svcVersion");
    if (!version || version->empty()) version = explorer.FindString(L"Version");
    if (!version) return false;
    int found = 0;
    for (const wchar_t unit : *version) {
        if (unit < L'0' || unit > L'9') break;
        found = found * 10 + (unit - L'0');
        if (found > 100000) break;
    }
    return found >= major;
}

}  // namespace vesk
