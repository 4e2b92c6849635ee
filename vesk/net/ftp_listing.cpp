// Reads the lines of a directory listing, whose layout FTP leaves to the server: Unix "ls -l" and its many
// relatives, and the DOS form of Windows servers.

#include <array>
#include <cmath>

#include "vesk/core/date_time.h"
#include "vesk/net/ftp_client.h"
#include "vesk/net/url.h"

namespace vesk {
namespace {

// Turns one line of a directory listing into an FtpListEntry, or into nothing when no known layout
// fits. The line is first cut at blanks into tokens, which view the line's own characters, so the
// line must outlive them. The Unix reader looks for a size, month, day and year or time standing
// side by side, and the DOS reader gets the line only when that fails. Both take the name from the
// line itself, starting at the end offset of the last token before it, so runs of blanks inside a
// name survive.
struct Token {
    std::string_view text;
    size_t end = 0;  // Offset after it in the line.
};

std::vector<Token> Tokens(std::string_view line) {
    std::vector<Token> tokens;
    size_t at = 0;
    while (at < line.size()) {
        const size_t start = line.find_first_not_of(" \t\r\n", at);
        // Only blanks are left, as with a trailing CR LF, so no empty token is added.
        if (start == line.npos) {
            break;
        }
        size_t end = line.find_first_of(" \t\r\n", start);
        end = end == line.npos ? line.size() : end;
        tokens.push_back({line.substr(start, end - start), end});
        at = end;
    }
    return tokens;
}

// Matches the whole word without regard to case, so "Sept" gives 9 but "March" gives nothing. It
// also takes a month in digits, which the numeric dates in ParseDos rely on.
std::optional<int> MonthOf(std::string_view text) {
    static constexpr std::array<std::pair<const char*, int>, 15> Names = {{{"jan", 1},
                                                                           {"feb", 2},
                                                                           {"mar", 3},
                                                                           {"apr", 4},
                                                                           {"may", 5},
                                                                           {"jun", 6},
                                                                           {"june", 6},
                                                                           {"jul", 7},
                                                                           {"july", 7},
                                                                           {"aug", 8},
                                                                           {"sep", 9},
                                                                           {"sept", 9},
                                                                           {"oct", 10},
                                                                           {"nov", 11},
                                                                           {"dec", 12}}};
    for (const auto& [name, number] : Names) {
        if (EqualsNoCase(text, std::string_view(name))) {
            return number;
        }
    }
    // The limit of two characters keeps sizes and four-digit years from being taken for months;
    // "03" gives 3, while "00" and "13" fail the range check.
    if (text.size() <= 2 && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; })) {
        const int number = static_cast<int>(ParseDecimal(text).value_or(0));
        if (number >= 1 && number <= 12) {
            return number;
        }
    }
    return std::nullopt;
}

// Accepts digits alone, so a sign, a comma or a unit makes it fail. The test for empty text is
// needed because all_of holds for an empty range.
std::optional<uint64_t> Number(std::string_view text) {
    if (text.empty() || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    return ParseDecimal(text);
}

// "14:05" gives 14 and 5.
bool ReadTimeOfDay(std::string_view text, int& hour, int& minute) {
    const size_t colon = text.find(':');
    if (colon == text.npos) {
        return false;
    }
    const std::optional<uint64_t> hours = Number(text.substr(0, colon));
    // At most two characters are read after the colon, so "14:05:33" also gives 14 and 5, without
    // the seconds. The outputs are written only after both parts pass, so a failed call leaves the
    // caller's values alone.
    const std::optional<uint64_t> minutes = Number(text.substr(colon + 1, 2));
    if (!hours || !minutes || *hours > 23 || *minutes > 59) {
        return false;
    }
    hour = static_cast<int>(*hours);
    minute = static_cast<int>(*minutes);
    return true;
}

// A size written as digits, or with decimals and a binary unit: "1.5K".
std::optional<uint64_t> SizeOf(std::string_view text) {
    if (const std::optional<uint64_t> plain = Number(text)) {
        return plain;
    }
    static constexpr std::string_view Units = "KMGT";
    if (text.size() < 2 ||
        Units.find(static_cast<char>(toupper(static_cast<unsigned char>(text.back())))) == std::string_view::npos) {
        return std::nullopt;
    }
    // The position in Units gives the power of 1024: K is 1, M is 2, G is 3 and T is 4.
    const size_t power = Units.find(static_cast<char>(toupper(static_cast<unsigned char>(text.back())))) + 1;
    const std::string_view digits = text.substr(0, text.size() - 1);
    const size_t dot = digits.find('.');
    // Without a dot, find gives npos and substr returns all the digits, so "12K" takes the same
    // path as "1.5K".
    const std::optional<uint64_t> whole = Number(digits.substr(0, dot));
    if (!whole) {
        return std::nullopt;
    }
    double value = static_cast<double>(*whole);
    if (dot != digits.npos) {
        const std::string_view fraction = digits.substr(dot + 1);
        if (!Number(fraction)) {
            return std::nullopt;
        }
        // Dividing by ten to the number of decimals keeps leading zeros: "05" adds 0.05 and "5"
        // adds 0.5. For "1.5K" the value is 1.5, and 1.5 * 1024 gives 1536.
        value += static_cast<double>(*Number(fraction)) / std::pow(10.0, static_cast<double>(fraction.size()));
    }
    return static_cast<uint64_t>(value * std::pow(1024.0, static_cast<double>(power)));
}

// Looks at the first character only, the file type. A line starting with a date such as 03-03-24
// fails here and so goes on to ParseDos.
bool IsUnixPermissions(std::string_view text) {
    return !text.empty() && std::string_view("-bcdlps").find(text.front()) != std::string_view::npos;
}

// The year of a date given without one: this year, or last year when that date lies ahead.
int YearOfRecentDate(int month, int day) {
    SYSTEMTIME now{};
    GetLocalTime(&now);
    // Today itself does not count as ahead. On 2 January 2025, "Dec 30" has month 12 > 1 and gives
    // 2024, while "Jan 2" gives 2025.
    const bool ahead = month > now.wMonth || (month == now.wMonth && day > now.wDay);
    return now.wYear - (ahead ? 1 : 0);
}

// Permissions first; then, whatever stands between, a size, a month, a day and a year or time, and the name.
std::optional<FtpListEntry> ParseUnix(std::string_view line, const std::vector<Token>& tokens) {
    // The shortest run the loop can match is permissions, size, month, day and year or time, which
    // makes five tokens.
    if (tokens.size() < 5 || !IsUnixPermissions(tokens[0].text)) {
        return std::nullopt;
    }
    // The column of the month depends on how many words the owner and group take, so each position
    // is tried and the first that fits wins. It starts at 2 because the size must stand just
    // before the month and after the permissions.
    for (size_t month = 2; month + 2 < tokens.size(); ++month) {
        const std::optional<int> monthNumber = MonthOf(tokens[month].text);
        const std::optional<uint64_t> day = Number(tokens[month + 1].text);
        std::optional<uint64_t> size = SizeOf(tokens[month - 1].text);
        if (!monthNumber || !day || *day < 1 || *day > 31 || !size) {
            continue;
        }
        FtpListEntry entry;
        const std::string_view yearOrTime = tokens[month + 2].text;
        if (ReadTimeOfDay(yearOrTime, entry.hour, entry.minute)) {
            entry.hasTime = true;
            entry.year = YearOfRecentDate(*monthNumber, static_cast<int>(*day));
        } else if (yearOrTime.size() == 4 && Number(yearOrTime)) {
            entry.year = static_cast<int>(*Number(yearOrTime));
        } else {
            // The month, day and size looked right but no year or time follows, so the search
            // moves on to the next token.
            continue;
        }
        if (month + 3 > tokens.size()) {
            return std::nullopt;
        }
        entry.hasDate = true;
        entry.month = *monthNumber;
        entry.day = static_cast<int>(*day);
        entry.size = *size;
        entry.permissions = tokens[0].text;
        entry.isFolder = tokens[0].text.front() == 'd';
        entry.isLink = tokens[0].text.front() == 'l';
        // Owner and group: the words between the link count (when there is one) and the size.
        size_t first = Number(tokens[1].text) && month - 1 > 2 ? 2 : 1;
        std::vector<std::string_view> words;
        for (size_t i = first; i + 1 < month; ++i) {
            words.push_back(tokens[i].text);
        }
        if (!words.empty()) {
            entry.owner = words.front();
            for (size_t i = 1; i < words.size(); ++i) {
                // The first word is the owner and the rest form the group, joined by single
                // spaces, so a group such as "domain users" stays whole.
                entry.group += (entry.group.empty() ? "" : " ") + ByteString(words[i]);
            }
        }
        std::string_view name = TrimStart(line.substr(tokens[month + 2].end));
        name = TrimEnd(name);
        // Only a link's name is cut at the arrow, which drops its target; an ordinary file may
        // have " -> " in its name and keeps it.
        if (const size_t arrow = name.find(" -> "); entry.isLink && arrow != name.npos) {
            name = name.substr(0, arrow);
        }
        if (name.empty()) {
            return std::nullopt;
        }
        entry.name = name;
        return entry;
    }
    return std::nullopt;
}

// "03-03-24  02:05PM  <DIR>  scores", or with the size in place of <DIR>.
std::optional<FtpListEntry> ParseDos(std::string_view line, const std::vector<Token>& tokens) {
    if (tokens.size() < 4) {
        return std::nullopt;
    }
    const std::string_view date = tokens[0].text;
    const size_t first = date.find_first_of("-./");
    const size_t second = first == date.npos ? date.npos : date.find_first_of("-./", first + 1);
    if (second == date.npos) {
        return std::nullopt;
    }
    const std::string_view a = date.substr(0, first);
    const std::string_view b = date.substr(first + 1, second - first - 1);
    const std::string_view c = date.substr(second + 1);
    FtpListEntry entry;
    std::optional<uint64_t> year;
    std::optional<int> month;
    std::optional<uint64_t> day;
    // The layout follows from the first part and the first separator. "2024-03-04" starts with
    // four characters and is read year first; "04.03.2024" has a dot and is read day first;
    // "03-04-24" is read month first. All three mean 4 March 2024.
    if (a.size() == 4) {
        year = Number(a), month = MonthOf(b), day = Number(c);
    } else if (date[first] == '.') {
        day = Number(a), month = MonthOf(b), year = Number(c);
    } else {
        month = MonthOf(a), day = Number(b), year = Number(c);
    }
    if (!year || !month || !day || *day < 1 || *day > 31) {
        return std::nullopt;
    }
    // Two-digit years turn at 70: 69 gives 2069, 70 gives 1970 and 99 gives 1999. Years from 100
    // up are kept as written.
    entry.year = static_cast<int>(*year < 70 ? *year + 2000 : (*year < 100 ? *year + 1900 : *year));
    entry.month = *month;
    entry.day = static_cast<int>(*day);
    entry.hasDate = true;
    std::string_view time = tokens[1].text;
    size_t next = 2;
    const auto endsWith = [](std::string_view text, std::string_view suffix) {
        // The length test must come first, since the unsigned subtraction would wrap for a text
        // shorter than the suffix.
        return text.size() >= suffix.size() && EqualsNoCase(text.substr(text.size() - suffix.size()), suffix);
    };
    bool pm = false;
    bool am = false;
    // The marker may stand alone, as in "02:05 PM", which moves the size or <DIR> one token on, or
    // be joined to the time, as in "02:05PM", where it is cut off before the time is read.
    if (EqualsNoCase(tokens[2].text, std::string_view("PM")) || EqualsNoCase(tokens[2].text, std::string_view("AM"))) {
        pm = EqualsNoCase(tokens[2].text, std::string_view("PM"));
        am = !pm;
        next = 3;
    } else if (endsWith(time, "PM") || endsWith(time, "AM")) {
        pm = endsWith(time, "PM");
        am = !pm;
        time.remove_suffix(2);
    }
    if (!ReadTimeOfDay(time, entry.hour, entry.minute) || next >= tokens.size()) {
        return std::nullopt;
    }
    // 02:05PM becomes 14:05, 12:05PM stays 12:05 and 12:05AM becomes 0:05. A time without a marker
    // is kept as a 24-hour time.
    if (pm && entry.hour < 12) {
        entry.hour += 12;
    } else if (am && entry.hour == 12) {
        entry.hour = 0;
    }
    entry.hasTime = true;
    const std::string_view sizeOrFolder = tokens[next].text;
    if (EqualsNoCase(sizeOrFolder, std::string_view("<DIR>"))) {
        entry.isFolder = true;
    } else {
        // Number rejects commas, so grouping is removed first: "1,536" gives 1536. Any other
        // character that is not a digit makes the line fail.
        ByteString digits;
        for (const char character : sizeOrFolder) {
            if (character != ',') {
                digits += character;
            }
        }
        const std::optional<uint64_t> size = Number(digits);
        if (!size) {
            return std::nullopt;
        }
        entry.size = *size;
    }
    const std::string_view name = TrimEnd(TrimStart(line.substr(tokens[next].end)));
    if (name.empty()) {
        return std::nullopt;
    }
    entry.name = name;
    return entry;
}

}  // namespace

// Gives nothing for lines that hold no entry, such as "total 12", whose two tokens are too few for
// either reader. A line that ParseUnix gives up on at any stage, even for an empty name, is still
// offered to ParseDos.
std::optional<FtpListEntry> ParseFtpListLine(std::string_view line) {
    const std::vector<Token> tokens = Tokens(line);
    if (std::optional<FtpListEntry> entry = ParseUnix(line, tokens)) {
        return entry;
    }
    return ParseDos(line, tokens);
}

}  // namespace vesk
