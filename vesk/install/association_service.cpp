#include "vesk/install/association_service.h"

#include <windows.h>

#include <shobjidl.h>

#include "vesk/core/com.h"
#include "vesk/core/settings.h"
#include "vesk/core/system_info.h"

namespace vesk {
namespace {

class SystemAssociationService final : public AssociationService {
public:
    WideString QueryCurrentDefault(std::wstring_view extension) override {
        const ComScope com;
        const auto registration = Registration();
        wchar_t* current = nullptr;
        if (!registration ||
            FAILED(registration->QueryCurrentDefault(WideString(extension).c_str(), AT_FILEEXTENSION, AL_EFFECTIVE,
                                                     &current)) ||
            !current) {
            return {};
        }
        WideString progId = WideString(current).substr(0, 259);
        CoTaskMemFree(current);
        return progId;
    }

    bool SetAppAsDefault(std::wstring_view application, std::wstring_view extension) override {
        const ComScope com;
        const auto registration = Registration();
        return registration && SUCCEEDED(registration->SetAppAsDefault(
                                   WideString(application).c_str(), WideString(extension).c_str(), AT_FILEEXTENSION));
    }

private:
    static ComPtr<IApplicationAssociationRegistration> Registration() {
        return ComPtr<IApplicationAssociationRegistration>::Create(CLSID_ApplicationAssociationRegistration);
    }
};

}  // namespace

AssociationService* CurrentAssociationService() {
    if (AssociationService* pretended = ScopedService<AssociationService>::Current()) return pretended;
    static SystemAssociationService system;
    return IsVistaOrLater() && !IsRunningUnderWine() ? &system : nullptr;
}

WideString FindRegisteredApplication(std::wstring_view extension, std::wstring_view progId) {
    if (progId.starts_with(L"Applications\\")) {
        return SettingsKey(HKEY_CLASSES_ROOT, WideString(progId)).ReadString(L"");
    }
    const SettingsKey registered(HKEY_LOCAL_MACHINE, L"Software\\RegisteredApplications");
    for (const WideString& application : registered.ValueNames()) {
        const WideString capabilities = registered.ReadString(application);
        if (capabilities.empty()) continue;
        const WideString mapped =
            SettingsKey(HKEY_LOCAL_MACHINE, capabilities).Child(L"FileAssociations").ReadString(extension);
        if (!mapped.empty() && EqualsNoCase(mapped, progId)) return application;
    }
    return {};
}

}  // namespace vesk
