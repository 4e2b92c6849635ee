#include <shellapi.h>

#include <algorithm>

#include "vesk/controls/labels.h"
#include "vesk/controls/message_box.h"
#include "vesk/controls/progress_window.h"
#include "vesk/core/format.h"
#include "vesk/core/process.h"
#include "vesk/core/product.h"
#include "vesk/core/shell.h"
#include "vesk/install/component_install.h"
#include "vesk/install/maker_servers.h"
#include "vesk/install/sibling_programs.h"
#include "vesk/install/suite_launcher.h"
#include "vesk/install/suite_options.h"
#include "vesk/install/suite_shell.h"
#include "vesk/window/dialog.h"
#include "vesk/window/dialog_background.h"

namespace vesk {
namespace {

constexpr DWORD OtherInstallWaitMs = 600'000;
constexpr DWORD RegistrationPollMs = 125;
constexpr int RegistrationPolls = 961;

enum Control { TextId = 101, WhyId = 102, AboutId = 103 };

/// Asks whether to install a program that the user's file or shortcut needs.
class OnDemandToolDialog : public Dialog {
public:
    OnDemandToolDialog(std::wstring_view name, WideString page) : name_(name), page_(std::move(page)) {}

    void OnInit() override {
        SetText(L"Onderdeel Installatie op aanvraag");
        CreateLabel(TextId,
                    Format(L"De tool installatie op aanvraag (%s) is vereist voor deze bewerking.\r\n\r\nHet "
                           L"onderdeel, wanneer uitgepakt, zal een extra 0.003GB gebruiken en duurt ongeveer 20s om "
                           L"uit te voeren.\r\n\r\nAls u onderdelen wilt beheren of verwijderen kunt u het item "
                           L"Programma's Toevoegen Verwijderen van het configuratiescherm gebruiken.",
                           name_));
        const bool hasSite = !Hosts().web.empty();
        CreateLabel(WhyId, L"Waarom zie ik dit?");
        CreateLabel(AboutId, Format(L"Over %s", name_));
        ShowDlgItems({WhyId, AboutId}, hasSite);
        HyperlinkControl(*this, WhyId, Format(L"https://%s/kb/10271.html", Hosts().web));
        HyperlinkControl(*this, AboutId, page_);
        CreateButton(IDOK, Format(L"%s Uitvoeren", name_), BS_DEFPUSHBUTTON);
        CreateButton(IDCANCEL, L"Annuleer");
        // The buttons stand on a band of their own, set off by a light line.
        const int band = DluToPixelsY(ButtonBandDlu);
        AttachThemedBackground(*this, [band](DeviceContext& dc) {
            const RECT area = dc.PaintRect();
            dc.FillPaintRect(GetSysColor(COLOR_WINDOW));
            dc.FillRect(GetSysColor(COLOR_BTNFACE), {area.left, area.bottom - band, area.right, area.bottom});
            dc.FillRect(RGB(200, 200, 200), {area.left, area.bottom - band, area.right, area.bottom - band + 1});
        });
        Layout().AddText(TextId, 60);
        if (hasSite) {
            Layout().NewRow();
            Layout().AddBox().AddLabel(WhyId).AddHorizontalSpace(DluToPixelsX(20)).AddLabel(AboutId).AddStretch();
        }
        FitToLayout(DluToPixelsX(260));
    }

    /// A long program name makes the default button wider than the standard ones; it keeps its gap to "Annuleer".
    void LayoutAt(const ItemRect& area) override {
        Dialog::LayoutAt(area);
        const ItemRect cancel = GetDlgItemRect(IDCANCEL);
        const ItemRect run = GetDlgItemRect(IDOK);
        const int width = std::max({run.width, DluToPixelsX(50), MeasureButtonWidth(IDOK)});
        SetDlgItemPos(IDOK, {cancel.x - DluToPixelsX(4) - width, run.y, width, run.height});
    }

private:
    /// The gap above the buttons, the buttons and the margin below them.
    static constexpr int ButtonBandDlu = 4 + 14 + 7;

    WideString name_;
    WideString page_;
};

/// The shell's picture of a download, at the size of a window icon.
UniqueIcon LoadShellDownloadIcon() {
    constexpr int ShellDownloadIcon = 20;
    constexpr int Size = 32;
    const HMODULE shell = GetModuleHandleW(L"shell32.dll");
    return UniqueIcon(static_cast<HICON>(
        shell ? LoadImageW(shell, MAKEINTRESOURCEW(ShellDownloadIcon), IMAGE_ICON, Size, Size, 0) : nullptr));
}

struct ExtFindRequest {
    WideString key;
    WideString file;
};

std::optional<ExtFindRequest> ReadRequest(const StringList& arguments) {
    if (arguments.size() < 3 || !IsSafeExtFindKey(arguments[2])) {
        return std::nullopt;
    }
    return ExtFindRequest{arguments[2], arguments.size() > 3 ? arguments[3] : WideString()};
}

// Installs the program once, also when several of its files are opened together. False when nothing is to start.
bool InstallOnce(const SuiteProduct& product) {
    const UniqueKernelHandle mutex(CreateMutexW(nullptr, TRUE, Format(L"ExtSysRun-%s", product.key).c_str()));
    if (!mutex) {
        return false;
    }
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        // Another start installs it; afterwards this one opens its own file.
        WaitForSingleObject(mutex.get(), OtherInstallWaitMs);
        ReleaseMutex(mutex.get());
        return true;
    }
    if (!CurrentMakerServers().HasComponentServer()) {
        // Nothing to offer: say once why the file cannot be opened.
        ReleaseMutex(mutex.get());
        ShowInfoMessage(nullptr, UnfetchableProgramText(product.displayName), L"Onderdeel Installatie op aanvraag");
        return false;
    }
    const WideString page = Format(L"https://%s/%snl/index.html?ref=orvikiodabout", Hosts().web,
                                   product.webPath.starts_with(L'+') ? product.webPath.substr(1) : product.webPath);
    OnDemandToolDialog prompt(product.displayName, page);
    bool installed = false;
    if (prompt.DoModal(nullptr)) {
        UniqueIcon icon = LoadShellDownloadIcon();
        TaskProgressWindow progress(icon);
        const TaskResult result =
            InstallSuiteProgram(progress, product.displayName, product.installerId, product.key, false, L"ie");
        progress.Close();
        installed = result == TaskResult::Done;
        if (installed) {
            RemoveVerbsOfInstalledPrograms();
            for (int poll = 0; poll < RegistrationPolls && !IsSuiteProgramRegistered(product.key); ++poll) {
                Sleep(RegistrationPollMs);
            }
        }
    }
    ReleaseMutex(mutex.get());
    return installed;
}

}  // namespace

bool IsSafeExtFindKey(std::wstring_view key) {
    return IsSafeComponentId(key) && key.find_first_of(L" '\t") == std::wstring_view::npos;
}

void HandleExtFind(const StringList& arguments) {
    const std::optional<ExtFindRequest> request = ReadRequest(arguments);
    if (!request) {
        return;
    }
    if (!IsSuiteProgramRegistered(request->key)) {
        const SuiteProduct* product = CurrentSuiteCatalogue().FindProductExactly(request->key);
        if (!product || !product->installsOnDemand || !InstallOnce(*product)) {
            return;
        }
    }
    // Also a program that has not registered itself in time starts, once its executable is there.
    const std::optional<WideString> executable = FindSuiteProgramPath(request->key, false);
    if (!executable) {
        return;
    }
    WideString command = QuoteCommandArgument(*executable);
    if (!request->file.empty()) {
        command += L" " + QuoteCommandArgument(request->file);
    }
    StartSuiteProgram(command);
}

void RunSuiteFromOtherProgram(const StringList& arguments) {
    ShowSuiteDialog(nullptr, arguments.size() > 2 ? arguments[2] : WideString());
}

}  // namespace vesk
