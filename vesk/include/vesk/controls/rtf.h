#pragma once

#include <windows.h>

#include <optional>
#include <string_view>

#include "vesk/controls/rich_text_document.h"
#include "vesk/core/strings.h"

namespace vesk {

/// Appends the text, fonts, colours, sizes and styles of RTF from any source to `document`; pictures, style sheets
/// and unknown control words are skipped. After a failure the document keeps what was read before it.
[[nodiscard]] bool ReadRtf(std::string_view rtf, RichTextDocument& document);

/// The document as seven-bit RTF.
ByteString WriteRtf(const RichTextDocument& document);

// Rich text travels through the clipboard as RTF together with its plain text.

/// The plain text, up to its first NUL, with its line breaks as they are; none when there is no text.
std::optional<WideString> ReadClipboardText();
/// The bytes under "Rich Text Format", up to their first NUL; none when the clipboard has no RTF.
std::optional<ByteString> ReadClipboardRtf(HWND owner);
/// Empties the clipboard and puts both forms on it. False, and reported to nobody, when it could not.
[[nodiscard]] bool WriteClipboardRtf(HWND owner, const RichTextDocument& document);

}  // namespace vesk
