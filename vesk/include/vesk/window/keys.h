#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "vesk/core/strings.h"
#include "vesk/window/item_id.h"

namespace vesk {

/// A virtual key in the low 16 bits, with modifier bits: `CtrlKey | 'S'`.
using KeyCode = uint32_t;

inline constexpr KeyCode AltKey = 0x10000;
inline constexpr KeyCode CtrlKey = 0x20000;
inline constexpr KeyCode ShiftKey = 0x40000;

constexpr UINT VirtualKey(KeyCode key) {
    return LOWORD(key);
}

/// Adds the modifiers that were down when the current message was sent.
KeyCode ReadModifierKeys(KeyCode key = 0);

/// "Ctrl+Shift+Q", with the key named by the keyboard layout.
WideString FormatKeyName(KeyCode key);

struct Shortcut {
    KeyCode key;
    CommandId command;
};

using Shortcuts = std::span<const Shortcut>;

/// The first key that is bound to the command.
std::optional<KeyCode> FindShortcutKey(Shortcuts shortcuts, CommandId command);
std::optional<CommandId> FindShortcutCommand(Shortcuts shortcuts, KeyCode key);

/// Sees the keyboard messages of a message loop before any window does. An operation returns true to consume its key.
class KeyHandler {
public:
    virtual ~KeyHandler() = default;

    virtual bool OnCharacter(wchar_t) { return false; }
    virtual bool OnKeyDown(KeyCode) { return false; }
    virtual bool OnKeyRepeat(KeyCode) { return false; }
    /// Gets the bare virtual key.
    virtual bool OnKeyUp(KeyCode) { return false; }
    /// Sorts a queued message onto the operations above.
    virtual bool FilterKeyMessage(const MSG& message);

protected:
    /// How many strokes the current key message stands for.
    int RepeatCount() const { return repeatCount_; }

private:
    /// The physical key, so that a key let go under another name (the keypad under Num Lock) is still let go.
    static uint32_t KeyIdentity(const MSG& message);
    /// The system's record of a key can be stale: it may take a first stroke for a repeat when the key went up under
    /// another name, or went down before this loop saw it. Only what went down here repeats.
    bool RepeatsAKeyDownHere(const MSG& message);

    int repeatCount_ = 1;
    std::vector<uint32_t> keysDown_;
};

}  // namespace vesk
