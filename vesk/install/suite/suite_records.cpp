#include "vesk/install/suite_records.h"

#include <windows.h>

#include <shlobj.h>

#include "vesk/core/format.h"
#include "vesk/core/settings.h"
#include "vesk/core/system_info.h"
#include "vesk/install/component_install.h"
#include "vesk/install/maker_servers.h"
#include "vesk/install/shell_menu_package.h"
#include "vesk/install/sibling_programs.h"
#include "vesk/install/suite_catalogue.h"

namespace vesk {
namespace {

constexpr wchar_t SuiteKey[] = L"Software\\Orvik Software\\Suite";

SettingsKey Suite(std::wstring_view rest) {
    return SettingsKey(HKEY_CURRENT_USER, Format(L"%s\\%s", SuiteKey, rest));
}

std::wstring_view WithoutLeading(std::wstring_view text, wchar_t mark) {
    return text.starts_with(mark) ? text.substr(1) : text;
}

/// The items of a comma-separated list, each cut to 259 characters.
StringList SplitExtensions(std::wstring_view list) {
    StringList extensions;
    for (size_t start = 0; start <= list.size();) {
        const size_t end = std::min(list.find(L',', start), list.size());
        if (end > start) extensions.emplace_back(list.substr(start, std::min<size_t>(end - start, 259)));
        start = end + 1;
    }
    return extensions;
}

bool IsKeyPart(std::wstring_view part) {
    return IsSafeComponentId(part) && part.find(L' ') == std::wstring_view::npos;
}

WideString PriorityText(float priority) {
    // Single precision, as the shell menu reads it: 0.9 is written 0.89999998.
    return Format(L"%.8f", static_cast<double>(priority));
}

}  // namespace

bool UsesSuiteShellMenu() {
    return IsWindows11OrLater() && !IsRunningUnderWine();
}

void RegisterSuiteProgram(const WideString& executable, int64_t builtSeconds) {
    const SettingsKey record = Suite(Format(L"Programs\\%s", OwnSuiteKey));
    record.WriteString(L"Path", executable);
    record.WriteString(L"Built", Format(L"%d", builtSeconds));
}

void DeleteSuiteProgramRecord() {
    const SettingsKey record = Suite(Format(L"Programs\\%s", OwnSuiteKey));
    if (record.Exists()) record.DeleteTree();
}

bool WriteSuiteExtensionEntry(std::wstring_view extension, std::wstring_view text, const WideString& executable,
                              std::wstring_view option, int64_t nowSeconds) {
    const std::wstring_view bareExtension = WithoutLeading(extension, L'.');
    const std::wstring_view bareOption = WithoutLeading(option, L'-');
    if (!UsesSuiteShellMenu() || !IsKeyPart(bareExtension) || !IsKeyPart(bareOption)) return false;
    const SettingsKey entry = Suite(Format(L"Extensions\\%s\\varnelo%s", bareExtension, bareOption));
    return entry.WriteString(L"Text", text) && entry.WriteString(L"Path", executable) &&
           entry.WriteString(L"Param", option) && entry.WriteString(L"Install", Format(L"%d", nowSeconds));
}

void RemoveSuiteExtensionEntryByText(std::wstring_view extension, std::wstring_view text) {
    const std::wstring_view bareExtension = WithoutLeading(extension, L'.');
    if (!UsesSuiteShellMenu() || !IsKeyPart(bareExtension)) return;
    const SettingsKey entries = Suite(Format(L"Extensions\\%s", bareExtension));
    for (const WideString& name : entries.SubkeyNames()) {
        if (entries.Child(name).ReadString(L"Text").substr(0, 260) == text.substr(0, 260)) {
            entries.Child(name).DeleteTree();
            return;
        }
    }
}

namespace {

/// The verb that a row of the shell menu's file types offers; none for a row that names no verb.
const SuiteShellVerb* FindVerb(const SuiteCatalogue& catalogue, std::wstring_view verbKey) {
    for (const SuiteShellVerb& verb : catalogue.verbs) {
        if (verb.verbKey == verbKey) return &verb;
    }
    return nullptr;
}

}  // namespace

void RemoveSuiteOffers() {
    for (const SuiteMenuExtensions& row : CurrentSuiteCatalogue().menuExtensions) {
        if (!IsKeyPart(row.verbKey)) continue;
        for (const WideString& extension : SplitExtensions(row.extensions)) {
            if (!IsKeyPart(extension)) continue;
            const SettingsKey offer = Suite(Format(L"Extensions\\%s\\%s", extension, row.verbKey));
            if (offer.Exists()) offer.DeleteTree();
        }
    }
}

void WriteSuiteOffers() {
    RemoveSuiteOffers();
    // An offer would lead to a program that nobody can fetch.
    if (!CurrentMakerServers().HasComponentServer()) return;
    const SuiteCatalogue& catalogue = CurrentSuiteCatalogue();
    for (const SuiteMenuExtensions& row : catalogue.menuExtensions) {
        const SuiteShellVerb* verb = FindVerb(catalogue, row.verbKey);
        if (!verb || !IsKeyPart(row.verbKey) || IsSuiteProgramRegistered(verb->key)) continue;
        for (const WideString& extension : SplitExtensions(row.extensions)) {
            if (!IsKeyPart(extension)) continue;
            const SettingsKey offer = Suite(Format(L"Extensions\\%s\\%s", extension, row.verbKey));
            offer.WriteString(L"Text", verb->text);
            offer.WriteString(L"ExtApp", verb->key);
            offer.WriteString(L"Priority", PriorityText(row.priority));
        }
    }
}

void UnregisterSuiteRecords() {
    if (!UsesSuiteShellMenu()) return;
    SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
    DeleteSuiteProgramRecord();
    // The package and the offers serve every program of the maker.
    if (!Suite(L"Programs").SubkeyNames().empty()) return;
    UninstallShellMenu();
    RemoveSuiteOffers();
}

}  // namespace vesk
