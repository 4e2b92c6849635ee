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
    // The block may be larger than what was put there, and what another program put there need not end.
    const std::string_view text = AsText(*block);
    return ByteString(text.substr(0, text.find('\0')));
}

bool WriteClipboardRtf(HWND owner, const RichTextDocument& document) {
    Clipboard clipboard(owner);
    return clipboard.Empty() && clipboard.SetBytes(RtfFormat, AsBytes(WriteRtf(document) + '\0')) &&
           clipboard.SetText(ReplaceAll(document.Text(), L"\n", L"\r\n"));
}

}  // namespace vesk
