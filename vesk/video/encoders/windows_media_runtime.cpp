#include "vesk/video/windows_media_runtime.h"

#include <windows.h>
#include <wmsdkidl.h>

#include "vesk/core/com.h"
#include "vesk/core/system_info.h"

namespace vesk {

namespace {

using CreateProfileManager = HRESULT(WINAPI*)(IWMProfileManager**);

// The runtime's functions all lie in one library, which is freed again when the probe ends.
class RuntimeLibrary {
public:
    RuntimeLibrary() : module_(LoadLibraryW(L"wmvcore.dll")) {}
    RuntimeLibrary(const RuntimeLibrary&) = delete;
    RuntimeLibrary& operator=(const RuntimeLibrary&) = delete;
    ~RuntimeLibrary() {
        if (module_) FreeLibrary(module_);
    }
    template <class Function>
    Function Find(const char* name) const {
        return module_ ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module_, name))) : nullptr;
    }

private:
    HMODULE module_;
};

}  // namespace

bool WindowsMediaSupportsVersion(WindowsMediaVersionId version, bool underWine) {
    // Wine's file sink is a stub that ends the process when called, so its runtime cannot write a file.
    if (underWine || version == WindowsMediaVersionId::None) return false;
    const RuntimeLibrary library;
    const auto create = library.Find<CreateProfileManager>("WMCreateProfileManager");
    if (!create || !library.Find<void*>("WMCreateWriter") || !library.Find<void*>("WMCreateWriterFileSink"))
        return false;
    ComPtr<IWMProfileManager> manager;
    if (FAILED(create(manager.put())) || !manager) return false;
    ComPtr<IWMProfile> profile;
    const HRESULT made = manager->CreateEmptyProfile(static_cast<WMT_VERSION>(version), profile.put());
    return SUCCEEDED(made) && profile;
}

bool WindowsMediaSupportsVersion(WindowsMediaVersionId version) {
    return WindowsMediaSupportsVersion(version, IsRunningUnderWine());
}

WindowsMediaVersionId WindowsMediaVersion() {
    if (WindowsMediaSupportsVersion(WindowsMediaVersionId::V9)) return WindowsMediaVersionId::V9;
    if (WindowsMediaSupportsVersion(WindowsMediaVersionId::V8)) return WindowsMediaVersionId::V8;
    return WindowsMediaVersionId::None;
}

}  // namespace vesk
