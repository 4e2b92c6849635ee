/*
 * Ties the keyboard to the transcription window, in two ways: a shortcut table for the toolbar and
 * handlers that act on key presses themselves. The handlers don't consult the table, so a changed
 * key must be changed in both.
 */
#include "app/transcription/transcription_window.h"

#include <commctrl.h>

#include "app/transcription/transcription_items.h"

namespace varnelo {

using namespace transcription_items;

namespace {

/// The virtual key that types a letter without a modifier, or the letter's own key where the layout has none.
KeyCode KeyTyping(wchar_t letter) {
    // The low byte is the virtual key, the high byte the shift state, which is dropped. Where 'l'
    // sits on the L key this gives 0x4C, the same value as the towupper fallback.
    const SHORT scan = VkKeyScanW(letter);
    return scan == -1 ? static_cast<KeyCode>(towupper(letter)) : static_cast<KeyCode>(LOBYTE(scan));
}

// Read once, so that the table and OnKeyDown still agree after a switch of keyboard layout.
const KeyCode StartupLoopKey = KeyTyping(L'l');

}  // namespace

KeyCode transcription_items::LoopKey() {
    return StartupLoopKey;
}

Shortcuts transcription_items::TranscriptionShortcuts() {
    static const Shortcut shortcuts[] = {
        {CtrlKey | 'O', LoadCommand},       {CtrlKey | 'L', CdTracksCommand}, {VK_SPACE, PlayStopCommand},
        {VK_LEFT, RewindCommand},           {VK_RIGHT, ForwardCommand},       {VK_HOME, StartCommand},
        {CtrlKey | VK_SPACE, ScrubCommand}, {LoopKey(), LoopCommand},
    };
    return shortcuts;
}

bool TranscriptionWindow::OnKeyDown(KeyCode key) {
    // IsChild is false for the window itself, hence the second test. With the focus elsewhere the
    // key is left unhandled.
    if (!IsChild(Handle(), GetFocus()) && GetFocus() != Handle()) return false;
    switch (key) {
        case VK_SPACE:
            TogglePlay();
            return true;
        case CtrlKey | VK_SPACE:
            Scrub();
            return true;
        case CtrlKey | VK_LEFT:
            TogglePlay();
            return true;
        case VK_HOME:
            BackToStart();
            return true;
        case VK_END:
        case CtrlKey | VK_RIGHT:
            ToEnd();
            return true;
        case VK_LEFT:
            PressSeek(false);
            return true;
        case VK_RIGHT:
            PressSeek(true);
            return true;
        case CtrlKey | 'O':
            OpenRecording();
            return true;
        case CtrlKey | 'L':
            OnCommand(CdTracksCommand, 0);
            return true;
        case VK_ESCAPE:
            Close();
            return true;
        default:
            // The loop key is known only at run time and can't be a case label; a key listed above
            // would win over it.
            if (key != LoopKey()) return false;
            ToggleLoop();
            return true;
    }
}

// Only the seek keys repeat, so holding Space toggles playback once instead of flickering between
// play and stop.
bool TranscriptionWindow::OnKeyRepeat(KeyCode key) {
    if (key == VK_LEFT || key == VK_RIGHT) return OnKeyDown(key);
    return false;
}

bool TranscriptionWindow::OnKeyUp(KeyCode key) {
    if (!IsChild(Handle(), GetFocus()) && GetFocus() != Handle()) return false;
    if (key == VK_LEFT || key == VK_RIGHT) {
        // Left gives false and Right true, matching the direction OnKeyDown passed to PressSeek.
        ReleaseSeek(key == VK_RIGHT);
        return true;
    }
    return false;
}

}  // namespace varnelo
