/*
 * Prints a score, from the window's command or from the preview, and tells how it went. Both ways
 * meet in PrintPages, where the dialog works on the print settings and a ScorePrintJob draws the
 * pages. The view keeps those settings for its next print, except for the scale of a preview.
 * After a successful print, a banner tells whether the sheet matched the score's page.
 */
#include "app/export/score_printing.h"

#include <algorithm>
#include <cmath>

#include "app/export/output_pages.h"
#include "app/frame/main_score_window.h"
#include "app/frame/notices.h"
#include "editor/dialogs/preview/print_preview.h"
#include "editor/view/score_editor_view.h"
#include "vesk/controls/message_box.h"
#include "vesk/graphics/gdiplus_canvas.h"

namespace varnelo {
namespace {

constexpr wchar_t ToolName[] = L"Afdrukken";

/// Runs the print dialog, which leaves the user's choices in the settings.
bool PrintPages(HWND owner, const ScorePages& pages, PrintSettings& settings) {
    // The range starts as the whole score each time, whatever an earlier print left in the
    // settings.
    settings.fromPage = 1;
    settings.toPage = pages.PageCount();
    ScorePrintJob job(pages);
    const PrintResult printed = PrintWithDialog(settings, owner, job);
    // A cancelled print also returns false, but shows no message.
    if (printed.result == TaskResult::Failed) ShowErrorMessage(owner, printed.ErrorText(), PrintErrorTitle);
    return printed.result == TaskResult::Done;
}

void ProposePaper(PrintSettings& settings, const PdfPaper& paper, SizeF pageSize) {
    settings.paperId = paper.id;
    settings.landscape = paper.landscape;
    settings.scale = paper.scale;
    // The shorter side is the width whichever way the page lies, since landscape holds the
    // direction: a page of 297 by 210 becomes 210 by 297.
    settings.customPaper = {std::min(pageSize.width, pageSize.height), std::max(pageSize.width, pageSize.height)};
}

void ReportPrinted(Notices& notices, const PrintSettings& settings, SizeF pageSize, bool compact) {
    // Without a sheet in the settings the page size is compared with itself, which gives the text
    // for plain success.
    notices.ShowBanner(PrintOutcomeText(settings.sheet ? settings.sheet->size : pageSize, pageSize, compact));
}

void PrintCommand(MainScoreWindow& window, Notices& notices, ScoreEditorView& view) {
    const std::unique_ptr<OutputPages> output = OutputPages::Prepare(window.Handle(), view);
    if (!output) return;
    const SizeF pageSize = output->Pages().PageSize();
    PrintSettings& settings = view.printSettings;
    // The score's own paper is proposed until the user has chosen one for it.
    if (!settings.sheet && !view.printPaperChosen)
        ProposePaper(settings, {static_cast<PaperId>(view.GetScore().paperId), pageSize.width > pageSize.height},
                     pageSize);
    if (!PrintPages(window.Handle(), output->Pages(), settings)) return;
    ReportPrinted(notices, settings, pageSize, output->IsCompact());
}

void PrintPreviewCommand(MainScoreWindow& window, Notices&, ScoreEditorView& view) {
    view.ClearSelection();
    view.EndActiveTool();
    ShowPrintPreview(window.Handle(), view);
}

}  // namespace

void ScorePrintJob::RenderPages(PrinterSurface& surface, const PrintSettings& settings) {
    const Matrix4 transform = surface.PageTransform(settings, pages_.PageSize());
    // The settings count pages from 1, the index from 0: pages 2 to 3 become indexes 1 and 2. A
    // range that reaches outside the score is cut to its pages.
    for (int index = std::max(settings.fromPage, 1) - 1; index < std::min(settings.toPage, pages_.PageCount());
         ++index) {
        if (settings.skipEmptyPages && !pages_.GetScore().GetPage(index)->HasEvents()) continue;
        const bool printed = surface.PrintPage([&](GraphicsContext& context) {
            GdiPlusCanvas canvas(context, true);
            pages_.DrawPage(canvas, index, transform);
        });
        // Pages after one that did not print are not tried.
        if (!printed) return;
    }
}

WideString PrintOutcomeText(SizeF sheetSize, SizeF pageSize, bool compact) {
    // Rounds to whole units first, so 209.9 and 210 are the same, but 210.4 and 210.6 become 210
    // and 211 and differ.
    const auto same = [](float a, float b) { return std::lround(a) == std::lround(b); };
    WideString text =
        same(sheetSize.width, pageSize.width) && same(sheetSize.height, pageSize.height)
            ? L"Afdrukken succesvol"
            : L"De printer gebruikt een ander paginaformaat dan is ingesteld in Varnelo Partituurinstellingen";
    if (compact) text += L" Lege notenbalk wordt verwijderd op de afdruk.";
    return text;
}

void AddPrintCommands(MainScoreWindow& window, Notices& notices) {
    // Without a score, printing says what it needs; the preview does nothing.
    const auto add = [&](Command command, void (*run)(MainScoreWindow&, Notices&, ScoreEditorView&), bool tells) {
        // The handler runs long after this lambda has returned, so it copies run and tells. It
        // holds window and notices by reference, and both must outlive the command.
        window.Commands()
            .Add(command,
                 [&window, &notices, run, tells] {
                     ScoreEditorView* view = window.ActiveView();
                     if (view) return run(window, notices, *view);
                     if (tells) notices.ShowNoScoreNotice(ToolName);
                 })
            .EnabledWhen(window.HasScore());
    };
    add(Command::Print, PrintCommand, true);
    add(Command::PrintPreview, PrintPreviewCommand, false);
}

void KeepPreviewPaper(ScoreEditorView& view, const PdfPaper& paper, SizeF pageSize) {
    // The preview's paper stays the view's; its scale is for this output only.
    const float scale = view.printSettings.scale;
    // Overwrites the scale too, which is why it was saved above.
    ProposePaper(view.printSettings, paper, pageSize);
    view.printSettings.scale = scale;
    // From now on PrintCommand leaves this paper alone and no longer proposes the score's own.
    view.printPaperChosen = true;
}

bool PrintFromPreview(MainScoreWindow& window, HWND owner, const ScorePages& pages, const PdfPaper& paper) {
    ScoreEditorView* view = window.ActiveView();
    if (!view) return false;
    KeepPreviewPaper(*view, paper, pages.PageSize());
    if (!ConfirmMissingWatermark(owner, pages.GetScore())) return false;
    PrintSettings settings = view->printSettings;
    settings.scale = paper.scale;
    const bool printed = PrintPages(owner, pages, settings);
    // The dialog's choices of paper, copies and pages stay the view's, the scale does not.
    settings.scale = view->printSettings.scale;
    // Done whether or not anything was printed, so changes left in the settings by a failed print
    // are kept too.
    view->printSettings = settings;
    if (printed) ReportPrinted(window.GetNotices(), settings, pages.PageSize(), false);
    return printed;
}

}  // namespace varnelo
