#include <windows.h>

#include <exdisp.h>
#include <shldisp.h>
#include <shobjidl.h>

#include <optional>

#include "shell_menu_system.h"
#include "vesk/core/com.h"
#include "vesk/core/dynamic_library.h"

namespace vesk {
namespace {

/// The service of a shell view that answers for the window's top-level browser.
constexpr GUID TopLevelBrowserService = {0x4c96be40, 0x915c, 0x11cf, {0x99, 0xd3, 0x00, 0xaa, 0x00, 0x4a, 0xe8, 0x37}};

/// A BSTR that frees itself.
class SystemString {
public:
    explicit SystemString(const WideString& text) : text_(SysAllocStringLen(text.data(), text.size())) {}
    SystemString() = default;
    ~SystemString() { SysFreeString(text_); }
    SystemString(const SystemString&) = delete;
    SystemString& operator=(const SystemString&) = delete;

    BSTR Get() const { return text_; }
    BSTR* Out() { return &text_; }

private:
    BSTR text_ = nullptr;
};

VARIANT TextVariant(const SystemString& text) {
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    value.bstrVal = text.Get();
    return value;
}

VARIANT IndexVariant(size_t index) {
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_I4;
    value.lVal = static_cast<LONG>(index);
    return value;
}

/// The shell's automation objects of the desktop window, which lives in Explorer; its verbs run there.
class ExplorerStartMenuShell final : public StartMenuShell {
public:
    bool Connect() override {
        verbs_ = {};
        dispatch_ = {};
        com_.emplace();
        const DynamicLibrary shellUtilities = DynamicLibrary::System(L"shlwapi.dll");
        const auto queryService =
            shellUtilities.Find<HRESULT WINAPI(IUnknown*, REFGUID, REFIID, void**)>("IUnknown_QueryService");
        ComPtr<IShellWindows> windows;
        if (!queryService ||
            FAILED(CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_LOCAL_SERVER, IID_PPV_ARGS(windows.put())))) {
            return false;
        }
        VARIANT location;
        VariantInit(&location);
        VARIANT root;
        VariantInit(&root);
        long window = 0;
        ComPtr<IDispatch> desktop;
        ComPtr<IShellBrowser> browser;
        ComPtr<IShellView> view;
        ComPtr<IDispatch> background;
        ComPtr<IShellFolderViewDual> folderView;
        ComPtr<IDispatch> application;
        if (windows->FindWindowSW(&location, &root, SWC_DESKTOP, &window, SWFO_NEEDDISPATCH, desktop.put()) != S_OK ||
            !desktop ||
            FAILED(queryService(desktop.get(), TopLevelBrowserService, IID_IShellBrowser,
                                reinterpret_cast<void**>(browser.put()))) ||
            FAILED(browser->QueryActiveShellView(view.put())) ||
            FAILED(view->GetItemObject(SVGIO_BACKGROUND, IID_IDispatch, reinterpret_cast<void**>(background.put())))) {
            return false;
        }
        folderView = background.As<IShellFolderViewDual>();
        if (!folderView || FAILED(folderView->get_Application(application.put()))) return false;
        dispatch_ = application.As<IShellDispatch2>();
        if (!dispatch_) return false;
        DWORD explorer = 0;
        GetWindowThreadProcessId(GetShellWindow(), &explorer);
        AllowSetForegroundWindow(explorer);
        return true;
    }

    WideString LoadShellString(unsigned id) override {
        const HMODULE shell = LoadLibraryExW(L"shell32.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
        if (!shell) return {};
        wchar_t text[MAX_PATH] = {};
        const int length = LoadStringW(shell, id, text, static_cast<int>(std::size(text)));
        FreeLibrary(shell);
        return WideString(text, std::max(length, 0));
    }

    StringList ListVerbs(const WideString& folder, const WideString& fileName) override {
        verbs_ = {};
        if (!dispatch_) return {};
        const SystemString folderText(folder);
        const SystemString fileText(fileName);
        ComPtr<Folder> shellFolder;
        ComPtr<FolderItem> item;
        long count = 0;
        if (dispatch_->NameSpace(TextVariant(folderText), shellFolder.put()) != S_OK || !shellFolder ||
            shellFolder->ParseName(fileText.Get(), item.put()) != S_OK || !item || FAILED(item->Verbs(verbs_.put())) ||
            !verbs_ || FAILED(verbs_->get_Count(&count))) {
            return {};
        }
        StringList names;
        for (long index = 0; index < count; ++index) {
            ComPtr<FolderItemVerb> verb;
            SystemString name;
            const bool named = SUCCEEDED(verbs_->Item(IndexVariant(index), verb.put())) && verb &&
                               SUCCEEDED(verb->get_Name(name.Out())) && name.Get();
            names.emplace_back(named ? WideString(name.Get(), SysStringLen(name.Get())) : WideString());
        }
        return names;
    }

    void InvokeVerb(size_t index) override {
        ComPtr<FolderItemVerb> verb;
        if (verbs_ && SUCCEEDED(verbs_->Item(IndexVariant(index), verb.put())) && verb) verb->DoIt();
    }

private:
    std::optional<ComScope> com_;
    ComPtr<IShellDispatch2> dispatch_;
    ComPtr<FolderItemVerbs> verbs_;
};

}  // namespace

StartMenuShell& SystemStartMenuShell() {
    static ExplorerStartMenuShell shell;
    return shell;
}

}  // namespace vesk
