#include "vesk/net/mail_account.h"

#include <gtest/gtest.h>

#include "tests/fixtures/vesk/core/temp_folder.h"
#include "vesk/core/format.h"
#include "vesk/core/settings.h"

namespace vesk {
namespace {

SettingsKey User(std::wstring_view path) {
    return SettingsKey(HKEY_CURRENT_USER, WideString(path));
}

void SetDefaultMailClient(std::wstring_view name) {
    User(L"Software\\Clients\\Mail").WriteString(L"", name);
}

// An Outlook profile whose account list names these accounts, each given as server and address (empty: absent).
void WriteOutlookProfile(const SettingsKey& profile, std::initializer_list<std::pair<uint32_t, MailAccount>> accounts) {
    const SettingsKey list = profile.Child(L"9375cff0413111d3b88a00104b2a6676");
    ByteBuffer numbers;
    for (const auto& [number, account] : accounts) {
        for (int shift = 0; shift < 32; shift += 8) {
            numbers.push_back(static_cast<uint8_t>(number >> shift));
        }
        const SettingsKey key = list.Child(Format(L"%08x", number));
        key.WriteString(L"SMTP Server", account.server);
        if (!account.address.empty()) {
            key.WriteString(L"Email", account.address);
        }
    }
    list.WriteBinary(L"{ED475418-B0D6-11D2-8C3B-00104B2A6676}", numbers);
}

void ExpectAccount(const std::optional<MailAccount>& found, std::wstring_view server, std::wstring_view address) {
    ASSERT_TRUE(found);
    EXPECT_EQ(found->server, server);
    EXPECT_EQ(found->address, address);
}

TEST(MailAccount, TakesOutlooksNewestOfficeAndItsFirstCompleteAccount) {
    SetDefaultMailClient(L"microsoft outlook");
    const SettingsKey office = User(L"Software\\Microsoft\\Office");
    WriteOutlookProfile(office.Child(L"15.0\\Outlook\\Profiles\\Outlook"), {{1, {L"old.example", L"a@old.example"}}});
    WriteOutlookProfile(office.Child(L"16.0\\Outlook\\Profiles\\Outlook"),
                        {{7, {L"incomplete.example", L""}}, {0x1a, {L"smtp.example", L"me@example.org"}}});
    WriteOutlookProfile(office.Child(L"14.0\\Outlook\\Profiles\\Outlook"), {{1, {L"older.example", L"b@x"}}});
    ExpectAccount(FindDefaultMailAccount(), L"smtp.example", L"me@example.org");

    // Without an Office profile, the messaging subsystem's.
    office.DeleteTree();
    const SettingsKey profiles =
        User(L"Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows Messaging Subsystem\\Profiles");
    profiles.WriteString(L"DefaultProfile", L"Werk");
    WriteOutlookProfile(profiles.Child(L"Werk"), {{2, {L"mapi.example", L"werk@example.org"}}});
    ExpectAccount(FindDefaultMailAccount(), L"mapi.example", L"werk@example.org");

    SetDefaultMailClient(L"Some Other Mailer");
    EXPECT_FALSE(FindDefaultMailAccount());
}

TEST(MailAccount, ReadsThunderbirdsFirstProfileWithAPath) {
    const TempFolder roaming;
    roaming.Write(
        L"Thunderbird\\profiles.ini",
        "[General]\r\nStartWithLastProfile=1\r\n\r\n[Profile0]\r\nName=default\r\nPath=Profiles/ab12.default\r\n");
    roaming.Write(L"Thunderbird\\Profiles\\ab12.default\\prefs.js",
                  "// Mozilla User Preferences\n"
                  "user_pref(\"mail.accountmanager.defaultaccount\", \"account2\");\n"
                  "user_pref(\"mail.account.account2.identities\", \"id1,id2\");\n"
                  "user_pref(\"mail.identity.id1.useremail\", \"\");\n"
                  "user_pref(\"mail.identity.id2.useremail\", \"zanger@example.be\");\n"
                  "user_pref(\"mail.identity.id2.smtpServer\", \"smtp3\");\n"
                  "user_pref(\"mail.smtpserver.smtp30.hostname\", \"wrong.example\");\n"
                  "user_pref(\"mail.smtpserver.smtp3.hostname\", \"smtp.example.be\");\n"
                  "user_pref(\"mail.smtpserver.smtp3.port\", 587);\n");
    SetDefaultMailClient(L"Mozilla Thunderbird");
    ExpectAccount(FindDefaultMailAccount({.roaming = roaming.Path()}), L"smtp.example.be", L"zanger@example.be");
    // A key with an empty value is found, empty.
    EXPECT_EQ(
        ReadPrefsValue(roaming.Path(L"Thunderbird\\Profiles\\ab12.default\\prefs.js"), L"mail.identity.id1.useremail"),
        L"");
    EXPECT_EQ(ReadPrefsValue(roaming.Path(L"Thunderbird\\Profiles\\ab12.default\\prefs.js"), L"mail.identity.id1"),
              std::nullopt);
    EXPECT_EQ(
        ReadPrefsValue(roaming.Path(L"Thunderbird\\Profiles\\ab12.default\\prefs.js"), L"mail.smtpserver.smtp3.port"),
        L"587");
}

TEST(MailAccount, ReadsEudoraFromWhereItKeepsItsSettings) {
    const TempFolder program;
    const TempFolder roaming;
    const TempFolder data;
    SettingsKey(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Eudora.exe")
        .WriteString(L"Path", program.Path());
    program.Write(L"deudora.ini", "[Settings]\r\nUseAppData=1\r\nDataFolder=" + WideToUtf8(data.Path()) + "\r\n");
    roaming.Write(L"Qualcomm\\Eudora\\eudora.ini",
                  "[Settings]\r\nSMTPServer=app.example\r\nReturnAddress=a@app.example\r\n");
    data.Write(L"eudora.ini", "[Settings]\r\nSMTPServer=data.example\r\nReturnAddress=a@data.example\r\n");
    SetDefaultMailClient(L"Eudora");
    ExpectAccount(FindDefaultMailAccount({.roaming = roaming.Path()}), L"app.example", L"a@app.example");
    program.Write(L"deudora.ini", "[Settings]\r\nUseAppData=0\r\nDataFolder=" + WideToUtf8(data.Path()) + "\r\n");
    ExpectAccount(FindDefaultMailAccount({.roaming = roaming.Path()}), L"data.example", L"a@data.example");
}

TEST(MailAccount, ReadsWindowsMailOutlookExpressAndTheOfficeIdentity) {
    const TempFolder local;
    User(L"software\\microsoft\\iam").WriteString(L"Default Mail Account", L"account{1}.oeaccount");
    local.Write(L"microsoft\\windows mail\\local folders\\account{1}.oeaccount",
                "<?xml version=\"1.0\"?>\r\n<MessageAccount><SMTP_Server type=\"SZ\">wm.example</SMTP_Server>"
                "<SMTP_Email_Address type=\"SZ\">wm@example.org</SMTP_Email_Address></MessageAccount>");
    SetDefaultMailClient(L"Windows Mail");
    ExpectAccount(FindDefaultMailAccount({.local = local.Path()}), L"wm.example", L"wm@example.org");

    const SettingsKey express = User(L"Software\\Microsoft\\Internet Account Manager\\Accounts\\00000001");
    express.WriteString(L"SMTP Server", L"oe.example");
    express.WriteString(L"SMTP Email Address", L"oe@example.org");
    SetDefaultMailClient(L"Outlook Express");
    ExpectAccount(FindDefaultMailAccount(), L"oe.example", L"oe@example.org");

    EXPECT_FALSE(FindOfficeIdentityEmail());
    const SettingsKey identity = User(L"Software\\Microsoft\\Office\\16.0\\Common\\Identity");
    ASSERT_TRUE(identity.Child(L"Profiles\\abc").Create());
    const SettingsKey record = identity.Child(L"Identities\\abc");
    for (const wchar_t* name : {L"ProfileUrl", L"ProviderId", L"SigninName"}) {
        record.WriteString(name, L"x");
    }
    record.WriteString(L"EmailAddress", L"id@example.org");
    EXPECT_EQ(FindOfficeIdentityEmail(), L"id@example.org");
}

}  // namespace
}  // namespace vesk
