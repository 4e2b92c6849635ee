#include <windows.h>

#include <string>

#include "vesk/controls/rtf.h"
#include "vesk/graphics/gdi_objects.h"

namespace vesk {
namespace {

constexpr wchar_t FirstNonAscii = 128;

/// In the order of FormatKind.
constexpr const char* FormatWords[] = {"\\f", "\\fs", "\\cf", "\\b", "\\i", "\\ul"};

int CharsetOfFace(const WideString& face) {
    constexpr int ProbeHeight = 20;
    LOGFONTW description{.lfHeight = ProbeHeight, .lfWeight = FW_NORMAL, .lfCharSet = DEFAULT_CHARSET};
    face.copy(description.lfFaceName, LF_FACESIZE - 1);
    const UniqueFont font(CreateFontIndirectW(&description));
    const ClientDC screen;
    const SelectedObject selected(screen.get(), font.get());
    return GetTextCharset(screen.get());
}

class RtfWriter {
public:
    explicit RtfWriter(const RichTextDocument& document) : document_(document) {}

    ByteString Write() {
        rtf_ = "{\\rtf1\\deff0";
        WriteFontTable();
        WriteColourTable();
        if (document_.Fonts().empty() && document_.Colours().empty()) rtf_ += ' ';  // Ends the control word.
        WriteBody();
        return rtf_ + '}';
    }

private:
    void WriteFontTable() {
        if (document_.Fonts().empty()) return;
        rtf_ += "{\\fonttbl";
        int number = 0;
        for (const WideString& face : document_.Fonts()) {
            rtf_ += "{\\f" + std::to_string(number++) + "\\fcharset" + std::to_string(CharsetOfFace(face)) + ' ';
            for (const wchar_t character : face) WriteNameCharacter(character);
            rtf_ += ";}";
        }
        rtf_ += '}';
    }

    void WriteNameCharacter(wchar_t character) {
        if (character < FirstNonAscii) return WriteAscii(static_cast<char>(character));
        char bytes[4];
        const int count = WideCharToMultiByte(CP_ACP, 0, &character, 1, bytes, sizeof bytes, nullptr, nullptr);
        for (int i = 0; i < count; ++i) WriteHexEscape(static_cast<unsigned char>(bytes[i]));
    }

    void WriteColourTable() {
        if (document_.Colours().empty()) return;
        rtf_ += "{\\colortbl ";
        for (const COLORREF colour : document_.Colours()) {
            rtf_ += "\\red" + std::to_string(GetRValue(colour)) + "\\green" + std::to_string(GetGValue(colour)) +
                    "\\blue" + std::to_string(GetBValue(colour)) + ';';
        }
        rtf_ += '}';
    }

    void WriteBody() {
        auto change = document_.Formats().begin();
        for (int i = 0; i < document_.Length(); ++i) {
            const auto first = change;
            for (; change != document_.Formats().end() && change->position <= i; ++change) WriteChange(*change);
            if (change != first) rtf_ += ' ';
            WriteCharacter(document_.Text()[i]);
        }
    }

    void WriteChange(const FormatChange& change) {
        rtf_ += FormatWords[static_cast<size_t>(change.kind)];
        const bool isSwitch = change.kind >= FormatKind::Bold;
        if (isSwitch ? change.value == 0 : change.value != 0) rtf_ += std::to_string(change.value);
    }

    void WriteCharacter(wchar_t character) {
        if (character == L'\n' || character == L'\r') {
            if (paragraphMark_ == 0) paragraphMark_ = character;
            if (character == paragraphMark_) rtf_ += "\\par ";
        } else if (character >= FirstNonAscii) {
            if (!std::exchange(usesUnicode_, true)) rtf_ += "\\uc0";
            rtf_ += "\\u" + std::to_string(character) + ' ';
        } else if (character == L'?' && previous_ >= FirstNonAscii) {
            WriteHexEscape('?');  // A bare one would be taken for the stand-in of the Unicode escape before it.
        } else {
            WriteAscii(static_cast<char>(character));
        }
        previous_ = character;
    }

    void WriteAscii(char character) {
        if (character == '\\' || character == '{' || character == '}') rtf_ += '\\';
        rtf_ += character;
    }

    void WriteHexEscape(unsigned char byte) {
        constexpr char Digits[] = "0123456789abcdef";
        rtf_ += {'\\', '\'', Digits[byte / 16], Digits[byte % 16]};
    }

    const RichTextDocument& document_;
    ByteString rtf_;
    wchar_t paragraphMark_ = 0;  // Whichever of CR and LF came first; the other is dropped.
    wchar_t previous_ = 0;
    bool usesUnicode_ = false;
};

}  // namespace

ByteString WriteRtf(const RichTextDocument& document) {
    return RtfWriter(document).Write();
}

}  // namespace vesk
