#pragma once

#include <optional>

#include "vesk/core/strings.h"

// Proposes the SMTP server and sender address of the mail program that the user already has, by reading that
// program's own settings. Nothing is written.

namespace vesk {

struct MailAccount {
    WideString server;   // Host name, at most 259 characters.
    WideString address;  // May be empty where only the server was found.
};

/// Where mail programs keep their files: the roaming and the local application-data folders.
struct MailProgramFolders {
    WideString roaming;
    WideString local;

    static MailProgramFolders System();
};

/// Asks the program that Windows has registered as the default mail client.
std::optional<MailAccount> FindDefaultMailAccount(const MailProgramFolders& folders = MailProgramFolders::System());

// Each answers when it found what it looks for: both parts, or for Outlook Express, Thunderbird and Eudora at least
// the server.
std::optional<MailAccount> ReadWindowsMailAccount(const MailProgramFolders& folders);
std::optional<MailAccount> ReadOutlookExpressAccount();
std::optional<MailAccount> ReadOutlookProfileAccount();
std::optional<MailAccount> ReadMessagingProfileAccount();
std::optional<MailAccount> ReadThunderbirdAccount(const MailProgramFolders& folders);
std::optional<MailAccount> ReadEudoraAccount(const MailProgramFolders& folders);

/// The address of the user's Office sign-in identity.
std::optional<WideString> FindOfficeIdentityEmail();

/// The value of a line user_pref("KEY", "VALUE") or pref("KEY", VALUE) of a preference file.
std::optional<WideString> ReadPrefsValue(const WideString& path, std::wstring_view key);

}  // namespace vesk
