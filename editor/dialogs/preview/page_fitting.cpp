/*
 * Edits a score so that its music suits the paper. Each editing function opens an ActionGroup and
 * runs its actions inside it, one after another on the same score, so every action builds on the
 * result of the one before and their order matters. LinesFitOnPage only measures, and decides
 * whether a limit on the lines may be applied.
 */
#include "editor/dialogs/preview/page_fitting.h"

#include "editor/undo/actions/bar_actions.h"
#include "editor/undo/actions/page_actions.h"
#include "editor/undo/actions/spacing_actions.h"

namespace varnelo {

void FitScoreToPaper(ScoreEditor& editor, const PageFormat& format) {
    Score& score = editor.GetScore();
    // Returns before the group is opened, so an unchanged format adds nothing to the undo history.
    if (format == PageFormat::Of(score)) return;
    editor.Frame().SelectTool(Tool::Select);
    const ActionGroup group(editor, L"Stel Paginaformaat in");
    const float largest = Score::MaxStaffSizeForPageWidth(format.width);
    // Only ever shrinks: staves that are within the limit for the new width keep their size.
    if (largest < score.staffSize) editor.ExecuteAction(NewSetStaffHeightAction(score, largest));
    editor.ExecuteAction(NewSetPageFormatAction(score, static_cast<int>(format.paper), format.width, format.height));
    // The flow comes after the new format, since the width and height of the page decide where
    // lines and pages end.
    editor.ExecuteAction(NewFreeFlowScoreAction(score));
    editor.ExecuteAction(NewAdjustScoreAction(score));
}

void LimitBarsPerLine(ScoreEditor& editor, int barsPerLine) {
    Score& score = editor.GetScore();
    editor.Frame().SelectTool(Tool::Select);
    const ActionGroup group(editor, L"Nette Maatbreedte");
    editor.ExecuteAction(NewTidyBarWidthAction(score, barsPerLine));
    editor.ExecuteAction(NewMovePageAttachmentsAction(score));
}

bool LinesFitOnPage(const Score& score, int lines) {
    // A score without lines counts as not fitting, so SetMaximumLinesPerPage leaves it alone.
    if (score.SystemCount() == 0) return false;
    float bottom = score.GetSystem(0)->y;
    // Stacks the line heights below the top of the first line. From 20, three lines of 70 reach
    // 230 and fit a page of 297 with a margin of 15, which ends at 282; a fourth reaches 300 and
    // does not. A score with fewer lines is measured with those it has.
    for (int index = 0; index < std::min(lines, score.SystemCount()); ++index)
        bottom += score.GetSystem(index)->TotalHeight();
    return bottom <= score.pageHeight - score.verticalMargin;
}

void SetMaximumLinesPerPage(ScoreEditor& editor, int lines) {
    Score& score = editor.GetScore();
    // A limit below 1 must stop here, because the loop below steps by `lines` and would not
    // advance.
    if (lines < 1 || !LinesFitOnPage(score, lines)) return;
    const ActionGroup group(editor, L"Stel max paginaregels in");
    editor.ExecuteAction(NewFreeFlowScoreAction(score));

    // The first line too, so that every page that the limit makes begins at a marked bar. The bars are taken before
    // the first is marked, as the lines stand after the free flow.
    std::vector<Measure*> pageStarts;
    for (int index = 0; index < score.SystemCount(); index += lines) {
        if (Measure* first = score.GetSystem(index)->FirstMeasure()) pageStarts.push_back(first);
    }
    for (Measure* first : pageStarts)
        editor.ExecuteAction(NewSetBarLayoutControlAction(score, *first, BreakKind::Page));
}

}  // namespace varnelo
