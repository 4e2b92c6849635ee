#pragma once

#include <string_view>

#include "vesk/controls/rich_text_document.h"
#include "vesk/core/strings.h"

namespace vesk {

/// Appends the text, fonts, colours, sizes and styles of RTF from any source to `document`; pictures, style sheets
/// and unknown control words are skipped. After a failure the document keeps what was read before it.
[[nodiscard]] bool ReadRtf(std::string_view rtf, RichTextDocument& document);

/// The document as seven-bit RTF.
ByteString WriteRtf(const RichTextDocument& document);

}  // namespace vesk
