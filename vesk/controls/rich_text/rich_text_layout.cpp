#include "vesk/controls/rich_text_layout.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace vesk {
namespace {

/// A click before this share of a character's width puts the caret before it.
constexpr float CaretSnapShare = 0.7f;
constexpr float WidthTolerancePoints = 0.125f;

float AlignedOffset(RichTextAlignment alignment, float room, float size) {
    if (alignment == RichTextAlignment::Start) return 0;
    return alignment == RichTextAlignment::Centre ? (room - size) / 2 : room - size;
}

bool StartsWord(wchar_t character) {
    return character != L' ' && character != L'\n' && character != L'\0';
}

}  // namespace

/// One measured character. A line feed and the end of the text are cells too, which close a line.
struct RichTextLayout::Cell {
    int position = 0;
    RunFormat format;
    SizeF size;
    float ascent = 0;
    bool startsRun = false;
    bool closesLine = false;
};

RichTextLayout::RichTextLayout(TextMeasurer& measurer) : measurer_(measurer) {
    Layout(0, 0);
}

void RichTextLayout::SetUnitsPerPoint(float units) {
    unitsPerPoint_ = units;
    dirty_ = true;
}

void RichTextLayout::SetAlignment(RichTextAlignment horizontal, RichTextAlignment vertical) {
    horizontalAlignment_ = horizontal;
    verticalAlignment_ = vertical;
    dirty_ = true;
}

CharFormat RichTextLayout::GetFormatAt(int position) const {
    const RunFormat format = document_.FormatAt(std::max(std::min(position, document_.Length() - 1), 0));
    return {document_.FontName(format.font),
            format.size,
            format.bold == 1,
            format.italic == 1,
            format.underline == 1,
            document_.Colour(format.colour),
            horizontalAlignment_,
            verticalAlignment_};
}

void RichTextLayout::ApplyFormat(const CharFormat& format, int start, int end) {
    document_.SetFormat(start, end,
                        {document_.FindOrAddFont(format.face), format.size, document_.FindOrAddColour(format.colour),
                         format.bold, format.italic, format.underline});
    SetAlignment(format.horizontalAlignment, format.verticalAlignment);
}

FontSpec RichTextLayout::FontOf(const RunFormat& format) const {
    FontSpec font(document_.FontName(format.font), format.size * 0.5f * unitsPerPoint_, FontSizeUnit::DrawingUnits);
    // A stored run may carry other values than 0 and 1; only 1 turns a style on.
    font.Set(FontStyle::Bold, format.bold == 1);
    font.Set(FontStyle::Italic, format.italic == 1);
    font.Set(FontStyle::Underline, format.underline == 1);
    return font;
}

void RichTextLayout::Layout(float width, float height) {
    if (dirty_ || laidOutRevision_ != document_.Revision() ||
        std::abs(width - laidOutWidth_) >= unitsPerPoint_ * WidthTolerancePoints) {
        std::vector<Cell> cells = MeasureCells();
        BreakLines(cells, width);
        dirty_ = false;
        laidOutRevision_ = document_.Revision();
        laidOutWidth_ = width;
    }
    verticalOffset_ = AlignedOffset(verticalAlignment_, height, lines_.back().bottom);
}

std::vector<RichTextLayout::Cell> RichTextLayout::MeasureCells() {
    const WideString& text = document_.Text();
    advances_.assign(text.size(), 0);
    std::vector<Cell> cells;
    for (const FormatSpan& span : document_.Spans()) {
        measurer_.SetFont(FontOf(span.format));
        const float ascent = measurer_.Ascent();
        for (int position = span.start; position < span.end;) {
            const int units = position + 1 < span.end && IS_SURROGATE_PAIR(text[position], text[position + 1]) ? 2 : 1;
            const bool isBreak = text[position] == L'\n';
            const SizeF size = measurer_.Measure(isBreak ? L" " : std::wstring_view(text).substr(position, units));
            cells.push_back({position, span.format, size, ascent, position == span.start, isBreak});
            advances_[position] = size.width;
            position += units;
        }
    }

    Cell terminator = cells.empty() ? Cell{0, document_.FormatAt(0), {}} : cells.back();
    if (cells.empty()) {
        measurer_.SetFont(FontOf(terminator.format));
        terminator.ascent = measurer_.Ascent();
        terminator.size.height = terminator.ascent + measurer_.Descent();
    }
    terminator.position = document_.Length();
    terminator.closesLine = true;
    cells.push_back(terminator);
    return cells;
}

void RichTextLayout::BreakLines(std::vector<Cell>& cells, float width) {
    runs_.clear();
    lines_.clear();
    const WideString& text = document_.Text();
    Cell* lineStart = cells.data();
    Cell* opportunity = nullptr;  // The last word on this line that may move to the next.
    float lineWidth = 0;
    float widthBeforeOpportunity = 0;
    for (Cell& cell : cells) {
        if (cell.closesLine || (&cell != lineStart && lineWidth + cell.size.width > width)) {
            const bool movesWord = opportunity && !cell.closesLine;
            Cell* lineEnd = movesWord ? opportunity : &cell;
            AddLine(lineStart, lineEnd, width);
            lineStart = cell.closesLine ? lineEnd + 1 : lineEnd;
            lineWidth = movesWord ? lineWidth - widthBeforeOpportunity : 0;
            opportunity = nullptr;
            if (cell.closesLine) continue;
        }
        lineWidth += cell.size.width;
        const bool opensRun = cell.startsRun || &cell == lineStart;
        if (text[cell.position] == L' ' && !opensRun && StartsWord(text[cell.position + 1])) {
            opportunity = &cell + 1;
            opportunity->startsRun = true;
            widthBeforeOpportunity = lineWidth;
        }
    }
}

/// `end` is a cell too: the one that closed the line, or the first of the next.
void RichTextLayout::AddLine(const Cell* first, const Cell* end, float boxWidth) {
    const int index = static_cast<int>(lines_.size());
    RichTextLine line{.top = lines_.empty() ? 0 : lines_.back().bottom,
                      .ascent = first->ascent,
                      .firstRun = static_cast<int>(runs_.size())};
    float height = first->size.height;
    // An empty text's one line has no run; every other line has at least one, the caret's line after a closing line
    // feed included.
    if (document_.Length() > 0)
        runs_.push_back({first->format, first->position, first->position, 0, first->ascent, index});
    for (const Cell* cell = first; cell != end; ++cell) {
        if (cell->startsRun && cell != first) {
            runs_.push_back({cell->format, cell->position, cell->position, line.width, cell->ascent, index});
        }
        runs_.back().end = cell[1].position;
        line.width += cell->size.width;
        line.ascent = std::max(line.ascent, cell->ascent);
        height = std::max(height, cell->size.height);
    }
    const bool atTextEnd = first->position == document_.Length();
    if (end->closesLine && end->position < document_.Length()) {
        // The line feed that closes the line is not placed on it, but its font counts for the line's size.
        line.ascent = std::max(line.ascent, end->ascent);
        height = std::max(height, end->size.height);
    }
    // The empty line after a closing line feed is as tall as the line before it.
    if (atTextEnd && !lines_.empty()) height = lines_.back().bottom - lines_.back().top;
    line.x = AlignedOffset(horizontalAlignment_, boxWidth, line.width);
    line.bottom = line.top + height;
    line.lastRun = static_cast<int>(runs_.size()) - 1;
    lines_.push_back(line);
}

RectF RichTextLayout::GetTextBounds(const RectF& box) {
    Layout(box.Width(), box.Height());
    return {box.left, box.top, box.right, std::max(box.bottom, box.top + lines_.back().bottom)};
}

int RichTextLayout::LineAt(int position) const {
    return runs_.empty() ? 0 : GetRunAt(position).line;
}

const RichTextRun& RichTextLayout::GetRunAt(int position) const {
    return *std::prev(std::ranges::upper_bound(runs_, std::max(position, 0), {}, &RichTextRun::first));
}

PointF RichTextLayout::GetCaretPoint(int position) const {
    // An empty text has no line to stand on: its caret stays at the top of the box.
    if (document_.Length() == 0) return {lines_.front().x, 0};
    const RichTextRun& run = GetRunAt(position);
    const RichTextLine& line = lines_[run.line];
    const auto caret = advances_.begin() + std::clamp(position, run.first, run.end);
    return {std::accumulate(advances_.begin() + run.first, caret, line.x + run.x), line.bottom + verticalOffset_};
}

int RichTextLayout::HitTest(PointF point) const {
    if (runs_.empty()) return 0;
    const auto line = std::ranges::upper_bound(lines_, point.y - verticalOffset_, {}, &RichTextLine::bottom);
    return PositionOnLine(static_cast<int>(std::min(line, lines_.end() - 1) - lines_.begin()), point.x);
}

int RichTextLayout::PositionOnLine(int lineIndex, float x) const {
    const RichTextLine& line = lines_[lineIndex];
    if (line.lastRun < line.firstRun) return 0;
    const int end = runs_[line.lastRun].end;
    float remaining = x - line.x;
    int position = runs_[line.firstRun].first;
    for (; position < end; ++position) {
        const float advance = advances_[position];
        if (advance > 0 && remaining < CaretSnapShare * advance) break;
        remaining -= advance;
    }
    return position;
}

}  // namespace vesk
