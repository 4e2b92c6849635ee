#pragma once

#include <windows.h>

#include <objbase.h>

#include <utility>

#include "vesk/core/unique_handle.h"

namespace vesk {

/// Holds one reference to a COM object. Fill it with `IID_PPV_ARGS(pointer.put())`.
template <class Interface>
class ComPtr {
public:
    ComPtr() = default;
    /// Adds a reference of its own.
    explicit ComPtr(Interface* object) : object_(object) {
        if (object_) {
            object_->AddRef();
        }
    }
    ComPtr(const ComPtr& other) : ComPtr(other.object_) {}
    ComPtr(ComPtr&& other) noexcept : object_(other.release()) {}
    ComPtr& operator=(ComPtr other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }
    ~ComPtr() { reset(); }

    /// Takes over the caller's reference.
    static ComPtr Adopt(Interface* object) {
        ComPtr pointer;
        pointer.object_ = object;
        return pointer;
    }

    /// A new in-process object of that class, or null.
    static ComPtr Create(REFCLSID classId) {
        ComPtr pointer;
        CoCreateInstance(classId, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(pointer.put()));
        return pointer;
    }

    /// Another interface of the same object, or null.
    template <class Other>
    ComPtr<Other> As() const {
        ComPtr<Other> other;
        if (object_) {
            object_->QueryInterface(IID_PPV_ARGS(other.put()));
        }
        return other;
    }

    Interface* get() const { return object_; }
    Interface* operator->() const { return object_; }
    Interface& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }
    [[nodiscard]] Interface* release() { return std::exchange(object_, nullptr); }
    void reset() {
        if (Interface* old = release()) {
            old->Release();
        }
    }
    Interface** put() {
        reset();
        return &object_;
    }

private:
    Interface* object_ = nullptr;
};

/// Memory that a COM or shell function allocated for its caller.
template <class Pointer>
using UniqueCoTaskMemory = UniqueHandle<Pointer, CoTaskMemFree>;

/// Initialises COM for this thread, and undoes that only if it took effect.
class ComScope {
public:
    explicit ComScope(DWORD mode = COINIT_APARTMENTTHREADED) : initialised_(SUCCEEDED(CoInitializeEx(nullptr, mode))) {}
    ComScope(const ComScope&) = delete;
    ComScope& operator=(const ComScope&) = delete;
    ~ComScope() {
        if (initialised_) {
            CoUninitialize();
        }
    }

private:
    bool initialised_;
};

}  // namespace vesk
