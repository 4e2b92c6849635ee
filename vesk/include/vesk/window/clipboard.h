#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <span>

#include "vesk/core/strings.h"

namespace vesk {

/// Holds the clipboard open for a scope. When another program keeps it, every operation fails.
class Clipboard {
public:
    /// Writing needs an owner window. While a clipboard viewer holds it for a moment, the clipboard is tried again up
    /// to `attempts` times in all.
    explicit Clipboard(HWND owner, int attempts = 10);
    ~Clipboard();
    Clipboard(const Clipboard&) = delete;
    Clipboard& operator=(const Clipboard&) = delete;

    bool IsOpen() const { return open_; }

    /// Comes before the first Set.
    [[nodiscard]] bool Empty();
    [[nodiscard]] bool SetText(const WideString& text);
    /// False for an empty block.
    [[nodiscard]] bool SetBytes(const wchar_t* formatName, std::span<const uint8_t> bytes);

    /// False while it is not open.
    bool HasFormat(const wchar_t* formatName) const;
    std::optional<WideString> GetText() const;
    /// The system may have rounded the block's size up.
    std::optional<ByteBuffer> GetBytes(const wchar_t* formatName) const;

private:
    bool open_ = false;
};

bool ClipboardHasFormat(const wchar_t* formatName);
bool ClipboardHasText();

// These open the clipboard themselves; the setters replace all that it holds.
[[nodiscard]] bool SetClipboardText(HWND owner, const WideString& text);
[[nodiscard]] bool SetClipboardBytes(HWND owner, const wchar_t* formatName, std::span<const uint8_t> bytes);
std::optional<ByteBuffer> GetClipboardBytes(HWND owner, const wchar_t* formatName);

}  // namespace vesk
