#include "vesk/window/keys.h"

#include <algorithm>

namespace vesk {
namespace {

struct Modifier {
    KeyCode bit;
    UINT virtualKey;
    const wchar_t* prefix;
};

constexpr Modifier Modifiers[] = {
    {CtrlKey, VK_CONTROL, L"Ctrl+"}, {AltKey, VK_MENU, L"Alt+"}, {ShiftKey, VK_SHIFT, L"Shift+"}};

/// These share their scan codes with the numeric keypad.
constexpr UINT ExtendedKeys[] = {VK_LEFT, VK_RIGHT, VK_UP,   VK_DOWN, VK_INSERT, VK_DELETE, VK_HOME,
                                 VK_END,  VK_PRIOR, VK_NEXT, VK_LWIN, VK_RWIN,   VK_APPS};

WideString BareKeyName(UINT virtualKey) {
    UINT scanCode = MapVirtualKeyW(virtualKey, MAPVK_VK_TO_VSC);
    if (std::ranges::count(ExtendedKeys, virtualKey) != 0) scanCode |= KF_EXTENDED;
    wchar_t name[64] = {};
    GetKeyNameTextW(MAKELONG(0, scanCode), name, std::size(name));
    // The keyboard driver may know the key by no name at all.
    if (name[0] == L'\0' && virtualKey == VK_PAUSE) return L"Pause";
    // Some layouts name letter keys in lower case.
    return wcslen(name) == 1 ? ToUpper(name) : name;
}

}  // namespace

KeyCode ReadModifierKeys(KeyCode key) {
    for (const Modifier& modifier : Modifiers) {
        if (GetKeyState(modifier.virtualKey) < 0) key |= modifier.bit;
    }
    return key;
}

WideString FormatKeyName(KeyCode key) {
    WideString name;
    for (const Modifier& modifier : Modifiers) {
        if ((key & modifier.bit) && VirtualKey(key) != modifier.virtualKey) name += modifier.prefix;
    }
    return name + BareKeyName(VirtualKey(key));
}

std::optional<KeyCode> FindShortcutKey(Shortcuts shortcuts, CommandId command) {
    const auto found = std::ranges::find(shortcuts, command, &Shortcut::command);
    return found != shortcuts.end() ? std::optional(found->key) : std::nullopt;
}

std::optional<CommandId> FindShortcutCommand(Shortcuts shortcuts, KeyCode key) {
    const auto found = std::ranges::find(shortcuts, key, &Shortcut::key);
    return found != shortcuts.end() ? std::optional(found->command) : std::nullopt;
}

uint32_t KeyHandler::KeyIdentity(const MSG& message) {
    constexpr uint32_t ByVirtualKey = 0x10000;
    const uint32_t scanCode = HIWORD(message.lParam) & (0xFF | KF_EXTENDED);
    return (scanCode & 0xFF) != 0 ? scanCode : ByVirtualKey | static_cast<uint32_t>(message.wParam);
}

bool KeyHandler::RepeatsAKeyDownHere(const MSG& message) {
    const uint32_t identity = KeyIdentity(message);
    const bool wasDown = std::ranges::count(keysDown_, identity) != 0;
    if (!wasDown) keysDown_.push_back(identity);
    return wasDown && (HIWORD(message.lParam) & KF_REPEAT);
}

bool KeyHandler::FilterKeyMessage(const MSG& message) {
    const auto key = static_cast<KeyCode>(message.wParam);
    switch (message.message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
            repeatCount_ = LOWORD(message.lParam);
            if (RepeatsAKeyDownHere(message)) return OnKeyRepeat(ReadModifierKeys(key));
            return OnKeyDown(ReadModifierKeys(key));
        case WM_KEYUP:
        case WM_SYSKEYUP:
            repeatCount_ = 1;
            std::erase(keysDown_, KeyIdentity(message));
            return OnKeyUp(key);
        case WM_CHAR:
            return OnCharacter(static_cast<wchar_t>(message.wParam));
        default:
            return false;
    }
}

}  // namespace vesk
