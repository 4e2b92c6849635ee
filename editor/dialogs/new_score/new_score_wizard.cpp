/*
 * Runs the three pages of the wizard and then fills the score from what they gathered. The pages
 * share one record by reference, so it is declared before them and outlives them.
 */
#include "editor/dialogs/new_score/new_score_wizard.h"

#include "editor/dialogs/new_score/score_info_page.h"
#include "editor/dialogs/new_score/template_selection_page.h"
#include "editor/dialogs/new_score/time_signature_page.h"

namespace varnelo {

bool RunNewScoreWizard(HWND owner, Score& score) {
    NewScoreRecord record;
    TemplateSelectionPage templatePage(record);
    TimeSignaturePage signaturePage(record);
    ScoreInfoPage infoPage(record);

    const SIZE size = TemplateSelectionPage::WantedSize();
    WizardSheet sheet;
    sheet.AddWizardPage(templatePage, L"Kies Sjabloon", L"Selecteer een sjabloon voor een nieuwe partituur", size,
                        L"Selecteer Sjabloon");
    sheet.AddWizardPage(signaturePage, L"Kies Maatsoort", L"Stel maatsoort en toonsoort in", size, L"Maataanduiding");
    sheet.AddWizardPage(infoPage, L"Partituurinformatie", L"Geef partituurinformatie op", size, L"Partituurinformatie");
    // A cancelled wizard stops at the first operand, so the score is not touched.
    return sheet.Run(owner, L"Partituurwizard") && record.Fill(score);
}

}  // namespace varnelo
