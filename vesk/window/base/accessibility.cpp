#include "vesk/window/accessibility.h"

#include <oleacc.h>

#include <algorithm>
#include <atomic>

#include "vesk/core/com.h"
#include "vesk/core/dynamic_library.h"

namespace vesk {
namespace {

/// Bound on first use, so that a system without it still runs: its windows then answer no object of their own.
struct AccessibilityLibrary {
    AccessibilityLibrary() {
        library.ResolveExport("CreateStdAccessibleObject", createStandard);
        library.ResolveExport("LresultFromObject", resultFromObject);
    }
    explicit operator bool() const { return createStandard && resultFromObject; }

    DynamicLibrary library = DynamicLibrary::System(L"oleacc.dll");
    decltype(::CreateStdAccessibleObject)* createStandard = nullptr;
    decltype(::LresultFromObject)* resultFromObject = nullptr;
};

constexpr wchar_t OldProcedureProperty[] = L"AccWndProc";
constexpr wchar_t ProxyProperty[] = L"AccPtr";

/// A window must lose its properties before it is gone.
void RemoveProperties(HWND window) {
    RemovePropW(window, OldProcedureProperty);
    RemovePropW(window, ProxyProperty);
}

const AccessibilityLibrary& Oleacc() {
    static const AccessibilityLibrary library;
    return library;
}

/// Answers the name and the role itself, and leaves the rest to the window's standard accessible object.
class AccessibleNameProxy final : public IAccessible {
public:
    AccessibleNameProxy(ComPtr<IAccessible> standard, std::shared_ptr<const WideString> name)
        : standard_(std::move(standard)), name_(std::move(name)) {}

    STDMETHODIMP QueryInterface(REFIID id, void** object) override {
        if (!object) return E_POINTER;
        const bool known = id == __uuidof(IUnknown) || id == __uuidof(IDispatch) || id == __uuidof(IAccessible);
        *object = known ? this : nullptr;
        if (!known) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++references_; }
    STDMETHODIMP_(ULONG) Release() override {
        const ULONG remaining = --references_;
        if (remaining == 0) delete this;
        return remaining;
    }

    STDMETHODIMP GetTypeInfoCount(UINT* count) override { return NotImplemented(count); }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo** info) override { return NotImplemented(info); }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT count, LCID, DISPID* ids) override {
        if (!ids) return E_INVALIDARG;
        std::fill_n(ids, count, DISPID{});
        return E_NOTIMPL;
    }
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO* exception,
                        UINT* badArgument) override {
        if (result) VariantInit(result);
        if (exception) *exception = {};
        if (badArgument) *badArgument = 0;
        return E_NOTIMPL;
    }

    STDMETHODIMP get_accName(VARIANT child, BSTR* name) override {
        if (!name) return E_INVALIDARG;
        const bool self = child.vt == VT_I4 && child.lVal == CHILDID_SELF;
        if (name_->empty() && self)
            return Standard([&](IAccessible& standard) { return standard.get_accName(child, name); });
        *name = SysAllocString(name_->c_str());
        return *name ? S_OK : E_OUTOFMEMORY;
    }
    STDMETHODIMP get_accRole(VARIANT, VARIANT* role) override {
        if (!role) return E_INVALIDARG;
        role->vt = VT_I4;
        role->lVal = ROLE_SYSTEM_CLIENT;
        return S_OK;
    }

    STDMETHODIMP get_accParent(IDispatch** parent) override {
        if (parent) *parent = nullptr;
        return Standard([&](IAccessible& standard) { return standard.get_accParent(parent); });
    }
    STDMETHODIMP get_accChildCount(long* count) override {
        return Standard([&](IAccessible& standard) { return standard.get_accChildCount(count); });
    }
    STDMETHODIMP get_accChild(VARIANT child, IDispatch** object) override {
        return Standard([&](IAccessible& standard) { return standard.get_accChild(child, object); });
    }
    STDMETHODIMP get_accValue(VARIANT child, BSTR* value) override {
        return Standard([&](IAccessible& standard) { return standard.get_accValue(child, value); });
    }
    STDMETHODIMP get_accDescription(VARIANT child, BSTR* description) override {
        return Standard([&](IAccessible& standard) { return standard.get_accDescription(child, description); });
    }
    STDMETHODIMP get_accState(VARIANT child, VARIANT* state) override {
        return Standard([&](IAccessible& standard) { return standard.get_accState(child, state); });
    }
    STDMETHODIMP get_accHelp(VARIANT child, BSTR* help) override {
        return Standard([&](IAccessible& standard) { return standard.get_accHelp(child, help); });
    }
    STDMETHODIMP get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override {
        return Standard([&](IAccessible& standard) { return standard.get_accHelpTopic(file, child, topic); });
    }
    STDMETHODIMP get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override {
        return Standard([&](IAccessible& standard) { return standard.get_accKeyboardShortcut(child, shortcut); });
    }
    STDMETHODIMP get_accFocus(VARIANT* child) override {
        return Standard([&](IAccessible& standard) { return standard.get_accFocus(child); });
    }
    STDMETHODIMP get_accSelection(VARIANT* children) override {
        return Standard([&](IAccessible& standard) { return standard.get_accSelection(children); });
    }
    STDMETHODIMP get_accDefaultAction(VARIANT child, BSTR* action) override {
        return Standard([&](IAccessible& standard) { return standard.get_accDefaultAction(child, action); });
    }
    STDMETHODIMP accSelect(long flags, VARIANT child) override {
        return Standard([&](IAccessible& standard) { return standard.accSelect(flags, child); });
    }
    STDMETHODIMP accLocation(long* left, long* top, long* width, long* height, VARIANT child) override {
        return Standard([&](IAccessible& standard) { return standard.accLocation(left, top, width, height, child); });
    }
    STDMETHODIMP accNavigate(long direction, VARIANT start, VARIANT* end) override {
        return Standard([&](IAccessible& standard) { return standard.accNavigate(direction, start, end); });
    }
    STDMETHODIMP accHitTest(long x, long y, VARIANT* child) override {
        return Standard([&](IAccessible& standard) { return standard.accHitTest(x, y, child); });
    }
    STDMETHODIMP accDoDefaultAction(VARIANT child) override {
        return Standard([&](IAccessible& standard) { return standard.accDoDefaultAction(child); });
    }
    STDMETHODIMP put_accName(VARIANT child, BSTR name) override {
        return Standard([&](IAccessible& standard) { return standard.put_accName(child, name); });
    }
    STDMETHODIMP put_accValue(VARIANT child, BSTR value) override {
        return Standard([&](IAccessible& standard) { return standard.put_accValue(child, value); });
    }

private:
    /// The window's own object answers; a window that has none is gone as far as a client can tell.
    template <typename Call>
    HRESULT Standard(const Call& call) const {
        return standard_ ? call(*standard_.get()) : RPC_E_DISCONNECTED;
    }

    template <typename Output>
    static HRESULT NotImplemented(Output* output) {
        if (!output) return E_INVALIDARG;
        *output = {};
        return E_NOTIMPL;
    }

    std::atomic<ULONG> references_ = 1;  // The creator's.
    ComPtr<IAccessible> standard_;
    std::shared_ptr<const WideString> name_;
};

}  // namespace

void AccessibilityProxy::Attach(HWND window) {
    Detach();
    window_ = window;
    if (const AccessibilityLibrary& oleacc = Oleacc()) {
        ComPtr<IAccessible> standard;
        oleacc.createStandard(window, OBJID_CLIENT, IID_PPV_ARGS(standard.put()));
        proxy_ = ComPtr<IAccessible>::Adopt(new AccessibleNameProxy(std::move(standard), name_));
    }
    // The window carries its procedure from before and its proxy, so that anyone looking at it finds both.
    SetPropW(window, OldProcedureProperty, reinterpret_cast<HANDLE>(GetWindowLongPtrW(window, GWLP_WNDPROC)));
    if (proxy_) SetPropW(window, ProxyProperty, proxy_.get());
    subclass_.Attach(window, [](const SubclassMessage& message) {
        if (message.id == WM_NCDESTROY) RemoveProperties(message.window);
        const bool client = message.id == WM_GETOBJECT && static_cast<LONG>(message.lParam) == OBJID_CLIENT;
        auto* const proxy = static_cast<IAccessible*>(GetPropW(message.window, ProxyProperty));
        if (!client || !proxy) return message.Forward();
        return Oleacc().resultFromObject(__uuidof(IAccessible), message.wParam, proxy);
    });
}

void AccessibilityProxy::Detach() {
    subclass_.Detach();
    if (window_) RemoveProperties(window_);
    proxy_.reset();
    window_ = nullptr;
}

void AccessibilityProxy::SetName(const WideString& name) {
    if (name.empty()) return;
    *name_ = name;
    if (window_) NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, window_, OBJID_CLIENT, CHILDID_SELF);
}

}  // namespace vesk
