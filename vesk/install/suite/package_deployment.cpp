#include <windows.h>

#include <new>
#include <vector>

#include "package_manager_interfaces.h"
#include "shell_menu_system.h"
#include "vesk/core/process.h"
#include "vesk/core/unique_handle.h"
#include "vesk/install/maker_servers.h"

namespace vesk {
namespace {

constexpr uint16_t SearchRefused = 65535;

/// Sets its event when the deployment ends. It only does that, so the system may call it from any thread.
class CompletionSignal final : public ComObject<DeploymentCompletedHandler, DeploymentCompletedHandlerId> {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (id == AgileObjectId) {
            *object = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        return ComObject::QueryInterface(id, object);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DeploymentOperation*, AsyncStatus) override {
        SetEvent(ended_.get());
        return S_OK;
    }

    HANDLE Ended() const { return ended_.get(); }

private:
    UniqueKernelHandle ended_{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
};

/// Waits for as long as the system takes; true when the deployment completed.
bool WaitForDeployment(DeploymentOperation& operation) {
    CompletionSignal* signal = new (std::nothrow) CompletionSignal;
    if (!signal) return false;
    const bool waited = signal->Ended() && SUCCEEDED(operation.put_Completed(signal)) &&
                        WaitForSingleObject(signal->Ended(), INFINITE) == WAIT_OBJECT_0;
    signal->Release();
    Held<AsyncInfo> info;
    AsyncStatus status = AsyncStatus::Error;
    return waited && SUCCEEDED(operation.QueryInterface(AsyncInfoId, info.Out())) &&
           SUCCEEDED(info->get_Status(&status)) && status == AsyncStatus::Completed;
}

bool ActivatePackageManager(Held<PackageManager>& manager) {
    if (!LoadWindowsRuntime()) return false;
    const RuntimeString managerClass(L"Windows.Management.Deployment.PackageManager");
    Held<IUnknown> created;
    return managerClass.Get() && SUCCEEDED(WindowsRuntime().activateInstance(managerClass.Get(), created.Typed())) &&
           SUCCEEDED(created->QueryInterface(PackageManagerId, manager.Out()));
}

/// This user's packages of the name and the maker's publisher. Without a publisher there are none of the maker's.
HRESULT FindPackages(std::wstring_view name, Held<PackageIterable>& found) {
    const WideString& publisher = CurrentMakerServers().packagePublisher;
    Held<PackageManager> manager;
    if (publisher.empty() || !ActivatePackageManager(manager)) return E_FAIL;
    const RuntimeString user(CurrentUserSid());
    const RuntimeString packageName(name);
    const RuntimeString packagePublisher(publisher);
    if (!user.Get() || !packageName.Get() || !packagePublisher.Get()) return E_FAIL;
    const HRESULT searched = manager->FindPackagesByUserSecurityIdNamePublisher(user.Get(), packageName.Get(),
                                                                                packagePublisher.Get(), found.Typed());
    return SUCCEEDED(searched) && !found ? E_POINTER : searched;
}

/// Calls `visit` with each package until it answers false.
template <class Visit>
void ForEachPackage(PackageIterable& packages, const Visit& visit) {
    Held<PackageIterator> iterator;
    if (FAILED(packages.First(iterator.Typed()))) return;
    unsigned char hasCurrent = 0;
    for (HRESULT step = iterator->get_HasCurrent(&hasCurrent); SUCCEEDED(step) && hasCurrent;
         step = iterator->MoveNext(&hasCurrent)) {
        Held<Package> package;
        Held<PackageId> id;
        if (FAILED(iterator->get_Current(package.Typed())) || FAILED(package->get_Id(id.Typed()))) return;
        if (!visit(*id.Get())) return;
    }
}

bool CreateUri(std::wstring_view text, UriFactory& factory, Held<RuntimeUri>& uri) {
    const RuntimeString string(text);
    return string.Get() && SUCCEEDED(factory.CreateUri(string.Get(), uri.Typed()));
}

class WindowsPackageDeployment final : public PackageDeployment {
public:
    bool AddSparsePackage(const WideString& packageFile, const WideString& externalFolder) override {
        Held<PackageManager> manager;
        Held<PackageManagerWithOptions> withOptions;
        if (!ActivatePackageManager(manager) ||
            FAILED(manager->QueryInterface(PackageManagerWithOptionsId, withOptions.Out()))) {
            return false;
        }
        const RuntimeString uriClass(L"Windows.Foundation.Uri");
        const RuntimeString optionsClass(L"Windows.Management.Deployment.AddPackageOptions");
        Held<UriFactory> factory;
        Held<IUnknown> created;
        Held<AddPackageOptions> options;
        Held<RuntimeUri> packageUri;
        Held<RuntimeUri> folderUri;
        Held<DeploymentOperation> operation;
        return uriClass.Get() && optionsClass.Get() &&
               SUCCEEDED(WindowsRuntime().getActivationFactory(uriClass.Get(), UriFactoryId, factory.Out())) &&
               CreateUri(packageFile, *factory.Get(), packageUri) &&
               CreateUri(externalFolder, *factory.Get(), folderUri) &&
               SUCCEEDED(WindowsRuntime().activateInstance(optionsClass.Get(), created.Typed())) &&
               SUCCEEDED(created->QueryInterface(AddPackageOptionsId, options.Out())) &&
               SUCCEEDED(options->put_ExternalLocationUri(folderUri.Get())) &&
               SUCCEEDED(withOptions->AddPackageByUriAsync(packageUri.Get(), options.Get(), operation.Typed())) &&
               WaitForDeployment(*operation.Get());
    }

    bool RemovePackagesByName(std::wstring_view name) override {
        Held<PackageIterable> packages;
        Held<PackageManager> manager;
        if (FAILED(FindPackages(name, packages)) || !ActivatePackageManager(manager)) return false;
        ForEachPackage(*packages.Get(), [&](PackageId& id) {
            RuntimeString fullName = RuntimeString::Adopt(nullptr);
            Held<DeploymentOperation> operation;
            if (SUCCEEDED(id.get_FullName(fullName.Out())) &&
                SUCCEEDED(manager->RemovePackageAsync(fullName.Get(), operation.Typed()))) {
                WaitForDeployment(*operation.Get());
            }
            return true;
        });
        return true;
    }

    uint16_t GetPackageMajorVersion(std::wstring_view name) override {
        Held<PackageIterable> packages;
        const HRESULT searched = FindPackages(name, packages);
        if (searched == E_ACCESSDENIED) return SearchRefused;
        uint16_t major = 0;
        if (FAILED(searched)) return major;
        ForEachPackage(*packages.Get(), [&](PackageId& id) {
            PackageVersion version{};
            if (SUCCEEDED(id.get_Version(&version))) major = version.major;
            return false;
        });
        return major;
    }
};

}  // namespace

PackageDeployment& SystemPackageDeployment() {
    static WindowsPackageDeployment deployment;
    return deployment;
}

}  // namespace vesk
