#pragma once

#include <functional>

#include "vesk/window/window.h"

namespace vesk {

/// A grey text that shows while the edit box is empty. Calling it again changes the text.
void SetEditPrompt(HWND edit, const WideString& text, bool showWhenFocused = false);
/// Changes the text of a box's prompt and keeps when it shows; nothing for a box without one.
void UpdateEditPrompt(HWND edit, const WideString& text);
/// The system's own prompt where it has one; it also shows while the box has the focus.
void SetEditCueBanner(HWND edit, const WideString& text);

/// Takes back every change by the user that leaves a text which the validator refuses.
void SetEditValidator(Window& dialog, ItemId id, std::function<bool(const WideString& text)> accepts);

/// What an edit box sends its parent; 0 leaves the action to the box.
struct EditCommands {
    CommandId contextMenu = 0;
    CommandId click = 0;
    CommandId doubleClick = 0;
    /// After each typed character; while Korean is being composed, two seconds after the last stroke.
    CommandId textChanged = 0;
    bool selectAllKey = false;  // Ctrl+A.
};

/// The box then also keeps Tab, Enter and Escape to itself.
void SetEditCommands(HWND edit, const EditCommands& commands);

}  // namespace vesk
