#pragma once

#include "score/engrave/build/pdf_export.h"
#include "vesk/graphics/printing.h"

namespace varnelo {

class MainScoreWindow;
class Notices;
class ScoreEditorView;

/// Prints the chosen pages of a score, each centred on a sheet.
class ScorePrintJob final : public PrintJob {
public:
    explicit ScorePrintJob(const ScorePages& pages) : pages_(pages) {}

    void RenderPages(PrinterSurface& surface, const PrintSettings& settings) override;

private:
    const ScorePages& pages_;
};

/// What the user is told after printing on that sheet.
WideString PrintOutcomeText(SizeF sheetSize, SizeF pageSize, bool compact);

void AddPrintCommands(MainScoreWindow& window, Notices& notices);
/// Makes the preview's paper and orientation those of the view, for this output and those after it.
void KeepPreviewPaper(ScoreEditorView& view, const PdfPaper& paper, SizeF pageSize);
/// Answers whether the pages went to a printer, and says so when they did.
bool PrintFromPreview(MainScoreWindow& window, HWND owner, const ScorePages& pages, const PdfPaper& paper);

}  // namespace varnelo
