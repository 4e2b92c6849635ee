#pragma once

#include <chrono>
#include <functional>

#include "vesk/window/window.h"

namespace vesk {

/// The one message loop, of the main frame and of dialogs alike: runs until the window is gone. Each message goes to
/// Window::FilterMessage of the active window when that is another, then of this one, then to the active window's
/// dialog keys, then to its own window; after that the deferred deletes run. A quit request destroys the window.
void RunDialogLoop(Window& window);

/// One turn of that loop.
void DispatchInLoopOf(Window& window, MSG& message);

/// Takes every message that is still queued for the thread off the queue unhandled: what was meant for the windows
/// of a loop that has ended reaches nobody else.
void DiscardQueuedMessages();

/// Handles what is queued now, with the dialog keys of `dialog` (the window's root when none is given) and the window's
/// deferred deletes. Returns true when the window has gone. A quit request is left in the queue for the outer loop, and
/// so is everything after `stopped` answers true.
bool PumpPendingMessages(Window& window, const std::function<bool()>& stopped = {}, HWND dialog = nullptr);

/// Handles messages for a while. Returns false when the window went away meanwhile.
bool WaitWithMessages(std::chrono::milliseconds duration, Window& window);

}  // namespace vesk
