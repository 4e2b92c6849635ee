#include "vesk/net/mail_account.h"

#include <shlobj.h>

#include <array>

#include "vesk/core/data_folders.h"
#include "vesk/core/file_stream.h"
#include "vesk/core/format.h"
#include "vesk/core/number_text.h"
#include "vesk/core/path.h"
#include "vesk/core/settings.h"
#include "vesk/core/xml.h"

namespace vesk {
namespace {

constexpr DWORD PrefsOpenBudgetMs = 1000;
constexpr wchar_t OfficeKey[] = L"Software\\Microsoft\\Office";
constexpr wchar_t ProfileAccountsKey[] = L"9375CFF0413111d3B88A00104B2A6676";
constexpr wchar_t AccountListValue[] = L"{ED475418-B0D6-11D2-8C3B-00104B2A6676}";
constexpr wchar_t MessagingProfilesKey[] =
    L"Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows Messaging Subsystem\\Profiles";
constexpr int FirstProfileOfficeVersion = 15;

SettingsKey CurrentUser(std::wstring_view path) {
    return SettingsKey(HKEY_CURRENT_USER, WideString(path));
}

WideString Short(WideString text) {
    text.resize(std::min(text.size(), MaxShortTextLength));
    return text;
}

// The version of an Office subkey named "16.0"; nothing for another name.
std::optional<int> OfficeVersion(std::wstring_view name) {
    if (!name.ends_with(L".0") || name.size() < 3) {
        return std::nullopt;
    }
    return TryParseInt(name.substr(0, name.size() - 2));
}

// The 32-bit account numbers of a profile, each naming a subkey of eight hexadecimal digits.
std::vector<WideString> AccountSubkeys(const SettingsKey& accounts) {
    std::vector<WideString> names;
    const ByteBuffer list = accounts.ReadBinary(AccountListValue).value_or(ByteBuffer());
    for (size_t i = 0; i + 4 <= list.size(); i += 4) {
        const uint32_t number = list[i] | list[i + 1] << 8 | list[i + 2] << 16 | uint32_t{list[i + 3]} << 24;
        names.push_back(Format(L"%08x", number));
    }
    return names;
}

// The first account of the profile key's account list that names both a server and an address.
std::optional<MailAccount> FirstProfileAccount(const SettingsKey& profile) {
    for (const WideString& subkey : profile.SubkeyNames()) {
        if (!EqualsNoCase(subkey, ProfileAccountsKey)) {
            continue;
        }
        const SettingsKey accounts = profile.Child(subkey);
        for (const WideString& number : AccountSubkeys(accounts)) {
            const SettingsKey account = profile.Child(subkey).Child(number);
            const std::optional<WideString> server = account.FindString(L"SMTP Server");
            const std::optional<WideString> address = account.FindString(L"Email");
            if (server && address) {
                return MailAccount{Short(*server), Short(*address)};
            }
        }
    }
    return std::nullopt;
}

std::wstring_view SkipChars(std::wstring_view text, std::wstring_view set) {
    return text.substr(std::min(text.find_first_not_of(set), text.size()));
}

WideString PrivateProfileString(const WideString& file, const wchar_t* section, const wchar_t* key) {
    std::array<wchar_t, MAX_PATH> value{};
    GetPrivateProfileStringW(section, key, L"", value.data(), static_cast<DWORD>(value.size()), file.c_str());
    return value.data();
}

StringList ProfileSectionNames(const WideString& file) {
    std::vector<wchar_t> names(MAX_PATH + 1);
    DWORD length = 0;
    while ((length = GetPrivateProfileSectionNamesW(names.data(), static_cast<DWORD>(names.size()), file.c_str())) >=
           names.size() - 2) {
        names.resize(names.size() + MAX_PATH);
    }
    StringList sections;
    for (std::wstring_view rest(names.data(), length); !rest.empty();) {
        const std::wstring_view name = NextToken(rest, L'\0');
        if (!name.empty()) {
            sections.emplace_back(name);
        }
    }
    return sections;
}

// The ids of a comma-separated preference value.
StringList PrefsIds(const WideString& prefs, const WideString& key) {
    StringList ids;
    for (const WideString& id : Split(ReadPrefsValue(prefs, key).value_or(L""), L',')) {
        if (const std::wstring_view trimmed = Trim(id); !trimmed.empty()) {
            ids.emplace_back(trimmed);
        }
    }
    return ids;
}

}  // namespace

MailProgramFolders MailProgramFolders::System() {
    return {ShellFolder(CSIDL_APPDATA), ShellFolder(CSIDL_LOCAL_APPDATA)};
}

std::optional<MailAccount> FindDefaultMailAccount(const MailProgramFolders& folders) {
    constexpr wchar_t ClientsKey[] = L"software\\clients\\mail";
    std::optional<WideString> client = CurrentUser(ClientsKey).FindString(L"");
    if (!client) {
        client = SettingsKey(HKEY_LOCAL_MACHINE, ClientsKey).FindString(L"");
    }
    if (!client) {
        return std::nullopt;
    }
    if (EqualsNoCase(*client, L"Windows Mail")) {
        return ReadWindowsMailAccount(folders);
    }
    if (EqualsNoCase(*client, L"Outlook Express")) {
        return ReadOutlookExpressAccount();
    }
    if (EqualsNoCase(*client, L"Microsoft Outlook")) {
        std::optional<MailAccount> account = ReadOutlookProfileAccount();
        return account ? account : ReadMessagingProfileAccount();
    }
    if (EqualsNoCase(*client, L"Mozilla Thunderbird")) {
        return ReadThunderbirdAccount(folders);
    }
    if (EqualsNoCase(*client, L"Eudora")) {
        return ReadEudoraAccount(folders);
    }
    return std::nullopt;
}

std::optional<MailAccount> ReadWindowsMailAccount(const MailProgramFolders& folders) {
    const std::optional<WideString> file = CurrentUser(L"software\\microsoft\\iam").FindString(L"Default Mail Account");
    if (!file || file->empty()) {
        return std::nullopt;
    }
    const XmlDocument document =
        LoadXmlFile(JoinPath(JoinPath(folders.local, L"microsoft\\windows mail\\local folders"), *file));
    const XmlNode* account = document.root.FindChild(L"MessageAccount");
    if (!account || !account->HasChild(L"SMTP_Server") || !account->HasChild(L"SMTP_Email_Address")) {
        return std::nullopt;
    }
    return MailAccount{Short(account->ChildText(L"SMTP_Server")), Short(account->ChildText(L"SMTP_Email_Address"))};
}

std::optional<MailAccount> ReadOutlookExpressAccount() {
    constexpr wchar_t ManagerKey[] = L"Software\\Microsoft\\Internet Account Manager";
    const WideString name = CurrentUser(ManagerKey).ReadString(L"Default Mail Account", L"00000001");
    const SettingsKey account = CurrentUser(Format(L"%s\\Accounts\\%s", ManagerKey, name));
    const std::optional<WideString> server = account.FindString(L"SMTP Server");
    if (!server) {
        return std::nullopt;
    }
    return MailAccount{Short(*server), Short(account.ReadString(L"SMTP Email Address"))};
}

std::optional<MailAccount> ReadOutlookProfileAccount() {
    const SettingsKey office = CurrentUser(OfficeKey);
    std::optional<MailAccount> best;
    int bestVersion = FirstProfileOfficeVersion - 1;
    for (const WideString& name : office.SubkeyNames()) {
        const std::optional<int> version = OfficeVersion(name);
        if (!version || *version <= bestVersion) {
            continue;
        }
        const SettingsKey profiles = office.Child(name).Child(L"Outlook\\Profiles\\Outlook");
        if (std::optional<MailAccount> account = FirstProfileAccount(profiles)) {
            best = std::move(account);
            bestVersion = *version;
        }
    }
    return best;
}

std::optional<MailAccount> ReadMessagingProfileAccount() {
    const WideString profile = CurrentUser(MessagingProfilesKey).ReadString(L"DefaultProfile", L"Outlook");
    return FirstProfileAccount(CurrentUser(Format(L"%s\\%s", MessagingProfilesKey, profile)));
}

std::optional<MailAccount> ReadThunderbirdAccount(const MailProgramFolders& folders) {
    const WideString folder = JoinPath(folders.roaming, L"Thunderbird");
    const WideString list = JoinPath(folder, L"profiles.ini");
    WideString profile;
    WideString firstWithPath;
    for (const WideString& section : ProfileSectionNames(list)) {
        const WideString path = PrivateProfileString(list, section.c_str(), L"Path");
        if (firstWithPath.empty()) {
            firstWithPath = path;
        }
        if (GetPrivateProfileIntW(section.c_str(), L"Default", 0, list.c_str()) != 0) {
            profile = path;
            if (profile.empty()) {
                return std::nullopt;
            }
            break;
        }
    }
    profile = profile.empty() ? firstWithPath : profile;
    if (profile.empty()) {
        return std::nullopt;
    }
    const WideString prefs = JoinPath(JoinPath(folder, profile), L"prefs.js");

    MailAccount account;
    WideString identity;
    for (const WideString& id : PrefsIds(prefs, L"mail.accountmanager.defaultaccount")) {
        for (const WideString& each : PrefsIds(prefs, Format(L"mail.account.%s.identities", id))) {
            identity = each;
            account.address = ReadPrefsValue(prefs, Format(L"mail.identity.%s.useremail", each)).value_or(L"");
            if (!account.address.empty()) {
                break;
            }
        }
        if (!account.address.empty()) {
            break;
        }
    }
    WideString server = ReadPrefsValue(prefs, L"mail.smtp.defaultserver").value_or(L"");
    if (server.empty() && !identity.empty()) {
        server = ReadPrefsValue(prefs, Format(L"mail.identity.%s.smtpServer", identity)).value_or(L"");
    }
    const std::optional<WideString> host = ReadPrefsValue(prefs, Format(L"mail.smtpserver.%s.hostname", server));
    if (!host) {
        return std::nullopt;
    }
    account.server = *host;
    return account;
}

std::optional<MailAccount> ReadEudoraAccount(const MailProgramFolders& folders) {
    const std::optional<WideString> program =
        SettingsKey(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Eudora.exe")
            .FindString(L"Path");
    if (!program) {
        return std::nullopt;
    }
    const WideString defaults = JoinPath(*program, L"deudora.ini");
    WideString settings;
    if (GetPrivateProfileIntW(L"Settings", L"UseAppData", 0, defaults.c_str()) != 0) {
        settings = JoinPath(folders.roaming, L"Qualcomm\\Eudora\\eudora.ini");
    } else {
        const WideString data = PrivateProfileString(defaults, L"Settings", L"DataFolder");
        if (data.empty()) {
            return std::nullopt;
        }
        settings = JoinPath(data, L"eudora.ini");
    }
    const WideString server = PrivateProfileString(settings, L"Settings", L"SMTPServer");
    if (server.empty()) {
        return std::nullopt;
    }
    return MailAccount{server, PrivateProfileString(settings, L"Settings", L"ReturnAddress")};
}

std::optional<WideString> FindOfficeIdentityEmail() {
    const SettingsKey office = CurrentUser(OfficeKey);
    for (const WideString& name : office.SubkeyNames()) {
        if (!OfficeVersion(name)) {
            continue;
        }
        const SettingsKey common = office.Child(name).Child(L"Common\\Identity");
        for (const WideString& id : common.Child(L"Profiles").SubkeyNames()) {
            const SettingsKey identity = common.Child(L"Identities").Child(id);
            if (!identity.ReadString(L"ProfileUrl").empty() && !identity.ReadString(L"ProviderId").empty() &&
                !identity.ReadString(L"SigninName").empty()) {
                return Short(identity.ReadString(L"EmailAddress"));
            }
        }
    }
    return std::nullopt;
}

std::optional<WideString> ReadPrefsValue(const WideString& path, std::wstring_view key) {
    const std::optional<ByteBuffer> bytes = ReadWholeFile(path, PrefsOpenBudgetMs);
    if (!bytes) {
        return std::nullopt;
    }
    const WideString text = Utf8ToWide(AsText(*bytes));
    for (std::wstring_view rest = text; !rest.empty();) {
        std::wstring_view line = NextLine(rest);
        const size_t quote = line.find(L'"');
        if (quote == line.npos) {
            continue;
        }
        line.remove_prefix(quote + 1);
        if (!line.starts_with(key) || !line.substr(key.size()).starts_with(L'"')) {
            continue;
        }
        // A quoted value may be empty; one without quotes (a number, true or false) runs to the bracket.
        std::wstring_view value = SkipChars(line.substr(key.size() + 1), L" \t,");
        if (value.starts_with(L'"')) {
            value.remove_prefix(1);
            return Short(WideString(value.substr(0, std::min(value.find(L'"'), value.size()))));
        }
        return Short(WideString(Trim(value.substr(0, std::min(value.find_first_of(L"),"), value.size())))));
    }
    return std::nullopt;
}

}  // namespace vesk
