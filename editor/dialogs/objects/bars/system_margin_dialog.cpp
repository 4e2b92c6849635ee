/*
 * Asks for the left and right margin of a system in millimetres and applies the answer as one
 * compound action. SystemMarginsCommand takes the present margins from the system of the first
 * measure in the range and hands them to the dialog with an upper limit. OnOK checks both fields
 * before it writes either. The command then compares the answer with the old margins and builds an
 * action for the first measure and for each later one in the range that begins a system.
 */
#include "editor/dialogs/objects/bars/bar_dialogs.h"
#include "editor/dialogs/objects/form_dialog.h"
#include "editor/undo/actions.h"
#include "editor/undo/editor_host.h"
#include "vesk/controls/numeric_edit.h"
#include "vesk/core/format.h"

namespace varnelo {
namespace {

/// In millimetres.
struct Margins {
    float left = 0;
    float right = 0;
};

class SystemMarginDialog final : public FormDialog {
public:
    SystemMarginDialog(Margins current, float maximum)
        : FormDialog({L"Systeemmarges", L"cellspacing"}), margins(current), maximum_(maximum) {}
    ~SystemMarginDialog() override { DestroyHwnd(); }

    // Both margins keep their given values until OnOK has accepted both fields, so a refused field
    // changes neither.
    Margins margins;

private:
    static constexpr NumericEditSettings Millimetres{.decimals = 2, .minimum = 0, .maximum = 999, .step = 0.01};

    struct Field {
        int id;
        const wchar_t* label;
        // Points at the member the field edits, so that one loop can serve both margins.
        float Margins::*margin;
        NumericEdit edit{Millimetres};
    };

    void Build() override {
        for (Field& field : fields_) {
            LayoutBox& row = AddRow(Format(L"%s (%s):", field.label, L"mm"));
            field.edit.Create(*this, field.id, margins.*field.margin);
            row.AddUpDown(field.id, NumberColumns);
        }
    }

    bool OnOK() override {
        for (const Field& field : fields_) {
            if (field.edit.IsValidText()) continue;
            return RefuseAt(field, L"U kunt hier alleen een nummer typen.", L"Ongeldig Teken");
        }
        // Values are compared only after both texts have proved valid. The tolerance lets a margin
        // through that equals the maximum but for rounding.
        for (const Field& field : fields_) {
            if (field.edit.GetValue() <= maximum_ + PositionTolerance) continue;
            return RefuseAt(field, Format(L"%s %0.2f%s", L"Kan niet groter zijn dan", maximum_, L"mm"),
                            L"Ongeldige Waarde Ingevoerd");
        }
        for (const Field& field : fields_) {
            // A margin with more decimals than are shown is not changed by showing it.
            float& margin = margins.*field.margin;
            // The text sits at the id after the field's own, 102 for 101 and 105 for 104, so the
            // ids in fields_ must leave room for it.
            if (GetDlgItemString(field.id + 1) != field.edit.Format(margin)) {
                margin = static_cast<float>(field.edit.GetValue());
            }
        }
        return true;
    }

    /// The balloon points at the field's arrows.
    bool RefuseAt(const Field& field, const WideString& text, const WideString& title) {
        return Refuse(field.id, text, title);
    }

    float maximum_;
    Field fields_[2] = {{101, L"Systeem Linker Marge", &Margins::left},
                        {104, L"Systeem Rechter Marge", &Margins::right}};
};

}  // namespace

bool SystemMarginsCommand(ScoreEditor& editor, const ScoreRange& range) {
    constexpr float LeastSystemWidth = 3;  // In staff units.
    Score& score = editor.GetScore();
    const Measure* first = score.GetMeasure(range.firstMeasure);
    if (!first || !first->system) return false;

    const Margins before{first->system->left, first->system->right};
    // Two margins at the maximum still leave the least width between them. With a page of 210 and
    // a staff size of 2 the limit is (210 - 6) / 2 = 102, and 210 - 2 * 102 = 6.
    SystemMarginDialog dialog(before, (score.pageWidth - LeastSystemWidth * score.staffSize) / 2);
    if (!dialog.DoModal(editor.Frame().OwnerWindow())) return false;
    const Margins after = dialog.margins;
    if (NearlyEqual(after.left, before.left) && NearlyEqual(after.right, before.right)) return false;

    const int staff = std::clamp(range.firstStaff, 0, score.StaffCount() - 1);
    const auto measures = score.measures.Slice(range.firstMeasure, range.measureCount);
    return editor.ExecuteAction(NewCompoundAction(L"Bewerk Notenbalk Marges", measures, [&](Measure& measure) {
        // The first measure takes the margins even when it stands in the middle of a system. Later
        // measures that begin no system yield no action.
        const bool newSystem = &measure == first || measure.IsFirstOnSystem();
        return newSystem ? NewSetCellSpacingAction(score, measure.staffMeasures[staff], after.left, after.right)
                         : nullptr;
    }));
}

}  // namespace varnelo
