#include "vesk/controls/rich_text_document.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace vesk {
namespace {

constexpr int RunFormat::*FormatMembers[] = {&RunFormat::font, &RunFormat::size,   &RunFormat::colour,
                                             &RunFormat::bold, &RunFormat::italic, &RunFormat::underline};

constexpr wchar_t FirstHangulSyllable = 0xAC00;
constexpr wchar_t LastHangulSyllable = 0xD7A3;
constexpr int SyllablesPerLead = 588;
/// Face names are kept in buffers of 260 characters.
constexpr size_t LongestFaceName = 259;
constexpr int TrailsPerVowel = 28;

/// The order in which a paste restores the format of the text after the pasted part.
constexpr FormatKind PasteRestoreOrder[] = {FormatKind::Font,   FormatKind::Size,      FormatKind::Bold,
                                            FormatKind::Italic, FormatKind::Underline, FormatKind::Colour};

/// A compound final consonant `trail` whose second part is the lead consonant `lead`, and the distance to the
/// syllable without that part.
struct CompoundTrail {
    int lead;
    int trail;
    int distance;
};

constexpr CompoundTrail CompoundTrails[] = {{9, 3, 2},  {12, 5, 1},  {18, 6, 2},  {0, 9, 1},   {6, 10, 2}, {7, 11, 3},
                                            {9, 12, 4}, {16, 13, 5}, {17, 14, 6}, {18, 15, 7}, {9, 18, 1}};

bool IsHangulSyllable(wchar_t character) {
    return character >= FirstHangulSyllable && character <= LastHangulSyllable;
}

/// An input method moves the second part of a compound final consonant into the next syllable: returns what
/// remains of `previous` when `next` is typed after it.
wchar_t SyllableBefore(wchar_t previous, wchar_t next) {
    if (!IsHangulSyllable(previous) || !IsHangulSyllable(next)) return previous;
    const int lead = (next - FirstHangulSyllable) / SyllablesPerLead;
    const int trail = (previous - FirstHangulSyllable) % TrailsPerVowel;
    for (const CompoundTrail& compound : CompoundTrails) {
        if (compound.lead == lead && compound.trail == trail) return static_cast<wchar_t>(previous - compound.distance);
    }
    return previous;
}

template <typename Table, typename Value>
int FindOrAdd(Table& table, const Value& value) {
    const auto found = std::find(table.begin(), table.end(), value);
    const int index = static_cast<int>(found - table.begin());
    if (found == table.end()) table.emplace_back(value);
    return index;
}

template <typename Table>
typename Table::value_type EntryOrDefault(const Table& table, int index) {
    return index >= 0 && index < std::ssize(table) ? table[index] : typename Table::value_type{};
}

template <typename Table, typename Value>
void Store(Table& table, int index, const Value& value) {
    if (index >= std::ssize(table)) table.resize(index + 1);
    table[index] = value;
}

}  // namespace

int& RunFormat::operator[](FormatKind kind) {
    return this->*FormatMembers[static_cast<size_t>(kind)];
}

int RunFormat::operator[](FormatKind kind) const {
    return this->*FormatMembers[static_cast<size_t>(kind)];
}

RichTextDocument RichTextDocument::WithDefaultFormat() {
    RichTextDocument document;
    document.SetFont(0, DefaultRichTextFace);
    document.SetColour(0, RGB(0, 0, 0));
    document.InsertWholeFormat(0, RunFormat{});
    return document;
}

WideString RichTextDocument::FontName(int index) const {
    return EntryOrDefault(fonts_, index);
}

COLORREF RichTextDocument::Colour(int index) const {
    return EntryOrDefault(colours_, index);
}

void RichTextDocument::SetFont(int index, std::wstring_view name) {
    Store(fonts_, index, name.substr(0, LongestFaceName));
    ++revision_;
}

void RichTextDocument::SetColour(int index, COLORREF colour) {
    Store(colours_, index, colour);
}

int RichTextDocument::FindOrAddFont(std::wstring_view name) {
    // Compared as stored, so that a longer name finds the entry that it made.
    return FindOrAdd(fonts_, name.substr(0, LongestFaceName));
}

int RichTextDocument::FindOrAddColour(COLORREF colour) {
    return FindOrAdd(colours_, colour);
}

RunFormat RichTextDocument::FormatAt(int position) const {
    RunFormat format;
    for (const FormatChange& change : formats_) {
        if (change.position > position) break;
        format[change.kind] = change.value;
    }
    return format;
}

std::vector<FormatSpan> RichTextDocument::Spans() const {
    std::vector<FormatSpan> spans;
    RunFormat format;
    auto change = formats_.begin();
    for (int start = 0; start < Length(); start = spans.back().end) {
        for (; change != formats_.end() && change->position <= start; ++change) format[change->kind] = change->value;
        const int end = change == formats_.end() ? Length() : std::min(change->position, Length());
        spans.push_back({start, end, format});
    }
    return spans;
}

void RichTextDocument::ClearFormats() {
    formats_.clear();
    ++revision_;
}

void RichTextDocument::AppendFormat(FormatKind kind, int value) {
    InsertFormat(Length(), kind, value);
}

void RichTextDocument::InsertFormat(int position, FormatKind kind, int value) {
    // After every change at the same position: the later of two of a kind holds.
    const auto after = std::ranges::upper_bound(formats_, position, {}, &FormatChange::position);
    formats_.insert(after, {kind, position, value});
    ++revision_;
}

void RichTextDocument::InsertWholeFormat(int position, const RunFormat& format, std::span<const FormatKind> order) {
    for (const FormatKind kind : order) InsertFormat(position, kind, format[kind]);
}

void RichTextDocument::RemoveFormatsInRange(int start, int end) {
    const auto inRange = [&](const FormatChange& change) { return change.position >= start && change.position < end; };
    std::array<std::optional<int>, std::size(FormatKinds)> carried;
    for (const FormatChange& change : formats_) {
        std::optional<int>& value = carried[static_cast<size_t>(change.kind)];
        if (inRange(change)) value = change.value;
        if (change.position == end) value.reset();
    }
    std::erase_if(formats_, inRange);
    ++revision_;
    if (end >= Length()) return;
    for (const FormatKind kind : FormatKinds) {
        if (const std::optional<int> value = carried[static_cast<size_t>(kind)]) InsertFormat(end, kind, *value);
    }
}

void RichTextDocument::SetFormat(int start, int end, const RunFormat& format) {
    if (start <= 0 && end >= Length()) {
        ClearFormats();
    } else if (start < end) {
        InsertWholeFormat(start, FormatAt(end));  // So that every kind is carried over to the end.
        RemoveFormatsInRange(start, end);
    } else {
        return;
    }
    InsertWholeFormat(std::max(start, 0), format);
}

void RichTextDocument::ShiftFormats(int position, int deleted, int inserted) {
    if (deleted == inserted) return;
    const int threshold = std::max(position, 1);  // The changes at 0 are the text's start format and never move.
    for (FormatChange& change : formats_) {
        if (change.position < threshold) continue;
        // Deleting from the start makes the second character's format the start format, whatever is inserted.
        const bool becomesStartFormat = position == 0 && deleted > 0 && change.position == 1;
        change.position =
            becomesStartFormat ? std::max(change.position - deleted, 0) : change.position + inserted - deleted;
    }
}

void RichTextDocument::AppendCharacter(wchar_t character) {
    text_ += character;
    ++revision_;
}

void RichTextDocument::ReplaceText(int position, int count, std::wstring_view text) {
    position = std::clamp(position, 0, Length());
    count = std::clamp(count, 0, Length() - position);
    if (count > 0) RemoveFormatsInRange(std::max(position, 1), position + count);
    ShiftFormats(position, count, static_cast<int>(text.size()));
    if (position > 0 && !text.empty()) text_[position - 1] = SyllableBefore(text_[position - 1], text.front());
    text_.replace(position, count, text);
    ++revision_;
}

int RichTextDocument::Adopt(const RichTextDocument& source, FormatKind kind, int value) {
    if (kind == FormatKind::Colour) return FindOrAddColour(source.Colour(value));
    if (kind != FormatKind::Font) return value;
    return FindOrAddFont(source.FontName(value));
}

RichTextDocument RichTextDocument::CopyRange(int first, int last) const {
    first = std::clamp(first, 0, Length());
    last = std::clamp(last, first, Length());
    RichTextDocument copy;
    copy.text_ = text_.substr(first, last - first);
    const RunFormat start = FormatAt(first);
    for (const FormatKind kind : FormatKinds) copy.InsertFormat(0, kind, copy.Adopt(*this, kind, start[kind]));
    for (const FormatChange& change : formats_) {
        if (change.position <= first || change.position > last) continue;
        copy.InsertFormat(change.position - first, change.kind, copy.Adopt(*this, change.kind, change.value));
    }
    return copy;
}

void RichTextDocument::PasteDocument(int position, int count, const RichTextDocument& source) {
    position = std::clamp(position, 0, Length());
    ReplaceText(position, count, source.text_);
    const int end = position + source.Length();
    const RunFormat following = FormatAt(end);
    for (const FormatChange& change : source.formats_) {
        if (change.position >= source.Length()) break;
        InsertFormat(position + change.position, change.kind, Adopt(source, change.kind, change.value));
    }
    if (end < Length()) InsertWholeFormat(end, following, PasteRestoreOrder);
}

}  // namespace vesk
