#pragma once

#include <windows.h>

#include <oleacc.h>

#include <memory>

#include "vesk/core/com.h"
#include "vesk/core/strings.h"
#include "vesk/window/subclass.h"

namespace vesk {

/// Gives screen readers the caption of a window that draws its own.
class AccessibilityProxy {
public:
    AccessibilityProxy() = default;
    AccessibilityProxy(const AccessibilityProxy&) = delete;
    AccessibilityProxy& operator=(const AccessibilityProxy&) = delete;
    ~AccessibilityProxy() { Detach(); }

    /// Replaces an earlier attachment.
    void Attach(HWND window);
    void Detach();
    /// An empty name is ignored.
    void SetName(const WideString& name);
    const WideString& Name() const { return *name_; }

private:
    HWND window_ = nullptr;
    /// Shared with the accessible object, which a screen reader may hold on to.
    std::shared_ptr<WideString> name_ = std::make_shared<WideString>();
    /// One for each attachment; a client may keep it after the window has gone.
    ComPtr<IAccessible> proxy_;
    ScopedSubclass subclass_;
};

/// The user's text size, 1.0 being normal. Always 1.0 before Windows 10.
float GetTextScaleFactor();

/// Whether the system is in tablet mode. Always false before Windows 10.
bool IsTouchInteractionMode(HWND window);

}  // namespace vesk
