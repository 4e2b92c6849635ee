#pragma once

#include <windows.h>

#include <type_traits>
#include <utility>

namespace vesk {

/// Owns a system handle and closes it with the given function. Null means none.
template <class Handle, auto Close>
class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(Handle handle) { reset(handle); }
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        reset(other.release());
        return *this;
    }
    ~UniqueHandle() { reset(); }

    Handle get() const { return handle_; }
    explicit operator bool() const { return handle_ != Handle{}; }
    [[nodiscard]] Handle release() { return std::exchange(handle_, Handle{}); }

    /// INVALID_HANDLE_VALUE counts as none.
    void reset(Handle handle = Handle{}) {
        if constexpr (std::is_same_v<Handle, HANDLE>) {
            handle = handle == INVALID_HANDLE_VALUE ? nullptr : handle;
        }
        if (const Handle old = std::exchange(handle_, handle)) {
            Close(old);
        }
    }

    /// For a function that answers a handle through a pointer.
    Handle* put() {
        reset();
        return &handle_;
    }

private:
    Handle handle_{};
};

/// A file, event, mutex, thread, process or pipe.
using UniqueKernelHandle = UniqueHandle<HANDLE, CloseHandle>;
using UniqueRegistryKey = UniqueHandle<HKEY, RegCloseKey>;
using UniqueGlobal = UniqueHandle<HGLOBAL, GlobalFree>;
using UniqueFont = UniqueHandle<HFONT, DeleteObject>;
using UniqueBrush = UniqueHandle<HBRUSH, DeleteObject>;
using UniquePen = UniqueHandle<HPEN, DeleteObject>;
using UniqueBitmap = UniqueHandle<HBITMAP, DeleteObject>;
using UniqueRegion = UniqueHandle<HRGN, DeleteObject>;
/// A device context that was created, not borrowed from a window.
using UniqueDC = UniqueHandle<HDC, DeleteDC>;
using UniqueIcon = UniqueHandle<HICON, DestroyIcon>;
using UniqueMenu = UniqueHandle<HMENU, DestroyMenu>;

}  // namespace vesk
