#pragma once

#include "vesk/window/native_window.h"
#include "vesk/window/subclass.h"

namespace vesk {

/// Owns a plain window. The system destroys a window together with its parent or owner; this notices that, and so
/// never destroys a handle that has been given to another window.
class OwnedWindow : public NativeWindow {
public:
    OwnedWindow() = default;
    ~OwnedWindow() { Reset(); }

    /// Destroys the present window and takes over another.
    void Reset(HWND window = nullptr);

private:
    ScopedSubclass watch_;
};

}  // namespace vesk
