/*
 * Builds its controls from two tables, one for the texts and one for the limits. The handlers
 * write each change straight into the shared record, so nothing has to be collected when the user
 * leaves the page. A limit of 0 in the record means that its box is not ticked.
 */
#include "editor/dialogs/new_score/score_info_page.h"

#include "vesk/core/features.h"
#include "vesk/core/help_pages.h"
#include "vesk/core/number_text.h"

namespace varnelo {
namespace {

/// Its label has the id before it.
struct TextField {
    int id;
    const wchar_t* label;
    WideString NewScoreRecord::*text;
};

constexpr TextField TextFields[] = {{126, L"Titel:", &NewScoreRecord::title},
                                    {128, L"Tekstschrijver:", &NewScoreRecord::lyricist},
                                    {130, L"Componist:", &NewScoreRecord::composer},
                                    {132, L"Auteursrechten:", &NewScoreRecord::rightsNotice}};

/// A check box that switches a number field on.
struct Limit {
    int id;
    const wchar_t* label;
    int usual;
    int NewScoreRecord::*value;

    // Each limit takes three ids in a row: 138 is the check box, 139 the spin control and 140 the
    // edit field beside it. A new limit needs all three free.
    int SpinId() const { return id + 1; }
};

constexpr Limit Limits[] = {{138, L"Aantal Maten in Tablatuur:", 32, &NewScoreRecord::measureCount},
                            {142, L"Maximale Maten per Lijn:", 3, &NewScoreRecord::measuresPerLine},
                            {146, L"Maximum aantal Regels per Pagina:", 8, &NewScoreRecord::systemsPerPage}};

constexpr int GroupId = 136;
constexpr int LargestLimit = 99;

}  // namespace

void ScoreInfoPage::OnInit() {
    WindowLayoutBox& page = Layout();
    page.SetResponsive(false);
    AddTexts(page.AddGrid());
    // Without the feature the limits keep their 0 in the record, and the template keeps its
    // measures.
    if (IsFeatureOn(Feature::Multimeasurewiz)) {
        CreateGroupBox(GroupId, L"Maten");
        AddLimits(page.AddVerticalSpace(ButtonRowHeight()).AddGroup(GroupId));
    }
    page.AddStretchRow();
    UpdateLayout();
}

void ScoreInfoPage::AddTexts(LayoutBox& grid) {
    constexpr float TextColumns = 80;
    for (const TextField& field : TextFields) {
        CreateLabel(field.id - 1, field.label);
        CreateEdit(field.id, record_.*field.text).LimitText(MaxShortTextLength);
        // The handler may hold a reference to the field, because the table lives as long as the
        // program.
        OnControl(field.id, EN_CHANGE, [this, &field] { record_.*field.text = GetDlgItemString(field.id); });
        grid.AddRowGap().AddLabel(field.id - 1).AddHorizontalSpace(ColumnsToPixels(3)).AddEdit(field.id, TextColumns);
    }
}

void ScoreInfoPage::AddLimits(LayoutBox& grid) {
    constexpr float NumberColumns = 11;
    for (const Limit& limit : Limits) {
        CreateCheckBox(limit.id, limit.label);
        CreateUpDown(limit.SpinId(), 1, LargestLimit, limit.usual);
        if (!grid.IsEmpty()) grid.AddRowGap();
        grid.AddCheckBox(limit.id).AddColumnGap().AddUpDown(limit.SpinId(), NumberColumns).AddStretch();
        // Hooked once the usual number stands, which reaches the record only when the box is ticked.
        const auto shown = [this, &limit] {
            // The user can type past the range of the spin control, so the number is clamped here:
            // 250 counts as 99, and 0 as 1.
            return std::clamp(ParseInt(Spin(limit.SpinId()).Buddy().GetText()), 1, LargestLimit);
        };
        // Unticking stores 0 but leaves the number in the field, so ticking the box again brings
        // the same number back.
        OnClick(limit.id, [this, &limit, shown] { record_.*limit.value = IsDlgItemChecked(limit.id) ? shown() : 0; });
        OnControl(limit.SpinId() + 1, EN_CHANGE, [this, &limit, shown] { record_.*limit.value = shown(); });
    }
}

void ScoreInfoPage::OnSetActive() {
    FocusDlgItem(TextFields[0].id);
}

void ScoreInfoPage::UpdateControls() {
    // The number can be edited only while its box is ticked, which keeps typing from setting a
    // limit that is switched off.
    for (const Limit& limit : Limits) Spin(limit.SpinId()).EnablePair(IsDlgItemChecked(limit.id));
}

void ScoreInfoPage::OnHelp() {
    OpenHelpTopic(L"scoreinfodlg");
}

}  // namespace varnelo
