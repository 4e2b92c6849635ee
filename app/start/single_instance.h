#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "score/model/namespace.h"
#include "vesk/core/notify_window.h"

// One copy of the program runs on a desktop. A later start hands its arguments to that copy and ends.

namespace varnelo {

/// Orders starts that overlap: held until this copy can receive arguments, or has sent its own.
class StartupMutex {
public:
    /// Waits twenty seconds at most, and then goes on without it.
    StartupMutex();
    ~StartupMutex() { Release(); }

    void Release();

private:
    UniqueKernelHandle held_;
};

/// The arguments as they cross from one process to the other. The format holds 128 of 259 characters each.
ByteBuffer PackArguments(const StringList& arguments);
/// Nothing for a block that PackArguments cannot have made.
std::optional<StringList> UnpackArguments(ByteSpan block);

/// A start of exactly one argument of the program's own scheme is a browser that ends a sign-in: the address goes
/// to the sign-in that waits for it, or nowhere, and opens no document. True when it was such a start.
bool DispatchBrowserReturn(const StringList& arguments);

/// False when no other copy is running. Otherwise the arguments went to it, also where it dropped them (its main window
/// not there yet, or gone), and this start has nothing left to do.
bool ForwardToRunningInstance(const StringList& arguments);

/// Asks every running copy and its main window to close, as before an installation, and waits some seconds for
/// that. Always true.
bool CloseRunningInstances();

/// The hidden window by which later starts find this copy.
class InstanceWindow {
public:
    using Receiver = std::function<void(const StringList& arguments)>;

    /// Arguments reach the receiver from the message loop, after their sender has been let go. Until a main window is
    /// named, what comes is dropped: there is nothing yet to open it.
    InstanceWindow(HWND mainWindow, Receiver receiver);

    /// Also where closing every copy finds it.
    void SetMainWindow(HWND mainWindow);

private:
    std::optional<LRESULT> OnMessage(UINT message, WPARAM wParam, LPARAM lParam);

    HWND mainWindow_;
    Receiver receiver_;
    NotifyWindow later_;
    HiddenWindow window_;
};

}  // namespace varnelo
