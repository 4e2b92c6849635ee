/*
 * Shows the paper, distances and repeat modes of a score, checks what was entered and turns the
 * differences into actions. OnInit builds the controls and Refresh fills them from the score;
 * Check returns the first complaint, and Apply executes an action for each value that differs. The
 * controls themselves hold the pending choices, and the entries are worked out from them again at
 * each call. The distance fields show a total, while the score stores only the extra spacing on
 * top of a part that scales with the staff size, so values are converted both ways.
 */
#include "editor/dialogs/form_rows.h"
#include "editor/dialogs/setup/distance_rules.h"
#include "editor/dialogs/setup/page_format.h"
#include "editor/dialogs/setup/picture_choice.h"
#include "editor/dialogs/setup/score_setup_page.h"
#include "editor/undo/actions/page_actions.h"
#include "editor/undo/page_room.h"
#include "pictures/setup.h"
#include "vesk/core/features.h"
#include "vesk/graphics/picture.h"

namespace varnelo {
namespace {

enum Control {
    PageGroupId = 11000,
    PaperPictureId = 11001,
    PaperListId = 11002,
    PortraitId = 11003,  // The landscape button has the next id.
    StackedId = 11005,   // The side-by-side button has the next id.
    StaffGroupId = 11010,
    StaffHeightPictureId = 11011,
    StaffHeightId = 11012,
    StaffHeightEditId = 11013,
    StaffHeightLabelId = 11096,
    SystemDistanceLabelId = 11097,
    StaffDistanceLabelId = 11098,
    SystemDistanceId = 11015,
    SystemDistanceEditId = 11016,
    SystemDistancePictureId = 11017,
    StaffDistanceId = 11035,
    StaffDistanceEditId = 11036,
    StaffDistancePictureId = 11037,
    RepeatGroupId = 11040,
    // Each of these lists has its label on the id before its own.
    ClefRepeatId = 11042,
    KeyRepeatId = 11044,
    TimeRepeatId = 11046,
    LabelRepeatId = 11048,
    FullLabelRepeatId = 11050,
    BarNumberGroupId = 11051,
    BarNumberId = 11053,
    PageNumberGroupId = 11104,
    PageNumberId = 11106
};

// Refresh selects by a bool, so in both arrays the option for false has to stand first: portrait
// here, stacked pages below.
constexpr PictureChoice::Option Orientations[] = {{picture::PagePortrait, L"Staand"},
                                                  {picture::PageLandscape, L"Liggend"}};
constexpr PictureChoice::Option Arrangements[] = {{picture::PagesStacked, L"Pagina's verticaal rangschikken"},
                                                  {picture::PagesSideBySide, L"Pagina's horizontaal rangschikken"}};
// The position in a list is converted to the enum of the score's value, so the order of the texts
// must follow the enumerators. CreateRepeatGroup can append a fourth entry, with index 3.
constexpr const wchar_t* RepeatChoices[] = {L"Alleen Eerste Systeem", L"Eerste Systeem op Pagina", L"Elk Systeem"};

/// Calls `visit(list, value, newAction)` for each list whose index is a value of the score.
template <class Visit>
void ForEachMode(const Score& score, Visit visit) {
    // Refresh, HasChanges and Apply all go through these lines, so a new list needs one here
    // besides its combo box. The values have different enum types, which is why the visitors are
    // generic lambdas.
    visit(ClefRepeatId, score.clefRepeat, NewSetClefRepeatAction);
    visit(KeyRepeatId, score.keyRepeat, NewSetKeySignatureRepeatAction);
    visit(TimeRepeatId, score.timeRepeat, NewSetTimeSignatureRepeatAction);
    visit(LabelRepeatId, score.partLabelRepeat, NewSetVoiceLabelRepeatAction);
    visit(FullLabelRepeatId, score.fullPartLabelRepeat, NewSetFullVoiceLabelRepeatAction);
    visit(BarNumberId, score.barNumberMode, NewSetBarNumberModeAction);
    visit(PageNumberId, score.pageNumberMode, NewSetPageNumberModeAction);
}

/// Paper, distances, and what is repeated on every system.
class ScoreSetupLayoutPage final : public ScoreSetupPage {
public:
    const wchar_t* Title() const override { return L"Layout"; }

    void Refresh() override {
        const Score& score = GetScore();
        const PageFormat format = PageFormat::Of(score);
        SelectPaper(Combo(PaperListId), format.paper);
        orientation_.Select(format.IsLandscape());
        arrangement_.Select(score.pageArrangement != PageArrangement::Stacked);
        // The largest staff height depends on the page width, so it is renewed with each refresh.
        // IsUsableStaffHeight tests against this same setting.
        staffHeight_.settings.maximum = Score::MaxStaffSizeForPageWidth(score.pageWidth);
        staffHeight_.SetValue(score.staffSize);
        systemDistance_.SetValue(PresentSystemDistance());
        staffDistance_.SetValue(PresentStaffDistance());
        ForEachMode(score, [this](ItemId list, auto value, auto) { Combo(list).SetSel(static_cast<int>(value)); });
    }

    // The order matters: both distance checks need a readable staff height, because the least
    // distance is a factor of the score times the height entered. With a factor of 3 and a height
    // of 7 the least is 21 mm; at a height of 8 it is 24 mm, and a system distance of 23 is then
    // too small.
    std::optional<SetupComplaint> Check() override {
        const Score& score = GetScore();
        if (!SystemFitsPageHeight(score, ChosenFormat().height)) {
            return SetupComplaint{
                PaperListId,
                L"Het systeem past niet op de huidige pagina. Selecteer een ander paginaformaat in Instellingen.",
                L"Paginahoogte Beperking"};
        }
        const std::optional<float> height = StaffHeight();
        if (!height || !IsUsableStaffHeight(*height)) {
            return SetupComplaint{StaffHeightEditId,
                                  LimitText(L"Voer een geldige Notenbalkhoogte in van ten minste", LeastStaffHeight)};
        }
        // The least distance is the one limit this field names, also to a number beyond its range.
        const std::optional<float> system = SystemDistance();
        // A typed 1200 is passed on as no distance at all, which DescribeBadDistance answers with
        // the minimum.
        const bool inRange = system && *system <= DistanceField.maximum;
        const WideString fault = DescribeBadDistance(inRange ? system : std::nullopt, score.systemDistance * *height);
        if (!fault.empty()) return SetupComplaint{SystemDistanceEditId, fault};
        return CheckStaffDistance(*height);
    }

    // Needs a Check without complaint on the same entries, since the staff height and system
    // distance are dereferenced untested.
    void Apply() override {
        if (!HasChanges()) return;
        ScoreEditor& editor = Editor();
        Score& score = GetScore();
        editor.Frame().SelectTool(Tool::Select);
        // Read first: the fields are compared with the score, which is about to change.
        const float height = *StaffHeight();
        // The total in the field is kept, and the spacing takes up the change in height. With a
        // factor of 3, a height of 7 and a spacing of 2 the field shows 23.00; if only the height
        // is changed to 6, the new spacing is 23 - 18 = 5.
        const float systemSpacing = *SystemDistance() - score.systemDistance * height;
        // With a single staff Check can pass without a readable staff distance, hence the fallback
        // to 0. The result is used only for more than one staff, where Check has insisted on a
        // value.
        const float staffSpacing = StaffDistance().value_or(0) - score.staffDistance * height;

        ApplyPageFormat(editor, ChosenFormat());
        const auto arrangement = arrangement_.Selected() ? PageArrangement::SideBySide : PageArrangement::Stacked;
        // score is a reference, so this and the comparisons below see the score as the earlier
        // actions have left it.
        if (arrangement != score.pageArrangement) Execute(NewSetPageArrangementAction(score, arrangement));
        if (!NearlyEqual(height, score.staffSize)) Execute(NewSetStaffHeightAction(score, height));
        if (!NearlyEqual(systemSpacing, score.systemSpacing)) Execute(NewSetSystemSpacingAction(score, systemSpacing));
        if (score.StaffCount() > 1 && !NearlyEqual(staffSpacing, score.staffSpacing)) {
            Execute(NewSetGlobalStaffSpacingAction(score, staffSpacing));
        }
        ForEachMode(score, [&]<class Mode>(ItemId list, Mode value, auto newAction) {
            // The page number list exists only with its feature on. A list that is absent or has
            // no selection leaves the score's value as it is.
            const int index = Combo(list).Exists() ? Combo(list).GetSel() : NoSelection;
            if (index != NoSelection && Mode{index} != value) Execute(newAction(score, Mode{index}));
        });
    }

private:
    static constexpr float LeastStaffHeight = 1;

    /// Whether anything that the page shows differs from the score: the paper and its sides, the arrangement, the
    /// three distances and the seven lists.
    bool HasChanges() const {
        const Score& score = GetScore();
        const auto arrangement = arrangement_.Selected() ? PageArrangement::SideBySide : PageArrangement::Stacked;
        // An unreadable field counts as unchanged here. The stored spacing is compared with
        // NearlyEqual because adding the scaled part and taking it off again can leave a rounding
        // error.
        const auto differs = [](std::optional<float> shown, float stored) {
            return shown && !NearlyEqual(*shown, stored);
        };
        // The part taken off below is that of the score's present staff size, not of the height
        // entered; a changed height is already found by its own test.
        const auto less = [](std::optional<float> shown, float part) {
            return shown ? std::optional(*shown - part) : std::nullopt;
        };
        if (!(ChosenFormat() == PageFormat::Of(score)) || arrangement != score.pageArrangement ||
            differs(StaffHeight(), score.staffSize) ||
            differs(less(SystemDistance(), score.systemDistance * score.staffSize), score.systemSpacing) ||
            differs(less(StaffDistance(), score.staffDistance * score.staffSize), score.staffSpacing)) {
            return true;
        }
        bool changed = false;
        ForEachMode(score, [&]<class Mode>(ItemId list, Mode value, auto) {
            const int index = Combo(list).Exists() ? Combo(list).GetSel() : NoSelection;
            changed |= index != NoSelection && Mode{index} != value;
        });
        return changed;
    }

    void OnInit() override {
        FormRows form(*this, LabelWidth, {.rowGap = 2, .groupTop = 12, .groupSide = 6});
        CreatePageGroup(form.Group(PageGroupId, L"Pagina"));
        CreateStaffGroup(form.Group(StaffGroupId, L"Notenbalkinstellingen"));
        CreateRepeatGroup(form.Group(RepeatGroupId, L"Herhaling"));
        form.Group(BarNumberGroupId, L"Maatnummers")
            .Choice(BarNumberId, L"Weergeven voor:", {L"Geen", L"Eerste maatlijn", L"Elke maat"}, BarNumberId - 1);
        if (IsFeatureOn(Feature::PageNumberGroup)) {
            form.Group(PageNumberGroupId, L"Paginanummers")
                .Choice(PageNumberId, L"Weergeven voor:",
                        {L"Geen", L"Oneven Pagina's", L"Egale Pagina's", L"Elke Pagina"}, PageNumberId - 1);
        }
        // Comes last, as it writes to the controls created above.
        Refresh();
    }

    void CreatePageGroup(FormRows group) {
        LayoutBox& row = group.WideRow();
        AddPicture(*this, row, PaperPictureId, picture::PaperFormat);
        FillPaperCombo(CreateComboBox(PaperListId), true);
        row.AddColumnGap().AddComboBox(PaperListId);
        // The buttons stand under the list, from its left edge.
        LayoutBox& buttons = group.WideRow().AddHorizontalSpace(PictureSize(picture::PaperFormat, GetDpi()).cx);
        orientation_.Create(*this, buttons.AddColumnGap(), PortraitId, Orientations);
        arrangement_.Create(*this, buttons.AddColumnGap(), StackedId, Arrangements);
        buttons.AddStretch();
        // An entry that stands for no paper cannot stay selected. The list then returns to the
        // paper of the score, not to one picked in between, so that ChosenFormat has a real paper
        // to work with.
        OnComboSelect(PaperListId, [this] {
            const ComboBox list = Combo(PaperListId);
            if (SelectedPaper(list) == PaperId::Invalid) SelectPaper(list, PageFormat::Of(GetScore()).paper);
        });
    }

    void CreateStaffGroup(FormRows group) {
        const auto addField = [&](ItemId id, const wchar_t* label, NumericEdit& field, ItemId pictureId, Picture shown,
                                  const wchar_t* tooltip, ItemId labelId) {
            group.Millimetres(id, label, field, pictureId, shown, labelId);
            AddTooltip(id, tooltip);
        };
        addField(StaffHeightId, L"Notenbalkhoogte", staffHeight_, StaffHeightPictureId, picture::StaffHeight,
                 L"Stel notenbalkhoogte in", StaffHeightLabelId);
        addField(SystemDistanceId, L"Systeemafstand", systemDistance_, SystemDistancePictureId, picture::SystemDistance,
                 L"Stel systeemafstand in", SystemDistanceLabelId);
        addField(StaffDistanceId, L"Notenbalkafstand", staffDistance_, StaffDistancePictureId, picture::StaffDistance,
                 L"Stel afstand tussen notenbalken in een systeem in", StaffDistanceLabelId);
        for (const ItemId edit : {StaffHeightEditId, SystemDistanceEditId, StaffDistanceEditId}) {
            // The two notifications must stay a pair, or the frame would still count as editing
            // text after the focus has gone. When the focus moves between two of these edits, the
            // old one loses it before the new one gets it, so the state ends as true.
            OnControl(edit, EN_SETFOCUS, [this] { Editor().Frame().SetTextEditing(true); });
            OnControl(edit, EN_KILLFOCUS, [this] { Editor().Frame().SetTextEditing(false); });
        }
    }

    void CreateRepeatGroup(FormRows group) {
        // The braces create all three rows, from left to right, before the loop body first runs.
        // Only these signature lists can offer a fourth choice; the two label lists below keep
        // three.
        for (const ComboBox& list : {group.Choice(ClefRepeatId, L"Sleutel:", RepeatChoices, ClefRepeatId - 1),
                                     group.Choice(KeyRepeatId, L"Toonsoort:", RepeatChoices, KeyRepeatId - 1),
                                     group.Choice(TimeRepeatId, L"Maatsoort:", RepeatChoices, TimeRepeatId - 1)}) {
            if (IsFeatureOn(Feature::Nosignaturev2)) list.AddString(L"Geen");
        }
        group.Choice(LabelRepeatId, L"Stemlabels:", RepeatChoices, LabelRepeatId - 1);
        group.Choice(FullLabelRepeatId, L"Volledige Labels:", RepeatChoices, FullLabelRepeatId - 1);
    }

    void UpdateControls() override {
        // With the tip feature on, the field stays open even for a single staff, so that an entry
        // can be made and CheckStaffDistance can answer it.
        staffDistance_.Enable(GetScore().StaffCount() > 1 || IsFeatureOn(Feature::Spacingtip));
    }

    void Execute(Action action) {
        Editor().Frame().SelectTool(Tool::Select);
        Editor().ExecuteAction(std::move(action));
    }

    // Built from the score's own format with the paper and the side put over it, so an untouched
    // page gives a format that HasChanges can compare with the score's.
    PageFormat ChosenFormat() const {
        return PageFormat::Of(GetScore()).OnPaper(SelectedPaper(Combo(PaperListId))).Turned(orientation_.Selected());
    }

    // For example, a factor of 3, a staff size of 7 and a spacing of 2 give 3 * 7 + 2 = 23 mm.
    float PresentSystemDistance() const {
        return GetScore().systemDistance * GetScore().staffSize + GetScore().systemSpacing;
    }
    float PresentStaffDistance() const {
        return GetScore().staffDistance * GetScore().staffSize + GetScore().staffSpacing;
    }

    std::optional<float> StaffHeight() const {
        return ReadDistance(staffHeight_, Item(StaffHeightEditId), GetScore().staffSize);
    }
    std::optional<float> SystemDistance() const {
        return ReadDistance(systemDistance_, Item(SystemDistanceEditId), PresentSystemDistance());
    }
    std::optional<float> StaffDistance() const {
        return ReadDistance(staffDistance_, Item(StaffDistanceEditId), PresentStaffDistance());
    }

    // ReadDistance does not limit the number to the field's range, so both ends are tested here
    // before asking whether the system fits at that height.
    bool IsUsableStaffHeight(float height) const {
        return height >= LeastStaffHeight && height <= staffHeight_.settings.maximum &&
               SystemFitsStaffHeight(GetScore(), height);
    }

    std::optional<SetupComplaint> CheckStaffDistance(float staffHeight) {
        const Score& score = GetScore();
        if (score.StaffCount() > 1) {
            // Too large is told first: where the page leaves less than the least distance, a value between the two
            // is refused for the room it lacks.
            const std::optional<float> distance = StaffDistance();
            // If the page leaves 18 mm and the least distance is 21, an entry of 20 is told it
            // cannot exceed 18.00mm, while 10 is told it cannot be below 21.00mm. An unreadable
            // entry skips the first test and gets the text for the minimum.
            const float maximum = MaxStaffDistance(score);
            const WideString fault = distance && *distance > maximum && !NearlyEqual(*distance, maximum)
                                         ? LimitText(L"Kan niet groter zijn dan", maximum)
                                         : DescribeBadDistance(distance, score.staffDistance * staffHeight, maximum);
            return fault.empty() ? std::nullopt : std::optional(SetupComplaint{StaffDistanceEditId, fault});
        }
        // Without the tip the field is disabled, and what it holds is never applied.
        constexpr float LeastChange = 0.01f;
        if (!IsFeatureOn(Feature::Spacingtip)) return std::nullopt;
        // The field shows two decimals, so a difference below 0.01 is less than one step of what
        // can be seen. Text that cannot be read counts as a change and gets the tip.
        if (StaffDistance() && std::abs(*StaffDistance() - PresentStaffDistance()) < LeastChange) return std::nullopt;
        // Putting the present distance back lets the next Check find no change; otherwise the same
        // complaint would return each time. This makes it the one check that writes to a control.
        staffDistance_.SetValue(PresentStaffDistance());
        return SetupComplaint{
            StaffDistanceEditId,
            L"Er is geen meervoudig notenbalk. Gebruik de Systeemafstand om de nodige aanpassingen aan te brengen."};
    }

    PictureChoice orientation_;
    PictureChoice arrangement_;
    // No maximum is given here; Refresh sets it from the page width before it fills the field.
    NumericEdit staffHeight_{{.decimals = 2, .minimum = LeastStaffHeight, .step = 0.05}};
    NumericEdit systemDistance_{DistanceField};
    NumericEdit staffDistance_{DistanceField};
};

}  // namespace

// The page class is local to this file, so other code gets it only through this function and uses
// it as a ScoreSetupPage.
std::unique_ptr<ScoreSetupPage> NewLayoutPage() {
    return std::make_unique<ScoreSetupLayoutPage>();
}

}  // namespace varnelo
