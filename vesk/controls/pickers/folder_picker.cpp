#include <windows.h>

#include <shlobj.h>

#include "item_dialog.h"
#include "vesk/controls/message_box.h"
#include "vesk/core/file.h"
#include "vesk/core/path.h"
#include "vesk/core/system_info.h"
#include "vesk/core/task_context.h"

namespace vesk {
namespace {

constexpr size_t LongestFolderPath = 230;
constexpr DWORD RefusalTextId = 101;

bool IsAllowed(const WideString& folder, FolderPickOptions options) {
    return !folder.empty() && (options.driveKinds >> GetDriveTypeW(GetPathRoot(folder).c_str()) & 1);
}

/// Swaps the OK button for an explanation in folders that may not be chosen. Lives on the stack while it is advised.
class FolderPickEvents final : public IFileDialogEvents {
public:
    explicit FolderPickEvents(FolderPickOptions options) : options_(options) {}

    STDMETHODIMP QueryInterface(REFIID id, void** object) override {
        *object = id == IID_IUnknown || id == IID_IFileDialogEvents ? this : nullptr;
        return *object ? S_OK : E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }

    STDMETHODIMP OnFolderChange(IFileDialog* changed) override {
        const ComPtr<IFileDialog> dialog(changed);
        ComPtr<IShellItem> folder;
        const bool allowed = SUCCEEDED(dialog->GetFolder(folder.put())) && IsAllowed(FileSystemPath(*folder), options_);
        HWND window = nullptr;
        if (const auto frame = dialog.As<IOleWindow>(); frame && SUCCEEDED(frame->GetWindow(&window))) {
            ShowWindow(GetDlgItem(window, IDOK), allowed ? SW_SHOW : SW_HIDE);
        }
        if (const auto customise = dialog.As<IFileDialogCustomize>()) {
            customise->SetControlState(RefusalTextId, allowed ? CDCS_INACTIVE : CDCS_ENABLEDVISIBLE);
        }
        return S_OK;
    }

    STDMETHODIMP OnFileOk(IFileDialog*) override { return E_NOTIMPL; }
    STDMETHODIMP OnFolderChanging(IFileDialog*, IShellItem*) override { return E_NOTIMPL; }
    STDMETHODIMP OnSelectionChange(IFileDialog*) override { return E_NOTIMPL; }
    STDMETHODIMP OnShareViolation(IFileDialog*, IShellItem*, FDE_SHAREVIOLATION_RESPONSE*) override {
        return E_NOTIMPL;
    }
    STDMETHODIMP OnTypeChange(IFileDialog*) override { return E_NOTIMPL; }
    STDMETHODIMP OnOverwrite(IFileDialog*, IShellItem*, FDE_OVERWRITE_RESPONSE*) override { return E_NOTIMPL; }

private:
    FolderPickOptions options_;
};

struct FolderRequest {
    HWND owner;
    const WideString& title;
    WideString start;
    FolderPickOptions options;
};

TaskResult PickFolderWithItemDialog(const FolderRequest& request, WideString& chosen) {
    FolderPickEvents events(request.options);
    const auto dialog = CreateItemDialog(request.title, request.start, FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM);
    if (!dialog) return TaskResult::Failed;
    if (const auto customise = dialog.As<IFileDialogCustomize>()) {
        customise->AddText(RefusalTextId, L"Kan deze locatie niet selecteren. Probeer een andere locatie.");
    }
    DWORD cookie = 0;
    dialog->Advise(&events, &cookie);
    const HRESULT shown = dialog->Show(request.owner);
    dialog->Unadvise(cookie);
    if (shown == HRESULT_FROM_WIN32(ERROR_CANCELLED)) return TaskResult::Cancelled;
    ComPtr<IShellItem> item;
    if (FAILED(shown) || FAILED(dialog->GetResult(item.put()))) return TaskResult::Failed;
    chosen = FileSystemPath(*item);
    return chosen.empty() ? TaskResult::Failed : TaskResult::Done;
}

WideString PathOfItemList(PCIDLIST_ABSOLUTE items) {
    wchar_t path[MAX_PATH] = {};
    return SHGetPathFromIDListW(items, path) ? path : WideString();
}

int CALLBACK OnBrowseEvent(HWND dialog, UINT event, LPARAM parameter, LPARAM data) noexcept {
    const auto& request = *reinterpret_cast<const FolderRequest*>(data);
    if (event == BFFM_INITIALIZED && !request.start.empty()) {
        SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(request.start.c_str()));
    } else if (event == BFFM_SELCHANGED) {
        const WideString path = PathOfItemList(reinterpret_cast<PCIDLIST_ABSOLUTE>(parameter));
        SendMessageW(dialog, BFFM_ENABLEOK, 0, IsAllowed(path, request.options));
    }
    return 0;
}

TaskResult PickFolderWithClassicDialog(const FolderRequest& request, WideString& chosen) {
    BROWSEINFOW info{};
    info.hwndOwner = request.owner;
    info.lpszTitle = request.title.c_str();
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    info.lpfn = OnBrowseEvent;
    info.lParam = reinterpret_cast<LPARAM>(&request);
    const PIDLIST_ABSOLUTE items = SHBrowseForFolderW(&info);
    if (!items) return TaskResult::Cancelled;
    const UniqueCoTaskMemory<void*> owned(items);
    chosen = PathOfItemList(items);
    return chosen.empty() ? TaskResult::Failed : TaskResult::Done;
}

}  // namespace

bool BrowseForFolder(HWND owner, WideString& folder, const WideString& title, FolderPickOptions options) {
    const ComScope com;
    const FolderRequest request{owner, title, FolderExists(folder) ? folder : WideString(), options};
    do {
        WideString chosen;
        TaskResult result = IsVistaOrLater() ? PickFolderWithItemDialog(request, chosen) : TaskResult::Failed;
        if (result == TaskResult::Failed) result = PickFolderWithClassicDialog(request, chosen);
        if (result != TaskResult::Done) return false;
        if (chosen.size() <= LongestFolderPath) {
            folder = chosen;
            return true;
        }
    } while (AskYesNoWarning(owner,
                             L"Het geselecteerde mappad is te lang. Selecteer een andere map of verplaats de map om "
                             L"het pad korter te maken.",
                             L"Mappad is te lang", L"Kies opnieuw", L"Annuleer"));
    return false;
}

}  // namespace vesk
