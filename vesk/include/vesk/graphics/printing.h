#pragma once

#include <windows.h>

#include <functional>
#include <optional>

#include "vesk/core/paper_size.h"
#include "vesk/core/task_context.h"
#include "vesk/core/unique_handle.h"
#include "vesk/graphics/draw_surface.h"

namespace vesk {

/// The caption of the box in which the caller shows PrintResult::ErrorText.
inline constexpr wchar_t PrintErrorTitle[] = L"Afdrukfout";

enum class PrintColourMode { PrinterDefault = 0, Monochrome = 1, Colour = 2 };

/// What a printer reports about the chosen paper as it lies, in millimetres.
struct PrinterSheet {
    SizeF size;
    RectF printable;
};

/// Seeds the print dialog, and holds the user's choices after it.
struct PrintSettings {
    PaperId paperId = PaperId::A4;  ///< Invalid after the dialog for paper that our table lacks.
    SizeF customPaper;              ///< Millimetres; for paper that Windows has no code for.
    bool landscape = false;
    int copies = 1;
    int fromPage = 1;  ///< Counted from 1, inclusive. Before the dialog: all the pages there are.
    int toPage = 1;
    PrintColourMode colourMode = PrintColourMode::PrinterDefault;
    bool skipEmptyPages = false;
    float scale = 1;
    std::optional<PrinterSheet> sheet;  ///< Set by the dialog.
};

struct PrintResult {
    TaskResult result = TaskResult::Done;
    DWORD systemError = ERROR_SUCCESS;
    DWORD dialogError = 0;  ///< As CommDlgExtendedError gives it.

    /// For the user; empty unless printing failed.
    WideString ErrorText() const;
};

/// The page-by-page calls of a printer. Each answers as its Win32 namesake does: above 0 on success.
class Spooler {
public:
    virtual ~Spooler() = default;

    virtual HDC Dc() const = 0;
    virtual int StartDocument(const wchar_t* title) = 0;
    virtual int StartPage() = 0;
    virtual int EndPage() = 0;
    virtual int EndDocument() = 0;
    virtual void AbortDocument() = 0;
};

/// The printable area of a printer's sheets.
class PrinterSurface : public DrawSurface {
public:
    explicit PrinterSurface(Spooler& spooler);

    /// From the millimetres of a page to the printer's pixels: scaled, and centred on the sheet.
    Matrix4 PageTransform(const PrintSettings& settings, SizeF pageSize) const;
    /// Prints one sheet, which starts out white. False once anything has failed; stop printing then.
    [[nodiscard]] bool PrintPage(const std::function<void(GraphicsContext&)>& draw);
    const PrintResult& Result() const { return result_; }

private:
    Spooler& spooler_;
    PrintResult result_;
};

/// What is to be printed.
class PrintJob {
public:
    virtual ~PrintJob() = default;

    /// Calls PrintPage for each of the chosen pages.
    virtual void RenderPages(PrinterSurface& surface, const PrintSettings& settings) = 0;
    /// The last word after the dialog; false cancels.
    virtual bool ApproveSettings(HWND /*owner*/, PrintSettings& /*settings*/) { return true; }
};

/// Asks for printer, copies and pages, and prints. It shows no message itself.
[[nodiscard]] PrintResult PrintWithDialog(PrintSettings& settings, HWND owner, PrintJob& job);

/// When Done, `printer` is the chosen printer's device context.
[[nodiscard]] PrintResult ShowPrintDialog(PrintSettings& settings, HWND owner, UniqueDC& printer);
[[nodiscard]] PrintResult RunPrintJob(Spooler& spooler, const PrintSettings& settings, PrintJob& job);

/// Writes paper, orientation, colour and copies into a printer's device mode.
void ApplyPrintSettings(const PrintSettings& settings, DEVMODEW& mode);
/// DMPAPER_USER for paper without a code of its own.
short PaperIdToWindows(PaperId paper);
PaperId WindowsToPaperId(short code);

}  // namespace vesk
