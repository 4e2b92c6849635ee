#pragma once

#include <windows.h>

#include <deque>
#include <functional>

#include "vesk/window/item_id.h"
#include "vesk/window/timer.h"

namespace vesk {

/// Posts commands to a window in the order given. A command that the window's queue does not take is tried again from
/// a timer, until it goes; the commands after it wait for it. Pending commands are dropped with the poster.
class CommandPoster {
public:
    /// Answers false for a command to be tried again.
    using PostFunction = std::function<bool(CommandId)>;

    /// As WM_COMMAND; once the window is gone, its commands are dropped.
    explicit CommandPoster(HWND target);
    explicit CommandPoster(PostFunction post) : post_(std::move(post)) {}

    void Post(CommandId command);
    bool IsPending() const { return !pending_.empty(); }

private:
    void PostPending();

    PostFunction post_;
    std::deque<CommandId> pending_;
    Timer retry_;
};

}  // namespace vesk
