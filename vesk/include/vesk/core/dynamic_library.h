#pragma once

#include <windows.h>

#include "vesk/core/strings.h"
#include "vesk/core/unique_handle.h"

namespace vesk {

/// A library loaded at run time. Its functions are valid while it lives.
class DynamicLibrary {
public:
    DynamicLibrary() = default;
    /// By full path; what it depends on is looked for beside it. Shows no error box.
    explicit DynamicLibrary(const WideString& path);
    /// A library of Windows itself, never one of that name from elsewhere.
    static DynamicLibrary System(std::wstring_view fileName);

    explicit operator bool() const { return static_cast<bool>(module_); }
    HMODULE Handle() const { return module_.get(); }

    /// `library.Find<decltype(GetProductInfo)>("GetProductInfo")`; null when missing or nothing is loaded.
    template <class Function>
    Function* Find(const char* name) const {
        return module_ ? reinterpret_cast<Function*>(reinterpret_cast<void*>(GetProcAddress(module_.get(), name)))
                       : nullptr;
    }

    template <class Function>
    bool ResolveExport(const char* name, Function*& function) const {
        function = Find<Function>(name);
        return function != nullptr;
    }

private:
    UniqueHandle<HMODULE, FreeLibrary> module_;
};

}  // namespace vesk
