#include "vesk/install/toast_notifications.h"

#include <windows.h>

#include <objbase.h>
#include <propkey.h>
#include <propvarutil.h>

#include <atomic>
#include <new>
#include <optional>

#include "vesk/core/diagnostics.h"
#include "vesk/core/dynamic_library.h"
#include "vesk/core/format.h"
#include "vesk/core/settings.h"
#include "vesk/core/system_info.h"
#include "windows_runtime.h"

namespace vesk {
namespace {

constexpr size_t ToastTextLength = 258;
/// The group of the notifications that are the user's to see, cleared at the end of a run.
constexpr wchar_t ToastGroup[] = L"User";
constexpr wchar_t ToastTemplate[] =
    L"<toast><visual><binding template='ToastGeneric'><text>%s</text><text>%s</text></binding></visual></toast>";

struct XmlDocumentIo : Inspectable {
    virtual HRESULT STDMETHODCALLTYPE LoadXml(HString xml) = 0;
};

struct ToastNotifier : Inspectable {
    virtual HRESULT STDMETHODCALLTYPE Show(Inspectable* notification) = 0;
};

struct ToastNotificationManagerStatics : Inspectable {
    virtual HRESULT STDMETHODCALLTYPE CreateToastNotifier(ToastNotifier**) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateToastNotifierWithId(HString id, ToastNotifier**) = 0;
};

struct ToastNotificationHistory : Inspectable {
    virtual HRESULT STDMETHODCALLTYPE RemoveGroup(HString group) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveGroupWithId(HString group, HString id) = 0;
};

struct ToastNotificationManagerStatics2 : Inspectable {
    virtual HRESULT STDMETHODCALLTYPE GetHistory(ToastNotificationHistory**) = 0;
};

struct ToastNotificationFactory : Inspectable {
    virtual HRESULT STDMETHODCALLTYPE CreateToastNotification(Inspectable* document, Inspectable**) = 0;
};

constexpr IID XmlDocumentId = {0xf7f3a506, 0x1e87, 0x42d6, {0xbc, 0xfb, 0xb8, 0xc8, 0x09, 0xfa, 0x54, 0x94}};
constexpr IID XmlDocumentIoId = {0x6cd0e74e, 0xee65, 0x4489, {0x9e, 0xbf, 0xca, 0x43, 0xe8, 0x7b, 0xa6, 0x37}};
constexpr IID ManagerStaticsId = {0x50ac103f, 0xd235, 0x4598, {0xbb, 0xef, 0x98, 0xfe, 0x4d, 0x1a, 0x3a, 0xd4}};
constexpr IID ManagerStatics2Id = {0x7ab93c52, 0x0e48, 0x4750, {0xba, 0x9d, 0x1a, 0x41, 0x13, 0x98, 0x18, 0x47}};
constexpr IID NotificationFactoryId = {0x04124b20, 0x82c6, 0x4229, {0xb1, 0x09, 0xfd, 0x9e, 0xd4, 0x66, 0x2b, 0x53}};

SettingsKey ProductSettings() {
    return SettingsKey::Machine(sections::Settings);
}

SettingsKey LocalServerKey(const WideString& classId) {
    return SettingsKey(HKEY_CURRENT_USER, Format(L"SOFTWARE\\Classes\\CLSID\\{%s}\\LocalServer32", classId));
}

bool IsClassIdText(std::wstring_view text) {
    CLSID id;
    return text.size() == 36 && SUCCEEDED(CLSIDFromString(Format(L"{%s}", text).c_str(), &id));
}

// The shortcut property that names the activator; MinGW's headers lack it.
constexpr PROPERTYKEY ToastActivatorKey = {
    {0x9f4c2855, 0x9f79, 0x4b39, {0xa8, 0xd0, 0xe1, 0xd4, 0x2d, 0xe1, 0xd5, 0xf3}}, 26};
constexpr IID ActivationCallbackId = {0x53e31837, 0x6600, 0x4a81, {0x93, 0x95, 0x75, 0xcf, 0xfe, 0x74, 0x6f, 0x94}};

std::atomic<bool> activated = false;
DWORD classObjectCookie = 0;

/// The callback interface of a click: the application id, the arguments and the user's input. Its method follows
/// those of IUnknown in the table, as the system calls it.
struct ActivationCallback : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Activate(const wchar_t*, const wchar_t*, const void*, ULONG) = 0;
};

/// Called by the system when the user clicks a notification.
class ToastActivator final : public ComObject<ActivationCallback, ActivationCallbackId> {
public:
    HRESULT STDMETHODCALLTYPE Activate(const wchar_t*, const wchar_t*, const void*, ULONG) override {
        activated = true;
        PostQuitMessage(0);
        return S_OK;
    }
};

class ToastActivatorFactory final : public ComObject<IClassFactory, IID_IClassFactory> {
public:
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID id, void** object) override {
        *object = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        ToastActivator* activator = new (std::nothrow) ToastActivator;
        if (!activator) return E_OUTOFMEMORY;
        const HRESULT result = activator->QueryInterface(id, object);
        activator->Release();
        return result;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};

std::optional<CLSID> ActivatorClassId() {
    const WideString text = ToastActivatorClassId();
    CLSID id;
    if (text.size() != 36 || FAILED(CLSIDFromString(Format(L"{%s}", text).c_str(), &id))) return std::nullopt;
    return id;
}

}  // namespace

void StampShortcut(IShellLinkW& link) {
    IPropertyStore* store = nullptr;
    if (FAILED(link.QueryInterface(IID_IPropertyStore, reinterpret_cast<void**>(&store)))) return;
    PROPVARIANT value;
    if (SUCCEEDED(InitPropVariantFromString(AppUserModelId, &value))) {
        store->SetValue(PKEY_AppUserModel_ID, value);
        PropVariantClear(&value);
    }
    if (const std::optional<CLSID> id = ActivatorClassId()) {
        PropVariantInit(&value);
        value.vt = VT_CLSID;
        value.puuid = static_cast<CLSID*>(CoTaskMemAlloc(sizeof(CLSID)));
        if (value.puuid) {
            *value.puuid = *id;
            store->SetValue(ToastActivatorKey, value);
        }
        PropVariantClear(&value);
    }
    store->Commit();
    store->Release();
}

void RegisterToastActivatorClassObject() {
    if (classObjectCookie != 0) return;
    CoAddRefServerProcess();
    const std::optional<CLSID> id = ActivatorClassId();
    if (!id) return;
    const HRESULT com = CoInitialize(nullptr);
    ToastActivatorFactory* factory = new (std::nothrow) ToastActivatorFactory;
    if (!factory) {
        ReportAllocationFailure();
    } else {
        if (SUCCEEDED(CoRegisterClassObject(*id, factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTI_SEPARATE | REGCLS_SUSPENDED,
                                            &classObjectCookie))) {
            CoResumeClassObjects();
        }
        factory->Release();
    }
    if (SUCCEEDED(com)) CoUninitialize();
}

void RevokeToastActivatorClassObject() {
    if (classObjectCookie == 0) return;
    CoRevokeClassObject(classObjectCookie);
    classObjectCookie = 0;
}

bool RunToastActivationServer() {
    const HRESULT com = CoInitialize(nullptr);
    RegisterToastActivatorClassObject();
    LoadWinRt();
    // Without a registered class nothing can arrive.
    MSG message;
    while (classObjectCookie != 0 && !activated && GetMessageW(&message, nullptr, 0, 0) > 0) {
        DispatchMessageW(&message);
    }
    if (SUCCEEDED(com)) CoUninitialize();
    return activated;
}

WideString XmlEscapeToastText(std::wstring_view text) {
    WideString escaped;
    for (const wchar_t c : text) {
        WideString piece(1, c);
        switch (c) {
            case L'"':
                piece = L"&quot;";
                break;
            case L'&':
                piece = L"&amp;";
                break;
            case L'\'':
                piece = L"&apos;";
                break;
            case L'<':
                piece = L"&lt;";
                break;
            case L'>':
                piece = L"&gt;";
                break;
            default:
                break;
        }
        // An escape is never cut in half.
        if (escaped.size() + piece.size() > ToastTextLength) break;
        escaped += piece;
    }
    return escaped;
}

WideString BuildToastXml(std::wstring_view title, std::wstring_view body) {
    return Format(ToastTemplate, XmlEscapeToastText(title), XmlEscapeToastText(body));
}

WideString ToastActivatorClassId() {
    return ProductSettings().ReadString(L"ToastActivatorCLSID");
}

void RegisterToastActivator(const WideString& executable) {
    WideString classId = ToastActivatorClassId();
    if (classId.empty()) {
        classId = CreateUuidText();
        if (classId.empty()) return;
        ProductSettings().WriteString(L"ToastActivatorCLSID", classId);
    }
    if (!IsClassIdText(classId)) return;
    LocalServerKey(classId).WriteString({}, Format(L"\"%s\" -systemnotifyevent", executable));
}

void UnregisterToastActivator() {
    const WideString classId = ToastActivatorClassId();
    if (IsClassIdText(classId)) {
        SettingsKey(HKEY_CURRENT_USER, Format(L"SOFTWARE\\Classes\\CLSID\\{%s}", classId)).DeleteTree();
        // The registration may have made the user's class keys; they go when nothing else is in them.
        for (const wchar_t* made : {L"SOFTWARE\\Classes\\CLSID", L"SOFTWARE\\Classes"}) {
            const SettingsKey key(HKEY_CURRENT_USER, made);
            if (key.Exists() && key.SubkeyNames().empty() && key.ValueNames().empty()) key.DeleteTree();
        }
    }
}

bool LoadWinRt() {
    return LoadWindowsRuntime();
}

bool ShowToast(const WideString& xml) {
    if (!LoadWinRt()) return false;
    const WinRtApi& api = WindowsRuntime();
    const RuntimeString documentClass(L"Windows.Data.Xml.Dom.XmlDocument");
    const RuntimeString managerClass(L"Windows.UI.Notifications.ToastNotificationManager");
    const RuntimeString notificationClass(L"Windows.UI.Notifications.ToastNotification");
    const RuntimeString text(xml);
    const RuntimeString appId(AppUserModelId);
    Held<IUnknown> created;
    Held<Inspectable> document;
    Held<XmlDocumentIo> io;
    Held<ToastNotificationManagerStatics> manager;
    Held<ToastNotifier> notifier;
    Held<ToastNotificationFactory> factory;
    Held<Inspectable> notification;
    return documentClass.Get() && text.Get() && appId.Get() &&
           SUCCEEDED(api.activateInstance(documentClass.Get(), reinterpret_cast<IUnknown**>(created.Out()))) &&
           SUCCEEDED(created->QueryInterface(XmlDocumentId, document.Out())) &&
           SUCCEEDED(created->QueryInterface(XmlDocumentIoId, io.Out())) && SUCCEEDED(io->LoadXml(text.Get())) &&
           SUCCEEDED(api.getActivationFactory(managerClass.Get(), ManagerStaticsId, manager.Out())) &&
           SUCCEEDED(
               manager->CreateToastNotifierWithId(appId.Get(), reinterpret_cast<ToastNotifier**>(notifier.Out()))) &&
           SUCCEEDED(api.getActivationFactory(notificationClass.Get(), NotificationFactoryId, factory.Out())) &&
           SUCCEEDED(
               factory->CreateToastNotification(document.Get(), reinterpret_cast<Inspectable**>(notification.Out()))) &&
           SUCCEEDED(notifier->Show(notification.Get()));
}

bool ShowInstalledToast() {
    if (!IsWindows10OrLater()) return false;
    return ShowToast(
        BuildToastXml(L"Varnelo Dovevirorazedozerivid is geïnstalleerd", L"Klik hier om uit te voeren Varnelo"));
}

bool RemoveToastGroup() {
    if (!IsWindows10OrLater() || !LoadWinRt()) return false;
    const WinRtApi& api = WindowsRuntime();
    const RuntimeString managerClass(L"Windows.UI.Notifications.ToastNotificationManager");
    const RuntimeString group(ToastGroup);
    const RuntimeString appId(AppUserModelId);
    Held<ToastNotificationManagerStatics2> manager;
    Held<ToastNotificationHistory> history;
    return managerClass.Get() && group.Get() && appId.Get() &&
           SUCCEEDED(api.getActivationFactory(managerClass.Get(), ManagerStatics2Id, manager.Out())) &&
           SUCCEEDED(manager->GetHistory(reinterpret_cast<ToastNotificationHistory**>(history.Out()))) &&
           SUCCEEDED(history->RemoveGroupWithId(group.Get(), appId.Get()));
}

}  // namespace vesk
