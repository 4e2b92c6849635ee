/*
 * Drives the mail window as a user would and checks what a loopback mail server received. Tests
 * prepare a score and settings, list the reactions to the expected windows in a User, and then run
 * the main window's send command, which brings those windows up. Reactions therefore work while
 * Run is in progress, and what they find out is carried in captured locals to the checks after it.
 * The sent message, the server's record of requests and the stored settings are then compared with
 * what was typed.
 */
#include "app/sharing/send_email_window.h"

#include "tests/app/sharing/loopback_mail.h"
#include "tests/fixtures/vesk/net/mail_readback.h"
#include "vesk/controls/line_edit.h"
#include "vesk/controls/text_area.h"
#include "vesk/core/features.h"
#include "vesk/core/format.h"
#include "vesk/core/settings.h"
#include "vesk/net/mail_settings.h"
#include "vesk/net/smtp_client.h"
#include "vesk/window/clipboard.h"

namespace varnelo {
namespace {

// Adds real mouse and keyboard input to the loopback mail fixture. A fatal assertion in these
// helpers leaves just the helper, so the calling reaction goes on with its next step.
class SendEmailTest : public LoopbackMailTest {
protected:
    // Clicks an element of the window as the user would.
    static void ClickElement(SendEmailWindow& composer, ItemId id) {
        const PaintedElement* element = composer.Elements().FindById<PaintedElement>(id);
        ASSERT_NE(element, nullptr);
        // Half the width across but a fixed 10 down from the top, so that a tall field is clicked
        // in its first line. An element at (20, 50) that is 200 wide is clicked at (120, 60).
        const PointF centre = element->OriginInHost() + PointF{element->Bounds().Width() / 2, 10};
        gui::Click(composer.Elements().Control().Handle(),
                   POINT{static_cast<LONG>(centre.x), static_cast<LONG>(centre.y)});
    }

    static void TypeInto(SendEmailWindow& composer, ItemId id, std::wstring_view text) {
        ClickElement(composer, id);
        // Selecting everything first makes the typed text replace what the field already held,
        // such as a subject filled in beforehand.
        gui::PressKey(CtrlKey | 'A');
        gui::Type(text);
    }

    // With this feature alone switched on, Command::SendByEmail opens the composer; with all
    // features off the same command opens the "Verzend Bestand" dialog. As a member it lasts for
    // the whole test.
    const ScopedFeatures features{FeatureChoices::Only({Feature::Newemaildlg})};
};

// From the main window's command to the server: the score's own file arrives as the attachment, byte for byte, under
// an accented subject; the recipient is remembered for the next time.
TEST_F(SendEmailTest, SendsTheSavedScoreThroughTheComposer) {
    const WideString score = WriteSong(L"Één lied.vnl", L"Lied");
    Open(score);
    // Each address has 143 characters, so with the comma the list is 287 long. A cut inside the
    // second address could leave something that still looks like an address.
    const WideString tooLong = WideString(130, L'a') + L"@example.test," + WideString(130, L'b') + L"@example.test";
    // Starts as false, so the check after Run also fails when the reaction was not reached.
    bool refusedWhileOpen = false;
    const User user{
        {L"Verzend E-mail",
         [&](DialogItems dialog) {
             // An assertion that fails in here ends the reaction, not the test around it.
             auto* composer = dynamic_cast<SendEmailWindow*>(Window::FromHandle(dialog));
             ASSERT_NE(composer, nullptr);
             const auto* attachment = composer->Elements().FindById<LineEdit>(SendEmailWindow::AttachmentId);
             ASSERT_NE(attachment, nullptr);
             EXPECT_EQ(attachment->Text(), score);
             EXPECT_FALSE(attachment->IsEnabled());

             // A list too long for its field is refused, never cut into another valid address.
             composer->Elements().FindById<ComboLineEdit>(SendEmailWindow::RecipientsId)->SetText(tooLong);
             ClickElement(*composer, IDOK);
             gui::WaitForIdle();
             // Read once the click has been handled: the window must still be there and the server
             // must have no mail yet.
             refusedWhileOpen = dialog.IsVisible() && ReceivedMail(*servers, L"smtp-starttls").empty();

             TypeInto(*composer, SendEmailWindow::RecipientsId, L"ontvanger@example.test");
             TypeInto(*composer, SendEmailWindow::SubjectId, L"Één partituur voor jou");
             auto* body = composer->Elements().FindById<TextArea>(SendEmailWindow::BodyId);
             // A line holding a single dot marks the end of a message in SMTP. The text after it
             // arrives only if the client doubles that dot on the way out.
             body->SetText(body->Text() + L"\n.\nTot ziens");
             gui::Screenshot(dialog, L"send_email_window");
             // Enter in the subject sends, as the button does.
             gui::PressKey(VK_RETURN);
         }},
        Press(L"E-mail verzonden", L"OK"),
    };
    window->Run(Command::SendByEmail);
    EXPECT_TRUE(refusedWhileOpen);

    const std::vector<ByteString> received = ReceivedMail(*servers, L"smtp-starttls");
    ASSERT_EQ(received.size(), 1u);
    // The message is parsed outside the program, so an encoding mistake shared by its own writer
    // and reader could not hide here.
    const ByteString checked = ReadBackWithPython(received[0], score);
    EXPECT_NE(checked.find(WideToUtf8(L"subject=Één partituur voor jou\n")), checked.npos) << checked;
    // The body is reported with its line breaks escaped, hence the doubled backslashes, while the
    // subject line above ends in a real line break. Three breaks after the last typed line leave
    // two empty lines before the footer.
    EXPECT_NE(checked.find("\\n.\\nTot ziens\\n\\n\\nDit project is gemaakt met Varnelo"), checked.npos) << checked;
    EXPECT_NE(checked.find(WideToUtf8(L"file=Één lied.vnl same")), checked.npos) << checked;
    // One entry, although OK was clicked twice: the refused list must not be remembered.
    EXPECT_EQ(ReadSettingInt(L"EmailRecipients", L"Count", 0), 1);
    EXPECT_EQ(ReadSettingString(L"EmailRecipients", L"Item 1"), L"ontvanger@example.test");
}

// The remembered recipients come back in their order, a missing one as an empty entry; sending again to one of them
// in other letters adds nothing.
TEST_F(SendEmailTest, RememberedRecipientsAreKeptOnceEach) {
    const SettingsKey remembered = SettingsKey::User(L"EmailRecipients");
    // The count says three, but Item 2 is deliberately not written. Entries are numbered from 1.
    ASSERT_TRUE(remembered.WriteInt(L"Count", 3));
    ASSERT_TRUE(remembered.WriteString(L"Item 1", L"ontvanger@example.test"));
    ASSERT_TRUE(remembered.WriteString(L"Item 3", L"koor@example.test"));
    Open(WriteSong(L"lied.vnl", L"Lied"));
    std::vector<WideString> offered;
    const User user{
        {L"Verzend E-mail",
         [&](DialogItems dialog) {
             auto* composer = dynamic_cast<SendEmailWindow*>(Window::FromHandle(dialog));
             ASSERT_NE(composer, nullptr);
             offered = composer->Elements().FindById<ComboLineEdit>(SendEmailWindow::RecipientsId)->Items();
             // Differs from Item 1 in capitals alone.
             TypeInto(*composer, SendEmailWindow::RecipientsId, L"Ontvanger@Example.test");
             ClickElement(*composer, IDOK);
         }},
        Press(L"E-mail verzonden", L"OK"),
    };
    window->Run(Command::SendByEmail);
    EXPECT_EQ(offered, (std::vector<WideString>{L"ontvanger@example.test", L"", L"koor@example.test"}));
    EXPECT_EQ(ReceivedMail(*servers, L"smtp-starttls").size(), 1u);
    // Still 3, so the address was matched without regard to case. Item 3 below also shows that the
    // gap was not closed up.
    EXPECT_EQ(ReadSettingInt(L"EmailRecipients", L"Count", 0), 3);
    EXPECT_EQ(ReadSettingString(L"EmailRecipients", L"Item 3"), L"koor@example.test");
}

// TLS from the first byte, and a subject pasted with a line break: the break becomes a blank, so the "Bcc:" after it
// stays text of the subject and adds neither a header nor a recipient.
TEST_F(SendEmailTest, SendsOverImplicitTlsAndAPastedLineBreakAddsNoHeader) {
    const uint16_t port = servers->Port(L"smtp-implicit");
    ScopedSmtpNetwork network{SmtpNetwork()};
    // The client takes this port number as the sign to start with TLS at once. The loopback server
    // listens on a port of its own, so that number has to be put in here before anything is sent.
    network->implicitTlsPort = port;
    // Read, changed and written back, so that all but the host stays as it was set up before.
    MailSettings settings = MailSettings::Read();
    settings.smtpHost = Format(L"localhost:%d", static_cast<int>(port));
    ASSERT_TRUE(settings.Write());
    const WideString score = WriteSong(L"lied.vnl", L"Lied");
    Open(score);
    const User user{
        {L"Verzend E-mail",
         [&](DialogItems dialog) {
             auto* composer = dynamic_cast<SendEmailWindow*>(Window::FromHandle(dialog));
             ASSERT_NE(composer, nullptr);
             TypeInto(*composer, SendEmailWindow::RecipientsId, L"ontvanger@example.test");
             // The break has to come from the clipboard, because a typed Enter in the subject
             // would send the message.
             ASSERT_TRUE(SetClipboardText(dialog, L"Hallo\r\nBcc: verborgen@example.test"));
             ClickElement(*composer, SendEmailWindow::SubjectId);
             gui::PressKey(CtrlKey | 'A');
             gui::PressKey(CtrlKey | 'V');
             ClickElement(*composer, IDOK);
         }},
        Press(L"E-mail verzonden", L"OK"),
    };
    window->Run(Command::SendByEmail);

    const std::vector<ByteString> received = ReceivedMail(*servers, L"smtp-implicit");
    ASSERT_EQ(received.size(), 1u);
    const ByteString checked = ReadBackWithPython(received[0], score);
    EXPECT_NE(checked.find("subject=Hallo"), checked.npos) << checked;
    // The pasted address is the end of the subject's line, and the next line reports that the
    // message has no Bcc header.
    EXPECT_NE(checked.find("Bcc: verborgen@example.test\nbcc=None\n"), checked.npos) << checked;
    // The headers alone do not prove who got the mail, so the recipients that the server recorded
    // are counted as well.
    for (const JsonNode& event : servers->Requests()) {
        if (event.GetString(L"kind") == L"message") {
            EXPECT_EQ(event.FindMember(L"to")->elements.size(), 1u);
        }
    }
}

// Tab and Enter belong to the window unless the focused field uses them; Escape cancels and sends nothing.
TEST_F(SendEmailTest, TheWindowTakesTheKeysThatItsFieldsLeave) {
    Open(WriteSong(L"lied.vnl", L"Lied"));
    bool stayedOpen = false;
    const User user{{L"Verzend E-mail", [&](DialogItems dialog) {
                         auto* composer = dynamic_cast<SendEmailWindow*>(Window::FromHandle(dialog));
                         ASSERT_NE(composer, nullptr);
                         PaintedElementHost& elements = composer->Elements();
                         EXPECT_EQ(elements.FocusedElement().get(),
                                   elements.FindById<PaintedElement>(SendEmailWindow::RecipientsId))
                             << "the first field that takes the focus";
                         // A good recipient leaves the blank subject as the one reason to refuse.
                         TypeInto(*composer, SendEmailWindow::RecipientsId, L"ontvanger@example.test");
                         gui::PressKey(VK_TAB);
                         EXPECT_EQ(elements.FocusedElement().get(),
                                   elements.FindById<PaintedElement>(SendEmailWindow::SubjectId));
                         gui::PressKey(CtrlKey | 'A');
                         // Typed over the selected subject: three blanks must count as no subject.
                         gui::Type(L"   ");
                         gui::PressKey(VK_RETURN);
                         gui::WaitForIdle();
                         stayedOpen = dialog.IsVisible();

                         auto* body = elements.FindById<TextArea>(SendEmailWindow::BodyId);
                         body->SetFocus();
                         const size_t length = body->Text().size();
                         gui::PressKey(VK_RETURN);
                         // One more character, not two: the text area holds a line break as a
                         // single one.
                         EXPECT_EQ(body->Text().size(), length + 1) << "the body keeps its own Enter";
                         gui::PressKey(VK_ESCAPE);
                         gui::WaitForIdle();
                         EXPECT_FALSE(dialog.IsVisible());
                     }}};
    window->Run(Command::SendByEmail);
    EXPECT_TRUE(stayedOpen) << "a blank subject is refused";
    EXPECT_TRUE(ReceivedMail(*servers, L"smtp-starttls").empty());
    // Cancelling remembers no recipient either, although one had been typed.
    EXPECT_EQ(ReadSettingInt(L"EmailRecipients", L"Count", 0), 0);
}

// A user who never confirmed the mail settings meets them first, and sends with what they chose there.
TEST_F(SendEmailTest, TheFirstSendAsksForTheMailSettings) {
    ASSERT_TRUE(WriteSettingBool(sections::Email, L"SetViewed", false));
    // The opposite of what is chosen below, so that the check of useMapi shows that the choice was
    // stored.
    ASSERT_TRUE(WriteSettingBool(sections::Email, L"UseMAPI", true));
    Open(WriteSong(L"lied.vnl", L"Lied"));
    // The composer comes first and the settings follow when it sends. The message is not typed
    // again, so it has to survive that detour.
    const User user{
        {L"Verzend E-mail",
         [&](DialogItems dialog) {
             auto* composer = dynamic_cast<SendEmailWindow*>(Window::FromHandle(dialog));
             ASSERT_NE(composer, nullptr);
             TypeInto(*composer, SendEmailWindow::RecipientsId, L"ontvanger@example.test");
             gui::PressKey(VK_RETURN);
         }},
        {L"E-mailinstellingen",
         [&](DialogItems settings) {
             // The control numbers of the settings dialog, repeated here; they must be kept the
             // same as the dialog's own.
             constexpr int SmtpId = 106, ServerId = 108, UserId = 111, PasswordId = 113, TlsId = 115, ReplyToId = 121;
             // BM_CLICK also notifies the dialog as a real click does, so it can react to the
             // choice before its layout is checked and its fields are filled.
             settings.Item(SmtpId).Send(BM_CLICK);
             EXPECT_EQ(gui::FindLayoutFaults(settings), StringList());
             gui::Screenshot(settings, L"mail_settings");
             settings.Item(ServerId).SetText(
                 Format(L"localhost:%d", static_cast<int>(servers->Port(L"smtp-starttls"))));
             settings.Item(UserId).SetText(L"varnelo");
             settings.Item(PasswordId).SetText(L"geheim");
             settings.CheckDlgItem(TlsId, true);
             settings.Item(ReplyToId).SetText(L"afzender@example.test");
             settings.Item(IDOK).Send(BM_CLICK);
         }},
        Press(L"E-mail verzonden", L"OK"),
    };
    window->Run(Command::SendByEmail);
    EXPECT_EQ(ReceivedMail(*servers, L"smtp-starttls").size(), 1u);
    const MailSettings chosen = MailSettings::Read();
    EXPECT_FALSE(chosen.useMapi);
    EXPECT_EQ(chosen.smtpPassword, L"geheim");
    // Now marked as seen.
    EXPECT_TRUE(ReadSettingBool(sections::Email, L"SetViewed", false));
}

}  // namespace
}  // namespace varnelo
