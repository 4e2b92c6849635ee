#pragma once

#include <windows.h>

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "vesk/core/strings.h"

namespace vesk {

inline constexpr wchar_t DefaultRichTextFace[] = L"Arial";

enum class FormatKind { Font, Size, Colour, Bold, Italic, Underline };

inline constexpr FormatKind FormatKinds[] = {FormatKind::Font, FormatKind::Size,   FormatKind::Colour,
                                             FormatKind::Bold, FormatKind::Italic, FormatKind::Underline};

/// One property that takes a new value from a character position on.
struct FormatChange {
    FormatKind kind;
    int position;
    int value;
};

/// The value of every property at one place. Font and colour index the document's tables.
struct RunFormat {
    int font = 0;
    int size = 24;  // Half-points.
    int colour = 0;
    int bold = 0;
    int italic = 0;
    int underline = 0;

    int& operator[](FormatKind kind);
    int operator[](FormatKind kind) const;
    bool operator==(const RunFormat&) const = default;
};

/// The characters [start, end), which share one format.
struct FormatSpan {
    int start;
    int end;
    RunFormat format;
};

/// UTF-16 text whose character format changes at given positions. Paragraphs end in a line feed.
class RichTextDocument {
public:
    /// An empty text in black 12-point Arial. A default-constructed document has no tables and no changes.
    static RichTextDocument WithDefaultFormat();

    const WideString& Text() const { return text_; }
    int Length() const { return static_cast<int>(text_.size()); }
    /// Ordered by position; of two changes of a kind at one position the later holds.
    const std::vector<FormatChange>& Formats() const { return formats_; }
    const StringList& Fonts() const { return fonts_; }
    const std::vector<COLORREF>& Colours() const { return colours_; }
    /// Grows with every edit, so that a layout can tell when it is stale.
    uint64_t Revision() const { return revision_; }

    /// Empty for an index outside the table.
    WideString FontName(int index) const;
    /// Black for an index outside the table.
    COLORREF Colour(int index) const;
    void SetFont(int index, std::wstring_view name);
    void SetColour(int index, COLORREF colour);
    int FindOrAddFont(std::wstring_view name);
    int FindOrAddColour(COLORREF colour);

    RunFormat FormatAt(int position) const;
    /// The whole text, cut at every position that carries a change.
    std::vector<FormatSpan> Spans() const;

    void ClearFormats();
    void AppendFormat(FormatKind kind, int value);
    void InsertFormat(int position, FormatKind kind, int value);
    /// Removes the changes in [start, end); the text from `end` on keeps its format.
    void RemoveFormatsInRange(int start, int end);
    /// Gives [start, end) one format; the rest keeps its own.
    void SetFormat(int start, int end, const RunFormat& format);

    void AppendCharacter(wchar_t character);
    /// The range is clamped to the text. New text takes the format of the character before it.
    void ReplaceText(int position, int count, std::wstring_view text);
    RichTextDocument CopyRange(int first, int last) const;
    void PasteDocument(int position, int count, const RichTextDocument& source);

private:
    void InsertWholeFormat(int position, const RunFormat& format, std::span<const FormatKind> order = FormatKinds);
    void ShiftFormats(int position, int deleted, int inserted);
    /// A value of `source`, with fonts and colours re-indexed into this document's tables.
    int Adopt(const RichTextDocument& source, FormatKind kind, int value);

    WideString text_;
    std::vector<FormatChange> formats_;
    StringList fonts_;
    std::vector<COLORREF> colours_;
    uint64_t revision_ = 0;
};

}  // namespace vesk
