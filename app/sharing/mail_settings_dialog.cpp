#include "app/sharing/mail_settings_dialog.h"

#include "vesk/controls/edit_behaviour.h"
#include "vesk/controls/message_box.h"
#include "vesk/core/help_pages.h"
#include "vesk/core/settings.h"
#include "vesk/net/mail_program.h"
#include "vesk/net/mail_settings.h"
#include "vesk/window/common_controls.h"
#include "vesk/window/dialog.h"

namespace varnelo {
namespace {

enum : int {
    MethodGroupId = 101,
    MapiId = 103,
    SmtpId = 106,
    ServerId = 108,
    ServerLabelId = 109,
    UserId = 111,
    UserLabelId = 112,
    PasswordId = 113,
    PasswordLabelId = 114,
    TlsId = 115,
    DirectFallbackId = 116,
    DirectId = 117,
    ReplyGroupId = 120,
    ReplyToId = 121,
    ReplyToLabelId = 122,
};

// Raised when the user picks a server from the list, and when the list closes.
enum : int { ServerChosenCommand = 9000, ServerListClosedCommand = 9001 };

constexpr int MailSettingsArticle = 10018;
constexpr int HeadingEntry = 0;

class MailSettingsDialog final : public Dialog {
public:
    void OnInit() override {
        ApplyMailDefaultsOnce();
        settings_ = MailSettings::Read();
        SetText(L"E-mailinstellingen");
        CreateGroupBox(MethodGroupId, L"Verzendmethode");
        CreateRadioButton(MapiId,
                          L"Gebruik MAPI om e-mails te verzenden met e-mailsoftware (bijv. Outlook, Thunderbird enz.)",
                          WS_GROUP | WS_TABSTOP);
        CreateRadioButton(SmtpId, L"Gebruik SMTP om e-mails rechtstreeks naar de e-mailserver te verzenden");
        CreateLabel(ServerLabelId, L"SMTP E-mailhost:");
        const ComboBox servers = CreateComboBox(ServerId, CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL);
        for (const WideString& entry : MailProviderEntries()) servers.AddString(entry);
        ShowServer(servers, settings_.smtpHost);
        CreateLabel(UserLabelId, L"Gebruiker:");
        CreateEdit(UserId, settings_.smtpUserName);
        CreateLabel(PasswordLabelId, L"Wachtwoord:");
        CreateEdit(PasswordId, settings_.smtpPassword, ES_AUTOHSCROLL | ES_PASSWORD);
        CreateCheckBox(TlsId, L"Gebruik een beveiligde verbinding (SSL/TLS) indien beschikbaar", settings_.useSsl);
        CreateCheckBox(DirectFallbackId, L"Als de server uit is, probeer rechtstreeks", settings_.sendDirect);
        CreateRadioButton(DirectId, L"Verzend direct (werk als eigen SMTP-server)");
        CreateGroupBox(ReplyGroupId, L"Standaardantwoordadres");
        CreateLabel(ReplyToLabelId, L"Standaardantwoordadres:");
        CreateEdit(ReplyToId, settings_.replyTo);
        AddCancelHelpButtons();
        if (COMBOBOXINFO parts{sizeof parts}; GetComboBoxInfo(servers, &parts)) {
            SetEditCueBanner(parts.hwndItem, L"bijv. smtp.gmail.com");
        }
        SetEditCueBanner(Item(ReplyToId), L"bijv. naam@voorbeeld.nl");
        // Sending takes the server when nothing is stored; here nothing stored offers direct delivery.
        const bool smtp = SettingsKey::User(sections::Email).ReadBool(L"UseSMTPHost", false);
        CheckDlgItem(settings_.useMapi ? MapiId : smtp ? SmtpId : DirectId, true);

        WindowLayoutBox& page = Layout();
        LayoutBox& method = page.AddGroup(MethodGroupId);
        method.AddCheckBox(MapiId).Span(3).AddRowGap().AddCheckBox(SmtpId).Span(3).AddRowGap();
        method.AddLabel(ServerLabelId).AddColumnGap().AddComboBox(ServerId, 40).AddRowGap();
        method.AddLabel(UserLabelId).AddColumnGap().AddEdit(UserId, 40).AddRowGap();
        method.AddLabel(PasswordLabelId).AddColumnGap().AddEdit(PasswordId, 40).AddRowGap();
        method.AddCheckBox(TlsId).Span(3).AddRowGap().AddCheckBox(DirectFallbackId).Span(3).AddRowGap();
        method.AddCheckBox(DirectId).Span(3);
        page.AddRowGap();
        page.AddGroup(ReplyGroupId).AddLabel(ReplyToLabelId).AddColumnGap().AddEdit(ReplyToId, 40);
        FitToLayout();
        UpdateControls();
    }

    void OnCommand(int id, int notification) override {
        if ((id == MapiId || id == SmtpId || id == DirectId) && notification == BN_CLICKED) {
            // Labels and check boxes lie between the three, so the system would not clear the others.
            for (const int method : {MapiId, SmtpId, DirectId}) CheckDlgItem(method, method == id);
        }
        if (id == ServerId && notification == CBN_SELCHANGE) Post(WM_COMMAND, ServerChosenCommand);
        if (id == ServerId && notification == CBN_CLOSEUP) Post(WM_COMMAND, ServerListClosedCommand);
        // A provider's server on port 25 takes no TLS; the others do.
        if ((id == ServerChosenCommand || id == ServerListClosedCommand) && Combo(ServerId).GetSel() != NoSelection) {
            CheckDlgItem(TlsId, GetDlgItemString(ServerId).find(L":25") == WideString::npos);
        }
    }

    void OnHelp() override {
        if (!OpenKnowledgeBaseArticle(MailSettingsArticle)) {
            ShowInfoMessage(Handle(), L"De Help bij de e-mailinstellingen is niet beschikbaar in deze versie.",
                            L"Help");
        }
    }

    void UpdateControls() override {
        const bool smtp = IsDlgItemChecked(SmtpId);
        EnableDlgItemRange(ServerId, DirectFallbackId, smtp);
        EnableDlgItems({ReplyToId, ReplyToLabelId}, smtp || IsDlgItemChecked(DirectId));
    }

    bool OnOK() override {
        const bool mapi = IsDlgItemChecked(MapiId);
        const bool smtp = IsDlgItemChecked(SmtpId);
        if (mapi && !IsMapiAvailable()) {
            ShowInfoBox(L"Doorgaan", L"MAPI Niet Gevonden", Handle(),
                        L"Uw e-mailsoftware (bijv. Outlook, Thunderbird etc.) is niet ingesteld voor MAPI. Raadpleeg "
                        L"de Help van uw e-mailsoftware voor informatie over het instellen van MAPI. Gebruik anders de "
                        L"SMTP-optie.");
            return false;
        }
        MailSettings chosen = settings_;
        chosen.useMapi = mapi;
        chosen.useSmtpHost = smtp;
        chosen.sendDirect = IsDlgItemChecked(DirectFallbackId);
        chosen.useSsl = IsDlgItemChecked(TlsId);
        chosen.smtpHost = ChosenServer();
        chosen.smtpUserName = WideString(Trim(GetDlgItemString(UserId)));
        chosen.smtpPassword = WideString(Trim(GetDlgItemString(PasswordId)));
        chosen.replyTo = WideString(Trim(GetDlgItemString(ReplyToId)));
        if (!mapi && !Check(chosen)) return false;
        if (!chosen.Write()) {
            ShowErrorMessage(Handle(), L"De e-mailinstellingen konden niet worden bewaard.", L"Fout");
            return false;
        }
        return true;
    }

private:
    /// The entry of the list that names the host, else the host as text.
    static void ShowServer(const ComboBox& servers, const WideString& host) {
        if (host.empty()) return;
        const WideString bracketed = L"[" + host + L"]";
        for (int index = HeadingEntry + 1; index < servers.Count(); ++index) {
            if (servers.GetItemText(index).find(bracketed) != WideString::npos) {
                servers.SetSel(index);
                return;
            }
        }
        servers.SetText(host);
    }

    /// The heading and the separator of the list name no server.
    WideString ChosenServer() const {
        const WideString text(Trim(GetDlgItemString(ServerId)));
        if (text == Combo(ServerId).GetItemText(HeadingEntry)) return {};
        const WideString server = ServerOfProviderEntry(text);
        return server.find_first_not_of(L'_') == WideString::npos ? WideString() : server;
    }

    bool Refuse(int id, const wchar_t* text, const wchar_t* title) {
        FocusDlgItem(id);
        ShowBalloonTip(id, text, title, TTI_WARNING);
        return false;
    }

    bool Check(const MailSettings& chosen) {
        if (chosen.replyTo.empty())
            return Refuse(ReplyToId,
                          L"Als u voor SMTP kiest, moet u een geldig antwoordadres invoeren. Voer hier uw e-mailadres "
                          L"in.",
                          L"Antwoordadres Vereist");
        if (!IsValidRecipientList(chosen.replyTo)) return Refuse(ReplyToId, L"Voer een geldig antwoordadres in.", L"");
        if (!chosen.useSmtpHost) return true;
        if (chosen.smtpHost.empty())
            return Refuse(ServerId,
                          L"Als u voor SMTP kiest, moet u een SMTP-mailhost invoeren. Bel uw ISP als u niet weet wat "
                          L"uw SMTP-mailhost is.",
                          L"Mailhost vereist");
        if (chosen.smtpUserName.empty())
            return Refuse(UserId,
                          L"Als uw SMTP-server authenticatie vereist, moet u een geldige SMTP-gebruikersnaam invoeren "
                          L"om te verbinden met uw server.",
                          L"Gebruikersnaam Vereist");
        if (chosen.smtpPassword.empty())
            return Refuse(PasswordId,
                          L"Als uw SMTP-server authenticatie vereist, moet u een geldig SMTP-wachtwoord invoeren om te "
                          L"verbinden met uw server.",
                          L"Wachtwoord Vereist");
        return true;
    }

    MailSettings settings_;
};

}  // namespace

bool ShowMailSettingsDialog(HWND owner) {
    MailSettingsDialog dialog;
    return dialog.DoModal(owner);
}

}  // namespace varnelo
