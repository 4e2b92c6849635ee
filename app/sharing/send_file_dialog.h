#pragma once

#include <optional>

#include "score/model/namespace.h"
#include "vesk/window/dialog.h"

namespace varnelo {

class MainScoreWindow;
class ScoreTab;

/// "Verzend Bestand": the user sends the saved score, or a PDF made from it, as the attachment of an e-mail or to an
/// FTP server. What they type is kept for the next time as soon as they press "Verzend".
class SendFileDialog final : public Dialog {
public:
    SendFileDialog(MainScoreWindow& window, ScoreTab& tab) : window_(window), tab_(tab) {}

    enum : int {
        MethodGroupId = 101,
        EmailId = 102,
        ToId = 104,
        ToLabelId = 105,
        SubjectId = 106,
        SubjectLabelId = 107,
        MessageId = 108,
        MessageLabelId = 109,
        MailSettingsId = 110,
        FtpId = 111,
        ServerId = 113,
        ServerLabelId = 114,
        UserId = 115,
        UserLabelId = 116,
        PasswordId = 117,
        PasswordLabelId = 118,
        FolderId = 119,
        FolderLabelId = 120,
        FormatGroupId = 121,
        ScoreFormatId = 122,
        PdfFormatId = 123,
    };

    void OnInit() override;
    bool OnOK() override;
    void OnHelp() override;
    void UpdateControls() override;
    void OnCommand(int id, int notification) override;

private:
    void CreateControls();
    void LayOutControls();
    void FillFromSettings();
    /// Each refuses with a message and false, having stored what was typed so far.
    bool StoreEmailFields();
    bool StoreFtpFields();
    /// The PDF's path once it is written; nothing when the user gave up or it failed.
    std::optional<WideString> ExportPdf();
    void Refuse(ItemId id, const wchar_t* text);

    MainScoreWindow& window_;
    ScoreTab& tab_;
};

}  // namespace varnelo
