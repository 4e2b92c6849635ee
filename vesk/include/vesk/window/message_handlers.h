#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <vector>

namespace vesk {

/// Sees a message before the window does. Returns NotHandled to let it go on and Handled to stop it. Any other value
/// (a brush) becomes the window's answer, though later handlers still see the message.
using MessageHandler = std::function<LRESULT(WPARAM wParam, LPARAM lParam)>;

inline constexpr LRESULT NotHandled = 0;
inline constexpr LRESULT Handled = 1;

struct HandlerRecord;

/// Names a registered handler. It may be dropped, and it may outlive the window.
class HandlerToken {
public:
    HandlerToken() = default;
    explicit HandlerToken(std::weak_ptr<HandlerRecord> record) : record_(std::move(record)) {}

    /// Safe from inside any handler, this one included.
    void Remove();

private:
    std::weak_ptr<HandlerRecord> record_;
};

/// Keeps handlers registered for as long as it lives. For an object that hooks a window and may die before it.
class ScopedHandlers {
public:
    ScopedHandlers() = default;
    ~ScopedHandlers() { Clear(); }
    ScopedHandlers(const ScopedHandlers&) = delete;
    ScopedHandlers& operator=(const ScopedHandlers&) = delete;

    void operator+=(HandlerToken token) { tokens_.push_back(std::move(token)); }
    void Clear();

private:
    std::vector<HandlerToken> tokens_;
};

/// The handlers of one window, called in the order in which they were added.
class MessageHandlerList {
public:
    MessageHandlerList() = default;
    ~MessageHandlerList() { Clear(); }
    MessageHandlerList(const MessageHandlerList&) = delete;
    MessageHandlerList& operator=(const MessageHandlerList&) = delete;

    HandlerToken Add(UINT message, MessageHandler handler);
    void Clear();
    /// A handler may change the list, or destroy it, while this runs.
    LRESULT Dispatch(UINT message, WPARAM wParam, LPARAM lParam);

private:
    std::vector<std::shared_ptr<HandlerRecord>> records_;
};

}  // namespace vesk
