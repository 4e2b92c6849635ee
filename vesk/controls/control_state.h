#pragma once

#include <windows.h>

#include <memory>

#include "vesk/window/subclass.h"

// Extra behaviour for a system control lives in a state object that the control owns. A state type names its window
// property in `Property`, is constructed from the control and sees its messages in `OnMessage`.

namespace vesk {

template <class State>
State* FindControlState(HWND control) {
    return static_cast<State*>(GetPropW(control, State::Property));
}

/// Makes the state on first use; null without a control.
template <class State>
State* EnsureControlState(HWND control) {
    if (!control) return nullptr;
    if (State* existing = FindControlState<State>(control)) return existing;
    const auto state = std::make_shared<State>(control);
    SetPropW(control, State::Property, state.get());
    SubclassControl(control, [state](const SubclassMessage& message) {
        if (message.id == WM_NCDESTROY) RemovePropW(message.window, State::Property);
        return state->OnMessage(message);
    });
    return state.get();
}

}  // namespace vesk
