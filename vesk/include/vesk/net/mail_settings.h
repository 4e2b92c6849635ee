#pragma once

#include <span>

#include "vesk/core/strings.h"

// How the user sends e-mail, as the mail settings keep it, and the checks of the addresses typed for it.

namespace vesk {

/// The "Email" settings section.
struct MailSettings {
    bool useMapi = true;  // Hand messages to the mail program.
    bool useSmtpHost = true;
    bool sendDirect = true;  // When the server cannot be reached, deliver to the recipients' exchangers.
    WideString smtpHost;     // "name" or "name:port".
    WideString smtpUserName;
    WideString smtpPassword;  // Kept enciphered.
    WideString replyTo;
    bool useSsl = false;

    static MailSettings Read();
    /// Also notes that the user has confirmed the settings once.
    [[nodiscard]] bool Write() const;
};

/// The first time: the SMTP server and address of the user's mail program become the defaults.
void ApplyMailDefaultsOnce();

/// A mail provider that the settings offer, and its server for sending.
struct MailProvider {
    const wchar_t* name;
    const wchar_t* server;
};

/// The most used providers first, then the others in alphabetical order.
std::span<const MailProvider> PopularMailProviders();
std::span<const MailProvider> OtherMailProviders();
/// The server list's entries: a heading, the popular providers, a separator, the others; each "Name [server]".
StringList MailProviderEntries();
/// The server of an entry "Name [server]", or the text itself without brackets; blanks trimmed.
WideString ServerOfProviderEntry(std::wstring_view entry);

/// One address: local part, "@", and a domain with a dot, in the characters that addresses allow.
bool IsValidEmailAddress(std::wstring_view address);
/// Addresses separated by commas, each valid and at most 259 characters; only blanks and tabs may surround them.
bool IsValidRecipientList(std::wstring_view list);

}  // namespace vesk
