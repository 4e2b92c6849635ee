#pragma once

#include "editor/dialogs/new_score/new_score_record.h"
#include "vesk/window/property_sheet.h"

namespace varnelo {

/// The wizard's second page: the time signature and the key, which start as those of the template.
class TimeSignaturePage final : public WizardPageDialog {
public:
    explicit TimeSignaturePage(NewScoreRecord& record) : record_(record) {}

private:
    void OnInit() override;
    void OnSetActive() override { Refresh(); }
    void UpdateControls() override;
    bool OnOK() override;
    void OnHelp() override;

    void AddTimeSignatures(LayoutBox& row);
    void AddCustomSignature(LayoutBox& row);
    /// A radio button with what belongs to it placed to its right.
    void AddRadio(LayoutBox& row, int id);
    void CreateKeyList();
    void ChooseCustomSignature();
    void Reset();
    void Refresh();
    void ShowTimeSignature(const std::optional<TimeSignature>& signature);
    void ShowCustomNumbers(const TimeSignature& signature);

    NewScoreRecord& record_;
    /// What the controls report meanwhile is no choice of the user's.
    bool refreshing_ = false;
};

}  // namespace varnelo
