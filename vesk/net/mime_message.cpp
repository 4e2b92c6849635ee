// The texts of an outgoing message: header words, body lines, the date, and the recipient list.

#include <array>

#include "vesk/core/format.h"
#include "vesk/net/smtp_client.h"

namespace vesk {
namespace {

constexpr size_t MaxHeaderWordBytes = 780;
constexpr size_t MaxBodyLineBytes = 700;

bool IsAddressEnd(wchar_t unit) {
    return unit == L' ' || unit == L'\t' || unit == L',';
}

bool IsUtf8Continuation(char byte) {
    return (static_cast<uint8_t>(byte) & 0xC0) == 0x80;
}

// Where a line longer than a body line is broken: after its last blank within the limit (not the first byte),
// else at the limit moved back to the start of a character.
size_t BreakPoint(std::string_view line) {
    const size_t blank = line.substr(1, MaxBodyLineBytes - 1).rfind(' ');
    if (blank != std::string_view::npos) {
        return blank + 2;
    }
    size_t end = MaxBodyLineBytes;
    while (end > 1 && IsUtf8Continuation(line[end])) {
        --end;
    }
    return end;
}

void AppendBodyLine(ByteString& out, std::string_view line, bool ended) {
    for (;;) {
        if (line.starts_with('.')) {
            out += '.';
        }
        if (line.size() <= MaxBodyLineBytes) {
            out += line;
            break;
        }
        const size_t end = BreakPoint(line);
        out += line.substr(0, end);
        out += "\r\n";
        line.remove_prefix(end);
    }
    if (ended) {
        out += "\r\n";
    }
}

}  // namespace

void AddressCursor::TakeAddress() {
    size_t end = 0;
    while (end < rest_.size() && !IsAddressEnd(rest_[end])) {
        ++end;
    }
    tooLong_ = tooLong_ || end > MaxShortTextLength;
    current_ = rest_.substr(0, std::min(end, MaxShortTextLength));
    rest_.remove_prefix(end);
}

void AddressCursor::First() {
    TakeAddress();
    while (!rest_.empty() && rest_.front() <= L' ' && rest_.front() != L',') {
        rest_.remove_prefix(1);
    }
}

bool AddressCursor::Next() {
    if (rest_.empty() || rest_.front() != L',') {
        current_.clear();
        return false;
    }
    rest_.remove_prefix(1);
    while (!rest_.empty() && (rest_.front() == L' ' || rest_.front() == L'\t')) {
        rest_.remove_prefix(1);
    }
    TakeAddress();
    while (!rest_.empty() && (rest_.front() == L' ' || rest_.front() == L'\t')) {
        rest_.remove_prefix(1);
    }
    return !current_.empty();
}

StringList RecipientAddresses(std::wstring_view list) {
    StringList addresses;
    AddressCursor cursor(list);
    cursor.First();
    if (cursor.Current().empty()) {
        return addresses;
    }
    do {
        addresses.push_back(cursor.Current());
    } while (cursor.Next());
    return addresses;
}

ByteString EncodeHeaderWord(std::string_view utf8) {
    if (std::ranges::none_of(utf8, [](char byte) { return static_cast<uint8_t>(byte) >= 0x80; })) {
        return ByteString(utf8);
    }
    ByteString word = "=?utf-8?q?";
    for (const char character : utf8) {
        const auto byte = static_cast<uint8_t>(character);
        if (byte <= 0x20 || byte >= 0x80 || character == '?' || character == '_' || character == '=') {
            word += Format("=%02X", static_cast<unsigned>(byte));
        } else {
            word += character;
        }
    }
    word += "?=";
    word.resize(std::min(word.size(), MaxHeaderWordBytes));
    return word;
}

WideString CleanHeaderText(std::wstring_view text) {
    WideString clean(text);
    for (wchar_t& unit : clean) {
        if (unit < L' ' || unit == 0x7F || (unit >= 0x80 && unit < 0xA0) || unit == 0x2028 || unit == 0x2029) {
            unit = L' ';
        }
    }
    return clean;
}

ByteString BodyLinesForSending(std::wstring_view body) {
    const ByteString text = WideToUtf8(body);
    ByteString out;
    out.reserve(text.size() + text.size() / 32 + 2);
    std::string_view rest = text;
    while (!rest.empty()) {
        const size_t end = rest.find_first_of("\r\n");
        if (end == std::string_view::npos) {
            AppendBodyLine(out, rest, false);
            break;
        }
        AppendBodyLine(out, rest.substr(0, end), true);
        // CR LF, a lone CR and a lone LF each end one line.
        rest.remove_prefix(rest.substr(end, 2) == "\r\n" ? end + 2 : end + 1);
    }
    return out;
}

ByteString FormatMailDate(const SYSTEMTIME& local, int offsetMinutes) {
    static constexpr std::array<const char*, 7> Days = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr std::array<const char*, 12> Months = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const int magnitude = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    return Format("%s, %.2d %s 20%.2d %.2d:%.2d:%.2d %s%.2d%.2d", Days[local.wDayOfWeek % 7], local.wDay,
                  Months[(local.wMonth + 11) % 12], local.wYear % 100, local.wHour, local.wMinute, local.wSecond,
                  offsetMinutes < 0 ? "-" : "+", magnitude / 60, magnitude % 60);
}

}  // namespace vesk
