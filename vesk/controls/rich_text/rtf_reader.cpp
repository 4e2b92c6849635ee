#include <windows.h>

#include <algorithm>
#include <charconv>
#include <limits>
#include <map>
#include <optional>
#include <vector>

#include "vesk/controls/rtf.h"

namespace vesk {
namespace {

constexpr size_t LongestWord = 29;
constexpr size_t LongestParameter = 19;
constexpr size_t LongestFontName = 259;
constexpr int LargestTable = 4096;
/// Far beyond what any writer makes; pasted text can nest without end.
constexpr size_t DeepestNesting = 1000;
constexpr int DefaultSize = 10;     // Half-points.
constexpr int LargestSize = 32767;  // RTF parameters are 16-bit.

enum class Destination { Text, FontTable, ColourTable, Skipped };

struct PropertyWord {
    std::string_view word;
    FormatKind kind;
    int implied;  // The value without a parameter.
};

constexpr PropertyWord PropertyWords[] = {{"f", FormatKind::Font, 0},    {"fs", FormatKind::Size, DefaultSize},
                                          {"cf", FormatKind::Colour, 0}, {"b", FormatKind::Bold, 1},
                                          {"i", FormatKind::Italic, 1},  {"ul", FormatKind::Underline, 1}};

constexpr std::pair<std::string_view, Destination> DestinationWords[] = {{"fonttbl", Destination::FontTable},
                                                                         {"colortbl", Destination::ColourTable},
                                                                         {"*", Destination::Skipped},
                                                                         {"stylesheet", Destination::Skipped}};

constexpr std::pair<std::string_view, wchar_t> CharacterWords[] = {
    {"par", L'\n'},        {"line", L'\n'},       {"\n", L'\n'}, {"tab", L'\t'}, {"lquote", 0x2018}, {"rquote", 0x2019},
    {"ldblquote", 0x201C}, {"rdblquote", 0x201D}, {"{", L'{'},   {"}", L'}'},    {"\\", L'\\'}};

/// The bit position of each component in a COLORREF.
constexpr std::pair<std::string_view, int> ColourWords[] = {{"red", 0}, {"green", 8}, {"blue", 16}};

constexpr std::pair<int, UINT> CharsetCodePages[] = {
    {0, 1252},   {2, 42},     {77, 10000}, {78, 10001}, {79, 10003}, {80, 10008}, {81, 10002}, {83, 10005},
    {84, 10004}, {85, 10006}, {86, 10081}, {87, 10021}, {88, 10029}, {89, 10007}, {128, 932},  {129, 949},
    {130, 1361}, {134, 936},  {136, 950},  {161, 1253}, {162, 1254}, {163, 1258}, {177, 1255}, {178, 1256},
    {186, 1257}, {204, 1251}, {222, 874},  {238, 1250}, {254, 437},  {255, 850}};

template <typename Key, typename Value, size_t N>
std::optional<Value> LookUp(const std::pair<Key, Value> (&table)[N], const Key& key) {
    const auto found = std::ranges::find(table, key, &std::pair<Key, Value>::first);
    return found == std::end(table) ? std::nullopt : std::optional(found->second);
}

bool IsLetter(char byte) {
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z');
}

bool IsDigit(char byte) {
    return byte >= '0' && byte <= '9';
}

int SanitisedValue(FormatKind kind, int value) {
    if (kind == FormatKind::Size) return std::clamp(value, 1, LargestSize);
    return kind == FormatKind::Font || kind == FormatKind::Colour ? value : value != 0;
}

class RtfReader {
public:
    RtfReader(std::string_view rtf, RichTextDocument& document)
        : rest_(rtf.substr(0, rtf.find('\0'))), document_(document) {}

    bool Read() {
        while (!rest_.empty()) {
            const char byte = Take(1).front();
            if (byte == '\\') {
                if (!ReadControl()) return false;
            } else if (byte == '{') {
                if (outerGroups_.size() == DeepestNesting) return false;
                outerGroups_.push_back(group_);
            } else if (byte == '}') {
                if (!CloseGroup()) return false;
            } else if (byte != '\r' && byte != '\n') {
                Deliver(static_cast<unsigned char>(byte));
            }
        }
        return true;
    }

private:
    /// What a closing brace restores.
    struct Group {
        Destination destination = Destination::Text;
        RunFormat format{.size = DefaultSize};
        bool inPicture = false;
    };

    std::string_view Take(size_t count) {
        const std::string_view taken = rest_.substr(0, count);
        rest_.remove_prefix(taken.size());
        return taken;
    }

    bool Skip(std::string_view prefix) {
        if (!rest_.starts_with(prefix)) return false;
        rest_.remove_prefix(prefix.size());
        return true;
    }

    void SkipLineBreaks() {
        while (rest_.starts_with('\r') || rest_.starts_with('\n')) rest_.remove_prefix(1);
    }

    size_t CountWhile(size_t from, bool (*accepts)(char)) const {
        return std::find_if_not(rest_.begin() + from, rest_.end(), accepts) - rest_.begin();
    }

    bool CloseGroup() {
        if (outerGroups_.empty()) return false;
        const Group outer = outerGroups_.back();
        outerGroups_.pop_back();
        for (const FormatKind kind : FormatKinds) {
            if (outer.format[kind] != group_.format[kind]) document_.AppendFormat(kind, outer.format[kind]);
        }
        group_ = outer;
        return true;
    }

    bool ReadControl() {
        if (rest_.empty()) return false;
        if (Skip("'")) return ReadHexEscapes();
        if (!IsLetter(rest_.front())) {
            Execute(Take(1), std::nullopt);
            return true;
        }
        const std::string_view word = Take(CountWhile(0, IsLetter));
        const std::string_view digits = Take(CountWhile(rest_.starts_with('-') ? 1 : 0, IsDigit));
        if (word.size() > LongestWord || digits.size() > LongestParameter) return false;
        Skip(" ");
        Execute(word, ParseParameter(digits));
        return true;
    }

    static std::optional<int> ParseParameter(std::string_view digits) {
        int value = std::numeric_limits<int>::max();  // Stays when the number is out of range.
        const std::errc error = std::from_chars(digits.data(), digits.data() + digits.size(), value).ec;
        return error == std::errc::invalid_argument ? std::nullopt : std::optional(value);
    }

    /// Adjacent escapes are converted together: they may be the bytes of one character.
    bool ReadHexEscapes() {
        if (group_.inPicture) return true;  // Its digits are skipped with the rest of the picture's data.
        ByteString bytes;
        do {
            unsigned char byte = 0;
            for (int digit = 0; digit < 2; ++digit) {
                SkipLineBreaks();  // Line breaks are ignored everywhere, inside an escape too.
                if (rest_.empty()) return false;
                const char* first = rest_.data();
                unsigned char value = 0;
                if (std::from_chars(first, first + 1, value, 16).ptr != first + 1) return false;
                byte = static_cast<unsigned char>(byte * 16 + value);
                Take(1);
            }
            bytes += static_cast<char>(byte);
            SkipLineBreaks();
        } while (Skip("\\'"));

        const int font = group_.destination == Destination::FontTable ? describedFont_ : group_.format.font;
        const auto known = codePages_.find(font);
        const int size = static_cast<int>(bytes.size());
        WideString text(bytes.size(), L'\0');
        text.resize(MultiByteToWideChar(known == codePages_.end() ? CP_ACP : known->second, 0, bytes.data(), size,
                                        text.data(), size));
        for (const wchar_t character : text) Deliver(character);
        return true;
    }

    void Execute(std::string_view word, std::optional<int> parameter) {
        const int value = parameter.value_or(0);
        const auto property = std::ranges::find(PropertyWords, word, &PropertyWord::word);
        if (property != std::end(PropertyWords)) {
            const bool namesEntry = group_.destination == Destination::FontTable && property->kind == FormatKind::Font;
            if (namesEntry && parameter) describedFont_ = *parameter;
            SetProperty(property->kind, parameter.value_or(property->implied));
        } else if (word == "ulnone") {
            SetProperty(FormatKind::Underline, 0);
        } else if (const std::optional<wchar_t> character = LookUp(CharacterWords, word)) {
            Deliver(*character);
        } else if (const std::optional<Destination> destination = LookUp(DestinationWords, word)) {
            group_.destination = *destination;
        } else if (const std::optional<int> shift = LookUp(ColourWords, word)) {
            colour_ = (colour_ & ~(0xFFu << *shift)) | ((value & 0xFFu) << *shift);
        } else if (word == "u") {
            Deliver(static_cast<wchar_t>(value));  // Signed writers give the upper half as negative numbers.
            Skip("?");
        } else if (word == "fcharset") {
            codePages_[describedFont_] = LookUp(CharsetCodePages, value).value_or(CP_ACP);
        } else if (word == "pict") {
            group_.inPicture = true;
        }
    }

    void SetProperty(FormatKind kind, int value) {
        if (group_.destination != Destination::Text) return;
        group_.format[kind] = SanitisedValue(kind, value);
        document_.AppendFormat(kind, group_.format[kind]);
    }

    void Deliver(wchar_t character) {
        if (group_.inPicture || character == L'\0') return;
        if (group_.destination == Destination::Text) document_.AppendCharacter(character);
        if (group_.destination == Destination::FontTable) CollectFontName(character);
        if (group_.destination == Destination::ColourTable && character == L';') StoreColour();
    }

    void CollectFontName(wchar_t character) {
        if (character != L';') {
            if (fontName_.size() < LongestFontName) fontName_ += character;
            return;
        }
        if (fontName_.empty()) fontName_ = DefaultRichTextFace;
        if (fontCount_ < LargestTable) document_.SetFont(fontCount_++, fontName_);
        fontName_.clear();
    }

    void StoreColour() {
        if (colourCount_ < LargestTable) document_.SetColour(colourCount_++, colour_);
        colour_ = 0;
    }

    std::string_view rest_;
    RichTextDocument& document_;
    Group group_;
    std::vector<Group> outerGroups_;
    std::map<int, UINT> codePages_;  // By font number.
    int describedFont_ = 0;          // The font-table entry being read.
    WideString fontName_;
    int fontCount_ = 0;
    COLORREF colour_ = 0;
    int colourCount_ = 0;
};

}  // namespace

bool ReadRtf(std::string_view rtf, RichTextDocument& document) {
    return RtfReader(rtf, document).Read();
}

}  // namespace vesk
