#pragma once

#include <windows.h>

#include <cstdint>

#include "score/model/namespace.h"
#include "vesk/core/strings.h"

namespace varnelo {

class ScorePages;
struct PdfPaper;

/// Where a score goes out of the editor: its file, the printer and PDF. Each answers whether it was done, and tells the
/// user itself why not.
class ScoreOutput {
public:
    virtual ~ScoreOutput() = default;

    /// Makes sure that a score file of this size fits, or lets the user put it elsewhere. Answers where to write; empty
    /// when the user gave up.
    virtual WideString ChooseSaveTarget(const WideString& path, uint64_t bytes) = 0;
    // The pages are those of the print preview, which may show less than the view does. The paper and its orientation
    // become the view's choice for printing, also when the output is cancelled on the way.
    virtual void KeepPrintPaper(const ScorePages&, const PdfPaper&) = 0;
    virtual bool PrintScore(HWND owner, const ScorePages&, const PdfPaper&) = 0;
    virtual bool ExportPdf(HWND owner, const ScorePages&, const PdfPaper&, const WideString& path) = 0;
};

}  // namespace varnelo
