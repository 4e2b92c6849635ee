#pragma once

#include "windows_runtime.h"

namespace vesk {

// The part of the system's package manager that registers and removes the shell menu's packages, declared as the
// system lays out its tables; MinGW has no declaration of it. Methods that are never called keep their places with
// untyped arguments.

struct RuntimeUri : Inspectable {};

struct UriFactory : Inspectable {
    virtual HRESULT STDMETHODCALLTYPE CreateUri(HString text, RuntimeUri** uri) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateWithRelativeUri(HString base, HString relative, RuntimeUri** uri) = 0;
};

struct PackageVersion {
    UINT16 major;
    UINT16 minor;
    UINT16 build;
    UINT16 revision;
};

struct PackageId : Inspectable {
    virtual HRESULT STDMETHODCALLTYPE get_Name(HString*) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Version(PackageVersion*) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Architecture(int32_t*) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ResourceId(HString*) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Publisher(HString*) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_PublisherId(HString*) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_FullName(HString*) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_FamilyName(HString*) = 0;
};

struct Package : Inspectable {
    virtual HRESULT STDMETHODCALLTYPE get_Id(PackageId**) = 0;
};

struct PackageIterator : Inspectable {
    virtual HRESULT STDMETHODCALLTYPE get_Current(Package**) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_HasCurrent(unsigned char*) = 0;
    virtual HRESULT STDMETHODCALLTYPE MoveNext(unsigned char*) = 0;
};

struct PackageIterable : Inspectable {
    virtual HRESULT STDMETHODCALLTYPE First(PackageIterator**) = 0;
};

struct DeploymentOperation;

/// Called once when a deployment ends, with its state.
struct DeploymentCompletedHandler : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Invoke(DeploymentOperation* operation, AsyncStatus status) = 0;
};

/// IAsyncOperationWithProgress of a deployment result and its progress.
struct DeploymentOperation : Inspectable {
    virtual HRESULT STDMETHODCALLTYPE put_Progress(IUnknown*) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Progress(IUnknown**) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_Completed(DeploymentCompletedHandler* handler) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Completed(DeploymentCompletedHandler**) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetResults(Inspectable**) = 0;
};

struct PackageManager : Inspectable {
    virtual HRESULT STDMETHODCALLTYPE AddPackageAsync(RuntimeUri*, IUnknown*, int32_t, DeploymentOperation**) = 0;
    virtual HRESULT STDMETHODCALLTYPE UpdatePackageAsync(RuntimeUri*, IUnknown*, int32_t, DeploymentOperation**) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemovePackageAsync(HString fullName, DeploymentOperation** operation) = 0;
    virtual HRESULT STDMETHODCALLTYPE StagePackageAsync(RuntimeUri*, IUnknown*, DeploymentOperation**) = 0;
    virtual HRESULT STDMETHODCALLTYPE RegisterPackageAsync(RuntimeUri*, IUnknown*, int32_t, DeploymentOperation**) = 0;
    virtual HRESULT STDMETHODCALLTYPE FindPackages(PackageIterable**) = 0;
    virtual HRESULT STDMETHODCALLTYPE FindPackagesByUserSecurityId(HString, PackageIterable**) = 0;
    virtual HRESULT STDMETHODCALLTYPE FindPackagesByNamePublisher(HString, HString, PackageIterable**) = 0;
    virtual HRESULT STDMETHODCALLTYPE FindPackagesByUserSecurityIdNamePublisher(HString user, HString name,
                                                                                HString publisher,
                                                                                PackageIterable** found) = 0;
};

struct AddPackageOptions : Inspectable {
    virtual HRESULT STDMETHODCALLTYPE get_DependencyPackageUris(IUnknown**) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_TargetVolume(IUnknown**) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_TargetVolume(IUnknown*) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_OptionalPackageFamilyNames(IUnknown**) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_OptionalPackageUris(IUnknown**) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_RelatedPackageUris(IUnknown**) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ExternalLocationUri(RuntimeUri**) = 0;
    virtual HRESULT STDMETHODCALLTYPE put_ExternalLocationUri(RuntimeUri* folder) = 0;
};

/// The package manager's later interface, which adds a package with options.
struct PackageManagerWithOptions : Inspectable {
    virtual HRESULT STDMETHODCALLTYPE FindProvisionedPackages(IUnknown**) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddPackageByUriAsync(RuntimeUri* package, AddPackageOptions* options,
                                                           DeploymentOperation** operation) = 0;
};

inline constexpr IID UriFactoryId = {0x44a9796f, 0x723e, 0x4fdf, {0xa2, 0x18, 0x03, 0x3e, 0x75, 0xb0, 0xc0, 0x84}};
inline constexpr IID PackageManagerId = {0x9a7d4b65, 0x5e8f, 0x4fc7, {0xa2, 0xe5, 0x7f, 0x69, 0x25, 0xcb, 0x8b, 0x53}};
inline constexpr IID PackageManagerWithOptionsId = {
    0x990c4ccc, 0x6226, 0x4192, {0xba, 0x92, 0x79, 0x87, 0x5f, 0xce, 0x0d, 0x9c}};
inline constexpr IID AddPackageOptionsId = {
    0x05cee018, 0xf68f, 0x422b, {0x95, 0xa4, 0x66, 0x67, 0x9e, 0xc7, 0x7f, 0xc7}};
/// The completion handler of a deployment: the interface id that the runtime derives from its two type arguments.
inline constexpr IID DeploymentCompletedHandlerId = {
    0x6e1c7129, 0x61e0, 0x5d88, {0x9f, 0xd4, 0xf3, 0xce, 0x65, 0xa0, 0x57, 0x19}};

}  // namespace vesk
