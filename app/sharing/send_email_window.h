#pragma once

#include <windows.h>

#include <memory>
#include <optional>

#include "score/model/namespace.h"
#include "vesk/core/strings.h"
#include "vesk/window/elements/element_host.h"

namespace vesk {
class PopupList;
}

namespace varnelo {

/// The composer in which the user sends a score as the attachment of an e-mail: recipients (with those sent to
/// before as suggestions), subject, body, footer and attachment, all painted fields.
class SendEmailWindow final : public Dialog {
public:
    SendEmailWindow();
    ~SendEmailWindow() override;

    enum : int {
        RecipientsId = 1000,
        SubjectId = 1001,
        FooterId = 1002,
        AttachmentId = 1003,
        BodyId = 1100,
        SettingsId = 3001,
    };

    /// Texts longer than 259 characters are cut. True when the message was sent.
    bool Show(HWND owner, const WideString& subject, const WideString& attachment, const WideString& footerLine,
              const WideString& body);

    /// The footer line, and the product's web page when there is one.
    WideString DefaultFooter() const;
    /// Puts the default footer back; false when it was there already.
    bool ResetFooter();

    PaintedElementHost& Elements();

    void OnInit() override;
    void OnDestroy() override;
    bool OnOK() override;
    void OnHelp() override;
    void OnCommand(int id, int notification) override;
    void LayoutAt(const ItemRect& area) override;

private:
    class KeyRoutingHost;

    /// Escape, Enter, Tab and the arrow keys belong to the window unless the focused field uses them itself. Nothing
    /// when the event goes on to the field, else whether it was used.
    std::optional<bool> RouteKey(const ElementEvent& event);
    void AddLabel(ItemId id, const wchar_t* text, bool top = false);
    void LoadRecipients();
    void RememberRecipient(const WideString& recipients);
    void SaveRecipients() const;
    /// A message pointed at the field.
    void Refuse(ItemId field, const wchar_t* text);

    WideString subject_;
    WideString attachment_;
    WideString footerLine_;
    WideString body_;
    bool attachmentEditable_ = true;
    StringList recipients_;
    std::shared_ptr<vesk::PopupList> popup_;
    std::unique_ptr<KeyRoutingHost> root_;
};

/// The send command's texts around a score file.
struct ScoreMailTexts {
    WideString subject;
    WideString footerLine;
    WideString body;
};
ScoreMailTexts MailTextsFor(const WideString& scorePath);

}  // namespace varnelo
