/*
 * Converts between a score's page size and the paper choices of a combo box, and gives the score a
 * new size. A PageFormat is read from the score and turned or put on another paper as a plain
 * value; the score changes once ApplyPageFormat executes its undo actions.
 */
#include "editor/dialogs/setup/page_format.h"

#include "editor/undo/actions/page_actions.h"
#include "editor/undo/actions/spacing_actions.h"
#include "vesk/controls/combo_separators.h"

namespace varnelo {
namespace {

void AddPapers(const ComboBox& combo, std::initializer_list<PaperId> papers) {
    for (const PaperId id : papers) combo.AddString(WideString(GetPaperSize(id).name), static_cast<LPARAM>(id));
}

}  // namespace

PageFormat PageFormat::Of(const Score& score) {
    return {static_cast<PaperId>(score.paperId), score.pageWidth, score.pageHeight};
}

PageFormat PageFormat::Turned(bool landscape) const {
    // Turning swaps the sides and keeps the paper id. A square page counts as portrait.
    return landscape == IsLandscape() ? *this : PageFormat{paper, height, width};
}

PageFormat PageFormat::OnPaper(PaperId other) const {
    const PaperSize& size = GetPaperSize(other);
    if (other == paper || size.width <= 0) return *this;
    // The listed size is turned to match this page: 148 x 210 chosen for a landscape page becomes
    // 210 x 148.
    return PageFormat{other, static_cast<float>(size.width), static_cast<float>(size.height)}.Turned(IsLandscape());
}

bool PageFormat::operator==(const PageFormat& other) const {
    return paper == other.paper && NearlyEqual(width, other.width) && NearlyEqual(height, other.height);
}

void FillPaperCombo(const ComboBox& combo, bool withHeadings) {
    using enum PaperId;
    if (withHeadings) combo.AddString(L"- Internationaal -");
    AddPapers(combo, {A2, A3, A4, A5, A6, A7});
    AddComboSeparatorAtEnd(combo);
    if (withHeadings) combo.AddString(L"- Noord-Amerikaans -");
    AddPapers(combo, {Statement, Letter, Legal, Tabloid});
}

void SelectPaper(const ComboBox& combo, PaperId paper) {
    // Cleared first, because a search that finds nothing leaves the old choice standing.
    combo.SetSel(NoSelection);
    if (paper != PaperId::Invalid) combo.SelectData(static_cast<LPARAM>(paper));
}

PaperId SelectedPaper(const ComboBox& combo) {
    return static_cast<PaperId>(combo.SelectedData());
}

void ApplyPageFormat(ScoreEditor& editor, const PageFormat& format) {
    Score& score = editor.GetScore();
    // An equal format adds no actions to the group and does not flow the music again.
    if (format == PageFormat::Of(score)) return;
    editor.Frame().SelectTool(Tool::Select);
    editor.ExecuteAction(NewSetPageFormatAction(score, static_cast<int>(format.paper), format.width, format.height));
    // The new size has to be in the score before the music is flowed over it.
    editor.ExecuteAction(NewFreeFlowScoreAction(score));
    editor.ExecuteAction(NewAdjustScoreAction(score));
    editor.ExecuteAction(NewMovePageAttachmentsAction(score));
}

}  // namespace varnelo
