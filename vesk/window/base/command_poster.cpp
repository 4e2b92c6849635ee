#include "vesk/window/command_poster.h"

#include "vesk/window/native_window.h"

namespace vesk {

CommandPoster::CommandPoster(HWND target)
    : post_([target](CommandId command) {
          return !IsWindow(target) || NativeWindow(target).Post(WM_COMMAND, MAKEWPARAM(command, 0));
      }) {}

void CommandPoster::Post(CommandId command) {
    pending_.push_back(command);
    if (!retry_.IsRunning()) PostPending();
}

void CommandPoster::PostPending() {
    while (!pending_.empty() && post_(pending_.front())) pending_.pop_front();
    if (pending_.empty()) {
        retry_.Stop();
    } else if (!retry_.IsRunning()) {
        // A timer needs no room in the queue that is full.
        using namespace std::chrono_literals;
        retry_.StartRepeating(10ms, [this] { PostPending(); });
    }
}

}  // namespace vesk
