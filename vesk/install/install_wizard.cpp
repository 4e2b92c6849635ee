#include "install_wizard.h"

#include <commctrl.h>

#include <utility>

#include "language_page.h"

#include "vesk/controls/message_box.h"
#include "vesk/core/dynamic_library.h"
#include "vesk/core/features.h"
#include "vesk/core/format.h"
#include "vesk/core/product.h"
#include "vesk/core/system_info.h"
#include "vesk/install/related_programs.h"
#include "vesk/window/property_sheet.h"
#include "vesk/window/timer.h"

namespace vesk {
namespace {

enum AgreementItem { AgreeId = 101, DisagreeId = 102, AgreementIntroId = 198, AgreementTextId = 199 };
enum ProgressItem { WaitTextId = 1001, InstallingTextId = 1002, ProgressBarId = 1003 };

constexpr wchar_t CancelQuestion[] =
    L"Dit zal uw Varnelo installatie annuleren. Ga terug naar de voorwaarden en probeer Varnelo.";
constexpr std::chrono::milliseconds FirstLook{2000};
constexpr std::chrono::milliseconds NextLook{200};
/// The buttons of a wizard sheet.
enum SheetButton { BackButtonId = 0x3023, NextButtonId = 0x3024, FinishButtonId = 0x3025 };

void ShowSheetButton(const NativeWindow& sheet, int id, bool shown) {
    ShowWindow(GetDlgItem(sheet.Handle(), id), shown ? SW_SHOW : SW_HIDE);
}

/// Asks the system to hold off a shutdown while the files are copied, where it knows how; true when asked.
bool BlockShutdown(HWND sheet, bool block) {
    const DynamicLibrary user = DynamicLibrary::System(L"user32.dll");
    if (!block) {
        const auto destroy = user.Find<BOOL WINAPI(HWND)>("ShutdownBlockReasonDestroy");
        return destroy && destroy(sheet);
    }
    const auto create = user.Find<BOOL WINAPI(HWND, LPCWSTR)>("ShutdownBlockReasonCreate");
    return create &&
           create(sheet, L"Installatie is bezig. Dit zal minder dan een minuut duren. Een ogenblik geduld...");
}

/// Every page takes the height that the optional-programs page needs for its rows.
SIZE PageSize(bool offersPrograms) {
    const bool older = !IsVistaOrLater() || IsRunningUnderWine();
    return {older ? 357 : 335, offersPrograms ? OptionalProgramsPage::HeightDlu() : 167};
}

}  // namespace

bool ConfirmSetupCancel(HWND owner, const WideString& stayText, const WideString& text) {
    const MessageBoxButton buttons[] = {{IDYES, L"Niet Installeren"}, {IDNO, stayText}};
    return ShowMessageBox(MB_ICONQUESTION, owner, text, L"Setup Afsluiten", buttons, IDNO) == IDYES;
}

class InstallWizard::AgreementPage : public WizardPageDialog {
public:
    AgreementPage(InstallWizard& wizard, bool first) : wizard_(wizard), first_(first) { SetHasHelp(false); }

    void OnInit() override {
        CreateLabel(AgreementIntroId,
                    L"Bedankt voor het installeren van Varnelo. Om te beginnen moet u de volgende "
                    L"Licentieovereenkomst accepteren. U moet de voorwaarden van deze overeenkomst accepteren voordat "
                    L"u doorgaat met de installatie.");
        CreateEdit(AgreementTextId, WideString(wizard_.product_.agreement),
                   ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL);
        CreateRadioButton(AgreeId, L"Ik ga &akkoord met deze voorwaarden", WS_GROUP);
        CreateRadioButton(DisagreeId, L"Ik ga niet akkoord met deze voorwaarden");
        CheckDlgItem(AgreeId, true);
        FocusDlgItem(AgreeId);
        OnClick(AgreeId, [this] { UpdateControls(); });
        OnClick(DisagreeId, [this] { UpdateControls(); });
        LayoutBox& column = Layout().AddColumnBox();
        column.AddText(AgreementIntroId, 60);
        column.AddVerticalSpace(DluToPixelsY(7));
        column.AddArea(AgreementTextId, {60, 5});
        column.AddVerticalSpace(DluToPixelsY(7));
        column.AddCheckBox(AgreeId);
        column.AddCheckBox(DisagreeId);
        UpdateLayout();
        if (first_) TakeOverInstanceWindow(*this, wizard_.instanceWindow_);
    }

    void OnSetActive() override {
        UpdateControls();
        // The setup may have been started from a window that keeps the foreground. Under Wine the key that this
        // presses would reach the display's other programs.
        if (IsVistaOrLater() && !IsRunningUnderWine() && !std::exchange(shown_, true)) Sheet().ForceForeground();
    }

    void UpdateControls() override {
        const bool agreed = IsDlgItemChecked(AgreeId);
        SetWizardButtons(agreed ? PSWIZB_NEXT : PSWIZB_FINISH);
        if (IsVistaOrLater()) {
            // The choice of the radio buttons is the only way on or out.
            ShowSheetButton(Sheet(), IDCANCEL, false);
            ShowSheetButton(Sheet(), BackButtonId, false);
            SetDlgItemTextW(Sheet().Handle(), NextButtonId, L"    Volgende >    ");
        } else {
            NativeWindow(GetDlgItem(Sheet().Handle(), IDCANCEL)).Enable(!agreed);
        }
    }

    bool OnOK() override {
        if (!IsDlgItemChecked(AgreeId)) {
            if (ConfirmSetupCancel(Sheet().Handle(), L"Terug", CancelQuestion)) {
                // Finish with nothing started: the run ends as cancelled.
                return true;
            }
            return false;
        }
        if (!wizard_.prepare_(Sheet().Handle()) || !wizard_.thread_.Start()) {
            PostMessageW(Sheet().Handle(), PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
            return false;
        }
        wizard_.started_ = true;
        return true;
    }

    bool OnCancel() override {
        // Escape alone does not close the setup.
        if (GetAsyncKeyState(VK_ESCAPE) & 0x8000) return false;
        return wizard_.started_ || ConfirmSetupCancel(Sheet().Handle(), L"Terug", CancelQuestion);
    }

private:
    InstallWizard& wizard_;
    bool first_;
    bool shown_ = false;
};

class InstallWizard::ProgressPage : public WizardPageDialog {
public:
    explicit ProgressPage(InstallWizard& wizard) : wizard_(wizard) { SetHasHelp(false); }

    void OnInit() override {
        CreateLabel(WaitTextId,
                    IsFeatureOn(Feature::Instquick) ? L"Dit zal niet lang duren..." : L"Een ogenblik geduld...");
        CreateLabel(InstallingTextId, L"Varnelo is aan het installeren en is binnenkort klaar voor gebruik.");
        const NativeWindow bar = CreateChildControl(ProgressBarId, PROGRESS_CLASSW, {}, WS_VISIBLE | PBS_MARQUEE);
        bar.Send(PBM_SETMARQUEE, TRUE, 100);
        LayoutBox& column = Layout().AddColumnBox();
        column.AddVerticalSpace(DluToPixelsY(7));
        column.AddText(WaitTextId, 60);
        column.AddVerticalSpace(DluToPixelsY(10));
        column.AddText(InstallingTextId, 60);
        column.AddVerticalSpace(DluToPixelsY(18));
        column.AddFixedControl(ProgressBarId, DluToPixelsX(300), DluToPixelsY(12));
        UpdateLayout();
        SetWizardCancelText(L"Annuleer");
        // Before the page shows, so that neither Back nor Finish can be pressed while the files are copied.
        SetWizardButtons(PSWIZB_DISABLEDFINISH);
    }

    void OnSetActive() override {
        NativeWindow(GetDlgItem(Sheet().Handle(), IDCANCEL)).Enable(false);
        if (IsVistaOrLater()) {
            // A shutdown now would leave a half-copied installation.
            endSession_ += OnMessage(WM_QUERYENDSESSION, [](WPARAM, LPARAM) -> LRESULT { return FALSE; });
            blocking_ = true;
            (void)BlockShutdown(Sheet().Handle(), true);
            for (const int id : {int{BackButtonId}, int{FinishButtonId}, int{IDCANCEL}}) {
                ShowSheetButton(Sheet(), id, false);
            }
        }
        timer_.StartOnce(FirstLook, [this] { Look(); });
    }

    void OnKillActive() override {
        if (!std::exchange(blocking_, false)) return;
        endSession_.Clear();
        (void)BlockShutdown(Sheet().Handle(), false);
    }

    bool OnCancel() override { return false; }

private:
    void Look() {
        if (wizard_.thread_.IsRunning()) return timer_.StartOnce(NextLook, [this] { Look(); });
        wizard_.result_ = wizard_.thread_.Status();
        ShowInstallError(wizard_.result_, Sheet().Handle());
        SetWizardButtons(PSWIZB_FINISH);
        Sheet().Send(PSM_PRESSBUTTON, PSBTN_FINISH);
    }

    InstallWizard& wizard_;
    Timer timer_;
    ScopedHandlers endSession_;
    bool blocking_ = false;
};

InstallWizard::InstallWizard(const InstalledProduct& product, InstallThread& thread, const InstallFolder&,
                             HWND instanceWindow)
    : product_(product), thread_(thread), instanceWindow_(instanceWindow) {}

InstallWizard::~InstallWizard() = default;

InstallStatus InstallWizard::Run(Prepare prepare) {
    prepare_ = std::move(prepare);
    // A user of another language is first offered that language's edition, where the build names its server.
    std::optional<InstallerLanguagePage> language;
    if (std::optional<LocalizedEdition> edition = FindLocalizedEdition(GetUserLanguageCode())) {
        language.emplace(std::move(*edition), instanceWindow_);
    }
    AgreementPage agreement(*this, !language);
    // Offered only when the programs can be fetched and one of them is missing; it lives as long as the sheet.
    const std::unique_ptr<OptionalProgramsPage> programs =
        IsFeatureOn(Feature::Relatedprogramsfree) ? CreateInstallerOptionalProgramsPage() : nullptr;
    ProgressPage progress(*this);
    const SIZE size = PageSize(programs != nullptr);
    WizardSheet sheet;
    if (language) sheet.AddWizardPage(*language, ProductName, {}, InstallerLanguagePage::Size);
    sheet.AddWizardPage(agreement, L"Licentieovereenkomst", L"Lees de voorwaarden voordat u Varnelo installeert.",
                        size);
    if (programs) {
        sheet.AddWizardPage(*programs, L"Optionele Programma's en Extra's",
                            L"Optionele nuttige programma`s en hulpprogramma`s", size);
    }
    sheet.AddWizardPage(progress, L"Varnelo installeren", {}, size);
    (void)sheet.Run(nullptr, Format(L"Installatie van %s v %s", ProductName, ProductVersion));
    if (started_) thread_.Wait();
    if (started_ && result_ == InstallStatus::Refused) result_ = thread_.Status();
    return started_ ? result_ : InstallStatus::Refused;
}

}  // namespace vesk
