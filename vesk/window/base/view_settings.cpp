// Settings that only the Windows Runtime tells. The toolchain has no declarations for them.

#include <windows.h>

#include <inspectable.h>
#include <roapi.h>
#include <winstring.h>

#include "vesk/core/com.h"
#include "vesk/core/dynamic_library.h"
#include "vesk/core/system_info.h"
#include "vesk/window/accessibility.h"

namespace vesk {

// Outside the unnamed namespace, or the compiler would conclude that nothing implements them.
namespace runtime {

struct UiSettings2 : IInspectable {
    static constexpr IID Id = {0xBAD82401, 0x2721, 0x44F9, {0xBB, 0x91, 0x2B, 0xB2, 0x28, 0xBE, 0x44, 0x2F}};
    virtual HRESULT STDMETHODCALLTYPE GetTextScaleFactor(double* factor) = 0;
};

struct UiViewSettings : IInspectable {
    static constexpr IID Id = {0xC63657F6, 0x8850, 0x470D, {0x88, 0xF8, 0x45, 0x5E, 0x16, 0xEA, 0x2C, 0x26}};
    enum class Mode : int { Mouse = 0, Touch = 1 };
    virtual HRESULT STDMETHODCALLTYPE GetUserInteractionMode(Mode* mode) = 0;
};

struct UiViewSettingsInterop : IInspectable {
    static constexpr IID Id = {0x3694DBF9, 0x8F68, 0x44BE, {0x8F, 0xF5, 0x19, 0x5C, 0x98, 0xED, 0xE8, 0xA6}};
    virtual HRESULT STDMETHODCALLTYPE GetForWindow(HWND window, REFIID id, void** settings) = 0;
};

}  // namespace runtime

namespace {

template <typename Interface>
void** Receive(ComPtr<Interface>& pointer) {
    return reinterpret_cast<void**>(pointer.put());
}

/// The activation factory of a runtime class, or null.
template <typename Interface>
ComPtr<Interface> ActivationFactory(std::wstring_view className, REFIID id) {
    static const auto library = DynamicLibrary::System(L"combase.dll");
    decltype(&WindowsCreateStringReference) referToString;
    decltype(&RoGetActivationFactory) getFactory;
    library.ResolveExport("WindowsCreateStringReference", referToString);
    library.ResolveExport("RoGetActivationFactory", getFactory);

    ComPtr<Interface> factory;
    HSTRING_HEADER header;
    HSTRING name;
    if (referToString && getFactory &&
        SUCCEEDED(referToString(className.data(), static_cast<UINT32>(className.size()), &header, &name))) {
        getFactory(name, id, Receive(factory));
    }
    return factory;
}

}  // namespace

float GetTextScaleFactor() {
    constexpr float NormalScale = 1;
    if (!IsWindows10OrLater()) return NormalScale;
    const ComScope com;
    const auto factory =
        ActivationFactory<IActivationFactory>(L"Windows.UI.ViewManagement.UISettings", __uuidof(IActivationFactory));
    ComPtr<IInspectable> instance;
    ComPtr<runtime::UiSettings2> settings;
    double factor = 0;
    const bool known = factory && SUCCEEDED(factory->ActivateInstance(instance.put())) &&
                       SUCCEEDED(instance->QueryInterface(runtime::UiSettings2::Id, Receive(settings))) &&
                       SUCCEEDED(settings->GetTextScaleFactor(&factor));
    return known ? static_cast<float>(factor) : NormalScale;
}

bool IsTouchInteractionMode(HWND window) {
    using runtime::UiViewSettings;
    if (!IsWindows10OrLater()) return false;
    const ComScope com;
    const auto interop = ActivationFactory<runtime::UiViewSettingsInterop>(L"Windows.UI.ViewManagement.UIViewSettings",
                                                                           runtime::UiViewSettingsInterop::Id);
    ComPtr<UiViewSettings> settings;
    auto mode = UiViewSettings::Mode::Mouse;
    return interop && SUCCEEDED(interop->GetForWindow(window, UiViewSettings::Id, Receive(settings))) &&
           SUCCEEDED(settings->GetUserInteractionMode(&mode)) && mode == UiViewSettings::Mode::Touch;
}

}  // namespace vesk
