#include "vesk/install/related_programs.h"

#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>
#include <atomic>

#include "vesk/controls/message_box.h"
#include "vesk/controls/progress_window.h"
#include "vesk/core/features.h"
#include "vesk/core/format.h"
#include "vesk/core/notify_window.h"
#include "vesk/core/path.h"
#include "vesk/core/product.h"
#include "vesk/core/settings.h"
#include "vesk/core/shell.h"
#include "vesk/core/system_info.h"
#include "vesk/core/worker_thread.h"
#include "vesk/graphics/gdi_objects.h"
#include "vesk/install/maker_servers.h"
#include "vesk/install/sibling_programs.h"
#include "vesk/window/dialog_background.h"
#include "vesk/window/message_loop.h"
#include "vesk/window/timer.h"

namespace vesk {
namespace {

constexpr size_t MaxOffered = 4;

enum Control {
    IntroId = 101,
    StatusId = 100,
    DetailId = 102,
    ProgressId = 103,
    SelectAllId = 110,
    FirstCheckId = 310,
    FirstNameId = 330,
    FirstDescriptionId = 340,
    FirstMakerId = 390,
};

constexpr wchar_t ExtrasTitle[] = L"Optionele Programma's en Extra's";
constexpr wchar_t IntroText[] =
    L"Deze opties zijn niet vereist voor de werking van Varnelo. Het zijn optionele extra's die Varnelo kunnen "
    L"aanvullen en extra functionaliteit bieden.\r\n\r\nSelecteer de tools die u wilt gebruiken:";

bool IsCurrentOnly(const SuiteProduct& product) {
    return product.webPath.starts_with(L'+');
}

/// The program's page: on the maker's second web site for a program of the current brand, else on the main one;
/// empty when the build names no such site.
WideString ProgramPageAddress(const SuiteProduct& row) {
    const MakerServers& servers = CurrentMakerServers();
    const WideString& host = IsCurrentOnly(row) ? servers.secondWebHost : servers.webHost;
    if (host.empty()) return {};
    return Format(L"https://%s/%s", host, IsCurrentOnly(row) ? row.webPath.substr(1) : row.webPath);
}

int Margin() {
    return IsVistaOrLater() && !IsRunningUnderWine() ? 0 : 22;
}

/// Paints a dialog and its labels on white.
void PaintOnWhite(DialogBackground& background, Window& window) {
    background.Attach(window);
    background.SetBrush(static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
}

}  // namespace

/// The rows on offer as check boxes with name, maker and description, on a page or in the reminder dialog.
class OfferedRelatedRows {
public:
    void Create(Window& window, int width, bool showMaker) {
        offered_ = OfferedRelatedPrograms();
        const std::vector<const SuiteProduct*> table = RelatedPrograms();
        const int margin = Margin();
        window.CreateLabel(IntroId, IntroText);
        window.MoveDlgItemDlu(IntroId, {margin, 0, width - margin, 36});
        window.CreateCheckBox(SelectAllId, L"Selecteer Alles");
        window.MoveDlgItemDlu(SelectAllId, {margin, 40, 100, 10});
        bold_ = CreateDialogFontOffset(window.Handle(), 0, true);
        for (size_t k = 0; k < offered_.size(); ++k) {
            const SuiteProduct& row = *table[offered_[k]];
            const int y = 57 + 37 * static_cast<int>(k);
            const ItemId check = FirstCheckId + static_cast<int>(k);
            window.CreateCheckBox(check, {});
            window.MoveDlgItemDlu(check, {margin, y + 6, 10, 8});
            const WideString name(row.relatedName.empty() ? row.displayName : row.relatedName);
            window.CreateLabel(FirstNameId + static_cast<int>(k), name, SS_LEFT | SS_NOPREFIX);
            window.Item(FirstNameId + static_cast<int>(k)).SetFont(bold_.get());
            window.MoveDlgItemDlu(FirstNameId + static_cast<int>(k), {margin + 14, y, width - margin - 14, 10});
            if (showMaker) {
                const int nameWidth = window.MeasureDlgItemTextWidth(FirstNameId + static_cast<int>(k));
                window.CreateLabel(FirstMakerId + static_cast<int>(k), L"door Orvik Software");
                const ItemRect nameRect = window.GetDlgItemRect(FirstNameId + static_cast<int>(k));
                window.SetDlgItemPos(FirstNameId + static_cast<int>(k),
                                     {nameRect.x, nameRect.y, nameWidth, nameRect.height});
                window.SetDlgItemPos(FirstMakerId + static_cast<int>(k),
                                     {nameRect.x + nameWidth + window.DluToPixelsX(4), nameRect.y,
                                      window.DluToPixelsX(100), nameRect.height});
            }
            window.CreateLabel(FirstDescriptionId + static_cast<int>(k), WideString(row.description),
                               SS_LEFT | SS_NOPREFIX);
            window.MoveDlgItemDlu(FirstDescriptionId + static_cast<int>(k),
                                  {margin + 14, y + 12, width - margin - 14, 22});
        }
        window.ShowDlgItem(SelectAllId, offered_.size() > 1);
    }

    size_t Count() const { return offered_.size(); }
    size_t CheckedCount(const Window& window) const {
        size_t checked = 0;
        for (size_t k = 0; k < offered_.size(); ++k)
            checked += window.IsDlgItemChecked(FirstCheckId + static_cast<int>(k));
        return checked;
    }

    void SyncSelectAll(const Window& window) const {
        window.CheckDlgItem(SelectAllId, !offered_.empty() && CheckedCount(window) == offered_.size());
    }

    void CheckAll(const Window& window, bool checked) const {
        for (size_t k = 0; k < offered_.size(); ++k) window.CheckDlgItem(FirstCheckId + static_cast<int>(k), checked);
    }

    /// Records the checked rows in the chosen mask; true when any is.
    bool Choose(const Window& window) const {
        bool any = false;
        for (size_t k = 0; k < offered_.size(); ++k) {
            if (window.IsDlgItemChecked(FirstCheckId + static_cast<int>(k))) {
                ChosenRelatedPrograms() |= uint32_t{1} << offered_[k];
                any = true;
            }
        }
        return any;
    }

    /// A press beside a row's check box toggles it.
    bool ToggleAt(const Window& window, POINT point) const {
        for (size_t k = 0; k < offered_.size(); ++k) {
            const ItemRect box = window.GetDlgItemRect(FirstCheckId + static_cast<int>(k));
            const RECT area = {box.x + window.DluToPixelsX(10), box.y - window.DluToPixelsY(10),
                               window.DluToPixelsX(300), box.y + window.DluToPixelsY(28)};
            if (PtInRect(&area, point)) {
                const ItemId id = FirstCheckId + static_cast<int>(k);
                window.CheckDlgItem(id, !window.IsDlgItemChecked(id));
                return true;
            }
        }
        return false;
    }

private:
    std::vector<size_t> offered_;
    UniqueFont bold_;
};

namespace {

/// Installs the chosen rows, asking once whether to retry a failed download.
class InstallingRelatedPage : public WizardPageDialog {
public:
    void OnInit() override {
        CreateLabel(StatusId, {});
        CreateLabel(DetailId, {});
        CreateChildControl(ProgressId, PROGRESS_CLASSW, {}, WS_VISIBLE);
        MoveDlgItemDlu(StatusId, {Margin(), 20, 280, 10});
        MoveDlgItemDlu(DetailId, {Margin(), 34, 280, 10});
        MoveDlgItemDlu(ProgressId, {Margin(), 50, 280, 12});
        task_.emplace(*this, ProgressId, std::vector<ItemId>{StatusId, DetailId});
    }

    void OnSetActive() override {
        start_.StartOnce(std::chrono::milliseconds(0), [this] { InstallChosen(); });
    }

private:
    void InstallChosen() {
        const DWORD buttons = WizardButtons();
        SetWizardButtons(0);
        const std::vector<const SuiteProduct*> table = RelatedPrograms();
        bool installedAny = false;
        std::optional<bool> retry;
        bool pageOpened = false;
        for (size_t i = 0; i < table.size() && i < 32; ++i) {
            if (!(ChosenRelatedPrograms() & (uint32_t{1} << i))) continue;
            const SuiteProduct& row = *table[i];
            TaskResult result = Install(row);
            if (result == TaskResult::Failed) {
                if (!retry) {
                    retry = AskYesNo(Handle(), FailedText(row), L"Onderdeel Download Mislukt", L"Probeer Opnieuw",
                                     L"Overslaan");
                }
                if (*retry) result = Install(row);
            }
            if (result == TaskResult::Done) {
                installedAny = true;
            } else if (result == TaskResult::Failed) {
                if (!pageOpened && !ProgramPageAddress(row).empty()) {
                    pageOpened = true;
                    ShowErrorMessage(Handle(),
                                     FailedText(row) +
                                         L"\r\n\r\nDe website zal nu worden geopend waar u het handmatig "
                                         L"kunt downloaden.",
                                     L"Onderdeel Download Mislukt");
                    OpenWithShell(ProgramPageAddress(row));
                }
            } else {
                break;
            }
        }
        if (installedAny) (void)task_->Sleep(1'500);
        SetWizardButtons(buttons);
        Sheet().Post(PSM_PRESSBUTTON, buttons & PSWIZB_NEXT ? PSBTN_NEXT : PSBTN_FINISH);
    }

    TaskResult Install(const SuiteProduct& row) {
        return InstallSuiteProgram(*task_, {}, row.installerId, row.key, IsCurrentOnly(row), L"rp");
    }

    static WideString FailedText(const SuiteProduct& row) {
        return Format(
            L"Automatische download van het installatie op aanvraag onderdeel \"%s\" is mislukt.\r\n"
            L"Uw firewall heeft mogelijk automatische verbindingen geblokkeerd.",
            row.relatedName.empty() ? row.displayName : row.relatedName);
    }

    std::optional<DialogTaskContext> task_;
    Timer start_;
};

void RunInstallingWizard(HWND owner, WizardSheet& sheet, InstallingRelatedPage& page) {
    sheet.AddWizardPage(page, L"Gerelateerde Programma?`s Installeren",
                        L"Wacht totdat de setup de gerelateerde programma`?s heeft geïnstalleerd op uw computer.",
                        {335, 167});
    (void)sheet.Run(owner, ExtrasTitle);
}

/// The reminder for a user who skipped the offer at installation.
class OptionalExtrasDialog : public Dialog {
public:
    OptionalExtrasDialog() : neverAgain_(ReadRelatedRuns() < 0) {}

    enum { LaterId = 123, NoId = 124, LineId = 125 };

    void OnInit() override {
        PaintOnWhite(background_, *this);
        SetText(L"Optionele Extra's voor Varnelo");
        rows_.Create(*this, 320, !IsFeatureOn(Feature::NoExtrasMaker));
        const int bottom = 57 + 37 * static_cast<int>(rows_.Count());
        CreateChildControl(LineId, L"STATIC", {}, WS_VISIBLE | SS_ETCHEDHORZ);
        MoveDlgItemDlu(LineId, {0, bottom, 340, 1});
        CreateButton(LaterId, L"Later");
        CreateButton(NoId, L"Nee");
        CreateButton(IDOK, L"OK", BS_DEFPUSHBUTTON);
        MoveDlgItemDlu(LaterId, {Margin() + 160, bottom + 7, 50, 14});
        MoveDlgItemDlu(NoId, {Margin() + 214, bottom + 7, 50, 14});
        MoveDlgItemDlu(IDOK, {Margin() + 268, bottom + 7, 50, 14});
        OnClick(SelectAllId, [this] { rows_.CheckAll(*this, IsDlgItemChecked(SelectAllId)); });
        OnClick(LaterId, [this] { Cancel(); });
        OnClick(NoId, [this] {
            neverAgain_ = true;
            WriteRelatedRuns(-1);
            Cancel();
        });
        OnMessage(WM_LBUTTONDOWN, [this](WPARAM, LPARAM lParam) -> LRESULT {
            if (rows_.ToggleAt(*this, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)})) UpdateControls();
            return 0;
        });
        const HWND window = Handle();
        SetWindowPos(window, nullptr, 0, 0, DluToPixelsX(Margin() + 330), DluToPixelsY(bottom + 50),
                     SWP_NOMOVE | SWP_NOZORDER);
    }

    void UpdateControls() override {
        rows_.SyncSelectAll(*this);
        const bool any = rows_.CheckedCount(*this) > 0;
        EnableDlgItems({LaterId, NoId}, !any);
        EnableDlgItem(IDOK, any);
    }

    bool OnCancel() override {
        if (!neverAgain_) WriteRelatedRuns(0);
        return true;
    }

    bool OnOK() override {
        WriteRelatedRuns(-1);
        if (rows_.Choose(*this)) {
            WizardSheet sheet;
            InstallingRelatedPage page;
            RunInstallingWizard(Handle(), sheet, page);
        }
        return true;
    }

private:
    OfferedRelatedRows rows_;
    bool neverAgain_;
    DialogBackground background_;
};

/// Invites the user to try the programs that were installed for them.
class TryRelatedProgramsDialog : public Dialog {
public:
    /// `shown` holds the dialog's window while it is open, so that another thread can close it.
    explicit TryRelatedProgramsDialog(std::atomic<HWND>& shown) : shown_(shown) {}

    void OnInit() override {
        shown_ = Handle();
        PaintOnWhite(background_, *this);
        SetText(ExtrasTitle);
        CreateLabel(IntroId,
                    L"Dit zijn de programma's en de extra's die u hebt geselecteerd om te installeren met "
                    L"Varnelo Dovevirorazedozerivid.\r\nKlik op een toepassing om het nu te proberen.");
        MoveDlgItemDlu(IntroId, {10, 7, 346, 16});
        bold_ = CreateDialogFontOffset(Handle(), 0, true);
        const std::vector<const SuiteProduct*> table = RelatedPrograms();
        int y = 37;
        for (size_t i = 0; i < table.size() && i < 32; ++i) {
            if (!(ChosenRelatedPrograms() & (uint32_t{1} << i))) continue;
            const int k = static_cast<int>(listed_.size());
            listed_.push_back(table[i]);
            CreateLabel(FirstNameId + k,
                        WideString(table[i]->relatedName.empty() ? table[i]->displayName : table[i]->relatedName),
                        SS_LEFT | SS_NOPREFIX | SS_NOTIFY);
            Item(FirstNameId + k).SetFont(bold_.get());
            MoveDlgItemDlu(FirstNameId + k, {10, y, 336, 10});
            CreateLabel(FirstDescriptionId + k, WideString(table[i]->description), SS_LEFT | SS_NOPREFIX | SS_NOTIFY);
            MoveDlgItemDlu(FirstDescriptionId + k, {10, y + 12, 336, 16});
            y += 40;
        }
        OnMessage(WM_SETCURSOR, [this](WPARAM, LPARAM) -> LRESULT {
            if (!RowUnderCursor()) return FALSE;
            SetCursor(LoadCursorW(nullptr, IDC_HAND));
            return TRUE;
        });
        const auto click = [this] {
            if (const std::optional<size_t> row = RowUnderCursor()) Start(*listed_[*row]);
        };
        OnMessage(WM_LBUTTONDOWN, [click](WPARAM, LPARAM) -> LRESULT {
            click();
            return 0;
        });
        for (size_t k = 0; k < listed_.size(); ++k) {
            for (const ItemId id : {FirstNameId + static_cast<int>(k), FirstDescriptionId + static_cast<int>(k)}) {
                OnControl(id, STN_CLICKED, click);
            }
        }
        CreateChildControl(4000, L"STATIC", {}, WS_VISIBLE | SS_ETCHEDHORZ);
        MoveDlgItemDlu(4000, {0, y, 356, 1});
        if (listed_.size() > 1) {
            CreateButton(IDOK, L"Voer alles uit", BS_DEFPUSHBUTTON);
            MoveDlgItemDlu(IDOK, {7, y + 7, 52, 14});
        }
        CreateButton(IDCANCEL, L"Sluit");
        MoveDlgItemDlu(IDCANCEL, {297, y + 7, 52, 14});
        RECT frame = {0, 0, DluToPixelsX(356), DluToPixelsY(y + 27)};
        AdjustWindowRectEx(&frame, GetWindowLongW(Handle(), GWL_STYLE), FALSE, GetWindowLongW(Handle(), GWL_EXSTYLE));
        SetWindowPos(Handle(), nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                     SWP_NOMOVE | SWP_NOZORDER);
    }

    bool OnOK() override {
        for (const SuiteProduct* row : listed_) Start(*row);
        return true;
    }

    void OnDestroy() override { shown_ = nullptr; }

private:
    /// A listed program whose name or description lies under the pointer: from the name's left edge to 346 dialog
    /// units, from its top to 28 units below.
    std::optional<size_t> RowUnderCursor() const {
        POINT point{};
        GetCursorPos(&point);
        ScreenToClient(Handle(), &point);
        for (size_t k = 0; k < listed_.size(); ++k) {
            const ItemRect name = GetDlgItemRect(FirstNameId + static_cast<int>(k));
            const RECT area = {name.x, name.y, DluToPixelsX(346), name.y + DluToPixelsY(28)};
            if (PtInRect(&area, point)) return k;
        }
        return std::nullopt;
    }

    static void Start(const SuiteProduct& row) {
        const HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        PlainTaskContext quiet;
        const SiblingRunRequest request{
            {},    WideString(row.key), {}, WideString(row.installerId), WideString(row.displayName),
            false, IsCurrentOnly(row)};
        (void)RunSibling(request, quiet);
        SetCursor(previous);
    }

    std::atomic<HWND>& shown_;
    std::vector<const SuiteProduct*> listed_;
    UniqueFont bold_;
    DialogBackground background_;
};

constexpr UINT TrayMessage = WM_APP + 0x67;
constexpr UINT TrayIconId = 24;
enum TrayCommand { ShowListCommand = 1007, CloseCommand = 801 };

/// The background install: an icon in the notification area, the installs on a thread of their own, and reminders.
class RelatedInstaller : public Dialog {
public:
    RelatedInstaller() : showNow_(MakeEvent(EventReset::Manual)) {}

    void OnInit() override {
        SetText(L"Related Install Tray");
        NOTIFYICONDATAW icon = IconData();
        icon.uFlags = NIF_ICON | NIF_MESSAGE | NIF_TIP;
        icon.uCallbackMessage = TrayMessage;
        icon.hIcon =
            static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1), IMAGE_ICON, 16, 16, 0));
        wcsncpy_s(icon.szTip, L"Varnelo Dovevirorazedozerivid Installatieprograma", _TRUNCATE);
        Shell_NotifyIconW(NIM_ADD, &icon);
        OnMessage(TrayMessage, [this](WPARAM, LPARAM lParam) -> LRESULT {
            if (LOWORD(lParam) == WM_CONTEXTMENU || LOWORD(lParam) == WM_RBUTTONUP) ShowMenu();
            if (LOWORD(lParam) == NIN_BALLOONUSERCLICK) SetEvent(showNow_.get());
            return 0;
        });
        OnClick(ShowListCommand, [this] { SetEvent(showNow_.get()); });
        OnClick(CloseCommand, [this] { Cancel(); });
        start_.StartOnce(std::chrono::milliseconds(0), [this] {
            if (!thread_.Start()) Cancel();
        });
    }

    void OnDestroy() override {
        NOTIFYICONDATAW icon = IconData();
        Shell_NotifyIconW(NIM_DELETE, &icon);
        start_.Stop();
        thread_.RequestStop();
        // The list runs its own loop on the thread.
        if (const HWND list = list_.load()) PostMessageW(list, WM_COMMAND, IDCANCEL, 0);
        thread_.Stop();
    }

private:
    NOTIFYICONDATAW IconData() const {
        NOTIFYICONDATAW icon{};
        icon.cbSize = sizeof(icon);
        icon.hWnd = Handle();
        icon.uID = TrayIconId;
        return icon;
    }

    void ShowMenu() {
        const HMENU menu = CreatePopupMenu();
        if (installed_) {
            AppendMenuW(menu, MF_STRING, ShowListCommand, L"&Installeer Optionele Tools en Extra's...");
            SetMenuDefaultItem(menu, ShowListCommand, FALSE);
        } else {
            AppendMenuW(menu, MF_STRING | MF_GRAYED, ShowListCommand,
                        L"Wachten op gerelateerde programma's om te installeren");
        }
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuW(menu, MF_STRING, CloseCommand, L"Sluit");
        if (!installed_) SetMenuDefaultItem(menu, CloseCommand, FALSE);
        POINT point{};
        GetCursorPos(&point);
        SetForegroundWindow(Handle());
        TrackPopupMenu(menu, TPM_RIGHTBUTTON, point.x, point.y, 0, Handle(), nullptr);
        DestroyMenu(menu);
    }

    void ShowBalloon() const {
        NOTIFYICONDATAW icon = IconData();
        icon.uFlags = NIF_INFO;
        icon.uTimeout = 15'000;
        wcsncpy_s(icon.szInfo,
                  L"Uw gerelateerde programma`s en extra`s zijn geïnstalleerd en zijn klaar om te proberen. Klik hier.",
                  _TRUNCATE);
        Shell_NotifyIconW(NIM_MODIFY, &icon);
    }

    void Run(TaskContext& task) noexcept {
        SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_LOWEST);
        const std::vector<const SuiteProduct*> table = RelatedPrograms();
        for (size_t i = 0; i < table.size() && i < 32 && !task.IsCancelled(); ++i) {
            if (!(ChosenRelatedPrograms() & (uint32_t{1} << i))) continue;
            const SuiteProduct& row = *table[i];
            const TaskResult result =
                InstallSuiteProgram(task, {}, row.installerId, row.key, IsCurrentOnly(row), L"rp");
            if (result == TaskResult::Done) installed_ = true;
            if (result == TaskResult::Cancelled) break;
        }
        SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_NORMAL);
        if (installed_) {
            // Reminders after 10, 30, 70, 150 and 240 minutes, then the list at once.
            for (DWORD wait = 600'000;;) {
                if (task.WaitForHandle(showNow_.get(), wait) != WaitResult::TimedOut) break;
                ShowBalloon();
                if (wait == 5'400'000) break;
                wait = wait < 4'800'000 ? wait * 2 : 5'400'000;
            }
            if (!task.IsCancelled()) {
                TryRelatedProgramsDialog list(list_);
                (void)list.DoModal(
                    nullptr, DialogTemplate(DialogShape{
                                 WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, {356, 100}, ExtrasTitle}));
            }
        }
        Post(WM_COMMAND, IDCANCEL);
    }

    UniqueKernelHandle showNow_;
    std::atomic<bool> installed_ = false;
    std::atomic<HWND> list_ = nullptr;
    Timer start_;
    WorkerThread thread_{"RlIn", [this](TaskContext& task) { Run(task); }};
};

}  // namespace

std::vector<const SuiteProduct*> RelatedPrograms() {
    std::vector<const SuiteProduct*> table;
    for (const SuiteProduct& product : CurrentSuiteCatalogue().products) {
        if (product.related) table.push_back(&product);
    }
    return table;
}

namespace {

bool RunsOnThisSystem(const SuiteProduct& product) {
    return !product.only64Bit || sizeof(void*) == 8 || IsWow64();
}

}  // namespace

int CountMissingRelatedPrograms() {
    int missing = 0;
    for (const SuiteProduct* row : RelatedPrograms()) {
        if (missing == static_cast<int>(MaxOffered)) break;
        if (RunsOnThisSystem(*row) && !IsSuiteProgramInstalled(row->key, IsCurrentOnly(*row))) ++missing;
    }
    return missing;
}

std::vector<size_t> OfferedRelatedPrograms() {
    std::vector<size_t> offered;
    const std::vector<const SuiteProduct*> table = RelatedPrograms();
    // Nothing is offered that could not be fetched.
    if (!CurrentMakerServers().HasComponentServer()) return offered;
    for (size_t i = 0; i < table.size() && offered.size() < MaxOffered; ++i) {
        const SuiteProduct& row = *table[i];
        if (RunsOnThisSystem(row) && !IsSuiteProgramInstalled(row.key, IsCurrentOnly(row)) &&
            (!row.administratorsOnly || IsUserAnAdministrator())) {
            offered.push_back(i);
        }
    }
    return offered;
}

uint32_t& ChosenRelatedPrograms() {
    static uint32_t chosen = 0;
    return chosen;
}

int ReadRelatedRuns() {
    return SettingsKey::Machine(sections::Settings).ReadInt(L"RelatedRuns", 0);
}

void WriteRelatedRuns(int runs) {
    SettingsKey::Machine(sections::Settings).WriteInt(L"RelatedRuns", runs);
}

int OptionalProgramsPage::HeightDlu() {
    return OfferedRelatedPrograms().size() == MaxOffered ? 202 : 167;
}

OptionalProgramsPage::OptionalProgramsPage(bool inInstaller)
    : inInstaller_(inInstaller), rows_(std::make_unique<OfferedRelatedRows>()) {}

OptionalProgramsPage::~OptionalProgramsPage() = default;

void OptionalProgramsPage::OnInit() {
    OfferedRelatedRows& rows = *rows_;
    rows.Create(*this, 320, true);
    OnClick(SelectAllId, [this] { (*rows_).CheckAll(*this, IsDlgItemChecked(SelectAllId)); });
    if (inInstaller_) SetWizardCancelText(rows.Count() == 1 ? L"Overslaan" : L"Alles Overslaan");
}

void OptionalProgramsPage::OnSetActive() {
    skipped_ = false;
    if (inInstaller_) {
        SetWizardButtons(WizardButtons() | PSWIZB_NEXT);
        DisableWizardBack();
    }
}

void OptionalProgramsPage::UpdateControls() {
    const OfferedRelatedRows& rows = *rows_;
    rows.SyncSelectAll(*this);
    if (!inInstaller_) {
        const bool any = rows.CheckedCount(*this) > 0;
        SetWizardButtons(any ? PSWIZB_NEXT : 0);
    }
}

bool OptionalProgramsPage::OnOK() {
    WriteRelatedRuns(skipped_ ? 0 : -1);
    if (!skipped_) (void)(*rows_).Choose(*this);
    return true;
}

bool OptionalProgramsPage::OnCancel() {
    if (!inInstaller_) return true;
    // In the installation the button skips the offer and goes on.
    if (GetKeyState(VK_ESCAPE) < 0) return false;
    (*rows_).CheckAll(*this, false);
    CheckDlgItem(SelectAllId, false);
    skipped_ = true;
    Sheet().Post(PSM_PRESSBUTTON, PSBTN_NEXT);
    return false;
}

LRESULT OptionalProgramsPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_LBUTTONDOWN && (*rows_).ToggleAt(*this, {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)})) {
        UpdateControls();
        return 0;
    }
    return WizardPageDialog::WindowProc(message, wParam, lParam);
}

std::unique_ptr<OptionalProgramsPage> CreateInstallerOptionalProgramsPage() {
    if (OfferedRelatedPrograms().empty()) return nullptr;
    return std::make_unique<OptionalProgramsPage>(true);
}

void StartRelatedInstallProcess(const WideString& installedExecutable) {
    if (ChosenRelatedPrograms() == 0) return;
    const WideString parameters = Format(L"-installrelated %x", ChosenRelatedPrograms());
    // In its own folder, as the process may outlive the setup program's temporary folder by hours.
    const WideString folder = GetFolderPart(installedExecutable);
    ShellExecuteW(nullptr, L"open", installedExecutable.c_str(), parameters.c_str(), folder.c_str(), SW_SHOWNORMAL);
}

void RunRelatedProgramsWizard(HWND owner) {
    ChosenRelatedPrograms() = 0;
    OptionalProgramsPage choose(false);
    InstallingRelatedPage installing;
    const int wide = IsVistaOrLater() && !IsRunningUnderWine() ? 335 : 357;
    WizardSheet sheet;
    sheet.AddWizardPage(choose, ExtrasTitle, L"Optionele nuttige programma`s en hulpprogramma`s",
                        {wide, OptionalProgramsPage::HeightDlu()});
    sheet.AddWizardPage(installing, L"Gerelateerde Programma?`s Installeren",
                        L"Wacht totdat de setup de gerelateerde programma`?s heeft geïnstalleerd op uw computer.",
                        {wide, OptionalProgramsPage::HeightDlu()});
    (void)sheet.Run(owner, ExtrasTitle);
}

void ShowOptionalExtrasDialog(HWND owner) {
    if (OfferedRelatedPrograms().empty()) return;
    OptionalExtrasDialog dialog;
    (void)dialog.DoModal(
        owner,
        DialogTemplate(DialogShape{
            WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, {360, 240}, L"Optionele Extra's voor Varnelo"}));
}

uint32_t ParseRelatedMask(std::wstring_view argument) {
    uint32_t mask = 0;
    for (const wchar_t c : argument) {
        int digit = -1;
        if (c >= L'0' && c <= L'9') digit = c - L'0';
        if (c >= L'a' && c <= L'f') digit = c - L'a' + 10;
        if (c >= L'A' && c <= L'F') digit = c - L'A' + 10;
        if (digit < 0) break;
        mask = (mask << 4) | static_cast<uint32_t>(digit);
    }
    return mask;
}

}  // namespace vesk

namespace vesk {

int RunRelatedInstall(const WideString& argument) {
    ChosenRelatedPrograms() = ParseRelatedMask(argument);
    if (ChosenRelatedPrograms() == 0) return 0;
    RelatedInstaller installer;
    if (!installer.CreateModelessPopup(nullptr)) return 1;
    // An installation or uninstallation finds this process by the window, and closes it before it begins.
    const HWND shown = installer.Handle();
    const HiddenWindow chain(InstanceChainClass, ProductName, HiddenWindow::Kind::TopLevel,
                             [shown](UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
                                 if (message != WM_CLOSE) return std::nullopt;
                                 PostMessageW(shown, WM_COMMAND, IDCANCEL, 0);
                                 return 0;
                             });
    SetWindowLongPtrW(chain.Handle(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(shown));
    RunDialogLoop(installer);
    return 0;
}

}  // namespace vesk
