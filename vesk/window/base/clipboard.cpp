#include "vesk/window/clipboard.h"

#include <algorithm>

#include "vesk/core/unique_handle.h"

namespace vesk {
namespace {

/// The bytes of a global block, for the length of a scope. Empty when it cannot be locked.
class LockedBlock {
public:
    explicit LockedBlock(HGLOBAL block) : block_(block) {
        if (void* const data = block ? GlobalLock(block) : nullptr) {
            bytes_ = {static_cast<uint8_t*>(data), GlobalSize(block)};
        }
    }
    ~LockedBlock() {
        if (bytes_.data()) GlobalUnlock(block_);
    }
    LockedBlock(const LockedBlock&) = delete;
    LockedBlock& operator=(const LockedBlock&) = delete;

    std::span<uint8_t> Bytes() const { return bytes_; }

private:
    HGLOBAL block_;
    std::span<uint8_t> bytes_;
};

bool CopyInto(HGLOBAL block, ByteSpan bytes) {
    const LockedBlock target(block);
    if (target.Bytes().size() < bytes.size()) return false;
    std::ranges::copy(bytes, target.Bytes().begin());
    return true;
}

bool Put(UINT format, ByteSpan bytes) {
    if (bytes.empty()) return false;
    UniqueGlobal block(GlobalAlloc(GHND, bytes.size()));
    if (!CopyInto(block.get(), bytes) || !SetClipboardData(format, block.get())) return false;
    // The block now belongs to the system.
    std::ignore = block.release();
    return true;
}

}  // namespace

Clipboard::Clipboard(HWND owner, int attempts) {
    // Clipboard viewers open it for a moment after every change.
    constexpr DWORD PauseMs = 10;
    open_ = OpenClipboard(owner);
    for (int attempt = 1; !open_ && attempt < attempts; ++attempt) {
        Sleep(PauseMs);
        open_ = OpenClipboard(owner);
    }
}

Clipboard::~Clipboard() {
    if (open_) CloseClipboard();
}

bool Clipboard::Empty() {
    return open_ && EmptyClipboard();
}

bool Clipboard::SetText(const WideString& text) {
    const ByteSpan terminated(reinterpret_cast<const uint8_t*>(text.c_str()), (text.size() + 1) * sizeof(wchar_t));
    return open_ && Put(CF_UNICODETEXT, terminated);
}

bool Clipboard::SetBytes(const wchar_t* formatName, ByteSpan bytes) {
    return open_ && Put(RegisterClipboardFormatW(formatName), bytes);
}

bool Clipboard::HasFormat(const wchar_t* formatName) const {
    return open_ && IsClipboardFormatAvailable(RegisterClipboardFormatW(formatName));
}

std::optional<WideString> Clipboard::GetText() const {
    const LockedBlock block(open_ ? GetClipboardData(CF_UNICODETEXT) : nullptr);
    const ByteSpan bytes = block.Bytes();
    if (bytes.empty()) return std::nullopt;
    // Another program's text need not be terminated.
    const std::wstring_view text(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
    return WideString(text.substr(0, text.find(L'\0')));
}

std::optional<ByteBuffer> Clipboard::GetBytes(const wchar_t* formatName) const {
    const LockedBlock block(open_ ? GetClipboardData(RegisterClipboardFormatW(formatName)) : nullptr);
    if (block.Bytes().empty()) return std::nullopt;
    try {
        return ByteBuffer(block.Bytes().begin(), block.Bytes().end());
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

bool ClipboardHasFormat(const wchar_t* formatName) {
    return CountClipboardFormats() > 0 && IsClipboardFormatAvailable(RegisterClipboardFormatW(formatName));
}

bool ClipboardHasText() {
    return IsClipboardFormatAvailable(CF_UNICODETEXT);
}

bool SetClipboardText(HWND owner, const WideString& text) {
    Clipboard clipboard(owner);
    return clipboard.Empty() && clipboard.SetText(text);
}

bool SetClipboardBytes(HWND owner, const wchar_t* formatName, ByteSpan bytes) {
    if (bytes.empty()) return false;
    Clipboard clipboard(owner);
    return clipboard.Empty() && clipboard.SetBytes(formatName, bytes);
}

std::optional<ByteBuffer> GetClipboardBytes(HWND owner, const wchar_t* formatName) {
    return Clipboard(owner).GetBytes(formatName);
}

}  // namespace vesk
