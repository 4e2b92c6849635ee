#include "app/sharing/send_email_window.h"

#include "app/sharing/mail_message.h"
#include "app/sharing/mail_settings_dialog.h"
#include "vesk/controls/dialog_button.h"
#include "vesk/controls/line_edit.h"
#include "vesk/controls/message_box.h"
#include "vesk/controls/text_area.h"
#include "vesk/core/format.h"
#include "vesk/core/help_pages.h"
#include "vesk/core/path.h"
#include "vesk/core/product.h"
#include "vesk/core/settings.h"
#include "vesk/net/mail_settings.h"
#include "vesk/window/elements/keyboard_focus.h"
#include "vesk/window/elements/labels.h"
#include "vesk/window/keys.h"

namespace varnelo {
namespace {

constexpr size_t MaxFieldChars = 259;
constexpr wchar_t RecipientsSection[] = L"EmailRecipients";
constexpr ItemId SeparatorId = 3000;

enum : int { ToLabelId = 2000, SubjectLabelId, FooterLabelId, AttachmentLabelId };

// The window is 95 by 35.75 characters; these are its measures in the same units.
constexpr CharSize WindowSize{95, 35.75f};
constexpr float Margin = 2;
constexpr float Spacing = 0.5f;
constexpr float LabelWidth = 15;
constexpr float FieldHeight = 1.5f;
constexpr float FooterHeight = 6.5f;
constexpr float ButtonWidth = 13.5f;
constexpr float ButtonHeight = 1.75f;

WideString Cut(const WideString& text) {
    return text.substr(0, MaxFieldChars);
}

WideString Trimmed(std::wstring_view text) {
    const auto blank = [](wchar_t c) { return c < 33; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return WideString(text);
}

bool EqualsIgnoringCase(const WideString& a, const WideString& b) {
    return CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(), static_cast<int>(b.size()), TRUE) ==
           CSTR_EQUAL;
}

}  // namespace

class SendEmailWindow::KeyRoutingHost final : public PaintedElementHost {
public:
    explicit KeyRoutingHost(SendEmailWindow& window) : window_(window) {}

protected:
    bool HandleKeyEvent(const ElementEvent& event) override {
        return window_.RouteKey(event).value_or(PaintedElementHost::HandleKeyEvent(event));
    }

private:
    SendEmailWindow& window_;
};

SendEmailWindow::SendEmailWindow() : root_(std::make_unique<KeyRoutingHost>(*this)) {}

SendEmailWindow::~SendEmailWindow() {
    DestroyHwnd();
}

PaintedElementHost& SendEmailWindow::Elements() {
    return *root_;
}

void SendEmailWindow::OnDestroy() {
    root_->ClearChildren();
}

std::optional<bool> SendEmailWindow::RouteKey(const ElementEvent& event) {
    using Kind = ElementEvent::Kind;
    if (event.kind != Kind::KeyPress && event.kind != Kind::KeyDown && event.kind != Kind::KeyUp &&
        event.kind != Kind::Character) {
        return std::nullopt;
    }
    const bool character = event.kind == Kind::Character;
    const UINT key = VirtualKey(event.key);
    const KeyCode modifiers = event.key & (AltKey | CtrlKey | ShiftKey);
    const bool tab = key == VK_TAB && (modifiers == 0 || modifiers == ShiftKey);
    const bool arrow = !character && modifiers == 0 && key >= VK_LEFT && key <= VK_DOWN;
    if (!(key == VK_ESCAPE || key == VK_RETURN || tab || arrow) || (modifiers != 0 && !tab)) return std::nullopt;
    const std::shared_ptr<PaintedElement> focused = root_->FocusedElement();
    if (key != VK_ESCAPE && focused && focused->WantsKey(event.key)) return std::nullopt;
    // The first press is left unused, so that the key-down that follows it arrives.
    if (event.kind == Kind::KeyPress) return false;
    if (event.kind != Kind::KeyDown) return true;
    if (key == VK_ESCAPE) {
        if (OnCancel()) End(IDCANCEL);
    } else if (key == VK_RETURN) {
        if (OnOK()) End(IDOK);
    } else if (tab) {
        MoveKeyboardFocus(*root_, modifiers == 0, false);
    } else {
        MoveKeyboardFocus(*root_, key == VK_RIGHT || key == VK_DOWN, true);
    }
    return true;
}

bool SendEmailWindow::Show(HWND owner, const WideString& subject, const WideString& attachment,
                           const WideString& footerLine, const WideString& body) {
    subject_ = Cut(subject);
    attachment_ = Cut(attachment);
    footerLine_ = Cut(footerLine);
    body_ = body;
    attachmentEditable_ = false;
    return RunModelessAsModal(owner, WindowSize);
}

WideString SendEmailWindow::DefaultFooter() const {
    WideString footer = footerLine_.empty() ? WideString() : footerLine_ + L"\n";
    footer += ProductWebPage();
    return Cut(footer);
}

bool SendEmailWindow::ResetFooter() {
    auto* footer = Elements().FindById<TextArea>(FooterId);
    if (!footer || footer->Text() == DefaultFooter()) return false;
    footer->SetText(DefaultFooter());
    return true;
}

void SendEmailWindow::AddLabel(ItemId id, const wchar_t* text, bool top) {
    Elements().Add<PaintedLabel>(id, text).SetTextFormat(
        {.vAlign = top ? TextAlign::Near : TextAlign::Centre, .wrap = false});
}

void SendEmailWindow::OnInit() {
    CentreOnParent();
    constexpr ItemId RootId = 1001;
    root_->Create(*this, RootId);
    root_->Control().Move(ClientRect());
    SetIcons(ProgramIconId, ProgramIconId);
    SetText(L"Verzend E-mail");
    PaintedElementHost& root = Elements();
    if (!popup_) {
        auto& popup = root.Add<PopupList>(NoItem);
        popup.SetVisible(false);
        popup_ = std::static_pointer_cast<PopupList>(popup.shared_from_this());
    }

    AddLabel(ToLabelId, L"Verzend naar:");
    root.Add<ComboLineEdit>(RecipientsId).SetPopup(*popup_);
    LoadRecipients();
    AddLabel(SubjectLabelId, L"Subject:");
    root.Add<LineEdit>(SubjectId).SetText(subject_);
    root.Add<TextArea>(BodyId).SetText(body_);
    AddLabel(FooterLabelId, L"Voettekst:", true);
    root.Add<TextArea>(FooterId);
    ResetFooter();
    AddLabel(AttachmentLabelId, L"Bijlage:");
    auto& attachment = root.Add<LineEdit>(AttachmentId);
    attachment.SetText(attachment_);
    attachment.SetEnabled(attachmentEditable_);
    root.Add<PaintedRect>(SeparatorId, Color::FromRgb(0x404040));
    root.Add<DialogButton>(SettingsId, L"Instellingen...");
    AddSendButton(root, IDOK);
    root.Add<DialogButton>(IDCANCEL, L"Annuleer");
    root.Add<DialogButton>(IDHELP, L"Help");
    // The drop-down list lies above the fields that show it.
    root.BringToFront(*popup_);

    UpdateLayout();
    // The first field that takes the focus has it; without one the focus stays where it is.
    FocusFirstTarget(root);
}

void SendEmailWindow::LayoutAt(const ItemRect& area) {
    root_->Control().Move(area);
    Dialog::LayoutAt({0, 0, area.width, area.height});
    const auto x = [&](float columns) { return static_cast<float>(ColumnsToPixels(columns)); };
    const auto y = [&](float lines) { return static_cast<float>(LinesToPixels(lines)); };
    PaintedElementHost& root = Elements();
    const auto place = [&](ItemId id, const RectF& rect) {
        if (auto* element = root.FindById<PaintedElement>(id)) element->SetBounds(rect);
    };
    const float left = x(Margin);
    const float right = static_cast<float>(area.width) - x(Margin);
    const float fieldLeft = left + x(LabelWidth);
    float top = y(Spacing);
    const auto row = [&](ItemId label, ItemId field, float height) {
        place(label, {left, top, fieldLeft, top + y(height)});
        place(field, {fieldLeft, top, right, top + y(height)});
        top += y(height + Spacing);
    };
    row(ToLabelId, RecipientsId, FieldHeight);
    row(SubjectLabelId, SubjectId, FieldHeight);

    // The body takes what the rows below leave over.
    const float below =
        y(Spacing + FooterHeight + Spacing + FieldHeight + Spacing + 0.25f + Spacing + ButtonHeight + Spacing);
    const float bodyBottom = std::max(top + y(16), static_cast<float>(area.height) - below);
    place(BodyId, {left, top, right, bodyBottom});
    top = bodyBottom + y(Spacing);
    row(FooterLabelId, FooterId, FooterHeight);
    row(AttachmentLabelId, AttachmentId, FieldHeight);
    place(SeparatorId, {0, top, static_cast<float>(area.width), top + y(0.25f)});
    top += y(0.25f + Spacing);
    place(SettingsId, {left, top, left + x(ButtonWidth), top + y(ButtonHeight)});
    float buttonLeft = right - 3 * x(ButtonWidth) - 2 * x(1);
    for (const ItemId id : {ItemId{IDOK}, ItemId{IDCANCEL}, ItemId{IDHELP}}) {
        place(id, {buttonLeft, top, buttonLeft + x(ButtonWidth), top + y(ButtonHeight)});
        buttonLeft += x(ButtonWidth + 1);
    }
}

void SendEmailWindow::LoadRecipients() {
    const SettingsKey key = SettingsKey::User(RecipientsSection);
    const int count = key.ReadInt(L"Count", 0);
    auto* field = Elements().FindById<ComboLineEdit>(RecipientsId);
    for (int n = 1; n <= count; ++n) {
        const WideString item = Cut(key.ReadString(Format(L"Item %d", n)));
        if (std::ranges::any_of(recipients_, [&](const WideString& known) { return EqualsIgnoringCase(known, item); }))
            continue;
        recipients_.push_back(item);
        if (field) field->AddItem(item);
    }
}

void SendEmailWindow::RememberRecipient(const WideString& recipients) {
    if (std::ranges::any_of(recipients_,
                            [&](const WideString& known) { return EqualsIgnoringCase(known, recipients); }))
        return;
    recipients_.push_back(recipients);
    if (auto* field = Elements().FindById<ComboLineEdit>(RecipientsId)) field->AddItem(recipients);
}

void SendEmailWindow::SaveRecipients() const {
    const SettingsKey key = SettingsKey::User(RecipientsSection);
    key.WriteInt(L"Count", static_cast<int64_t>(recipients_.size()));
    for (size_t n = 0; n < recipients_.size(); ++n) {
        key.WriteString(Format(L"Item %d", static_cast<int>(n + 1)), recipients_[n]);
    }
}

void SendEmailWindow::Refuse(ItemId field, const wchar_t* text) {
    if (auto* element = Elements().FindById<PaintedElement>(field)) element->SetFocus();
    Elements().ShowBalloonAtChild(field, text);
}

bool SendEmailWindow::OnOK() {
    PaintedElementHost& root = Elements();
    const auto lineText = [&](ItemId id) {
        const auto* field = root.FindById<LineEdit>(id);
        return field ? field->Text() : WideString();
    };
    const auto areaText = [&](ItemId id) {
        const auto* field = root.FindById<TextArea>(id);
        return field ? field->Text() : WideString();
    };
    // A list too long for its field is refused whole: cutting it could leave another valid address.
    const WideString recipients = lineText(RecipientsId);
    if (recipients.size() > MaxFieldChars || !IsValidRecipientList(recipients)) {
        Refuse(RecipientsId, L"Voer een geldig e-mailadres in.");
        return false;
    }
    const WideString subject = Trimmed(Cut(lineText(SubjectId)));
    if (subject.empty()) {
        Refuse(SubjectId, L"Onderwerp is leeg.");
        return false;
    }
    WideString body = Trimmed(areaText(BodyId));
    if (body.empty()) {
        Refuse(BodyId, L"Hoofdtekst is leeg.");
        return false;
    }
    if (const WideString footer = areaText(FooterId); !footer.empty()) body += L"\n\n\n" + footer;
    const WideString attachment = Trimmed(Cut(lineText(AttachmentId)));

    if (!ReadSettingBool(sections::Email, L"SetViewed", false) && !ShowMailSettingsDialog(Handle())) return false;

    const MailMessage message = MailMessage::Init(recipients, subject, body, attachment);
    if (RunSendEmailTask(Handle(), message) != TaskResult::Done) {
        ShowErrorMessage(Handle(),
                         L"Kan de e-mail niet verzenden, controleer uw instellingen en het adres waar u naar verzendt.",
                         L"Fout bij Verzenden van E-mail");
        return false;
    }
    ShowInfoMessage(Handle(), L"E-mail succesvol verzonden.", L"E-mail verzonden");
    RememberRecipient(recipients);
    SaveRecipients();
    return true;
}

void SendEmailWindow::OnHelp() {
    OpenHelpTopic(L"sendemaildialog");
}

void SendEmailWindow::OnCommand(int id, int) {
    if (id == SettingsId) std::ignore = ShowMailSettingsDialog(Handle());
}

ScoreMailTexts MailTextsFor(const WideString& scorePath) {
    return {
        Format(L"%s %s", ProductName, L"Projectbijlage"),
        Format(L"Dit project is gemaakt met %s van %s.", ProductName, MakerName),
        L"Hallo,\n\n" +
            Format(L"Ik heb %s met %s van %s gemaakt en wil het met je delen.", GetFileNamePart(scorePath),
                   ProductDescription, MakerName) +
            L"\n\nBedankt.",
    };
}

}  // namespace varnelo
