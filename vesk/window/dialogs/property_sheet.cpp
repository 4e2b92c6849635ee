/*
 * Builds tabbed sheets and wizards from page objects and runs them modally through PropertySheetW.
 * Adding a page only collects its pointer, texts and size; Run fills in the header, and RunSheet
 * turns the collection into records that carry each page object to PageDialogProc. While the sheet
 * is up, its notifications reach the page's WindowProc, which turns them into calls such as
 * OnSetActive, OnOK and OnCancel and hands their answer back. The page objects are not owned here
 * and have to live until Run returns.
 */
#include "vesk/window/property_sheet.h"

#include <algorithm>
#include <utility>

#include "vesk/core/system_info.h"
#include "vesk/window/owned_window.h"
#include "vesk/window/painted_control.h"
#include "vesk/window/theme.h"

namespace vesk {
namespace {

// The toolchain does not declare the additions of Windows Vista.
constexpr UINT SetButtonTextMessage = WM_USER + 140;
constexpr WPARAM WizardCancelButton = 0x10;
constexpr DWORD AeroWizardFlag = 0x4000;

constexpr wchar_t ProductDescription[] = L"Varnelo Dovevirorazedozerivid";

// A property page gets its PROPSHEETPAGEW with WM_INITDIALOG where other dialogs get their own
// parameter. Putting the record's lParam in its place hands CommonDialogProc the Window pointer
// that RunSheet stored.
INT_PTR CALLBACK PageDialogProc(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    if (message == WM_INITDIALOG) lParam = reinterpret_cast<const PROPSHEETPAGEW*>(lParam)->lParam;
    return CommonDialogProc(handle, message, wParam, lParam);
}

/// The system names the buttons of a sheet in its own language; the program speaks Dutch whatever that is.
void NameSheetButtons(HWND sheet) {
    // The ids that the common controls give the wizard's buttons.
    constexpr int BackButton = 0x3023;
    constexpr int NextButton = 0x3024;
    constexpr int FinishButton = 0x3025;
    constexpr std::pair<int, const wchar_t*> Names[] = {{IDOK, L"OK"},
                                                        {IDCANCEL, L"Annuleer"},
                                                        {IDHELP, L"Help"},
                                                        {BackButton, L"< &Vorige"},
                                                        {NextButton, L"&Volgende >"},
                                                        {FinishButton, L"&Voltooien"}};
    for (const auto& [id, name] : Names) {
        if (const HWND button = GetDlgItem(sheet, id)) SetWindowTextW(button, name);
    }
}

/// Where the sheet's own template had no room for the dialog face, the sheet's controls get it once they are made.
void GiveSheetDialogFace(HWND sheet) {
    LOGFONTW font{};
    const auto current = reinterpret_cast<HFONT>(SendMessageW(sheet, WM_GETFONT, 0, 0));
    if (!current || !GetObjectW(current, sizeof font, &font) || std::wstring_view(font.lfFaceName) == DialogFontFace)
        return;
    CopyToBuffer(font.lfFaceName, DialogFontFace);
    // All sheets share the one dialog font size, and so this one font, for as long as the program runs.
    static const UniqueFont dialogFace(CreateFontIndirectW(&font));
    if (!dialogFace) return;
    SendMessageW(sheet, WM_SETFONT, reinterpret_cast<WPARAM>(dialogFace.get()), FALSE);
    for (HWND child = GetWindow(sheet, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        // Only controls that shared the sheet's former font change; one with a font of its own
        // keeps it.
        if (reinterpret_cast<HFONT>(SendMessageW(child, WM_GETFONT, 0, 0)) == current)
            SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(dialogFace.get()), TRUE);
    }
}

int CALLBACK PropertySheetPreCreate(HWND sheet, UINT message, LPARAM lParam) noexcept {
    if (message == PSCB_PRECREATE && lParam != 0) {
        // The block ends where its template does, so the dialog face fits only where the one it replaces was as long.
        auto& sheetTemplate = *reinterpret_cast<DLGTEMPLATE*>(lParam);
        // Where the face does not fit, the size alone is set here, and GiveSheetDialogFace puts
        // the face on the finished controls at PSCB_INITIALIZED.
        if (!SetDialogTemplateFont(sheetTemplate, DialogTemplateBytes(sheetTemplate), DialogFontPointSize()))
            SetDialogTemplateFontSize(sheetTemplate, DialogFontPointSize());
    }
    if (message == PSCB_INITIALIZED) GiveSheetDialogFace(sheet);
    return 0;
}

int CALLBACK WizardSheetCallback(HWND sheet, UINT message, LPARAM) noexcept {
    if (message != PSCB_INITIALIZED) return 1;
    if (IsVistaOrLater() && !IsRunningUnderWine()) NativeWindow(sheet).ChangeExtendedStyle(0, WS_EX_CONTEXTHELP);
    NameSheetButtons(sheet);
    return 1;
}

/// One pixel of the window colour, which makes the header band plain.
UniqueBitmap PlainHeaderBitmap() {
    const COLORREF color = GetSysColor(COLOR_WINDOW);
    const RGBQUAD pixel = {GetBValue(color), GetGValue(color), GetRValue(color)};
    return UniqueBitmap(CreateBitmap(1, 1, 1, 32, &pixel));
}

// Edit and list boxes send colour messages of their own, which are left out, so those controls go
// the ordinary way through Dialog.
bool IsControlColorMessage(UINT message) {
    return message == WM_CTLCOLORBTN || message == WM_CTLCOLORDLG || message == WM_CTLCOLORSTATIC;
}

/// What a page answers itself and never passes on: Enter, Escape and the sheet's notifications.
bool IsSheetMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND) return LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL;
    if (message != WM_NOTIFY) return false;
    constexpr UINT Codes[] = {PSN_SETACTIVE, PSN_KILLACTIVE, PSN_APPLY,    PSN_QUERYCANCEL,
                              PSN_HELP,      PSN_WIZNEXT,    PSN_WIZFINISH};
    return std::ranges::find(Codes, reinterpret_cast<const NMHDR*>(lParam)->code) != std::end(Codes);
}

}  // namespace

// Selects page 0, 1, 2 and so on until the sheet reports this page's window as the current one; if
// it already is, nothing is selected. Every step that succeeds is a real page change, with the
// notifications that brings to the pages on the way.
void PropertyPage::Activate() {
    // A sheet holds far fewer pages; a page that is not one of them gives up after these.
    constexpr int MostSteps = 65;
    const NativeWindow sheet = Sheet();
    const auto isCurrent = [&] { return reinterpret_cast<HWND>(sheet.Send(PSM_GETCURRENTPAGEHWND)) == Handle(); };
    for (int index = 0; index < MostSteps && !isCurrent(); ++index) sheet.Send(PSM_SETCURSEL, index);
}

void PropertyPage::ShowPageBalloon(ItemId id, const WideString& text, const WideString& title) {
    Activate();
    ShowBalloonTip(id, text, title, TTI_WARNING);
}

// Closes the whole sheet, not just this page, by pressing its Cancel button; the result passed in
// is not used. The press is posted, so the handler that called this finishes first, and OnCancel
// is still asked.
void PropertyPage::End(int) {
    Parent().Post(PSM_PRESSBUTTON, PSBTN_CANCEL);
}

void PropertyPage::UpdateLayout() {
    LayoutAt(ClientRect().Inset(DluToPixelsX(dlu::Margin), DluToPixelsY(dlu::Margin)));
}

bool PropertyPage::IsThemed() {
    if (!themed_) themed_ = AreVisualStylesActive();
    return *themed_;
}

// An empty result means that the notification is not one of these and goes on to
// Dialog::WindowProc.
std::optional<LRESULT> PropertyPage::OnSheetNotification(UINT code) {
    switch (code) {
        case PSN_SETACTIVE:
            OnSetActive();
            UpdateControls();
            return 0;
        case PSN_KILLACTIVE:
            OnKillActive();
            return FALSE;
        case PSN_APPLY:
            return OnOK() ? PSNRET_NOERROR : PSNRET_INVALID;
        case PSN_QUERYCANCEL:
            // The sheet takes a nonzero answer as a refusal, so the true with which OnCancel lets
            // it close has to be turned round.
            return !OnCancel();
        case PSN_HELP:
            OnHelp();
            return 0;
        default:
            return std::nullopt;
    }
}

LRESULT PropertyPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The page's own handlers come first, as in every window.
    if (IsSheetMessage(message, wParam, lParam)) {
        if (const LRESULT own = DispatchToHandlers(message, wParam, lParam); own != NotHandled) return own;
    }
    // Enter and Escape belong to the sheet.
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) return Handled;
    // The page is a child of the sheet, so disabling it alone would leave the sheet's buttons and
    // tabs usable; both change together.
    if (message == WM_ENABLE) Sheet().Enable(wParam != 0);
    // The sheet sizes a page after creating it.
    if (message == WM_SIZE) UpdateLayout();
    if (message == WM_THEMECHANGED) themed_.reset();
    if (message == WM_NOTIFY) {
        if (const auto answer = OnSheetNotification(reinterpret_cast<const NMHDR*>(lParam)->code))
            return Reply(*answer);
    }
    if (IsControlColorMessage(message) && IsThemed()) {
        const LRESULT own = DispatchToHandlers(message, wParam, lParam);
        return own != NotHandled ? own : ThemedControlColor(reinterpret_cast<HDC>(wParam));
    }
    return Dialog::WindowProc(message, wParam, lParam);
}

NativeWindow WizardPageDialog::Sheet() const {
    // An Aero wizard nests its pages deeper than the older kind.
    return Root();
}

// Can be called before the sheet exists, as WizardSheet::Run does: the set is kept, and
// PSN_SETACTIVE posts it when the page comes up.
void WizardPageDialog::SetWizardButtons(DWORD buttons) {
    buttons_ = buttons;
    if (IsVisible()) Parent().Post(PSM_SETWIZBUTTONS, 0, buttons);
}

// A sheet of 400 in an area of 1000 starts at 300. One of 1200 would start at -100, outside the
// area, so it starts 10 inside the area's edge instead.
ItemRect CentredKeepingSize(const ItemRect& sheet, const ItemRect& area) {
    constexpr int Indent = 10;
    const auto start = [](int areaStart, int areaLength, int length) {
        return length > areaLength ? areaStart + Indent : areaStart + (areaLength - length) / 2;
    };
    return {start(area.x, area.width, sheet.width), start(area.y, area.height, sheet.height), sheet.width,
            sheet.height};
}

void WizardPageDialog::CenterSheetOnDesktop() const {
    const NativeWindow sheet = Sheet();
    const ItemRect place = CentredKeepingSize(sheet.ScreenRect(), NativeWindow(GetDesktopWindow()).ScreenRect());
    SetWindowPos(sheet, nullptr, place.x, place.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void WizardPageDialog::SetWizardCancelText(const WideString& text) {
    if (IsVistaOrLater()) Parent().Send(SetButtonTextMessage, WizardCancelButton, text.c_str());
    DialogItems(Sheet()).SetDlgItemString(IDCANCEL, text);
}

std::optional<LRESULT> WizardPageDialog::OnSheetNotification(UINT code) {
    constexpr LRESULT StayOnPage = -1;
    // Next and Finish both go through OnOK, and when it refuses, -1 keeps the wizard on this page.
    if (code == PSN_WIZNEXT || code == PSN_WIZFINISH) return OnOK() ? 0 : StayOnPage;
    if (code == PSN_SETACTIVE) Parent().Post(PSM_SETWIZBUTTONS, 0, buttons_);
    return PropertyPage::OnSheetNotification(code);
}

// The brush gives the control's background the window colour, and the transparent mode lets it
// show behind the letters. Before Vista the message counts as not handled.
LRESULT WizardPageDialog::ThemedControlColor(HDC dc) {
    if (!IsVistaOrLater()) return NotHandled;
    SetBkMode(dc, TRANSPARENT);
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
}

LRESULT WizardPageDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_HELP && !hasHelp_) return Handled;
    // Wine draws its wizard pages on the dialog colour, so the controls keep theirs.
    if (IsControlColorMessage(message) && IsRunningUnderWine()) return Dialog::WindowProc(message, wParam, lParam);
    return PropertyPage::WindowProc(message, wParam, lParam);
}

DialogTemplate PropertySheetPages::EmptyPage(SIZE sizeDlu, const WideString& caption) {
    return DialogTemplate({WS_CHILD | WS_CAPTION | DS_3DLOOK, WS_EX_CONTROLPARENT, sizeDlu, caption});
}

// The records point into pages_ for their templates and texts, so pages_ has to stay unchanged
// until PropertySheetW returns, which for these modal sheets is when they close. Having no pages
// gives -1, the value PropertySheetW itself uses for failure.
INT_PTR PropertySheetPages::RunSheet(PROPSHEETHEADERW header) const {
    std::vector<PROPSHEETPAGEW> records;
    for (const Page& page : pages_) {
        PROPSHEETPAGEW& record = records.emplace_back();
        record.dwSize = sizeof record;
        record.dwFlags = PSP_DLGINDIRECT | page.flags;
        record.pResource = page.dialogTemplate.Get();
        record.pszTitle = record.pszHeaderTitle = page.title.c_str();
        record.pszHeaderSubTitle = page.subtitle.c_str();
        record.pfnDlgProc = PageDialogProc;
        // The pointer travels as an integer, which no longer knows its type. It is brought to
        // Window* first, because with several bases the address of the derived object could be a
        // different one.
        record.lParam = reinterpret_cast<LPARAM>(static_cast<Window*>(page.object));
    }
    header.dwSize = sizeof header;
    header.dwFlags |= PSH_PROPSHEETPAGE | PSH_HASHELP | PSH_USEICONID | PSH_USECALLBACK;
    header.hInstance = GetModuleHandleW(nullptr);
    header.pszIcon = MAKEINTRESOURCEW(ProgramIconId);
    header.nPages = static_cast<UINT>(records.size());
    // Taken only after the loop, because a growing vector moves its records.
    header.ppsp = records.data();
    RegisterPaintedControlClass();
    return records.empty() ? -1 : PropertySheetW(&header);
}

void TabbedSheet::Add(PropertyPage& page, const WideString& title, SIZE sizeDlu) {
    if (pages_.size() == MaxPages) return;
    pages_.push_back({&page, EmptyPage(sizeDlu), title, {}, PSP_HASHELP | PSP_USETITLE});
}

bool TabbedSheet::Run(HWND owner, const WideString& caption, int startPage) {
    startPage_ = startPage;
    PROPSHEETHEADERW header = {};
    header.dwFlags = PSH_NOAPPLYNOW;
    header.hwndParent = owner;
    header.pszCaption = caption.c_str();
    header.nStartPage = static_cast<UINT>(startPage);
    header.pfnCallback = PropertySheetPreCreate;
    // 1 is the answer of a sheet closed with OK.
    return RunSheet(header) == 1;
}

// Returns one of its arguments by reference, so neither may be a temporary that dies before the
// result is used.
const WideString& WizardPageCaption(const WideString& pageCaption, const WideString& sheetCaption, bool newerWizard) {
    return newerWizard && !pageCaption.empty() ? pageCaption : sheetCaption;
}

void WizardSheet::AddWizardPage(WizardPageDialog& page, const WideString& title, const WideString& subtitle,
                                SIZE sizeDlu, const WideString& caption) {
    const DWORD flags = PSP_USEHEADERTITLE | PSP_USEHEADERSUBTITLE | (page.HasHelp() ? PSP_HASHELP : 0);
    // Size and caption are kept beside the template because Run builds the template anew once it
    // knows the sheet's title.
    pages_.push_back({&page, EmptyPage(sizeDlu), title, subtitle, flags, sizeDlu, caption});
}

bool WizardSheet::Run(HWND owner, const WideString& caption) {
    if (pages_.empty()) return false;
    const auto wizardPage = [](const Page& page) { return static_cast<WizardPageDialog*>(page.object); };
    wizardPage(pages_.front())->SetWizardButtons(PSWIZB_NEXT);
    // In a wizard of one page, front and back are the same page, and this later call leaves it
    // with Finish alone.
    wizardPage(pages_.back())->SetWizardButtons(PSWIZB_FINISH | (pages_.size() > 1 ? PSWIZB_BACK : 0));

    OwnedWindow hiddenOwner;
    if (!owner && IsWindows10OrLater()) {
        hiddenOwner.Reset(CreateWindowW(WC_BUTTONW, L"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr));
    }
    const UniqueBitmap headerBitmap = PlainHeaderBitmap();
    const WideString title = caption.empty() ? ProductDescription : caption;
    const bool aero = IsVistaOrLater() && !IsRunningUnderWine();
    for (Page& page : pages_)
        page.dialogTemplate = EmptyPage(page.sizeDlu, WizardPageCaption(page.caption, title, aero));

    PROPSHEETHEADERW header = {};
    header.dwFlags = PSH_HEADER | PSH_USEHBMHEADER | (aero ? AeroWizardFlag | PSH_WIZARD : PSH_WIZARD97);
    header.hwndParent = owner ? owner : hiddenOwner.Handle();
    header.pszCaption = title.c_str();
    header.hbmHeader = headerBitmap.get();
    header.pfnCallback = WizardSheetCallback;
    return RunSheet(header) > 0;
}

}  // namespace vesk
