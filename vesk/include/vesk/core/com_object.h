#pragma once

#include <windows.h>

#include <objbase.h>

#include <atomic>

namespace vesk {

/// The reference count and the interface query of an object that the program hands out through one interface. It
/// starts with the one reference its maker holds and deletes itself when the last goes.
template <class Interface>
class SingleInterfaceObject : public Interface {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (!object) return E_POINTER;
        if (id == IID_IUnknown || id == __uuidof(Interface)) {
            *object = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(++references_); }
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG left = --references_;
        if (left == 0) delete this;
        return ULONG(left);
    }

protected:
    virtual ~SingleInterfaceObject() = default;

private:
    std::atomic<LONG> references_{1};
};

}  // namespace vesk
