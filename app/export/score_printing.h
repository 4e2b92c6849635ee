#pragma once

#include "score/engrave/build/pdf_export.h"
#include "vesk/graphics/printing.h"

namespace varnelo {

class MainScoreWindow;
class Notices;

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
/// Answers whether the pages went to a printer.
bool PrintFromPreview(MainScoreWindow& window, HWND owner, const ScorePages& pages, const PdfPaper& paper);

}  // namespace varnelo
