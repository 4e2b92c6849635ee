#include <algorithm>

#include "vesk/core/format.h"

// Every escape replaces ASCII by ASCII, so wide text can take the way through UTF-8.

namespace vesk {
namespace {

constexpr std::string_view LineBreaks = "\r\n";

std::string_view HtmlEntity(char byte) {
    switch (byte) {
        case '&':
            return "&amp;";
        case '<':
            return "&lt;";
        case '>':
            return "&gt;";
        case '"':
            return "&quot;";
        case '\'':
            return "&#39;";
        default:
            return {};
    }
}

/// Writes the line breaks at the start of `text` and answers how many characters they took. One break (CR, LF or
/// CR LF) is "<br>"; a run of two or more equal break characters is "<p>" and one more "<br>" for each after the
/// second.
size_t AppendHtmlBreaks(ByteString& html, std::string_view text) {
    const char first = text.front();
    const size_t run = std::min(text.find_first_not_of(first), text.size());
    if (run >= 2) {
        html += "<p>";
        for (size_t extra = 2; extra < run; ++extra) {
            html += "<br>";
        }
        return run;
    }
    html += "<br>";
    return first == '\r' && text.substr(1, 1) == "\n" ? 2 : 1;
}

bool IsUnreservedInUrl(char byte) {
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
           std::string_view("!-._~").find(byte) != std::string_view::npos;
}

}  // namespace

ByteString HtmlEscaped(std::string_view text) {
    ByteString html;
    while (!text.empty()) {
        if (LineBreaks.find(text.front()) != std::string_view::npos) {
            text.remove_prefix(AppendHtmlBreaks(html, text));
            continue;
        }
        const std::string_view entity = HtmlEntity(text.front());
        html += entity.empty() ? text.substr(0, 1) : entity;
        text.remove_prefix(1);
    }
    return html;
}

ByteString JsonEscaped(std::string_view text) {
    constexpr std::string_view Specials = "\"\\\b\t\n\f\r";
    constexpr std::string_view Letters = "\"\\btnfr";
    ByteString json;
    for (const char byte : text) {
        if (const size_t special = Specials.find(byte); special != Specials.npos) {
            json += {'\\', Letters[special]};
        } else if (static_cast<uint8_t>(byte) < ' ') {
            AppendFormat(json, "\\u%04X", byte);
        } else {
            json += byte;
        }
    }
    return json;
}

ByteString UrlEncoded(std::string_view text) {
    ByteString encoded;
    for (const char byte : text) {
        AppendFormat(encoded, IsUnreservedInUrl(byte) ? "%c" : "%%%02X", byte);
    }
    return encoded;
}

WideString HtmlEscaped(std::wstring_view text) {
    return Utf8ToWide(HtmlEscaped(WideToUtf8(text)));
}

WideString JsonEscaped(std::wstring_view text) {
    return Utf8ToWide(JsonEscaped(WideToUtf8(text)));
}

WideString UrlEncoded(std::wstring_view text) {
    return Utf8ToWide(UrlEncoded(WideToUtf8(text)));
}

}  // namespace vesk
