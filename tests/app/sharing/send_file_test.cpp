/*
 * Sends scores by FTP and by mail to loopback servers and checks what arrived, what was stored and
 * what the user was told. Most tests go through the "Verzend Bestand" dialog: reactions are listed
 * in a User first, and Run then opens the windows that they answer. The uploads that must not
 * succeed skip the dialog and call the sending function with a task that records its errors and
 * can cancel. Server names such as "ftp-full" select how the loopback side behaves, and its record
 * of requests shows how far a transfer came.
 */
#include "app/sharing/file_sending.h"
#include "app/sharing/send_file_dialog.h"
#include "tests/app/sharing/loopback_mail.h"
#include "tests/fixtures/vesk/net/mail_readback.h"
#include "vesk/core/features.h"
#include "vesk/core/file_stream.h"
#include "vesk/core/format.h"
#include "vesk/core/settings.h"
#include "vesk/core/web_encoding.h"
#include "vesk/net/mail_settings.h"

namespace varnelo {
namespace {

using Ids = SendFileDialog;

// Helpers to prepare the FTP settings and to ask the loopback server what it received.
class SendFileTest : public LoopbackMailTest {
protected:
    // The address as a user would type it, for example localhost:2121 for a server on port 2121.
    WideString FtpServer(std::wstring_view name) const {
        return Format(L"localhost:%d", static_cast<int>(servers->Port(name)));
    }

    // Writes what the dialog would have stored. The password goes through WriteProtected, since it
    // is read back with ReadProtected. A folder is included because the dialog refuses to send
    // without one.
    void StoreFtpSettings(std::wstring_view server, std::wstring_view password = L"geheim") const {
        const SettingsKey ftp = SettingsKey::User(send_settings::Ftp);
        ASSERT_TRUE(ftp.WriteString(L"FtpServer", FtpServer(server)));
        ASSERT_TRUE(ftp.WriteString(L"FtpUserName", L"varnelo"));
        ASSERT_TRUE(ftp.WriteProtected(L"FtpPassword", password));
        ASSERT_TRUE(ftp.WriteString(L"FtpDirectory", L"/"));
    }

    // Asks the server for its stored copy, which comes back as Base64 in a "data" member. No
    // answer, no such member and text that cannot be decoded all give an empty buffer, which
    // differs from the score it is compared with.
    ByteBuffer Uploaded(const WideString& name) const {
        const std::optional<JsonNode> stored = servers->Command(WideToUtf8(L"file " + name));
        if (!stored || !stored->FindMember(L"data")) return {};
        return Base64Decode(WideToUtf8(stored->GetString(L"data"))).value_or(ByteBuffer());
    }

    // The commands in the order of the record, narrowed to one server because all the loopback
    // servers share that record.
    StringList FtpCommands(std::wstring_view server) const {
        StringList commands;
        for (const JsonNode& event : servers->Requests()) {
            if (event.GetString(L"server") == server) commands.push_back(event.GetString(L"command"));
        }
        return commands;
    }

    /// The error box that ends a refusal or a failed send.
    static Reaction ExpectError(const wchar_t* text) {
        return {L"Fout", [text](DialogItems box) {
                    EXPECT_TRUE(gui::FindChild(box, text).Exists()) << WideToUtf8(text);
                    box.PostCancel();
                }};
    }

    // Without the new composer, the send command opens the dialog tested here.
    const ScopedFeatures features{FeatureChoices::AllOff()};
};

// From the main window's command to the FTP server: the saved score arrives byte for byte, and what the user typed is
// kept, the password enciphered. A server that refuses the file at the end is a failure that the user is told of.
TEST_F(SendFileTest, UploadsTheSavedScoreByFtpFromTheDialog) {
    const WideString score = WriteSong(L"Één lied.vnl", L"Lied");
    Open(score);
    bool refusedWhileOpen = false;
    const User user{
        {L"Verzend Bestand",
         [&](DialogItems dialog) {
             dialog.Item(Ids::FtpId).Send(BM_CLICK);
             // Choosing FTP must clear the mail choice, disable the mail fields and enable the FTP
             // ones.
             EXPECT_FALSE(dialog.IsDlgItemChecked(Ids::EmailId));
             EXPECT_FALSE(dialog.Item(Ids::ToId).IsEnabled());
             EXPECT_TRUE(dialog.Item(Ids::ServerId).IsEnabled());
             EXPECT_EQ(gui::FindLayoutFaults(dialog), StringList());
             gui::Screenshot(dialog, L"send_file_dialog");
             dialog.Item(Ids::ServerId).SetText(FtpServer(L"ftp"));
             dialog.Item(Ids::UserId).SetText(L"varnelo");
             dialog.Item(Ids::PasswordId).SetText(L"geheim");
             // The folder is still empty here, so this OK leads to the error box answered by the
             // second reaction below. The dialog must stay open for the next try.
             dialog.Item(IDOK).Send(BM_CLICK);
             refusedWhileOpen = dialog.IsVisible();
             dialog.Item(Ids::FolderId).SetText(L"/");
             dialog.Item(IDOK).Send(BM_CLICK);
         }},
        ExpectError(L"FTP Map werd niet verstrekt"),
    };
    window->Run(Command::SendByEmail);
    EXPECT_TRUE(refusedWhileOpen);
    // Compared with the file on disk, not with the score in memory.
    const ByteString sent = folder.Read(L"Één lied.vnl");
    EXPECT_EQ(Uploaded(L"Één lied.vnl"), ByteBuffer(sent.begin(), sent.end()));
    const SettingsKey ftp = SettingsKey::User(send_settings::Ftp);
    EXPECT_EQ(ftp.ReadString(L"FtpServer"), FtpServer(L"ftp"));
    // A plain read must find nothing, while the protected read below gives the password back.
    EXPECT_EQ(ftp.ReadString(L"FtpPassword"), L"") << "kept in the clear";
    EXPECT_EQ(ftp.ReadProtected(L"FtpPassword"), L"geheim");

    // The next time the dialog shows what was typed; a full disk at the server ends in the failure message.
    StoreFtpSettings(L"ftp-full");
    const User again{
        {L"Verzend Bestand",
         [&](DialogItems dialog) {
             EXPECT_EQ(dialog.GetDlgItemString(Ids::ServerId), FtpServer(L"ftp-full"));
             EXPECT_EQ(dialog.GetDlgItemString(Ids::PasswordId), L"geheim");
             dialog.Item(Ids::FtpId).Send(BM_CLICK);
             dialog.Item(IDOK).Send(BM_CLICK);
         }},
        ExpectError(L"Bericht kan niet worden bezorgd"),
    };
    window->Run(Command::SendByEmail);
}

// What a test task sees of the sending: cancelled once the upload has come that far, and every error reported.
class RecordingTask : public PlainTaskContext {
public:
    // Progress runs from 0 to 1, so the default of 2 is out of reach and such a task is not
    // cancelled.
    explicit RecordingTask(double cancelAt = 2) : cancelAt_(cancelAt) {}

    // Compares the latest reported progress: with a limit of 0.05 a report of 0.04 carries on and
    // one of 0.06 cancels.
    bool IsCancelled() override { return progress_ >= cancelAt_; }
    void SetProgress(double fraction) override { progress_ = fraction; }
    // Keeps a copy of its own, since the view may not outlive the call.
    void ReportError(std::wstring_view text) override { errors.emplace_back(text); }

    StringList errors;

private:
    double cancelAt_;
    double progress_ = 0;
};

// Nothing short of the whole file on the server counts as sent, and a cancel stops the server with ABOR.
TEST_F(SendFileTest, AnUploadThatDoesNotCompleteIsNeverSuccess) {
    // Large enough to be stopped on the way: 5 percent of it is 200,000 bytes.
    const WideString large = folder.Write(L"groot.vnl", LoopbackServer::Pattern(4'000'000));
    const WideString small = folder.Write(L"klein.vnl", LoopbackServer::Pattern(5'000));
    const struct {
        const wchar_t* server;
        // Refers to the files named above, which must outlive the table.
        const WideString& file;
        // A fraction of the upload; 2 lets it run to its end.
        double cancelAt;
        const wchar_t* password;
        TaskResult expected;
        // Looked for anywhere among the commands that the server got, so its place in the list is
        // not checked.
        const wchar_t* lastCommand;
        // A pattern filled in with the server's address, or null when the task must report no
        // error and the result alone tells of the outcome.
        const wchar_t* error;
    } cases[] = {
        {L"ftp", large, 0.05, L"geheim", TaskResult::Cancelled, L"ABOR", nullptr},
        {L"ftp-full", small, 2, L"geheim", TaskResult::Failed, L"STOR", nullptr},
        {L"ftp-drop", large, 2, L"geheim", TaskResult::Failed, L"STOR", nullptr},
        {L"ftp", small, 2, L"fout", TaskResult::Failed, L"PASS", L"Kan niet inloggen op server \"%s\""},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(WideToUtf8(Format(L"%s %s", test.server, test.password)));
        // The first and last rows use the same server. Without this, the commands of the first
        // would still be there when the last is checked.
        servers->Clear();
        StoreFtpSettings(test.server, test.password);
        RecordingTask task(test.cancelAt);
        EXPECT_EQ(SendScoreByEmailOrFtp(task, {test.file, SendMethod::Ftp, SendFormat::Score}), test.expected);
        const StringList commands = FtpCommands(test.server);
        EXPECT_NE(std::ranges::find(commands, test.lastCommand), commands.end());
        const StringList expectedErrors =
            test.error ? StringList{Format(test.error, FtpServer(test.server))} : StringList();
        EXPECT_EQ(task.errors, expectedErrors);
    }
}

// The PDF goes as the attachment, under the subject made for an empty one, with the footer under the message.
TEST_F(SendFileTest, MailsAPdfOfTheScoreFromTheDialog) {
    Open(WriteSong(L"lied.vnl", L"Mijn Lied"));
    // Named after the title of the song, while the score itself is lied.vnl, so the attachment's
    // name shows which of the two was sent.
    const WideString pdf = folder.Path(L"Mijn Lied.pdf");
    const User user{
        {L"Verzend Bestand",
         [&](DialogItems dialog) {
             dialog.Item(Ids::EmailId).Send(BM_CLICK);
             EXPECT_FALSE(dialog.Item(Ids::ServerId).IsEnabled());
             dialog.Item(Ids::ToId).SetText(L"ontvanger@example.test, tweede@example.test");
             // The edit field takes CR LF breaks, and they are read back below as single ones. The
             // line with a single dot would end the message early if it were sent as it is.
             dialog.Item(Ids::MessageId).SetText(L"Hier is het.\r\n.\r\nTot ziens");
             dialog.Item(Ids::PdfFormatId).Send(BM_CLICK);
             gui::Screenshot(dialog, L"send_file_dialog_email");
             dialog.Item(IDOK).Send(BM_CLICK);
         }},
        PickFile(L"Exporteer PDF", pdf),
    };
    window->Run(Command::SendByEmail);
    const std::vector<ByteString> received = ReceivedMail(*servers, L"smtp-starttls");
    // One message, although two recipients were given.
    ASSERT_EQ(received.size(), 1u);
    const ByteString checked = ReadBackWithPython(received[0], pdf);
    EXPECT_NE(checked.find("subject=Varnelo Dovevirorazedozerivid Gegenereerde E-mail\n"), checked.npos) << checked;
    EXPECT_NE(checked.find("Hier is het.\\n.\\nTot ziens\\n" + ByteString(41, '_') +
                           "\\nVerzonden vanaf Varnelo van Orvik Software\\n"),
              checked.npos)
        << checked;
    EXPECT_NE(checked.find("file=Mijn Lied.pdf same"), checked.npos) << checked;
    // The list is stored as it was typed, blank included, not taken apart into addresses.
    EXPECT_EQ(ReadSettingString(send_settings::Email, L"Address"), L"ontvanger@example.test, tweede@example.test");
}

// An export that fails leaves the older PDF at that path, which must not go out in its place.
TEST_F(SendFileTest, AFailedPdfExportSendsNothing) {
    Open(WriteSong(L"lied.vnl", L"Lied"));
    const WideString pdf = folder.Write(L"oud.pdf", "%PDF-1.4 oud");
    // Stored beforehand, so the dialog opens with PDF and the recipient filled in and OK can be
    // pressed at once.
    ASSERT_TRUE(WriteSettingInt(sections::Settings, L"SendFormat", static_cast<int>(SendFormat::Pdf)));
    ASSERT_TRUE(WriteSettingString(send_settings::Email, L"Address", L"ontvanger@example.test"));
    bool stayedOpen = false;
    // Holds the old PDF open so that the export cannot replace it; it has to live until Run
    // returns.
    const BufferedFile heldByAnother(pdf);
    // Three windows in a row carry the title of the export, so the order matters: the file picker,
    // the question whether to replace the file, and the message that is dismissed.
    const User user{
        {L"Verzend Bestand",
         [&](DialogItems dialog) {
             EXPECT_TRUE(dialog.IsDlgItemChecked(Ids::PdfFormatId));
             dialog.Item(IDOK).Send(BM_CLICK);
             stayedOpen = dialog.IsVisible();
         }},
        PickFile(L"Exporteer PDF", pdf),
        {L"Exporteer PDF", [](DialogItems prompt) { prompt.Item(IDYES).Send(BM_CLICK); }},
        Dismiss(L"Exporteer PDF"),
    };
    window->Run(Command::SendByEmail);
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(ReceivedMail(*servers, L"smtp-starttls").empty());
}

}  // namespace
}  // namespace varnelo
