#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>

namespace vesk {

/// One message on its way to a subclassed control.
struct SubclassMessage {
    HWND window;
    UINT id;
    WPARAM wParam;
    LPARAM lParam;

    /// Hands the message to the control's own procedure.
    LRESULT Forward() const;
};

/// Returns the control's answer; `return message.Forward();` for everything it leaves alone.
using SubclassProc = std::function<LRESULT(const SubclassMessage& message)>;

/// Puts a procedure in front of a control's own for the rest of the control's life. Whatever the procedure captures is
/// released with the control, so state can live in the closure.
void SubclassControl(HWND control, SubclassProc procedure);

/// The same for a procedure that refers to an object which may die before the control.
class ScopedSubclass {
public:
    ScopedSubclass() = default;
    ~ScopedSubclass() { Detach(); }
    ScopedSubclass(const ScopedSubclass&) = delete;
    ScopedSubclass& operator=(const ScopedSubclass&) = delete;

    void Attach(HWND control, SubclassProc procedure);
    void Detach();

    struct Link;

private:
    std::weak_ptr<Link> link_;
};

}  // namespace vesk
