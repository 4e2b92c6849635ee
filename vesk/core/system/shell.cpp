#include "vesk/core/shell.h"

#include <shellapi.h>

#include "vesk/core/command_line.h"
#include "vesk/core/format.h"
#include "vesk/core/product.h"
#include "vesk/core/settings.h"
#include "vesk/core/system_info.h"

namespace vesk {
namespace {

bool Execute(const wchar_t* verb, const WideString& target, const wchar_t* arguments = nullptr) {
    constexpr INT_PTR LastErrorCode = 32;
    return reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, verb, target.c_str(), arguments, nullptr, SW_SHOWNORMAL)) >
           LastErrorCode;
}

}  // namespace

bool OpenWithShell(std::wstring_view target) {
    constexpr size_t LongestUnderWine = 969;
    return !target.empty() &&
           Execute(nullptr, WideString(IsRunningUnderWine() ? target.substr(0, LongestUnderWine) : target));
}

WideString SystemErrorText(DWORD error) {
    wchar_t text[512] = {};
    if (error == ERROR_SUCCESS) return {};
    FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, LANG_NEUTRAL, text,
                   static_cast<DWORD>(std::size(text)), nullptr);
    return WideString(Trim(text));
}

bool OpenFolderInExplorer(const WideString& folder) {
    return Execute(L"explore", folder) ||
           (IsRunningUnderWine() && Execute(nullptr, L"explorer.exe", QuoteArgument(folder).c_str()));
}

bool RegisterUrlProtocol(HKEY root, std::wstring_view programPath) {
    const SettingsKey scheme(root, L"Software\\Classes\\orvik.varnelo");
    return scheme.WriteString(L"", Format(L"URL:%s Protocol", ProductName)) &&
           scheme.WriteString(L"URL Protocol", L"") &&
           scheme.Child(L"DefaultIcon").WriteString(L"", Format(L"\"%s,1\"", programPath)) &&
           scheme.Child(L"shell\\open\\command").WriteString(L"", Format(L"\"%s\" \"%%1\"", programPath));
}

bool WriteUninstallEstimatedSize(HKEY root, uint32_t kilobytes) {
    return SettingsKey(root, L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall")
        .Child(ProductName)
        .WriteDword(L"EstimatedSize", kilobytes);
}

}  // namespace vesk
