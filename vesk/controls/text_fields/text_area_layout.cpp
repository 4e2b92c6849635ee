/*
 * Turns the text into measured runs and the runs into wrapped lines of positioned segments, then
 * uses those lines to translate between text indexes and points. RemeasureRuns has to follow a
 * change of text, and WrapLines has to follow it in turn; until then the lookups would mix old
 * lines with new text. A line's length includes its line break, so the lines cover the text
 * without gaps. Caret and selection rectangles are derived from the lookups.
 */
#include <algorithm>
#include <cmath>

#include "vesk/controls/text_area.h"
#include "vesk/graphics/fonts.h"

namespace vesk {
namespace {

/// Widths that differ by less than this are the same width.
constexpr float SameWidth = 1.1920929e-7f;

}  // namespace

float TextArea::MeasureWidth(size_t start, size_t count) const {
    return TextMeasureContext(font_).MeasurePrefixWidth(std::wstring_view(text_).substr(start), count);
}

void TextArea::RemeasureRuns() {
    const TextMeasureContext measure(font_);
    runs_.clear();
    for (const TextRun& run : SplitTextRuns(text_)) {
        const SizeF size = measure.MeasureCharacterRange(std::wstring_view(text_).substr(run.start), run.length);
        runs_.push_back({run, run.isLineBreak ? breakWidth_ : size.width, size.height});
    }
    // New runs make new lines, whatever the width.
    linesStale_ = true;
}

// Adding a line may move the earlier ones in memory, so a reference to a line must be fetched
// again after this call.
TextArea::Line& TextArea::StartLine(float top, size_t start) {
    Line& line = lines_.emplace_back();
    line.bounds = {leftMargin_, top, leftMargin_, top};
    line.start = start;
    return line;
}

void TextArea::Append(Line& line, size_t start, size_t length, float left, float right, float height, bool tab,
                      bool lineBreak) {
    const RectF rect = {left, line.bounds.top, right, line.bounds.top + height};
    line.segments.push_back({start, length, rect, tab, lineBreak});
    line.bounds.IncludeRect(rect);
    line.length += length;
    layoutBounds_.IncludeRect(rect);
}

void TextArea::WrapLines(float width) {
    if (!linesStale_ && std::abs(width - layoutWidth_) <= SameWidth) return;
    linesStale_ = false;
    layoutWidth_ = width;
    lines_.clear();
    // Starts one caret high, so that an empty text still takes up a line.
    layoutBounds_ = {leftMargin_, topMargin_, leftMargin_, topMargin_ + caretHeight_};
    StartLine(topMargin_, 0);
    for (const MeasuredRun& run : runs_) WrapRun(run, width);
}

void TextArea::WrapRun(const MeasuredRun& run, float width) {
    Line& line = lines_.back();
    const float x = line.bounds.right;
    if (run.run.isLineBreak) {
        Append(line, run.run.start, run.run.length, x, x + run.width, run.height, false, true);
        const float bottom = line.bounds.bottom;
        StartLine(bottom, run.run.End());
        return;
    }
    if (run.run.isTab) {
        // Finds the next tab stop, counted from the left margin. With margin 10, tab width 20 and
        // x at 37, 57 less the remainder 7 gives 50. From x at 48 the stop is 50 again, closer
        // than the smallest gap of 4, so the tab runs on to 70.
        float right = x + tabWidth_ - std::fmod(x + tabWidth_ - leftMargin_, tabWidth_);
        if (right - x < minimumTabGap_) right += tabWidth_;
        Append(line, run.run.start, run.run.length, x, std::min(right, std::max(width, x)), run.height, true);
        return;
    }
    if (x + run.width <= width) return Append(line, run.run.start, run.run.length, x, x + run.width, run.height);
    // A run that has room on a line of its own moves there whole; otherwise it is broken,
    // beginning in the space left on this line.
    if (!line.segments.empty() && width - leftMargin_ > run.width) {
        Line& next = StartLine(line.bounds.bottom, run.run.start);
        return Append(next, run.run.start, run.run.length, leftMargin_, leftMargin_ + run.width, run.height);
    }
    BreakLongRun(run, width);
}

// Fills line after line with as many whole characters as fit. With characters 10 wide, a margin of
// 10 and a width of 100, a run of ten starting at 60 puts four on the current line and six on the
// next.
void TextArea::BreakLongRun(const MeasuredRun& run, float width) {
    size_t start = run.run.start;
    const size_t end = run.run.End();
    while (start < end) {
        Line* line = &lines_.back();
        const float x = line->bounds.right;
        size_t fitted = start;
        for (size_t next = NextCharacter(text_, start); next <= end; next = NextCharacter(text_, next)) {
            if (x + MeasureWidth(start, next - start) > width) break;
            fitted = next;
            if (next == end) break;
        }
        if (fitted == end)
            return Append(*line, start, end - start, x, x + MeasureWidth(start, end - start), run.height);
        if (fitted == start) {
            // Not one character fits after what the line holds; on an empty line one goes in all the same.
            if (!line->segments.empty()) {
                StartLine(line->bounds.bottom, start);
                continue;
            }
            // Without this, start would not advance and a width below one character would keep the
            // loop going for ever.
            fitted = NextCharacter(text_, start);
        }
        Append(*line, start, fitted - start, x, std::max(width, x), run.height);
        StartLine(line->bounds.bottom, fitted);
        start = fitted;
    }
}

// A position on the border of two lines belongs to the later one: with lines from 0 to 5 and 5 to
// 9, position 5 gives index 1. The end of the text gives the last line. No lines at all give 0
// too, so callers have to check for that.
size_t TextArea::LineIndexAt(size_t position) const {
    for (size_t index = 0; index < lines_.size(); ++index) {
        const Line& line = lines_[index];
        if (position >= line.start && position < line.start + line.length) return index;
    }
    return lines_.empty() ? 0 : lines_.size() - 1;
}

const TextArea::Line* TextArea::LineAt(size_t position) const {
    if (lines_.empty()) return nullptr;
    const size_t index = LineIndexAt(position);
    const Line& line = lines_[index];
    const bool inside = position >= line.start && position <= line.start + line.length;
    return inside ? &line : nullptr;
}

// The end of the text counts as part of the last run. The pointer leads into runs_ and holds until
// RemeasureRuns.
const TextRun* TextArea::WordAt(size_t position) const {
    for (const MeasuredRun& run : runs_) {
        if (position >= run.run.start && position < run.run.End()) return &run.run;
    }
    return !runs_.empty() && position == runs_.back().run.End() ? &runs_.back().run : nullptr;
}

size_t TextArea::IndexAtPoint(PointF point) const {
    if (lines_.empty()) return 0;
    const auto line = std::ranges::find_if(lines_, [&](const Line& each) { return point.y < each.bounds.bottom; });
    return IndexInLineAt(line == lines_.end() ? lines_.back() : *line, point.x);
}

size_t TextArea::IndexInLineAt(const Line& line, float x) const {
    if (line.segments.empty()) return line.start;
    const auto found = std::ranges::find_if(line.segments, [x](const Segment& each) { return x < each.rect.right; });
    const Segment& segment = found == line.segments.end() ? line.segments.back() : *found;
    // A point right of the text goes before the break, which keeps the caret on this line.
    if (segment.isLineBreak) return segment.start;
    if (segment.isTab) return x < segment.rect.Centre().x ? segment.start : segment.start + segment.length;
    const size_t end = segment.start + segment.length;
    size_t best = segment.start;
    float bestDistance = std::abs(x - segment.rect.left);
    for (size_t index = NextCharacter(text_, segment.start); index <= end; index = NextCharacter(text_, index)) {
        const float distance = std::abs(x - (segment.rect.left + MeasureWidth(segment.start, index - segment.start)));
        if (distance < bestDistance) {
            best = index;
            bestDistance = distance;
        }
        if (index == end) break;
    }
    return best;
}

// Both edges are measured from the start of the segment, so neighbouring boxes meet. An index
// without a character, such as the end of the text, gives an empty rectangle, which
// UpdateCaretRect relies on.
RectF TextArea::CharacterBox(size_t index) const {
    for (const Line& line : lines_) {
        for (const Segment& segment : line.segments) {
            if (index < segment.start || index >= segment.start + segment.length) continue;
            if (segment.isTab || segment.isLineBreak) return segment.rect;
            const float left = segment.rect.left + MeasureWidth(segment.start, index - segment.start);
            const float right =
                segment.rect.left + MeasureWidth(segment.start, NextCharacter(text_, index) - segment.start);
            return {left, segment.rect.top, right, segment.rect.bottom};
        }
    }
    return {};
}

void TextArea::UpdateCaretRect() {
    const Line* const line = LineAt(caret_);
    RectF box;
    if (!line || line->segments.empty()) {
        const RectF bounds = line ? line->bounds : RectF{leftMargin_, topMargin_, leftMargin_, topMargin_};
        box = {bounds.left, bounds.top, bounds.left, bounds.top + caretHeight_};
    } else {
        box = CharacterBox(caret_);
        // At the end of the text there is no character to stand before, so the caret takes the
        // right edge of the previous one.
        if (box.Width() <= 0 && caret_ > 0) {
            const RectF before = CharacterBox(PreviousCharacter(text_, caret_));
            if (before.Width() > 0) box = {before.right, before.top, before.right, before.bottom};
        }
        if (box.Height() <= 0) box = {line->bounds.left, line->bounds.top, line->bounds.left, line->bounds.bottom};
    }
    const float left = std::round(box.left);
    caretRect_ = {left, std::round(box.top), left + 1, std::round(box.bottom)};
}

// Makes one box for each line the selection touches. With lines from 0 to 10 and 10 to 20 and a
// selection from 4 to 14, the first box runs from character 4 to its line's right edge, the second
// from the left edge to character 14.
void TextArea::UpdateSelectionRects() {
    std::vector<SelectionBox> boxes;
    const auto [start, end] = Selection();
    if (start != end) {
        for (size_t index = 0; index < lines_.size(); ++index) {
            const Line& line = lines_[index];
            const size_t lineEnd = line.start + line.length;
            if (lineEnd <= start || line.start >= end) continue;
            RectF rect = line.bounds;
            if (start > line.start) rect.left = CharacterBox(start).left;
            if (end < lineEnd) rect.right = CharacterBox(end).left;
            boxes.push_back({rect, index});
        }
    }
    // Only what changed is painted again.
    for (const SelectionBox& old : selection_) {
        if (std::ranges::find(boxes, old) == boxes.end()) InvalidateContent(old.rect);
    }
    for (const SelectionBox& box : boxes) {
        if (std::ranges::find(selection_, box) == selection_.end()) InvalidateContent(box.rect);
    }
    // Replaced last, since both loops above compare against the old boxes.
    selection_ = std::move(boxes);
}

}  // namespace vesk
