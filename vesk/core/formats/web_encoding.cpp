#include "vesk/core/web_encoding.h"

#include <algorithm>

#include "vesk/core/number_text.h"

namespace vesk {
namespace {

constexpr std::string_view Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr size_t BytesPerGroup = 3;
constexpr size_t CharactersPerGroup = 4;
constexpr size_t BytesPerLine = 57;
constexpr int BitsPerCharacter = 6;

void AppendGroup(ByteString& text, ByteSpan group, bool padded) {
    uint32_t bits = 0;
    for (size_t i = 0; i < BytesPerGroup; ++i) {
        bits = bits << 8 | (i < group.size() ? group[i] : 0);
    }
    for (size_t i = 0; i <= group.size(); ++i) {
        text += Alphabet[(bits >> (BitsPerCharacter * (CharactersPerGroup - 1 - i))) % Alphabet.size()];
    }
    text.append(padded ? BytesPerGroup - group.size() : 0, '=');
}

}  // namespace

ByteString Base64EncodeLines(ByteSpan bytes, Base64Options options) {
    ByteString text;
    for (size_t done = 0; done < bytes.size();) {
        const ByteSpan group = bytes.subspan(done, std::min(BytesPerGroup, bytes.size() - done));
        AppendGroup(text, group, !HasFlag(options, Base64Options::NoPadding));
        done += group.size();
        if (done % BytesPerLine == 0 && !HasFlag(options, Base64Options::NoLineBreaks)) {
            text += "\r\n";
        }
    }
    return text;
}

std::optional<ByteBuffer> Base64Decode(std::string_view text) {
    ByteBuffer bytes;
    uint32_t bits = 0;
    int bitCount = 0;
    for (const char character : text.substr(0, text.find('='))) {
        if (static_cast<uint8_t>(character) <= ' ') {
            continue;
        }
        const size_t value = Alphabet.find(character);
        if (value == Alphabet.npos) {
            return std::nullopt;
        }
        bits = bits << BitsPerCharacter | static_cast<uint32_t>(value);
        bitCount += BitsPerCharacter;
        if (bitCount >= 8) {
            bitCount -= 8;
            bytes.push_back(static_cast<uint8_t>(bits >> bitCount));
        }
    }
    return bytes;
}

ByteString PercentDecoded(std::string_view text) {
    ByteString decoded;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            decoded += text[i];
            continue;
        }
        if (text.size() - i <= 2) {
            break;
        }
        decoded +=
            static_cast<char>(HexDigitValue(text[i + 1]).value_or(0) * 16 + HexDigitValue(text[i + 2]).value_or(0));
        i += 2;
    }
    return decoded;
}

WideString PercentDecodeToWide(std::string_view text) {
    ByteString decoded = PercentDecoded(ReplaceAll(text, "+", " "));
    std::erase(decoded, '\0');
    return Utf8ToWide(decoded);
}

FormFields ParseFormQuery(std::string_view query) {
    FormFields fields;
    while (!query.empty()) {
        std::string_view field = NextToken(query, '&');
        if (WideString name = PercentDecodeToWide(NextToken(field, '=')); !name.empty()) {
            fields.emplace(std::move(name), PercentDecodeToWide(field));
        }
    }
    return fields;
}

FormFields ParseFormQuery(std::wstring_view query) {
    return ParseFormQuery(WideToUtf8(query));
}

WideString GetValueOr(const FormFields& fields, std::wstring_view name, std::wstring_view fallback) {
    const auto [first, last] = fields.equal_range(name);
    return first == last ? WideString(fallback) : first->second;
}

}  // namespace vesk
