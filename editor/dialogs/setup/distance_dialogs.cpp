/*
 * Asks for a number of bars per line or for a distance in millimetres, and carries out the bar
 * layout that goes with the first. Each Ask function runs a dialog and reads its answer only when
 * DoModal reports success; OnOK changes that answer only after it has accepted the entry. Staff
 * and system distance share one dialog class and differ in the texts and limits they hand it.
 */
#include "editor/dialogs/setup/distance_dialogs.h"

#include <algorithm>

#include "editor/dialogs/form_rows.h"
#include "editor/dialogs/setup/distance_rules.h"
#include "editor/undo/actions/spacing_actions.h"
#include "vesk/core/format.h"
#include "vesk/core/help_pages.h"
#include "vesk/core/user_setting.h"
#include "vesk/window/dialog.h"

namespace varnelo {
namespace {

constexpr ItemId ValueId = 101;
// Each edit id is one above the id of its field, here as on the layout page. The form row is not
// given this id, so the two must change together.
constexpr ItemId ValueEditId = 102;
constexpr ItemId LabelId = 103;
constexpr ItemId SeparatorId = 104;
// The staff dialog has its check box where the others have the separator.
constexpr ItemId AllSystemsId = 104;
constexpr ItemId StaffSeparatorId = 105;

class AutoLayoutDialog final : public Dialog {
public:
    // Members are set in the order of their declaration, and value_ needs the other two. A
    // remembered count can come from a score with a wider page, so it is limited to what fits
    // here; std::clamp needs maximum_ to be at least 1, which BarsThatFit ensures.
    explicit AutoLayoutDialog(const Score& score)
        : maximum_(BarsThatFit(score, NarrowestBar)),
          setting_{L"AutoLayoutMaxMeasure", BarsThatFit(score, UsualBar)},
          value_(std::clamp(setting_.Read(), 1, maximum_)) {}

    int Value() const { return value_; }

private:
    // Bars per staff height of line: a usual bar is 5.2 staff heights wide, the narrowest 1.225. Kept as the
    // factors they have always been, so that a line of exactly so many staff heights gives the same count.
    static constexpr float UsualBar = 0.19230769f;
    static constexpr float NarrowestBar = 0.8163265f;

    // With a page width of 210 and a staff size of 8, (210 - 28) / 8 is 22.75 staff heights, which
    // gives 4 usual bars or 18 of the narrowest. Counts are cut down, not rounded, and the cast is
    // reached only below 9999, so it cannot overflow.
    static int BarsThatFit(const Score& score, float barsPerStaffHeight) {
        constexpr float Margins = 28;
        constexpr int MostBars = 9999;
        const float bars = (score.pageWidth - Margins) / score.staffSize * barsPerStaffHeight;
        // Written so that a page or staff size of no sense, which gives no number, still gives one bar.
        return bars >= MostBars ? MostBars : bars >= 1 ? static_cast<int>(bars) : 1;
    }

    void OnInit() override {
        SetText(L"Auto Layout");
        FormRows form(*this);
        form.Number(ValueId, L"Maximale Maten per Lijn:", 1, maximum_, value_, LabelId);
        Item(ValueEditId).ChangeStyle(0, ES_NUMBER);
        form.Separator(SeparatorId);
        AddCancelHelpButtons();
        FitToLayout();
        FocusDlgItem(ValueEditId);
    }

    bool OnOK() override {
        const std::optional<int> bars = ReadNumberField(Spin(ValueId));
        if (!bars) {
            ShowBalloonTip(ValueId, Format(L"Geef de verwachte maten op voor systemen tussen 1 en %d", maximum_), {},
                           TTI_WARNING);
            return false;
        }
        value_ = *bars;
        setting_.Write(value_);
        return true;
    }

    void OnHelp() override { OpenHelpTopic(L"autolayout"); }

    int maximum_;
    UserSetting<int> setting_;
    int value_;
};

struct SpacingTexts {
    const wchar_t* caption;
    const wchar_t* label;
    const wchar_t* helpTopic;
    bool offersAllSystems;
};

constexpr SpacingTexts StaffSpacingTexts = {L"Notenbalkafstand:", L"Notenbalkafstand", L"stavespacing", true};
constexpr SpacingTexts SystemSpacingTexts = {L"Systeemafstand", L"Systeemafstand", L"systemspacing", false};

class SpacingDialog final : public Dialog {
public:
    // choice_ gets only its first member here; forAllSystems keeps its default of true, which is
    // what the check box starts from.
    SpacingDialog(const SpacingTexts& texts, float distance, const StaffDistanceLimits& limits)
        : texts_(texts), limits_(limits), choice_{distance} {}

    const StaffDistanceChoice& Choice() const { return choice_; }

private:
    void OnInit() override {
        SetText(texts_.caption);
        FormRows form(*this);
        form.Millimetres(ValueId, texts_.label, field_, choice_.distance, LabelId);
        if (texts_.offersAllSystems) form.CheckBox(AllSystemsId, L"Pas toe voor alle systemen", choice_.forAllSystems);
        form.Separator(texts_.offersAllSystems ? StaffSeparatorId : SeparatorId);
        AddCancelHelpButtons();
        FitToLayout();
        FocusDlgItem(ValueEditId);
    }

    bool OnOK() override {
        std::optional<float> distance = ReadDistance(field_, Item(ValueEditId), choice_.distance);
        if (!distance) return Refuse(L"U kunt hier alleen een nummer typen.", L"Ongeldig Teken");
        // As the field's own value: a number beyond its range is taken at the nearer end.
        distance =
            std::clamp(*distance, static_cast<float>(DistanceField.minimum), static_cast<float>(DistanceField.maximum));

        // In the system dialog id 104 is the separator, so the text flag is tested first and
        // forAll is false there.
        const bool forAll = texts_.offersAllSystems && IsDlgItemChecked(AllSystemsId);
        // The check box picks the upper limit, so a distance that is good for one system can be
        // refused for all. A typed 1200 arrives here as 999 and is still refused when the limit is
        // 40.
        const WideString fault =
            DescribeBadDistance(distance, limits_.minimum, forAll ? limits_.maximumForAll : limits_.maximumForSystem);
        if (!fault.empty()) return Refuse(fault, L"Ongeldige Waarde Ingevoerd");
        // Set last, because ReadDistance compares the field with choice_.distance on every try; a
        // refused entry must leave it alone.
        choice_ = {*distance, forAll};
        return true;
    }

    void OnHelp() override { OpenHelpTopic(texts_.helpTopic); }

    bool Refuse(const WideString& text, const WideString& title) {
        ShowBalloonTip(ValueId, text, title, TTI_WARNING);
        return false;
    }

    SpacingTexts texts_;
    StaffDistanceLimits limits_;
    StaffDistanceChoice choice_;
    NumericEdit field_{DistanceField};
};

}  // namespace

std::optional<int> AskBarsPerLine(HWND owner, const Score& score) {
    AutoLayoutDialog dialog(score);
    return dialog.DoModal(owner) ? std::optional(dialog.Value()) : std::nullopt;
}

void TidyBarWidths(ScoreEditor& editor, int barsPerLine) {
    editor.Frame().SelectTool(Tool::Select);
    // The group lives to the end of the function and so spans all three actions. Each action is
    // created after the one before it has been executed, from the score as that left it, so they
    // cannot be built in advance.
    const ActionGroup group(editor, L"Nette Maatbreedte");
    editor.ExecuteAction(NewTidyBarWidthAction(editor.GetScore(), barsPerLine));
    editor.ExecuteAction(AutoLayoutBarBeats(editor.GetScore()));
    editor.ExecuteAction(NewMovePageAttachmentsAction(editor.GetScore()));
}

std::optional<StaffDistanceChoice> AskStaffDistance(HWND owner, float distance, const StaffDistanceLimits& limits) {
    SpacingDialog dialog(StaffSpacingTexts, distance, limits);
    return dialog.DoModal(owner) ? std::optional(dialog.Choice()) : std::nullopt;
}

std::optional<float> AskSystemDistance(HWND owner, float distance, float minimum) {
    // The entry is cut to 999 before it is checked, so with both maxima at 999 only the minimum
    // can refuse it.
    SpacingDialog dialog(SystemSpacingTexts, distance, {minimum, DistanceField.maximum, DistanceField.maximum});
    return dialog.DoModal(owner) ? std::optional(dialog.Choice().distance) : std::nullopt;
}

}  // namespace varnelo
