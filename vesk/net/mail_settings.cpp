#include "vesk/net/mail_settings.h"

#include <array>

#include "vesk/core/settings.h"
#include "vesk/net/mail_account.h"

namespace vesk {
namespace {

constexpr const wchar_t* Section = sections::Email;
constexpr size_t MaxAddressChars = 320;
constexpr size_t MaxLocalPartChars = 64;
constexpr size_t MaxDomainChars = 255;

constexpr std::array<MailProvider, 5> Popular = {{
    {L"Gmail", L"smtp.gmail.com"},
    {L"Outlook.com / Hotmail", L"smtp-mail.outlook.com"},
    {L"Yahoo Mail", L"smtp.mail.yahoo.com"},
    {L"KPN Mail", L"smtp.kpnmail.nl"},
    {L"Ziggo", L"smtp.ziggo.nl"},
}};

constexpr std::array<MailProvider, 43> Others = {{
    {L"AOL Mail", L"smtp.aol.com"},
    {L"Arcor", L"mail.arcor.de"},
    {L"AT&T", L"smtp.mail.att.net"},
    {L"BT Internet", L"mail.btinternet.com"},
    {L"Caiway", L"smtp.caiway.nl"},
    {L"Comcast", L"smtp.comcast.net"},
    {L"Cox", L"smtp.cox.net"},
    {L"EarthLink", L"smtpauth.earthlink.net"},
    {L"EDPnet", L"relay.edpnet.be"},
    {L"Fastmail", L"smtp.fastmail.com"},
    {L"Free", L"smtp.free.fr"},
    {L"Freedom Internet", L"smtp.freedom.nl"},
    {L"GMX", L"mail.gmx.net"},
    {L"Home.nl", L"smtp.home.nl"},
    {L"iCloud Mail", L"smtp.mail.me.com"},
    {L"IONOS", L"smtp.ionos.com"},
    {L"La Poste", L"smtp.laposte.net"},
    {L"Libero", L"smtp.libero.it"},
    {L"Mail.com", L"smtp.mail.com"},
    {L"Mail.ru", L"smtp.mail.ru"},
    {L"Mailbox.org", L"smtp.mailbox.org"},
    {L"Microsoft 365", L"smtp.office365.com"},
    {L"Online.nl", L"smtp.online.nl"},
    {L"Orange", L"smtp.orange.fr"},
    {L"Posteo", L"posteo.de"},
    {L"Proximus", L"relay.proximus.be"},
    {L"Scarlet", L"smtp.scarlet.be"},
    {L"Seznam", L"smtp.seznam.cz"},
    {L"Sky", L"smtp.tools.sky.com"},
    {L"Solcon", L"smtp.solcon.nl"},
    {L"T-Online", L"securesmtp.t-online.de"},
    {L"TalkTalk", L"smtp.talktalk.net"},
    {L"Tele2", L"smtp.tele2.nl"},
    {L"Telenet", L"uit.telenet.be:25"},
    {L"Tiscali", L"smtp.tiscali.it"},
    {L"Virgin Media", L"smtp.virginmedia.com"},
    {L"Web.de", L"smtp.web.de"},
    {L"XS4ALL", L"smtp.xs4all.nl"},
    {L"Yahoo Japan", L"smtp.mail.yahoo.co.jp"},
    {L"Yandex", L"smtp.yandex.com"},
    {L"Zeelandnet", L"smtp.zeelandnet.nl"},
    {L"Zoho Mail", L"smtp.zoho.com"},
    {L"Zonnet", L"smtp.zonnet.nl"},
}};

bool IsAsciiLetterOrDigit(wchar_t unit) {
    return (unit >= L'a' && unit <= L'z') || (unit >= L'A' && unit <= L'Z') || (unit >= L'0' && unit <= L'9');
}

bool IsAddressEnd(wchar_t unit) {
    return unit == L' ' || unit == L'\t' || unit == L',';
}

bool IsBlank(wchar_t unit) {
    return unit == L' ' || unit == L'\t';
}

}  // namespace

MailSettings MailSettings::Read() {
    const SettingsKey key = SettingsKey::User(Section);
    MailSettings settings;
    settings.useMapi = key.ReadBool(L"UseMAPI", true);
    settings.useSmtpHost = key.ReadBool(L"UseSMTPHost", true);
    settings.sendDirect = key.ReadBool(L"SendDirect", true);
    settings.smtpHost = key.ReadString(L"MailSMTPHost");
    settings.smtpUserName = key.ReadString(L"SMTPUserName");
    settings.smtpPassword = key.ReadProtected(L"SMTPPassword").value_or(WideString());
    settings.replyTo = key.ReadString(L"ReplyToEmail");
    settings.useSsl = key.ReadBool(L"UseSSL", false);
    return settings;
}

bool MailSettings::Write() const {
    const SettingsKey key = SettingsKey::User(Section);
    bool written = key.WriteBool(L"SendDirect", sendDirect) && key.WriteBool(L"UseMAPI", useMapi) &&
                   key.WriteBool(L"UseSMTPHost", useSmtpHost) && key.WriteString(L"MailSMTPHost", smtpHost) &&
                   key.WriteString(L"SMTPUserName", smtpUserName) && key.WriteString(L"ReplyToEmail", replyTo) &&
                   key.WriteBool(L"UseSSL", useSsl);
    written = written && (smtpPassword.empty() ? (key.DeleteValue(L"SMTPPassword"), true)
                                               : key.WriteProtected(L"SMTPPassword", smtpPassword));
    return written && key.WriteBool(L"SetViewed", true);
}

void ApplyMailDefaultsOnce() {
    const SettingsKey key = SettingsKey::User(Section);
    if (key.ReadBool(L"DefaultsSet", false)) {
        return;
    }
    key.WriteBool(L"DefaultsSet", true);
    if (const std::optional<MailAccount> account = FindDefaultMailAccount();
        account && !account->server.empty() && !account->address.empty()) {
        key.WriteString(L"MailSMTPHost", account->server);
        key.WriteString(L"ReplyToEmail", account->address);
    }
}

std::span<const MailProvider> PopularMailProviders() {
    return Popular;
}

std::span<const MailProvider> OtherMailProviders() {
    return Others;
}

StringList MailProviderEntries() {
    StringList entries = {L"--Populairste--"};
    const auto add = [&entries](std::span<const MailProvider> providers) {
        for (const MailProvider& provider : providers) {
            entries.push_back(WideString(provider.name) + L" [" + provider.server + L"]");
        }
    };
    add(Popular);
    entries.push_back(WideString(21, L'_'));
    add(Others);
    return entries;
}

WideString ServerOfProviderEntry(std::wstring_view entry) {
    const std::wstring_view text = Trim(entry);
    const size_t open = text.find(L'[');
    if (open == text.npos) {
        return WideString(text);
    }
    const size_t close = text.find(L']', open);
    return WideString(Trim(text.substr(open + 1, close == text.npos ? text.npos : close - open - 1)));
}

bool IsValidEmailAddress(std::wstring_view address) {
    const size_t at = address.find(L'@');
    if (address.size() > MaxAddressChars || at == address.npos) {
        return false;
    }
    const std::wstring_view local = address.substr(0, at);
    const std::wstring_view domain = address.substr(at + 1);
    static constexpr std::wstring_view LocalSigns = L".!#$%&'*+-/=?^_`{|}~";
    if (local.empty() || local.size() > MaxLocalPartChars || local.front() == L'.' || local.back() == L'.' ||
        local.find(L"..") != local.npos || !std::ranges::all_of(local, [](wchar_t unit) {
            return IsAsciiLetterOrDigit(unit) || LocalSigns.find(unit) != LocalSigns.npos;
        })) {
        return false;
    }
    return !domain.empty() && domain.size() <= MaxDomainChars && IsAsciiLetterOrDigit(domain.front()) &&
           IsAsciiLetterOrDigit(domain.back()) && domain.find(L'.') != domain.npos &&
           domain.find(L"..") == domain.npos && std::ranges::all_of(domain, [](wchar_t unit) {
               return IsAsciiLetterOrDigit(unit) || unit == L'-' || unit == L'.';
           });
}

bool IsValidRecipientList(std::wstring_view list) {
    const auto takeAddress = [&list] {
        size_t end = 0;
        while (end < list.size() && !IsAddressEnd(list[end])) {
            ++end;
        }
        const std::wstring_view address = list.substr(0, end);
        list.remove_prefix(end);
        return address.size() <= MaxShortTextLength && IsValidEmailAddress(address);
    };
    const auto skipBlanks = [&list] {
        while (!list.empty() && IsBlank(list.front())) {
            list.remove_prefix(1);
        }
    };
    if (!takeAddress()) {
        return false;
    }
    for (;;) {
        skipBlanks();
        if (list.empty()) {
            return true;
        }
        if (list.front() != L',') {
            return false;
        }
        list.remove_prefix(1);
        skipBlanks();
        if (!takeAddress()) {
            return false;
        }
    }
}

}  // namespace vesk
