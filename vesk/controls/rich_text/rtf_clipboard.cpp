#include <algorithm>

#include "vesk/controls/rtf.h"
#include "vesk/window/clipboard.h"

namespace vesk {
namespace {

constexpr wchar_t RtfFormat[] = L"Rich Text Format";

}  // namespace

// Reading needs no owner window.
std::optional<WideString> ReadClipboardText() {
    return Clipboard(nullptr).GetText();
}

std::optional<ByteString> ReadClipboardRtf(HWND owner) {
    const std::optional<ByteBuffer> block = GetClipboardBytes(owner, RtfFormat);
    if (!block) return std::nullopt;
    // The block may be larger than what was put there, and what another program put there need not end: its last
    // byte is taken for the end.
    const std::string_view text = AsText(*block).substr(0, std::max<size_t>(block->size(), 1) - 1);
    return ByteString(text.substr(0, text.find('\0')));
}

bool WriteClipboardRtf(HWND owner, const RichTextDocument& document) {
    Clipboard clipboard(owner);
    return clipboard.Empty() && clipboard.SetBytes(RtfFormat, AsBytes(WriteRtf(document) + '\0')) &&
           clipboard.SetText(ReplaceAll(document.Text(), L"\n", L"\r\n"));
}

}  // namespace vesk
