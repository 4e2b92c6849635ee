#include "app/sharing/send_file_dialog.h"

#include "app/export/export_routes.h"
#include "app/export/file_choice.h"
#include "app/frame/main_score_window.h"
#include "app/sharing/file_sending.h"
#include "app/sharing/mail_settings_dialog.h"
#include "editor/view/score_area.h"
#include "vesk/controls/message_box.h"
#include "vesk/core/data_folders.h"
#include "vesk/core/file.h"
#include "vesk/core/file_stream.h"
#include "vesk/core/help_pages.h"
#include "vesk/core/path.h"
#include "vesk/core/settings.h"
#include "vesk/net/mail_settings.h"

namespace varnelo {
namespace {

constexpr float FieldColumns = 44;
// What the system calls a message box that is given no title.
constexpr wchar_t ErrorTitle[] = L"Fout";
constexpr CharSize MessageSize{FieldColumns, 5};

/// The edit box shows a lone line feed as nothing, so every line end becomes CR LF.
WideString WithWindowsLineEnds(std::wstring_view text) {
    WideString lines;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'\n' && (i == 0 || text[i - 1] != L'\r')) lines += L'\r';
        lines += text[i];
    }
    return lines;
}

}  // namespace

void SendFileDialog::OnInit() {
    SetText(L"Verzend Bestand");
    CreateControls();
    FillFromSettings();
    LayOutControls();
    UpdateControls();
}

void SendFileDialog::CreateControls() {
    CreateGroupBox(MethodGroupId, L"Verzendmethode");
    CreateRadioButton(EmailId, L"E-mail (Bestand als bijlage naar een e-mail verzenden)", WS_GROUP | WS_TABSTOP);
    CreateLabel(ToLabelId, L"Aan:");
    CreateEdit(ToId);
    CreateLabel(SubjectLabelId, L"Onderwerp:");
    CreateEdit(SubjectId);
    CreateLabel(MessageLabelId, L"Bericht:");
    CreateEdit(MessageId, {}, ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL);
    CreateButton(MailSettingsId, L"Instellingen...");
    CreateRadioButton(FtpId, L"Directe Internetverbinding (Upload naar een FTP-server)", WS_TABSTOP);
    CreateLabel(ServerLabelId, L"Server:");
    CreateEdit(ServerId);
    CreateLabel(UserLabelId, L"Gebruiker:");
    CreateEdit(UserId);
    CreateLabel(PasswordLabelId, L"Wachtwoord:");
    CreateEdit(PasswordId, {}, ES_AUTOHSCROLL | ES_PASSWORD);
    CreateLabel(FolderLabelId, L"Map:");
    CreateEdit(FolderId);
    CreateGroupBox(FormatGroupId, L"Formaat");
    CreateRadioButton(ScoreFormatId, L"Varnelo-bestand (.vnl)", WS_GROUP | WS_TABSTOP);
    CreateRadioButton(PdfFormatId, L"PDF-bestand (.pdf)");
    AddCancelHelpButtons(L"Verzend");
}

void SendFileDialog::LayOutControls() {
    WindowLayoutBox& page = Layout();
    LayoutBox& method = page.AddGroup(MethodGroupId);
    method.AddCheckBox(EmailId).Span(3).AddRowGap();
    method.AddLabel(ToLabelId).AddColumnGap().AddEdit(ToId, FieldColumns).AddRowGap();
    method.AddLabel(SubjectLabelId).AddColumnGap().AddEdit(SubjectId, FieldColumns).AddRowGap();
    method.AddLabel(MessageLabelId).Align(CellAlignment::Start, CellAlignment::Start).AddColumnGap();
    method.AddArea(MessageId, MessageSize).AddRowGap();
    method.AddStretch().AddColumnGap().AddButton(MailSettingsId).Align(CellAlignment::End).AddRowGap();
    method.AddCheckBox(FtpId).Span(3).AddRowGap();
    for (const auto& [label, field] : {std::pair{ServerLabelId, ServerId}, std::pair{UserLabelId, UserId},
                                       std::pair{PasswordLabelId, PasswordId}, std::pair{FolderLabelId, FolderId}}) {
        method.AddLabel(label).AddColumnGap().AddEdit(field, FieldColumns);
        if (field != FolderId) method.AddRowGap();
    }
    page.AddRowGap();
    page.AddGroup(FormatGroupId).AddCheckBox(ScoreFormatId).AddRowGap().AddCheckBox(PdfFormatId);
    FitToLayout();
}

void SendFileDialog::FillFromSettings() {
    const int method = ReadSettingInt(sections::Settings, L"SendMethod", static_cast<int>(SendMethod::Email));
    CheckDlgItem(EmailId, method == static_cast<int>(SendMethod::Email));
    CheckDlgItem(FtpId, method == static_cast<int>(SendMethod::Ftp));
    const int format = ReadSettingInt(sections::Settings, L"SendFormat", static_cast<int>(SendFormat::Score));
    CheckDlgItem(ScoreFormatId, format == static_cast<int>(SendFormat::Score));
    CheckDlgItem(PdfFormatId, format == static_cast<int>(SendFormat::Pdf));

    const SettingsKey email = SettingsKey::User(send_settings::Email);
    SetDlgItemString(ToId, email.ReadString(L"Address"));
    SetDlgItemString(SubjectId, email.ReadString(L"Subject"));
    if (const WideString path = email.ReadString(L"ContentsInFile"); !path.empty() && FileExists(path)) {
        if (const std::optional<ByteBuffer> bytes = ReadWholeFile(path)) {
            SetDlgItemString(MessageId, GetDlgItemString(MessageId) + WithWindowsLineEnds(Utf8ToWide(AsText(*bytes))));
        }
    }
    const SettingsKey ftp = SettingsKey::User(send_settings::Ftp);
    SetDlgItemString(ServerId, ftp.ReadString(L"FtpServer"));
    SetDlgItemString(UserId, ftp.ReadString(L"FtpUserName"));
    SetDlgItemString(PasswordId, ftp.ReadProtected(L"FtpPassword").value_or(WideString()));
    SetDlgItemString(FolderId, ftp.ReadString(L"FtpDirectory"));
}

void SendFileDialog::UpdateControls() {
    EnableDlgItemRange(ToId, MailSettingsId, IsDlgItemChecked(EmailId));
    EnableDlgItemRange(ServerId, FolderLabelId, IsDlgItemChecked(FtpId));
}

void SendFileDialog::OnCommand(int id, int notification) {
    // The method's two buttons lie apart, with labels between them that start groups of their own, so the system
    // does not clear the one when the other is clicked.
    if ((id == EmailId || id == FtpId) && notification == BN_CLICKED) {
        CheckDlgItem(id == EmailId ? FtpId : EmailId, false);
        UpdateControls();
    }
    if (id == MailSettingsId) std::ignore = ShowMailSettingsDialog(Handle());
}

void SendFileDialog::OnHelp() {
    OpenHelpTopic(L"sendemaildialog");
}

void SendFileDialog::Refuse(ItemId id, const wchar_t* text) {
    ShowErrorMessage(Handle(), text, ErrorTitle);
    FocusDlgItem(id);
}

bool SendFileDialog::StoreEmailFields() {
    const SettingsKey stored = SettingsKey::User(send_settings::Email);
    const WideString to = GetDlgItemString(ToId);
    stored.WriteString(L"Address", to);
    if (to.empty()) {
        Refuse(ToId, L"Voer het e-mailadres van de ontvanger in.");
        return false;
    }
    // A list too long to keep whole is refused: cutting it could leave another valid address.
    if (to.size() > MaxShortTextLength || !IsValidRecipientList(to)) {
        Refuse(ToId, L"Voer een geldig e-mailadres in.");
        return false;
    }
    stored.WriteString(L"Subject", GetDlgItemString(SubjectId));

    if (const WideString old = stored.ReadString(L"ContentsInFile"); !old.empty() && FileExists(old)) {
        std::ignore = DeleteFileRetrying(old);
    }
    const WideString text = GetDlgItemString(MessageId);
    WideString textFile;
    if (!text.empty()) {
        textFile = MakeTempFileName(L".tmp");
        if (!WriteWholeFile(textFile, AsBytes(WideToUtf8(text)))) {
            stored.WriteString(L"ContentsInFile", L"");
            Refuse(MessageId, L"Het bericht kon niet worden bewaard in de map voor tijdelijke bestanden.");
            return false;
        }
    }
    stored.WriteString(L"ContentsInFile", textFile);
    return true;
}

bool SendFileDialog::StoreFtpFields() {
    const SettingsKey stored = SettingsKey::User(send_settings::Ftp);
    const WideString server = GetDlgItemString(ServerId);
    if (server.empty()) {
        Refuse(ServerId, L"De FTP-server is niet ingesteld.");
        return false;
    }
    stored.WriteString(L"FtpServer", server);
    stored.WriteString(L"FtpUserName", GetDlgItemString(UserId));
    if (const WideString password = GetDlgItemString(PasswordId); password.empty()) {
        stored.DeleteValue(L"FtpPassword");
    } else if (!stored.WriteProtected(L"FtpPassword", password)) {
        Refuse(PasswordId, L"Het wachtwoord kon niet veilig worden bewaard.");
        return false;
    }
    const WideString folder = GetDlgItemString(FolderId);
    if (folder.empty()) {
        Refuse(FolderId, L"FTP Map werd niet verstrekt");
        return false;
    }
    stored.WriteString(L"FtpDirectory", folder);
    return true;
}

std::optional<WideString> SendFileDialog::ExportPdf() {
    const FilePicker picker{Handle(), L"Exporteer PDF", {{L"PDF-bestand (.pdf)", L"*.pdf"}}, L"pdf"};
    const WideString path =
        ChooseTargetFile(picker, SanitizeFileName(tab_.GetScore().Title()).value_or(L"Bestandsnaam"));
    if (path.empty()) return std::nullopt;
    // Anything short of a written file stops here: a failed write leaves an older file at that path, which must
    // never go out in its place.
    WideString written = path;
    const ExportServices services{Handle(), window_.GetNotices(), window_.Sound()};
    if (ExportPdfToPath(services, tab_.View(), path, &written) != TaskResult::Done) return std::nullopt;
    return written;
}

bool SendFileDialog::OnOK() {
    const SendMethod method = IsDlgItemChecked(EmailId) ? SendMethod::Email : SendMethod::Ftp;
    const SendFormat format = IsDlgItemChecked(ScoreFormatId) ? SendFormat::Score : SendFormat::Pdf;
    if (!(method == SendMethod::Email ? StoreEmailFields() : StoreFtpFields())) return false;
    const std::optional<WideString> file =
        format == SendFormat::Score ? std::optional(tab_.GetScore().filePath) : ExportPdf();
    if (!file || !FileExists(*file)) return false;
    if (RunSendFileTask(Handle(), {*file, method, format}) == TaskResult::Failed) {
        ShowErrorMessage(Handle(), L"Bericht kan niet worden bezorgd", ErrorTitle);
    }
    return true;
}

}  // namespace varnelo
