#include "app/sharing/mail_settings_dialog.h"

#include <gtest/gtest.h>

#include "tests/fixtures/vesk/window/gui_driver.h"
#include "vesk/core/settings.h"
#include "vesk/net/mail_settings.h"
#include "vesk/window/tooltips.h"

namespace varnelo {
namespace {

enum : int { MapiId = 103, SmtpId = 106, ServerId = 108, TlsId = 115, DirectId = 117, ReplyToId = 121 };

WideString BalloonText(HWND window) {
    Window* object = Window::FromHandle(window);
    return object && object->GetBalloon().IsShown() ? object->GetBalloon().Text() : WideString();
}

// The stored server is shown as its provider's entry; picking a provider sets TLS as its port calls for; the three
// ways of sending exclude one another; and the list's heading names no server.
TEST(MailSettingsDialogTest, ProvidersAndTheWaysOfSending) {
    ASSERT_TRUE(WriteSettingBool(sections::Email, L"DefaultsSet", true));
    ASSERT_TRUE(WriteSettingString(sections::Email, L"MailSMTPHost", L"smtp.gmail.com"));
    gui::TestWindow owner;
    WideString refusal;
    gui::ExpectDialog expect(L"E-mailinstellingen", [&](DialogItems dialog) {
        const ComboBox servers = dialog.Combo(ServerId);
        EXPECT_EQ(servers.SelectedText(), L"Gmail [smtp.gmail.com]");
        EXPECT_TRUE(dialog.IsDlgItemChecked(MapiId));
        dialog.Item(DirectId).Send(BM_CLICK);
        EXPECT_FALSE(dialog.IsDlgItemChecked(MapiId));
        dialog.Item(SmtpId).Send(BM_CLICK);
        EXPECT_FALSE(dialog.IsDlgItemChecked(DirectId));
        EXPECT_TRUE(dialog.IsDlgItemChecked(SmtpId));

        for (const auto& [entry, tls] :
             {std::pair{L"Telenet [uit.telenet.be:25]", false}, std::pair{L"XS4ALL [smtp.xs4all.nl]", true}}) {
            gui::Choose(servers, servers.FindString(entry));
            gui::WaitForIdle();
            EXPECT_EQ(dialog.IsDlgItemChecked(TlsId), tls) << WideToUtf8(entry);
        }

        dialog.Item(ReplyToId).SetText(L"");
        gui::Screenshot(dialog, L"mail_settings_prompts");
        dialog.Item(ReplyToId).SetText(L"afzender@example.test");
        gui::Choose(servers, 0);
        dialog.Item(IDOK).Send(BM_CLICK);
        refusal = BalloonText(dialog);
    });
    EXPECT_FALSE(ShowMailSettingsDialog(owner));
    EXPECT_EQ(refusal,
              L"Als u voor SMTP kiest, moet u een SMTP-mailhost invoeren. Bel uw ISP als u niet weet wat uw "
              L"SMTP-mailhost is.");
    EXPECT_EQ(ReadSettingString(sections::Email, L"MailSMTPHost"), L"smtp.gmail.com");
}

// Without a mail program for MAPI the choice of it is refused in a box that goes on with "Doorgaan", and the dialog
// stays for another choice.
TEST(MailSettingsDialogTest, MapiWithoutAMailProgramIsRefused) {
    ASSERT_TRUE(WriteSettingBool(sections::Email, L"DefaultsSet", true));
    ASSERT_TRUE(WriteSettingBool(sections::Email, L"UseMAPI", false));
    gui::TestWindow owner;
    bool told = false;
    bool stayed = false;
    gui::ExpectDialog expect(L"E-mailinstellingen", [&](DialogItems dialog) {
        dialog.Item(MapiId).Send(BM_CLICK);
        const gui::ExpectDialog box(L"MAPI Niet Gevonden", [&](DialogItems shown) {
            told = gui::FindChild(shown, L"Doorgaan").Exists();
            gui::PressButton(gui::FindChild(shown, L"Doorgaan"));
        });
        dialog.Item(IDOK).Send(BM_CLICK);
        stayed = dialog.IsVisible();
        dialog.Item(IDCANCEL).Send(BM_CLICK);
    });
    EXPECT_FALSE(ShowMailSettingsDialog(owner));
    EXPECT_TRUE(told);
    EXPECT_TRUE(stayed);
    EXPECT_FALSE(ReadSettingBool(sections::Email, L"UseMAPI", false));
}

}  // namespace
}  // namespace varnelo
