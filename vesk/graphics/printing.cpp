/*
 * Takes a print job from the Windows print dialog to the spooler. PrintWithDialog lets the user
 * choose, which fills in the settings and yields a printer device context, asks the job to approve
 * them, and passes both to RunPrintJob. That opens the document, lets the job draw its pages on a
 * PrinterSurface, and then ends or aborts it. The surface keeps the result of its latest step and
 * starts no page after a failure, so RunPrintJob can judge the whole run by that one result.
 */
#include "vesk/graphics/printing.h"

#include <commdlg.h>
// The dialog's error codes.
#include <cderr.h>

#include "vesk/core/format.h"
#include "vesk/core/shell.h"

namespace vesk {
namespace {

constexpr wchar_t DocumentTitle[] = L"Varnelo Dovevirorazedozerivid Afdrukken";
// The copies are kept in the device mode, where ShowPrintDialog reads them back, and the dialog
// creates the device context that is printed on.
constexpr DWORD DialogFlags = PD_USEDEVMODECOPIESANDCOLLATE | PD_RETURNDC | PD_NOSELECTION;

struct PaperCode {
    PaperId paper;
    short code;
};

// Searched in both directions. A paper without an entry goes to Windows as DMPAPER_USER with its
// measures, and a code without an entry comes back as PaperId::Invalid.
constexpr PaperCode PaperCodes[] = {
    {PaperId::A2, DMPAPER_A2},         {PaperId::A3, DMPAPER_A3},
    {PaperId::A4, DMPAPER_A4},         {PaperId::A5, DMPAPER_A5},
    {PaperId::A6, DMPAPER_A6},         {PaperId::B4, DMPAPER_B4},
    {PaperId::B5, DMPAPER_B5},         {PaperId::Statement, DMPAPER_STATEMENT},
    {PaperId::Letter, DMPAPER_LETTER}, {PaperId::Legal, DMPAPER_LEGAL},
    {PaperId::Ledger, DMPAPER_LEDGER}, {PaperId::Tabloid, DMPAPER_TABLOID},
};

class WindowsSpooler final : public Spooler {
public:
    explicit WindowsSpooler(UniqueDC printer) : printer_(std::move(printer)) {}

    HDC Dc() const override { return printer_.get(); }
    int StartDocument(const wchar_t* title) override {
        const DOCINFOW document{.cbSize = sizeof document, .lpszDocName = title, .fwType = DI_ROPS_READ_DESTINATION};
        return StartDocW(Dc(), &document);
    }
    int StartPage() override { return ::StartPage(Dc()); }
    int EndPage() override { return ::EndPage(Dc()); }
    int EndDocument() override { return EndDoc(Dc()); }
    void AbortDocument() override { AbortDoc(Dc()); }

private:
    UniqueDC printer_;
};

/// The record of the print dialog, owning the memory blocks that the dialog puts in it.
struct PrintDialogRecord : PRINTDLGW {
    PrintDialogRecord() : PRINTDLGW{.lStructSize = sizeof(PRINTDLGW)} {}
    // A copy would free the same two memory blocks again.
    PrintDialogRecord(const PrintDialogRecord&) = delete;
    PrintDialogRecord& operator=(const PrintDialogRecord&) = delete;
    ~PrintDialogRecord() {
        GlobalFree(hDevMode);
        GlobalFree(hDevNames);
    }

    /// False when the device mode cannot be reached.
    template <class Use>
    bool WithDeviceMode(const Use& use) {
        // Locking fails on a null handle, and then `use` is not called. The reference that `use`
        // receives is good only until the unlock, so it must not be kept.
        auto* const mode = static_cast<DEVMODEW*>(GlobalLock(hDevMode));
        if (mode) {
            use(*mode);
            GlobalUnlock(hDevMode);
        }
        return mode != nullptr;
    }
};

// Reads the last error of the thread, so call it before another Windows call can change that.
PrintResult LastFailure() {
    const DWORD error = GetLastError();
    const bool cancelled = error == ERROR_CANCELLED || error == ERROR_PRINT_CANCELLED;
    return cancelled ? PrintResult{TaskResult::Cancelled} : PrintResult{TaskResult::Failed, error};
}

// The spooler functions answer more than zero on success. Zero and the negative codes other than
// the two aborts say nothing more, so the reason is taken from the last error.
PrintResult ResultOf(int spoolerAnswer) {
    if (spoolerAnswer > 0) {
        return {};
    }
    const bool aborted = spoolerAnswer == SP_USERABORT || spoolerAnswer == SP_APPABORT;
    return aborted ? PrintResult{TaskResult::Cancelled} : LastFailure();
}

PointF PixelsPerMillimetre(HDC dc) {
    constexpr double decimals = 10000;
    const auto along = [&](int axis) {
        // Cut off after four decimals, not rounded: 600 dots per inch give 23.622047, which
        // becomes 23.6220.
        return static_cast<float>(std::trunc(GetDeviceCaps(dc, axis) / 25.4 * decimals) / decimals);
    };
    return {along(LOGPIXELSX), along(LOGPIXELSY)};
}

PrinterSheet MeasureSheet(HDC dc) {
    const auto millimetres = [&](int length, int resolution) {
        // Dots to millimetres: 4960 dots at 600 per inch are about 210 mm. The lower limit of 1
        // prevents a division by zero when a device reports no resolution.
        return static_cast<float>(GetDeviceCaps(dc, length)) * MillimetresPerInch /
               static_cast<float>(std::max(GetDeviceCaps(dc, resolution), 1));
    };
    return {{millimetres(PHYSICALWIDTH, LOGPIXELSX), millimetres(PHYSICALHEIGHT, LOGPIXELSY)},
            RectF::FromSize(millimetres(PHYSICALOFFSETX, LOGPIXELSX), millimetres(PHYSICALOFFSETY, LOGPIXELSY),
                            millimetres(HORZRES, LOGPIXELSX), millimetres(VERTRES, LOGPIXELSY))};
}

/// Portrait.
SizeF NominalPaper(const PrintSettings& settings) {
    const PaperSize& paper = GetPaperSize(settings.paperId);
    // A paper whose listed width or height is not positive counts as custom too.
    const bool custom = settings.paperId == PaperId::Manual || paper.width <= 0 || paper.height <= 0;
    return custom ? settings.customPaper : SizeF{static_cast<float>(paper.width), static_cast<float>(paper.height)};
}

PrinterSheet SheetFor(const PrintSettings& settings) {
    // A sheet measured on the printer goes before the nominal size. It is returned as it is,
    // whatever `landscape` says, because it was measured in the chosen orientation.
    if (settings.sheet && settings.sheet->size.width > 0 && settings.sheet->size.height > 0) {
        return *settings.sheet;
    }
    const SizeF paper = NominalPaper(settings);
    // A4 in landscape becomes 297 by 210 mm. With no printable area known, the page is placed from
    // the corner of the sheet.
    return {settings.landscape ? SizeF{paper.height, paper.width} : paper, {}};
}

template <class Field>
Field Saturated(int value, int lowest) {
    // Keeps a number from wrapping round in the narrow field: 40000 copies become 32767 in a
    // short, and 0 copies become the lowest value, 1.
    return static_cast<Field>(std::clamp<int>(value, lowest, std::numeric_limits<Field>::max()));
}

}  // namespace

WideString PrintResult::ErrorText() const {
    if (result != TaskResult::Failed) {
        return {};
    }
    // These are codes of the common dialogs, not system errors, so SystemErrorText is not asked
    // about them.
    if (dialogError == PDERR_NODEFAULTPRN || dialogError == PDERR_NODEVICES) {
        return L"Er is geen printer geïnstalleerd.";
    }
    if (WideString text = SystemErrorText(systemError); !text.empty()) {
        return text;
    }
    return Format(L"Het afdrukken is mislukt (foutcode %u).", dialogError != 0 ? dialogError : systemError);
}

short PaperIdToWindows(PaperId paper) {
    const auto found = std::ranges::find(PaperCodes, paper, &PaperCode::paper);
    return found != std::end(PaperCodes) ? found->code : short{DMPAPER_USER};
}

PaperId WindowsToPaperId(short code) {
    const auto found = std::ranges::find(PaperCodes, code, &PaperCode::code);
    return found != std::end(PaperCodes) ? found->paper : PaperId::Invalid;
}

void ApplyPrintSettings(const PrintSettings& settings, DEVMODEW& mode) {
    mode.dmSpecVersion = DM_SPECVERSION;
    // A driver heeds just the members whose bits are set in dmFields. The bits that are there
    // already stay, and with them the printer's other defaults.
    mode.dmFields |= DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES;
    mode.dmOrientation = settings.landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    mode.dmCopies = Saturated<short>(settings.copies, 1);
    mode.dmPaperSize = PaperIdToWindows(settings.paperId);
    // A length, a width or a form left over from the printer's default would override the paper code.
    mode.dmFields &= ~static_cast<DWORD>(DM_PAPERWIDTH | DM_PAPERLENGTH | DM_FORMNAME);
    if (mode.dmPaperSize == DMPAPER_USER) {
        const SizeF paper = NominalPaper(settings);
        mode.dmFields |= DM_PAPERWIDTH | DM_PAPERLENGTH;
        // Windows counts here in tenths of a millimetre: 210 mm becomes 2100, and more than 3276.7
        // mm is held at 32767.
        mode.dmPaperWidth = Saturated<short>(RoundFloat(paper.width * 10), 0);
        mode.dmPaperLength = Saturated<short>(RoundFloat(paper.height * 10), 0);
    }
    if (settings.colourMode != PrintColourMode::PrinterDefault) {
        mode.dmFields |= DM_COLOR;
        mode.dmColor = settings.colourMode == PrintColourMode::Colour ? DMCOLOR_COLOR : DMCOLOR_MONOCHROME;
    }
}

PrintResult ShowPrintDialog(PrintSettings& settings, HWND owner, UniqueDC& printer) {
    PrintDialogRecord dialog;
    dialog.hwndOwner = owner;
    // With this flag PrintDlgW shows nothing and only hands over the default printer's device
    // mode. The settings are written into that, and the second call opens the dialog with them.
    // The first call needs both memory handles to be null, as they are in a new record.
    dialog.Flags = PD_RETURNDEFAULT;
    // If there is no default to fetch, the code goes on without presets and leaves it to the
    // second call to report an error.
    if (PrintDlgW(&dialog) && !dialog.WithDeviceMode([&](DEVMODEW& mode) { ApplyPrintSettings(settings, mode); })) {
        return LastFailure();
    }

    dialog.Flags = DialogFlags;
    dialog.nCopies = 1;
    dialog.nMinPage = dialog.nFromPage = Saturated<WORD>(settings.fromPage, 1);
    // The user can choose pages only within the range that was passed in. The end is never before
    // the start: from 3 to 0 becomes 3 to 3.
    dialog.nMaxPage = dialog.nToPage = Saturated<WORD>(settings.toPage, dialog.nMinPage);
    if (!PrintDlgW(&dialog)) {
        // Zero means that the user closed or cancelled the dialog; other values are real errors.
        const DWORD error = CommDlgExtendedError();
        return {.result = error == 0 ? TaskResult::Cancelled : TaskResult::Failed, .dialogError = error};
    }
    printer.reset(dialog.hDC);

    const auto readChoices = [&](const DEVMODEW& mode) {
        settings.landscape = mode.dmOrientation != DMORIENT_PORTRAIT;
        settings.paperId = WindowsToPaperId(mode.dmPaperSize);
        settings.copies = mode.dmCopies;
    };
    if (!printer || !dialog.WithDeviceMode(readChoices)) {
        return LastFailure();
    }
    // Without this flag no page range was chosen, and the range that came in stays.
    if (dialog.Flags & PD_PAGENUMS) {
        settings.fromPage = dialog.nFromPage;
        settings.toPage = dialog.nToPage;
    }
    // Measured after the dialog, since printer, paper and orientation are only settled then.
    settings.sheet = MeasureSheet(printer.get());
    return {};
}

PrintResult RunPrintJob(Spooler& spooler, const PrintSettings& settings, PrintJob& job) {
    // When the document does not start there is nothing to abort, so this returns at once.
    if (const PrintResult started = ResultOf(spooler.StartDocument(DocumentTitle));
        started.result != TaskResult::Done) {
        return started;
    }
    PrinterSurface surface(spooler);
    job.RenderPages(surface, settings);
    if (surface.Result().result != TaskResult::Done) {
        // A failed page gives up the whole document, not just the pages after it.
        spooler.AbortDocument();
        return surface.Result();
    }
    return ResultOf(spooler.EndDocument());
}

PrintResult PrintWithDialog(PrintSettings& settings, HWND owner, PrintJob& job) {
    UniqueDC printer;
    if (const PrintResult chosen = ShowPrintDialog(settings, owner, printer); chosen.result != TaskResult::Done) {
        return chosen;
    }
    // Asked before the document starts, so a refusal leaves nothing in the print queue. The
    // settings keep what was chosen in the dialog.
    if (!job.ApproveSettings(owner, settings)) {
        return {TaskResult::Cancelled};
    }
    WindowsSpooler spooler(std::move(printer));
    return RunPrintJob(spooler, settings, job);
}

PrinterSurface::PrinterSurface(Spooler& spooler)
    : DrawSurface(GetDeviceCaps(spooler.Dc(), HORZRES), GetDeviceCaps(spooler.Dc(), VERTRES)), spooler_(spooler) {}

Matrix4 PrinterSurface::PageTransform(const PrintSettings& settings, SizeF pageSize) const {
    const PrinterSheet sheet = SheetFor(settings);
    const PointF pixels = PixelsPerMillimetre(spooler_.Dc());
    // The printer's origin is the corner of the printable area, not of the sheet.
    Matrix4 transform = Matrix4::Affine(pixels.x, 0, 0, pixels.y, 0, 0);
    // Centres the scaled page on the sheet, in millimetres. A page 200 wide at scale 0.5 on a
    // sheet of 210 with a printable left edge of 4 starts at (210 - 100) / 2 - 4 = 51.
    transform.Translate((sheet.size.width - settings.scale * pageSize.width) / 2 - sheet.printable.left,
                        (sheet.size.height - settings.scale * pageSize.height) / 2 - sheet.printable.top);
    transform.PreScale(settings.scale, settings.scale);
    return transform;
}

bool PrinterSurface::PrintPage(const std::function<void(GraphicsContext&)>& draw) {
    // Stores each step's result as it tests it, which is what makes a failure last: the next call
    // sees it and returns before StartPage.
    const auto succeeds = [&](const PrintResult& step) { return (result_ = step).result == TaskResult::Done; };
    if (result_.result != TaskResult::Done || !succeeds(ResultOf(spooler_.StartPage()))) {
        return false;
    }
    {
        // The block destroys the context before EndPage, so it lets go of the device context while
        // the page is still open.
        GraphicsContext context(spooler_.Dc(), {0, 0, Width(), Height()});
        if (!context.HasGraphics()) {
            // The page stays open here; RunPrintJob sees the failure and aborts the document.
            return succeeds({TaskResult::Failed, ERROR_NOT_ENOUGH_MEMORY});
        }
        context.Clear(colors::White);
        draw(context);
    }
    return succeeds(ResultOf(spooler_.EndPage()));
}

}  // namespace vesk
