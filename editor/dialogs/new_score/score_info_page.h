#pragma once

#include "editor/dialogs/new_score/new_score_record.h"
#include "vesk/window/property_sheet.h"

namespace varnelo {

/// The wizard's last page: the headings, and how many measures there are and how they are spread.
class ScoreInfoPage final : public WizardPageDialog {
public:
    explicit ScoreInfoPage(NewScoreRecord& record) : record_(record) {}

private:
    void OnInit() override;
    void OnSetActive() override;
    void UpdateControls() override;
    void OnHelp() override;

    void AddTexts(LayoutBox& grid);
    void AddLimits(LayoutBox& grid);

    NewScoreRecord& record_;
};

}  // namespace varnelo
