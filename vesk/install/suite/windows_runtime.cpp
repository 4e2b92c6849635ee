#include "windows_runtime.h"

#include "vesk/core/system_info.h"

namespace vesk {

WinRtApi& WindowsRuntime() {
    static WinRtApi api;
    return api;
}

bool LoadWindowsRuntime() {
    WinRtApi& api = WindowsRuntime();
    if (api.getActivationFactory || !IsWindows8OrLater()) return api.Complete();
    api.core = DynamicLibrary::System(L"api-ms-win-core-winrt-l1-1-0.dll");
    api.getActivationFactory = api.core.Find<HRESULT WINAPI(HString, REFIID, void**)>("RoGetActivationFactory");
    api.activateInstance = api.core.Find<HRESULT WINAPI(HString, IUnknown**)>("RoActivateInstance");
    api.initialize = api.core.Find<HRESULT WINAPI(int)>("RoInitialize");
    if (api.initialize) {
        api.initialize(1);  // Multithreaded.
        api.strings = DynamicLibrary::System(L"api-ms-win-core-winrt-string-l1-1-0.dll");
        api.createString = api.strings.Find<HRESULT WINAPI(const wchar_t*, UINT32, HString*)>("WindowsCreateString");
        api.deleteString = api.strings.Find<HRESULT WINAPI(HString)>("WindowsDeleteString");
        api.stringBuffer = api.strings.Find<const wchar_t * WINAPI(HString, UINT32*)>("WindowsGetStringRawBuffer");
    }
    return api.Complete();
}

RuntimeString::RuntimeString(std::wstring_view text) {
    const WinRtApi& api = WindowsRuntime();
    if (api.createString && FAILED(api.createString(text.data(), static_cast<UINT32>(text.size()), &handle_))) {
        handle_ = nullptr;
    }
}

RuntimeString RuntimeString::Adopt(HString handle) {
    RuntimeString adopted;
    adopted.handle_ = handle;
    return adopted;
}

RuntimeString::~RuntimeString() {
    if (handle_) WindowsRuntime().deleteString(handle_);
}

std::wstring_view RuntimeString::View() const {
    UINT32 length = 0;
    const wchar_t* text =
        handle_ && WindowsRuntime().stringBuffer ? WindowsRuntime().stringBuffer(handle_, &length) : nullptr;
    return text ? std::wstring_view(text, length) : std::wstring_view();
}

}  // namespace vesk
