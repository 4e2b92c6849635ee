#include "uninstall_feedback.h"

#include <algorithm>

#include "vesk/controls/edit_behaviour.h"
#include "vesk/controls/labels.h"
#include "vesk/core/format.h"
#include "vesk/core/settings.h"
#include "vesk/core/shell.h"
#include "vesk/install/maker_servers.h"
#include "vesk/install/uninstall_report.h"
#include "vesk/window/dialog_items.h"

namespace vesk {
namespace {

enum FeedbackItem {
    IntroId = 107,
    KeepToMyselfId = 110,
    ShareId = 111,
    ReasonListId = 112,
    CommentId = 113,
    LabelId = 114,
    SideTextId = 115,
    HomePageId = 116,
    SideIconId = 400,
};

constexpr int MaxCommentLength = 300;
constexpr wchar_t CommentPrompt[] = L"[Vermeld hier uw opmerkingen]";

/// Whether the comment speaks of malicious software, so that the active antivirus program is worth naming.
bool MentionsMalware(const WideString& comment) {
    const WideString lower = ToLower(comment);
    return std::ranges::any_of(std::initializer_list<std::wstring_view>{L"virus", L"malware", L"trojan"},
                               [&](std::wstring_view word) { return lower.find(word) != WideString::npos; });
}

}  // namespace

UninstallFeedbackPage::UninstallFeedbackPage(const bool& removing) : removing_(removing) {
    SetHasHelp(false);
}

void UninstallFeedbackPage::OnInit() {
    CreateLabel(IntroId,
                L"Laat ons weten waarom u dit programma wilt verwijderen. Dit wordt anoniem naar onze server gestuurd "
                L"en wordt gebruikt om Varnelo beter te maken.");
    CreateRadioButton(KeepToMyselfId, L"Nee, dat wil ik niet delen", WS_GROUP);
    CreateRadioButton(ShareId, L"Ja, verzend mijn opmerkingen naar de ontwikkelaars");
    CheckDlgItem(removing_ ? ShareId : KeepToMyselfId, true);
    const ComboBox reasons = CreateComboBox(ReasonListId);
    reasons.AddString(L"[Klik om reden te selecteren]");
    for (const UninstallReason& reason : UninstallReasons()) reasons.AddString(WideString(reason.listText));
    reasons.SetSel(0);
    CreateLabel(LabelId, {});
    const EditBox comment = CreateEdit(CommentId, {}, ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_VSCROLL);
    comment.LimitText(MaxCommentLength);
    SetEditPrompt(comment.Handle(), CommentPrompt);
    const NativeWindow icon = CreateChildControl(SideIconId, L"STATIC", {}, SS_ICON);
    icon.Send(STM_SETICON, reinterpret_cast<WPARAM>(LoadIconW(nullptr, IDI_INFORMATION)));
    CreateLabel(SideTextId, {});
    CreateLabel(HomePageId, L"Orvik Software startpagina", SS_LEFT | SS_NOTIFY);
    HyperlinkControl(*this, HomePageId);

    constexpr struct {
        FeedbackItem id;
        ItemRect units;
    } Places[] = {
        {IntroId, {7, 9, 304, 16}},        {KeepToMyselfId, {19, 30, 280, 12}}, {ShareId, {19, 44, 280, 12}},
        {ReasonListId, {31, 58, 268, 80}}, {LabelId, {31, 76, 267, 12}},        {CommentId, {31, 88, 267, 35}},
        {SideIconId, {31, 80, 16, 16}},    {SideTextId, {48, 80, 248, 24}},     {HomePageId, {61, 104, 203, 8}},
    };
    for (const auto& place : Places) MoveDlgItemDlu(place.id, place.units);

    OnClick(KeepToMyselfId, [] {});
    OnClick(ShareId, [] {});
    OnComboSelect(ReasonListId, [this] { RefreshReasonItems(); });
    OnClick(HomePageId, [this] {
        const WideString& host = CurrentMakerServers().webHost;
        if (SelectedReason() && !host.empty()) OpenWithShell(Format(L"https://%s/nl/index.html", host));
    });
    RefreshReasonItems();
}

const UninstallReason* UninstallFeedbackPage::SelectedReason() const {
    const int selected = Combo(ReasonListId).GetSel();
    const std::span<const UninstallReason> reasons = UninstallReasons();
    return selected >= 1 && static_cast<size_t>(selected) <= reasons.size() ? &reasons[selected - 1] : nullptr;
}

void UninstallFeedbackPage::RefreshReasonItems() {
    const UninstallReason* reason = SelectedReason();
    const bool asksComment = reason && reason->sideText.empty();
    const bool pointsAtSite = reason && !reason->sideText.empty();
    ShowDlgItems({CommentId, LabelId}, asksComment);
    // The home page can only be shown when the build names the maker's web server.
    ShowDlgItems({SideTextId, SideIconId}, pointsAtSite);
    ShowDlgItem(HomePageId, pointsAtSite && !CurrentMakerServers().webHost.empty());
    if (asksComment) SetDlgItemString(LabelId, WideString(reason->label));
    if (pointsAtSite) SetDlgItemString(SideTextId, WideString(reason->sideText));
    UpdateEditPrompt(Item(CommentId).Handle(),
                     reason && !reason->prompt.empty() ? WideString(reason->prompt) : WideString(CommentPrompt));
}

void UninstallFeedbackPage::UpdateControls() {
    if (!removing_) {
        Sheet().Post(PSM_PRESSBUTTON, PSBTN_FINISH);
        return;
    }
    const bool sharing = IsDlgItemChecked(ShareId);
    EnableDlgItems({ReasonListId, CommentId, LabelId, SideTextId, HomePageId, SideIconId}, sharing);
    DisableWizardBack();
}

bool UninstallFeedbackPage::OnOK() {
    if (!IsDlgItemChecked(ShareId)) return true;
    const UninstallReason* reason = SelectedReason();
    if (!reason) {
        ShowPageBalloon(ReasonListId, L"Selecteer uw reden voor verwijdering uit de vervolgkeuzelijst.");
        return false;
    }
    WideString comment;
    if (reason->sideText.empty()) {
        comment = GetDlgItemString(CommentId);
        if (comment.size() > MaxCommentLength) {
            ShowPageBalloon(CommentId, L"Uw opmerking mag niet meer dan 300 tekens zijn.");
            return false;
        }
        const bool failureRecorded = !SettingsKey::User(sections::UsageStats).ReadString(L"LastFailed").empty();
        if (comment.empty() && reason->key == L"Other" && !failureRecorded) return true;
        if ((reason->key == L"Problem" || reason->key == L"Other") && MentionsMalware(comment)) {
            if (const WideString antivirus = QueryAntivirusName(); !antivirus.empty()) {
                AppendFormat(comment, L"  [%s]", antivirus);
            }
        }
    }
    const WaitCursor waiting;
    PlainTaskContext task;
    SendUninstallReport(task, reason->key, comment);
    return true;
}

}  // namespace vesk
