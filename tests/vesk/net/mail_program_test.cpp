#include "vesk/net/mail_program.h"

#include <gtest/gtest.h>

#include "tests/fixtures/vesk/core/temp_folder.h"
#include "vesk/core/file.h"
#include "vesk/core/format.h"
#include "vesk/core/path.h"
#include "vesk/core/settings.h"
#include "vesk/net/mail_settings.h"

namespace vesk {
namespace {

constexpr wchar_t MailClients[] = L"SOFTWARE\\Clients\\Mail";

// Notes which routes were tried, in order, and answers as told.
class RecordingRoutes final : public MailProgramRoutes {
public:
    TaskResult SendSimpleMapi(TaskContext&, const MailProgramMessage&) override {
        tried += L"simple ";
        return simple;
    }
    bool SendExtendedMapi(const MailProgramMessage&) override {
        tried += L"extended ";
        return extended;
    }
    TaskResult SendOutlookScript(TaskContext&, const MailProgramMessage&) override {
        tried += L"script ";
        return TaskResult::Done;
    }

    TaskResult simple = TaskResult::Done;
    bool extended = false;
    WideString tried;
};

TEST(MailProgramTest, TheRouteFollowsTheMailProgram) {
    const MailProgramFacts outlookWithIdentity{L"Microsoft Outlook", false, true, false};
    const MailProgramFacts outlookWithAccount{L"Microsoft Outlook", true, false, false};
    const MailProgramFacts other{L"Thunderbird", false, false, true};
    const struct {
        const char* what;
        MailProgramFacts facts;
        const wchar_t* subject;
        TaskResult simple;
        const wchar_t* tried;
        TaskResult result;
    } cases[] = {
        {"Outlook without account", outlookWithIdentity, L"Partituur", TaskResult::Done, L"script ", TaskResult::Done},
        {"Outlook, MAPI fails", outlookWithAccount, L"Partituur", TaskResult::Failed, L"simple script ",
         TaskResult::Done},
        {"a refusal in the mail program", outlookWithAccount, L"Partituur", TaskResult::Cancelled, L"simple ",
         TaskResult::Cancelled},
        {"outside the code page", other, L"Партитура", TaskResult::Failed, L"extended simple ", TaskResult::Failed},
        {"no mail program", MailProgramFacts{}, L"Partituur", TaskResult::Done, L"", TaskResult::Failed},
    };
    for (const auto& [what, facts, subject, simple, tried, result] : cases) {
        SCOPED_TRACE(what);
        RecordingRoutes routes;
        routes.simple = simple;
        PlainTaskContext task;
        EXPECT_EQ(SendViaMailProgram(task, {L"a@b.nl", subject, L"Hoi", {}}, facts, routes), result);
        EXPECT_EQ(routes.tried, tried);
    }
}

TEST(MailProgramTest, TheScriptChecksEveryStepBeforeSending) {
    const MailProgramMessage message{
        L"a@b.nl, c@d.nl", L"Een \"mooie\" partituur", L"Regel 1\r\nRegel 2\n", {L"C:\\Scores\\Één.vnl"}};
    const std::optional<WideString> script = OutlookScriptText(message);
    ASSERT_TRUE(script);
    EXPECT_NE(script->find(L".To = \"a@b.nl; c@d.nl\"\r\n"), WideString::npos);
    EXPECT_NE(script->find(L".Subject = \"Een \"\"mooie\"\" partituur\"\r\n"), WideString::npos);
    EXPECT_NE(script->find(L".Body = \"Regel 1\" & vbCrLf & _\r\n\"Regel 2\" & vbCrLf & _\r\n\"\"\r\n"),
              WideString::npos);
    const size_t attach = script->find(L".Attachments.Add \"C:\\Scores\\Één.vnl\", olByValue, 1, \"\"\r\n");
    const size_t check = script->find(L"If Err.Number <> 0 Then\r\nWScript.Quit(3)\r\nEnd If\r\n.Send\r\n");
    ASSERT_NE(attach, WideString::npos);
    EXPECT_NE(check, WideString::npos);
    EXPECT_LT(attach, check);
    for (const MailProgramMessage& unsafe : {MailProgramMessage{L"a@b.nl\r\n.Send", L"x", L"", {}},
                                             MailProgramMessage{L"a@b.nl", L"x\"\r\n.Send\r\n", L"", {}},
                                             MailProgramMessage{L"a@b.nl", L"x", L"a\x01", {}}}) {
        EXPECT_FALSE(OutlookScriptText(unsafe));
    }
    std::array<wchar_t, MAX_PATH> system{};
    GetSystemDirectoryW(system.data(), static_cast<UINT>(system.size()));
    EXPECT_EQ(SystemFilePath(L"WScript.exe"), JoinPath(system.data(), L"WScript.exe"));
}

TEST(MailProgramTest, MailtoLinks) {
    EXPECT_EQ(MailtoLink(L"a b", L"", L""), "mailto:a%20b");
    EXPECT_EQ(MailtoLink(L"x@y.nl", L"é~", L"a\r\nb"), "mailto:x%40y.nl?subject=%C3%A9~&body=a%0D%0Ab");
    EXPECT_EQ(MailtoLink(L"x@y.nl", L"", L"b"), "mailto:x%40y.nl?body=b");
}

TEST(MailProgramTest, AddressesAndRecipientLists) {
    const struct {
        std::wstring_view text;
        bool valid;
    } addresses[] = {
        {L"naam.achternaam+tag@example.nl", true},
        {L"a@nodot", false},
        {L"punt.@example.nl", false},
        {L"a..b@example.nl", false},
        {L"a@-example.nl", false},
        {L"a@example..nl", false},
        {L"`{x}~@example.nl", true},
        {L"é@example.nl", false},
    };
    for (const auto& [text, valid] : addresses) {
        EXPECT_EQ(IsValidEmailAddress(text), valid) << WideToUtf8(text);
    }
    EXPECT_FALSE(IsValidEmailAddress(WideString(65, L'a') + L"@example.nl"));
    EXPECT_TRUE(IsValidRecipientList(L"a@example.nl , b@example.nl"));
    EXPECT_FALSE(IsValidRecipientList(L"a@example.nl b@example.nl"));
    EXPECT_FALSE(IsValidRecipientList(L"a@example.nl\r\n,b@example.nl"));
    // Cut at 259 characters this would still be an address, of someone else.
    const WideString longAddress = WideString(60, L'a') + L"@" + WideString(240, L'b') + L".example.nl";
    EXPECT_TRUE(IsValidEmailAddress(longAddress));
    EXPECT_FALSE(IsValidRecipientList(longAddress));
}

TEST(MailProgramTest, ProviderEntries) {
    const StringList entries = MailProviderEntries();
    ASSERT_EQ(entries.size(), 1u + 5 + 1 + 43);
    EXPECT_EQ(entries[0], L"--Populairste--");
    EXPECT_EQ(entries[6], WideString(21, L'_'));
    EXPECT_EQ(ServerOfProviderEntry(L" Gmail [smtp.gmail.com] "), L"smtp.gmail.com");
    EXPECT_EQ(ServerOfProviderEntry(L" mail.example.nl:2525 "), L"mail.example.nl:2525");
    for (size_t i = 8; i < entries.size(); ++i) {
        EXPECT_LT(CompareNoCase(entries[i - 1], entries[i]), 0) << WideToUtf8(entries[i]);
    }
}

// A mail program registered for this test, whose Simple MAPI library records what it is given.
class SimpleMapiTest : public testing::Test {
protected:
    // The system's MAPI32.DLL reads the machine's registry itself, past the tests' private settings root.
    static void SetMachineValue(const WideString& key, const wchar_t* name, const std::optional<WideString>& text) {
        HKEY opened = nullptr;
        ASSERT_EQ(
            RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &opened, nullptr),
            ERROR_SUCCESS);
        if (text) {
            RegSetValueExW(opened, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text->c_str()),
                           static_cast<DWORD>((text->size() + 1) * sizeof(wchar_t)));
        } else {
            RegDeleteValueW(opened, name);
        }
        RegCloseKey(opened);
    }

    static std::optional<WideString> MachineDefault() {
        std::array<wchar_t, 260> text{};
        DWORD size = sizeof text;
        if (RegGetValueW(HKEY_LOCAL_MACHINE, MailClients, nullptr, RRF_RT_REG_SZ, nullptr, text.data(), &size) !=
            ERROR_SUCCESS) {
            return std::nullopt;
        }
        return WideString(text.data());
    }

    void SetUp() override {
        std::array<wchar_t, MAX_PATH> program{};
        GetModuleFileNameW(nullptr, program.data(), static_cast<DWORD>(program.size()));
        previous_ = MachineDefault();
        SetMachineValue(MailClients, nullptr, L"Varnelo Testpost");
        SetMachineValue(Format(L"%s\\Varnelo Testpost", MailClients), L"DLLPath",
                        JoinPath(GetFolderPart(program.data()), L"mapi_provider.dll"));
        // The route choice reads the same through the settings.
        const SettingsKey clients(HKEY_LOCAL_MACHINE, MailClients);
        ASSERT_TRUE(clients.WriteString(L"", L"Varnelo Testpost"));
        ASSERT_TRUE(clients.Child(L"Varnelo Testpost").WriteString(L"DLLPath", L"mapi_provider.dll"));
        record_ = folder_.Path(L"record.txt");
        SetEnvironmentVariableW(L"VARNELO_MAPI_RECORD", record_.c_str());
    }
    void TearDown() override {
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, Format(L"%s\\Varnelo Testpost", MailClients).c_str());
        SetMachineValue(MailClients, nullptr, previous_);
        SetEnvironmentVariableW(L"VARNELO_MAPI_RECORD", nullptr);
    }

    std::vector<ByteString> Records() const {
        std::vector<ByteString> lines;
        const ByteString text = FileExists(record_) ? folder_.Read(L"record.txt") : ByteString();
        for (std::string_view rest = text; !rest.empty();) {
            lines.emplace_back(NextLine(rest));
        }
        return lines;
    }

    TempFolder folder_;
    WideString record_;
    std::optional<WideString> previous_;
};

TEST_F(SimpleMapiTest, EachRecipientGetsAMessageAndEveryOneMustSucceed) {
    WideString name;
    ASSERT_TRUE(GetDefaultMailClient(name));
    EXPECT_EQ(name, L"Varnelo Testpost");
    ASSERT_TRUE(IsMapiAvailable());
    const WideString score = folder_.Write(L"Partituur.vnl", "x");
    PlainTaskContext task;
    MailProgramMessage message{
        L"een@example.nl, twee@example.nl, drie@example.nl", L"Partituur\r\nBcc: x", L"Hoi\r\n.", {score}};
    ASSERT_EQ(SendSimpleMapi(task, message), TaskResult::Done);
    const ByteString attachment = "|" + WideToAnsi(score) + ">Partituur.vnl;";
    EXPECT_EQ(Records(),
              std::vector<ByteString>({"een@example.nl|een@example.nl|Partituur  Bcc: x|Hoi\\n." + attachment,
                                       "twee@example.nl|twee@example.nl|Partituur  Bcc: x|Hoi\\n." + attachment,
                                       "drie@example.nl|drie@example.nl|Partituur  Bcc: x|Hoi\\n." + attachment}));

    DeleteFileW(record_.c_str());
    message.to = L"fail@example.nl, twee@example.nl";
    EXPECT_EQ(SendSimpleMapi(task, message), TaskResult::Failed);
    EXPECT_EQ(Records().size(), 2u);

    DeleteFileW(record_.c_str());
    message.to = L"abort@example.nl, twee@example.nl";
    EXPECT_EQ(SendSimpleMapi(task, message), TaskResult::Cancelled);
    EXPECT_EQ(Records().size(), 1u);
}

TEST(MailSettingsTest, KeepsTheChoiceAndEnciphersThePassword) {
    MailSettings settings;
    settings.useMapi = false;
    settings.smtpHost = L"smtp.example.nl:2525";
    settings.smtpUserName = L"musicus";
    settings.smtpPassword = L"Geheim wachtwoord";
    settings.replyTo = L"musicus@example.nl";
    settings.useSsl = true;
    ASSERT_TRUE(settings.Write());
    const MailSettings read = MailSettings::Read();
    EXPECT_FALSE(read.useMapi);
    EXPECT_TRUE(read.useSmtpHost);
    EXPECT_EQ(read.smtpHost, L"smtp.example.nl:2525");
    EXPECT_EQ(read.smtpPassword, L"Geheim wachtwoord");
    EXPECT_TRUE(read.useSsl);
    const SettingsKey key = SettingsKey::User(sections::Email);
    EXPECT_TRUE(key.ReadBool(L"SetViewed", false));
    EXPECT_FALSE(key.ValueExists(L"SMTPPassword"));
    for (const WideString& name : key.ValueNames()) {
        // Neither as text nor as the bytes of UTF-16 or UTF-8.
        const ByteBuffer bytes = key.ReadBinary(name).value_or(ByteBuffer());
        const std::wstring_view wide(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / 2);
        EXPECT_EQ(wide.find(L"Geheim"), wide.npos) << WideToUtf8(name);
        EXPECT_EQ(AsText(bytes).find("Geheim"), std::string_view::npos) << WideToUtf8(name);
        EXPECT_EQ(key.ReadString(name).find(L"Geheim"), WideString::npos) << WideToUtf8(name);
    }
    EXPECT_TRUE(key.DeleteTree());
}

}  // namespace
}  // namespace vesk
