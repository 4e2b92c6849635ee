#pragma once

#include <windows.h>

#include <atomic>
#include <string_view>
#include <utility>

#include "vesk/core/dynamic_library.h"

namespace vesk {

// The few declarations of the system's runtime that the notifications and the shell menu's packages need; MinGW has
// none of them. The runtime is bound by name, so the program starts on systems without it.

/// An HSTRING: an opaque handle.
using HString = struct HStringHandle*;

struct WinRtApi {
    HRESULT(WINAPI* getActivationFactory)(HString, REFIID, void**) = nullptr;
    HRESULT(WINAPI* activateInstance)(HString, IUnknown**) = nullptr;
    HRESULT(WINAPI* initialize)(int) = nullptr;
    HRESULT(WINAPI* createString)(const wchar_t*, UINT32, HString*) = nullptr;
    HRESULT(WINAPI* deleteString)(HString) = nullptr;
    const wchar_t*(WINAPI* stringBuffer)(HString, UINT32*) = nullptr;
    DynamicLibrary core;
    DynamicLibrary strings;

    bool Complete() const {
        return getActivationFactory && activateInstance && createString && deleteString && stringBuffer;
    }
};

/// Bound on first use; every function is null before Windows 8.
WinRtApi& WindowsRuntime();
/// Binds the functions and enters the runtime on this thread; true when they are all there.
bool LoadWindowsRuntime();

/// An interface of the runtime: IUnknown, then the three methods every runtime object has.
struct Inspectable : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetIids(ULONG*, IID**) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRuntimeClassName(HString*) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTrustLevel(int*) = 0;
};

/// The state of an asynchronous operation, as its IAsyncInfo reports it.
enum class AsyncStatus : int32_t { Started = 0, Completed = 1, Canceled = 2, Error = 3 };

struct AsyncInfo : Inspectable {
    virtual HRESULT STDMETHODCALLTYPE get_Id(UINT32*) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_Status(AsyncStatus*) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_ErrorCode(HRESULT*) = 0;
    virtual HRESULT STDMETHODCALLTYPE Cancel() = 0;
    virtual HRESULT STDMETHODCALLTYPE Close() = 0;
};

inline constexpr IID AsyncInfoId = {0x00000036, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
/// Objects that may be called from any thread say so with it.
inline constexpr IID AgileObjectId = {0x94ea2b94, 0xe9cc, 0x49e0, {0xc0, 0xff, 0xee, 0x64, 0xca, 0x8f, 0x5b, 0x90}};

/// Owns one runtime string.
class RuntimeString {
public:
    explicit RuntimeString(std::wstring_view text);
    /// Takes over a string that the runtime handed out.
    static RuntimeString Adopt(HString handle);
    ~RuntimeString();
    RuntimeString(RuntimeString&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    RuntimeString(const RuntimeString&) = delete;
    RuntimeString& operator=(const RuntimeString&) = delete;
    RuntimeString& operator=(RuntimeString&&) = delete;

    HString Get() const { return handle_; }
    HString* Out() { return &handle_; }
    std::wstring_view View() const;

private:
    RuntimeString() = default;
    HString handle_ = nullptr;
};

/// Owns one interface pointer.
template <class Interface>
class Held {
public:
    Held() = default;
    ~Held() {
        if (pointer_) pointer_->Release();
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

    Interface* operator->() const { return pointer_; }
    Interface* Get() const { return pointer_; }
    void** Out() { return reinterpret_cast<void**>(&pointer_); }
    /// For a method whose out parameter has the interface's own type.
    Interface** Typed() { return &pointer_; }
    explicit operator bool() const { return pointer_ != nullptr; }

private:
    Interface* pointer_ = nullptr;
};

/// A COM object of one interface besides IUnknown, with its own count of references.
template <class Interface, const IID& InterfaceId>
class ComObject : public Interface {
public:
    virtual ~ComObject() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (id == IID_IUnknown || id == InterfaceId) {
            *object = this;
            this->AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) delete this;
        return left;
    }

private:
    std::atomic<ULONG> references_ = 1;
};

}  // namespace vesk
