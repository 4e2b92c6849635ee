#include "vesk/window/subclass.h"

#include <commctrl.h>

#include "vesk/core/diagnostics.h"
#include "vesk/window/owned_window.h"

namespace vesk {

struct ScopedSubclass::Link {
    HWND control;
    SubclassProc procedure;
    /// The control's reference.
    std::shared_ptr<Link> self;

    static std::shared_ptr<Link> Install(HWND control, SubclassProc procedure) {
        auto link = std::make_shared<Link>(Link{control, std::move(procedure)});
        if (control && SetWindowSubclass(control, Route, link->Id(), 0)) link->self = link;
        return link;
    }

    UINT_PTR Id() const { return reinterpret_cast<UINT_PTR>(this); }

    void Remove() {
        if (self) RemoveWindowSubclass(control, Route, Id());
        self.reset();
    }

    static LRESULT CALLBACK Route(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                  DWORD_PTR) noexcept {
        const std::shared_ptr<Link> link = reinterpret_cast<Link*>(id)->self;
        const LRESULT result = SurvivingAllocationFailure(
            [&] {
                return link->procedure({window, message, wParam, lParam});
            },
            LRESULT{0});
        if (message == WM_NCDESTROY) link->Remove();
        return result;
    }
};

LRESULT SubclassMessage::Forward() const {
    return DefSubclassProc(window, id, wParam, lParam);
}

void SubclassControl(HWND control, SubclassProc procedure) {
    ScopedSubclass::Link::Install(control, std::move(procedure));
}

void ScopedSubclass::Attach(HWND control, SubclassProc procedure) {
    Detach();
    link_ = Link::Install(control, std::move(procedure));
}

void ScopedSubclass::Detach() {
    if (const auto link = link_.lock()) link->Remove();
    link_.reset();
}

void OwnedWindow::Reset(HWND window) {
    watch_.Detach();
    const HWND previous = Handle();
    SetHandle(window);
    if (window) {
        watch_.Attach(window, [this](const SubclassMessage& message) {
            if (message.id == WM_NCDESTROY) SetHandle(nullptr);
            return message.Forward();
        });
    }
    if (previous) DestroyWindow(previous);
}

}  // namespace vesk
