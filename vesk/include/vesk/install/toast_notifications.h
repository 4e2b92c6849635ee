#pragma once

#include <shobjidl.h>

#include "vesk/core/strings.h"

namespace vesk {

// Notifications of the system's notification centre. The system's runtime is bound by name when it is there, so the
// program starts on systems without it; every failure is silent and shows nothing.

/// The program's application id, stamped on its shortcut and named by its notifications. Never changes.
inline constexpr wchar_t AppUserModelId[] = L"OrvikSoftware.Varnelo";

/// The text escaped for XML, cut to 258 characters as the notification's text fields are.
WideString XmlEscapeToastText(std::wstring_view text);
/// A notification of two lines.
WideString BuildToastXml(std::wstring_view title, std::wstring_view body);

/// The class id under which the system starts the program to hand it a click, created once at installation.
WideString ToastActivatorClassId();
/// At installation: keeps the class id, or creates it, and registers the executable as its local server.
void RegisterToastActivator(const WideString& executable);
/// At uninstallation.
void UnregisterToastActivator();

/// Puts the application id and the activator's class id on a shortcut before it is saved.
void StampShortcut(IShellLinkW& link);
/// Lets the system hand this process a click on one of its notifications, for as long as it runs.
void RegisterToastActivatorClassObject();
/// At the end of a normal run: no click is handed to this process any more.
void RevokeToastActivatorClassObject();
/// The system started the program for a click: serves it, and answers true when the click came.
bool RunToastActivationServer();

/// Binds the runtime's functions; true when they are all there.
bool LoadWinRt();
/// Shows the notification; false when the system cannot.
bool ShowToast(const WideString& xml);
/// "Varnelo Dovevirorazedozerivid is geïnstalleerd", from Windows 10 on.
bool ShowInstalledToast();
/// Takes the program's notifications of the group "User" out of the notification centre, from Windows 10 on; false
/// when the system cannot.
bool RemoveToastGroup();

}  // namespace vesk
