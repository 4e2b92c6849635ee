/*
 * Turns the text of SVG attributes into numbers, lengths, colours, matrices and paths. Nearly all
 * of it rests on one number reader, which shortens the caller's view by what it used, so the next
 * read starts where the last one stopped. Lengths add a unit, transforms read their arguments out
 * of brackets, and path data mixes command letters with groups of numbers. Malformed input gives
 * an empty optional, or ends a list or path early with what was read so far kept.
 */
#include "svg_values.h"

#include <numbers>

#include "vesk/core/number_text.h"

namespace vesk {
namespace {

constexpr std::wstring_view Separators = L" ,\t\n\r";
constexpr float UnitsPerInch = 96;

bool Consume(std::wstring_view& cursor, std::wstring_view prefix) {
    const bool found = cursor.starts_with(prefix);
    cursor.remove_prefix(found ? prefix.size() : 0);
    return found;
}

/// Reads the number at the very start, and nothing after it.
std::optional<float> ReadBareNumber(std::wstring_view& cursor) {
    // Both helpers answer an offset, which is the one they were given when nothing matched. The
    // comparisons below tell from that whether a part was there.
    const auto after = [&](size_t start, std::wstring_view any) {
        return start + (start < cursor.size() && any.find(cursor[start]) != any.npos ? 1 : 0);
    };
    const auto afterDigits = [&](size_t start) {
        return std::min(cursor.find_first_not_of(L"0123456789", start), cursor.size());
    };
    const size_t whole = after(0, L"+-");
    const size_t point = afterDigits(whole);
    const size_t fraction = after(point, L".");
    size_t end = afterDigits(fraction);
    // Digits are needed on at least one side of the point: "5." and ".5" are numbers, "-" and "."
    // are not and leave the cursor unmoved.
    if (point == whole && end == fraction) {
        return std::nullopt;
    }
    // The exponent counts only when digits follow it. In "2em" the e is left for the unit, while
    // "2e3" is read whole as 2000.
    if (const size_t marker = after(end, L"eE"); marker > end) {
        const size_t exponent = after(marker, L"+-");
        end = afterDigits(exponent) > exponent ? afterDigits(exponent) : end;
    }
    constexpr double largest = 1e18;  // Its square is still a float.
    const double value = std::clamp(ParseDouble(cursor.substr(0, end)), -largest, largest);
    cursor.remove_prefix(end);
    return static_cast<float>(value);
}

/// What stands between the next pair of brackets, which the cursor then leaves behind.
std::wstring_view ReadArguments(std::wstring_view& cursor) {
    NextToken(cursor, L'(');
    return NextToken(cursor, L')');
}

std::optional<Color> ParseHexColor(std::wstring_view digits) {
    const uint32_t value = ParseHex(digits);
    if (digits.size() == 3) {
        // Spreads the digits to one per byte, then doubles each through the factor 0x11: abc
        // becomes 0x0A0B0C and then 0xAABBCC.
        return Color::FromRgb(((value & 0xF00) << 8 | (value & 0xF0) << 4 | (value & 0xF)) * 0x11);
    }
    return digits.size() == 6 ? std::optional(Color::FromRgb(value)) : std::nullopt;
}

Color ParseRgbFunction(std::wstring_view text) {
    std::wstring_view arguments = ReadArguments(text);
    std::array<uint8_t, 3> channels{};
    for (uint8_t& channel : channels) {
        // A channel that cannot be read counts as 0, and a percentage is a share of 255, so 20%
        // gives 51.
        const float value = ReadSvgLength(arguments, 0).value_or(SvgLength{}).Resolve(255);
        channel = static_cast<uint8_t>(RoundFloat(std::trunc(value)));
    }
    return {channels[0], channels[1], channels[2]};
}

Matrix4 TransformFunction(std::wstring_view name, std::vector<float> numbers) {
    const size_t given = numbers.size();
    // Numbers left out become 0, as in translate(5), which moves by 5 and 0. The real count must
    // be taken before this, since two of the branches depend on it.
    numbers.resize(6);
    const float angle = numbers[0] * std::numbers::pi_v<float> / 180;
    Matrix4 matrix;
    if (name == L"matrix") {
        matrix = Matrix4::Affine(numbers[0], numbers[1], numbers[2], numbers[3], numbers[4], numbers[5]);
    } else if (name == L"translate") {
        matrix.Translate(numbers[0], numbers[1]);
    } else if (name == L"scale" && given > 0) {
        // One number scales both axes: scale(2) equals scale(2, 2). With none, the matrix stays
        // the identity instead of collapsing everything to a point.
        matrix.PreScale(numbers[0], numbers[given > 1 ? 1 : 0]);
    } else if (name == L"rotate" && given != 2) {
        // Turns about the point in the second and third numbers, or about the origin when only the
        // angle is given. Exactly two numbers leave the identity.
        matrix = Matrix4::Affine(std::cos(angle), std::sin(angle), -std::sin(angle), std::cos(angle), numbers[1],
                                 numbers[2]);
        matrix.Translate(-numbers[1], -numbers[2]);
    } else if (name == L"skewX") {
        matrix = Matrix4::Affine(1, 0, std::tan(angle), 1, 0, 0);
    } else if (name == L"skewY") {
        matrix = Matrix4::Affine(1, std::tan(angle), 0, 1, 0, 0);
    }
    return matrix;
}

// Runs one command at a time: a letter selects it, its numbers are stored, and a segment is added
// that moves the current point. The first command that is unknown or short of numbers ends the
// parse, and the path drawn up to there is the result.
class PathDataParser {
public:
    explicit PathDataParser(std::wstring_view text) : cursor_(text) {}

    GraphicsPath Parse() {
        wchar_t command = 0;
        for (SkipSvgSeparators(cursor_); !cursor_.empty(); SkipSvgSeparators(cursor_)) {
            if (IsCharAlphaW(cursor_.front())) {
                command = cursor_.front();
                cursor_.remove_prefix(1);
            } else if (command == L'M' || command == L'm') {
                // Further pairs after a move are lines: "M0 0 5 5" draws a line to (5, 5).
                command = command == L'M' ? L'L' : L'l';
            } else if (command == L'Z' || command == L'z') {
                break;  // Repeating it would never read anything.
            }
            if (!Run(command)) {
                break;
            }
        }
        return path_;
    }

private:
    bool Run(wchar_t command) {
        // Capitals come first and small letters follow in the same order, so the index modulo 10
        // finds the count and the kind, and an index of 10 or more means relative.
        constexpr std::wstring_view commands = L"MLHVCSQTAZmlhvcsqtaz";
        constexpr std::array<size_t, commands.size() / 2> numberCounts{2, 2, 1, 1, 6, 4, 4, 2, 7, 0};
        const size_t index = commands.find(command);
        if (index == commands.npos || !ReadNumbers(numberCounts[index % numberCounts.size()])) {
            return false;
        }
        // Data that begins by drawing instead of moving starts from (0, 0).
        if (path_.IsEmpty()) {
            path_.MoveTo({});
        }
        origin_ = index >= numberCounts.size() ? current_ : PointF{};
        const wchar_t kind = commands[index % numberCounts.size()];
        // While the segment is added, the current point and the previous kind must still be those
        // of the last command, because mirrored controls depend on them.
        current_ = AddSegment(kind);
        previous_ = kind;
        return true;
    }

    bool ReadNumbers(size_t count) {
        for (float& number : std::span(numbers_).first(count)) {
            const auto read = ReadSvgNumber(cursor_);
            if (!read) {
                return false;
            }
            number = *read;
        }
        return true;
    }

    PointF Point(size_t first) const { return origin_ + PointF{numbers_[first], numbers_[first + 1]}; }

    PointF MirroredControl(std::wstring_view after) const {
        // Reflects the last control point through the current one: (8, 6) about (10, 10) gives
        // (12, 14). After another kind of command the current point itself serves.
        return after.find(previous_) != after.npos ? current_ * 2 - control_ : current_;
    }

    /// Answers the new current point.
    PointF AddSegment(wchar_t kind) {
        switch (kind) {
            case L'M':
                path_.MoveTo(Point(0));
                return figureStart_ = Point(0);
            case L'L':
                path_.LineTo(Point(0));
                break;
            case L'H':
                path_.LineTo({origin_.x + numbers_[0], current_.y});
                break;
            case L'V':
                path_.LineTo({current_.x, origin_.y + numbers_[0]});
                break;
            case L'C':
                path_.BezierTo(Point(0), Point(2), Point(4));
                control_ = Point(2);
                break;
            case L'S':
                path_.BezierTo(MirroredControl(L"CS"), Point(0), Point(2));
                control_ = Point(0);
                break;
            case L'Q':
                control_ = Point(0);
                path_.QuadTo(control_, Point(2));
                break;
            case L'T':
                // Stored, so that the next T in a chain mirrors this point in turn.
                control_ = MirroredControl(L"QT");
                path_.QuadTo(control_, Point(0));
                break;
            case L'A':
                path_.ArcTo({numbers_[0], numbers_[1]}, numbers_[2], numbers_[3] == 1, numbers_[4] == 1, Point(5));
                break;
            default:
                path_.CloseFigure();
                return figureStart_;
        }
        return path_.Points().back();
    }

    std::wstring_view cursor_;
    GraphicsPath path_;
    std::array<float, 7> numbers_{};
    PointF origin_;  ///< What the numbers of this command are relative to.
    PointF current_;
    PointF figureStart_;
    PointF control_;
    wchar_t previous_ = 0;
};

}  // namespace

void SkipSvgSeparators(std::wstring_view& cursor) {
    cursor.remove_prefix(std::min(cursor.find_first_not_of(Separators), cursor.size()));
}

std::optional<float> ReadSvgNumber(std::wstring_view& cursor) {
    SkipSvgSeparators(cursor);
    return ReadBareNumber(cursor);
}

std::vector<float> ParseSvgNumbers(std::wstring_view text) {
    std::vector<float> numbers;
    // Each success uses up at least one character, so the loop ends.
    while (const auto number = ReadSvgNumber(text)) {
        numbers.push_back(*number);
    }
    return numbers;
}

// An unknown suffix fails the read, yet the number before it is already gone from the cursor:
// "5abc" answers nothing and leaves "abc".
std::optional<SvgLength> ReadSvgLength(std::wstring_view& cursor, float fontSize) {
    const auto number = ReadSvgNumber(cursor);
    if (!number) {
        return std::nullopt;
    }
    if (Consume(cursor, L"%")) {
        return SvgLength{*number / 100, true};
    }
    // How many user units one of each makes: 12pt is 12 * 96 / 72 = 16, and 2em at a font size of
    // 20 is 40.
    const std::pair<std::wstring_view, float> units[] = {{L"px", 1},
                                                         {L"em", fontSize},
                                                         {L"ex", fontSize / 2},
                                                         {L"pt", UnitsPerInch / 72},
                                                         {L"pc", UnitsPerInch / 6},
                                                         {L"cm", UnitsPerInch / 2.54f},
                                                         {L"mm", UnitsPerInch / 25.4f},
                                                         {L"in", UnitsPerInch}};
    for (const auto& [unit, size] : units) {
        if (Consume(cursor, unit)) {
            return SvgLength{*number * size};
        }
    }
    const bool plain = cursor.empty() || Separators.find(cursor.front()) != Separators.npos;
    return plain ? std::optional(SvgLength{*number}) : std::nullopt;
}

std::optional<Color> ParseSvgColor(std::wstring_view text) {
    text = Trim(text);
    if (Consume(text, L"#")) {
        return ParseHexColor(text);
    }
    return text.starts_with(L"rgb") ? ParseRgbFunction(text) : FindSvgColorName(ToLower(text));
}

std::wstring_view ParseSvgUrl(std::wstring_view text) {
    text = Trim(text);
    std::wstring_view reference = text.starts_with(L"url") ? ReadArguments(text) : L"";
    // For "url('#a')" this drops everything through the #, and the trim then takes off the closing
    // quote, which leaves a.
    NextToken(reference, L'#');
    return TrimCharacters(reference, L" '\"");
}

Matrix4 ParseSvgTransformList(std::wstring_view text) {
    Matrix4 matrix;
    for (SkipSvgSeparators(text); !text.empty(); SkipSvgSeparators(text)) {
        const std::wstring_view name = Trim(text.substr(0, text.find(L'(')));
        // Multiplying on the left makes the function listed last act on a point first:
        // "translate(10) scale(2)" takes x = 3 to 6 and then to 16.
        matrix = TransformFunction(name, ParseSvgNumbers(ReadArguments(text))) * matrix;
    }
    return matrix;
}

GraphicsPath ParseSvgPathData(std::wstring_view text) {
    return PathDataParser(text).Parse();
}

}  // namespace vesk
