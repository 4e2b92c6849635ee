/*
 * Runs a multi-line text editor with undo inside a scroll view. Edits become records that
 * AddRecord stores in history_ and then applies; their callback, OnTextChanged, measures the text
 * again, lays out the lines and moves the caret. Undo and redo go through Replay, where the
 * callback just notes the caret and the layout is done once at the end. Lines, caret and selection
 * rectangles are in content coordinates: the scroll offset, zero or negative, is added for
 * painting and subtracted from mouse points.
 */
#include "vesk/controls/text_area.h"

#include <algorithm>
#include <cmath>

#include "vesk/controls/text_fields/text_field_style.h"
#include "vesk/graphics/fonts.h"
#include "vesk/window/clipboard.h"
#include "vesk/window/elements/element_host.h"

namespace vesk {
namespace {

using Kind = ElementEvent::Kind;

using namespace text_field;

/// Edits closer together than this are undone as one.
constexpr DWORD GroupingTicks = 300;
constexpr Color Background = Color::FromRgb(0xFFFFFF);
constexpr Color DisabledBackground = Color::FromRgb(0xC8C8C8);

/// The grey of the same brightness.
Color Greyed(const Color& color) {
    const auto level = static_cast<uint8_t>((color.red + color.green + color.blue) / 3);
    return {level, level, level};
}

}  // namespace

TextArea::TextArea() : selectionColor_(text_field::SelectionColor) {
    SetBackgroundColor(Background);
}

void TextArea::OnCreated() {
    PaintedScrollView::OnCreated();
    font_ = FontSpec(FontFace, CharHeightsToPixels(1), FontSizeUnit::Pixels);
    leftMargin_ = CharWidthsToPixels(2);
    topMargin_ = CharHeightsToPixels(1);
    breakWidth_ = CharWidthsToPixels(1);
    const TextMeasureContext measure(font_);
    const float space = measure.MeasurePrefixWidth(L" ", 1);
    tabWidth_ = 5 * space;
    minimumTabGap_ = space;
    caretHeight_ = measure.MeasureCharacterRange(L"A", 1).height;
    RemeasureRuns();
    Relayout();
}

std::pair<size_t, size_t> TextArea::Selection() const {
    return std::minmax(anchor_, selectionEnd_);
}

void TextArea::SetText(const WideString& text) {
    // The records of earlier edits no longer fit the new text.
    history_.Clear();
    // This points at a group of the history just cleared. Left set, it could match a new group at
    // the same address and join an edit to it.
    lastGroup_ = nullptr;
    anchor_ = selectionEnd_ = caret_;
    text_ = text;
    // Clamped before the layout, which looks up caret and selection by index. The caret keeps its
    // index where the new text is long enough.
    caret_ = std::min(caret_, text_.size());
    anchor_ = selectionEnd_ = caret_;
    RemeasureRuns();
    Relayout();
    Invalidate();
}

void TextArea::SetEnabled(bool enabled) {
    PaintedScrollView::SetEnabled(enabled);
    Invalidate();
}

// Wraps at full width first and gives up room for the scroll bar only if the result, with two rows
// of extra height, is too tall. In a field 100 high with rows of 10, text ending at 85 makes 105
// and is wrapped again, narrower. Selection and caret rectangles come last because they are read
// from the finished lines.
void TextArea::Relayout() {
    const float width = Bounds().Width();
    const float barWidth = CharWidthsToPixels(PaintedScrollBar::ThicknessColumns);
    const float extraHeight = 2 * CharHeightsToPixels(1);
    WrapLines(width);
    float contentWidth = width;
    if (layoutBounds_.bottom + extraHeight > Bounds().Height()) {
        contentWidth = std::max(width - barWidth, 0.0f);
        WrapLines(contentWidth);
    }
    UpdateScrollBarsForSize({contentWidth, layoutBounds_.bottom + extraHeight});
    UpdateSelectionRects();
    UpdateCaretRect();
}

// With the view scrolled down by 50, GetScrollY gives -50, and a point at height 10 lies at 60 in
// the content.
PointF TextArea::ContentPoint(PointF point) const {
    return {point.x - static_cast<float>(GetScrollX()), point.y - static_cast<float>(GetScrollY())};
}

void TextArea::InvalidateContent(const RectF& rect) {
    if (rect.IsEmpty() && rect.Width() <= 0 && rect.Height() <= 0) return;
    InvalidateRect(rect.OffsetCopy(static_cast<float>(GetScrollX()), static_cast<float>(GetScrollY())));
}

// Updates selection, caret, blinking and scroll position together. The lines must already match
// the text, since the rectangles are looked up in them. caretX_ takes the new column here, which
// OnMovementKey puts back after moves between lines.
void TextArea::MoveCaret(size_t position, bool extend) {
    position = std::min(position, text_.size());
    if (extend) {
        if (!HasSelection()) anchor_ = caret_;
        selectionEnd_ = position;
    } else if (HasSelection()) {
        anchor_ = selectionEnd_ = position;
    }
    UpdateSelectionRects();
    if (caretShown_) InvalidateContent(caretRect_.Inflated(1));
    caret_ = position;
    UpdateCaretRect();
    caretX_ = caretRect_.left;
    caretShown_ = HasFocus();
    InvalidateContent(caretRect_.Inflated(1));
    if (caretShown_) RestartBlink();
    ScrollToCaret();
}

// Scrolls vertically by the least amount that brings the caret into view: in a view 100 high, a
// caret ending at 130 gives an offset of -30.
void TextArea::ScrollToCaret() {
    const float top = static_cast<float>(-GetScrollY());
    const float height = VisibleRect().Height();
    if (caretRect_.top < top) {
        ScrollTo(GetScrollX(), -RoundFloat(caretRect_.top));
    } else if (caretRect_.bottom > top + height) {
        ScrollTo(GetScrollX(), -RoundFloat(caretRect_.bottom - height));
    }
}

void TextArea::RestartBlink() {
    blink_.StartRepeating(CaretBlinkPeriod, [this] {
        caretShown_ = !caretShown_;
        InvalidateContent(caretRect_.Inflated(1));
    });
}

void TextArea::OnFocusChanged(bool gained) {
    if (gained) {
        caretShown_ = true;
        RestartBlink();
        selectionColor_ = text_field::SelectionColor;
    } else {
        blink_.Stop();
        caretShown_ = false;
        selectionColor_ = Greyed(text_field::SelectionColor);
    }
    InvalidateContent(caretRect_.Inflated(1));
    for (const SelectionBox& box : selection_) InvalidateContent(box.rect);
}

// The records call this when they have changed the text. During a replay just the latest caret is
// kept, because a group can hold several records and Replay lays out once after them. Otherwise
// runs, lines and caret follow in this order, each computed from the one before.
void TextArea::OnTextChanged(size_t caret) {
    if (replaying_) {
        caretAfterReplay_ = caret;
        return;
    }
    RemeasureRuns();
    Relayout();
    Invalidate();
    MoveCaret(caret, false);
}

// Joins the edit to the last undo step if that step is still the newest and the last edit is
// recent enough. The gap counts from edit to edit, so edits at 0, 250 and 500 ticks make one step.
// The unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it gives
// 0x20.
void TextArea::AddRecord(std::unique_ptr<TextUndoRecord> record, bool joinLastStep) {
    const DWORD now = GetTickCount();
    TextUndoGroup* group = history_.NewestGroup();
    const bool joins = group && group == lastGroup_ && (joinLastStep || now - lastEditTime_ <= GroupingTicks);
    if (!joins) group = &history_.StartGroup();
    lastGroup_ = group;
    lastEditTime_ = now;
    // Taken before the move, which empties record. The Redo call below applies the edit for the
    // first time, by the same code as a later redo.
    TextUndoRecord& applied = *record;
    group->Add(std::move(record));
    applied.Redo();
}

void TextArea::InsertText(size_t position, std::wstring_view text) {
    if (text.empty()) return;
    // The second half of a character typed in two messages belongs to the first, however long it took to come.
    const bool secondHalf = text.size() == 1 && IsLowSurrogate(text[0]) && !HasSelection() && position > 0 &&
                            position == caret_ && IsHighSurrogate(text_[position - 1]);
    if (HasSelection()) {
        // Read before the deletion, which empties the selection. The insertion follows at once, so
        // the time rule in AddRecord normally puts both into one undo step.
        position = Selection().first;
        DeleteSelection();
    }
    AddRecord(std::make_unique<InsertTextRecord>(text_, position, WideString(text),
                                                 [this](size_t caret) { OnTextChanged(caret); }),
              secondHalf);
}

void TextArea::DeleteText(size_t position, size_t count) {
    if (count == 0) return;
    // Empties the selection before the text shrinks; the layout after the deletion would otherwise
    // look for characters past the new end.
    anchor_ = selectionEnd_ = caret_;
    AddRecord(
        std::make_unique<DeleteTextRecord>(text_, position, count, [this](size_t caret) { OnTextChanged(caret); }));
}

void TextArea::DeleteSelection() {
    const auto [start, end] = Selection();
    DeleteText(start, end - start);
}

// Forgetting lastGroup_ makes the next edit start a step of its own. If there was nothing to
// replay, no record reports a caret and it stays where it was. Caret and selection are clamped
// before the layout, as in SetText.
void TextArea::Replay(bool undo) {
    const size_t remembered = caret_;
    replaying_ = true;
    caretAfterReplay_.reset();
    undo ? history_.Undo() : history_.Redo();
    replaying_ = false;
    lastGroup_ = nullptr;
    anchor_ = selectionEnd_ = std::min(caret_, text_.size());
    caret_ = std::min(caret_, text_.size());
    RemeasureRuns();
    Relayout();
    Invalidate();
    MoveCaret(caretAfterReplay_.value_or(remembered), false);
}

void TextArea::Undo() {
    Replay(true);
}

void TextArea::Redo() {
    Replay(false);
}

// Setting both ends first makes MoveCaret find a selection and keep 0 as the anchor, not the
// caret's old place.
void TextArea::SelectAll() {
    anchor_ = 0;
    selectionEnd_ = text_.size();
    MoveCaret(text_.size(), true);
}

HWND TextArea::ClipboardOwner() {
    PaintedElementHost* const host = Host();
    return host ? host->Control().Handle() : nullptr;
}

void TextArea::Copy() {
    if (!HasSelection()) return;
    const auto [start, end] = Selection();
    std::ignore = SetClipboardText(ClipboardOwner(), text_.substr(start, end - start));
}

void TextArea::Cut() {
    if (!HasSelection()) return;
    Copy();
    DeleteSelection();
}

void TextArea::Paste() {
    const std::optional<WideString> text = Clipboard(ClipboardOwner()).GetText();
    if (text) InsertText(caret_, *text);
}

bool TextArea::OnKeyDown(KeyCode key) {
    switch (key) {
        case VK_BACK:
            if (HasSelection()) return DeleteSelection(), true;
            if (caret_ > 0) DeleteText(PreviousCharacter(text_, caret_), caret_ - PreviousCharacter(text_, caret_));
            return true;
        case VK_DELETE:
            if (HasSelection()) return DeleteSelection(), true;
            DeleteText(caret_, NextCharacter(text_, caret_) - caret_);
            return true;
        case CtrlKey | VK_BACK: {
            if (HasSelection()) return DeleteSelection(), true;
            const TextRun* run = WordAt(caret_);
            if (run && run->start == caret_ && caret_ > 0) run = WordAt(caret_ - 1);
            // The pointer leads into runs_, which the deletion rebuilds, so start and count are
            // passed as numbers worked out beforehand. With a run from 4 to 7 and the caret at 6,
            // units 4 and 5 go.
            if (run) DeleteText(run->start, caret_ - std::min(run->start, caret_));
            return true;
        }
        case CtrlKey | VK_DELETE: {
            if (HasSelection()) return DeleteSelection(), true;
            if (const TextRun* const run = WordAt(caret_))
                DeleteText(caret_, run->End() - std::min(run->End(), caret_));
            return true;
        }
        case VK_TAB:
            InsertText(caret_, L"\t");
            return true;
        case VK_RETURN:
            InsertText(caret_, L"\n");
            return true;
        case CtrlKey | 'A':
            SelectAll();
            return true;
        case CtrlKey | 'X':
            Cut();
            return true;
        case CtrlKey | 'C':
            Copy();
            return true;
        case CtrlKey | 'V':
            Paste();
            return true;
        case CtrlKey | 'Z':
        case AltKey | VK_BACK:
            Undo();
            return true;
        case CtrlKey | 'Y':
            Redo();
            return true;
        default:
            return OnMovementKey(key);
    }
}

bool TextArea::OnMovementKey(KeyCode key) {
    const bool extend = key & ShiftKey;
    const float rememberedX = caretX_;
    const size_t lineIndex = LineIndexAt(caret_);
    // Keeps the column while crossing short lines: if the caret aims for 80 and a line ends at 30,
    // MoveCaret sets caretX_ to 30 and this puts the 80 back for the next line.
    const auto keepX = [&](size_t position, bool extending) {
        MoveCaret(position, extending);
        caretX_ = rememberedX;
    };
    switch (key & ~ShiftKey) {
        case VK_LEFT:
            if (caret_ > 0) MoveCaret(PreviousCharacter(text_, caret_), extend);
            return true;
        case VK_RIGHT:
            MoveCaret(NextCharacter(text_, caret_), extend);
            return true;
        case CtrlKey | VK_LEFT: {
            const TextRun* run = WordAt(caret_);
            if (run && run->start == caret_ && caret_ > 0) run = WordAt(caret_ - 1);
            MoveCaret(run ? run->start : 0, extend);
            return true;
        }
        case CtrlKey | VK_RIGHT: {
            const TextRun* const run = WordAt(caret_);
            MoveCaret(run ? run->End() : caret_, extend);
            return true;
        }
        case VK_UP:
            keepX(lineIndex == 0 ? 0 : IndexInLineAt(lines_[lineIndex - 1], rememberedX), extend);
            return true;
        case VK_DOWN:
            keepX(lineIndex + 1 >= lines_.size() ? text_.size() : IndexInLineAt(lines_[lineIndex + 1], rememberedX),
                  extend);
            return true;
        case VK_PRIOR:
        case VK_NEXT: {
            const float step = VirtualKey(key) == VK_PRIOR ? -pageHeight_ : pageHeight_;
            keepX(IndexAtPoint({rememberedX, caretRect_.top + step}), false);
            return true;
        }
        case VK_HOME:
            if (!lines_.empty()) MoveCaret(lines_[lineIndex].start, extend);
            return true;
        case VK_END: {
            if (lines_.empty()) return true;
            const Line& line = lines_[lineIndex];
            // The length includes the line break, so its units are taken off again: for "ab\r\n"
            // the end goes from 4 to 3 to 2.
            size_t end = line.start + line.length;
            if (end > line.start && text_[end - 1] == L'\n') --end;
            if (end > line.start && text_[end - 1] == L'\r') --end;
            MoveCaret(end, extend);
            return true;
        }
        default:
            return false;
    }
}

// Control characters are refused because Backspace, Tab and Return are handled in OnKeyDown and
// would otherwise act twice.
bool TextArea::OnCharacter(wchar_t character) {
    if (character < L' ' || IsCtrlAloneDown()) return false;
    InsertText(caret_, std::wstring_view(&character, 1));
    return true;
}

bool TextArea::WantsKey(KeyCode key) const {
    const UINT virtualKey = VirtualKey(key);
    return virtualKey == VK_RETURN || virtualKey == VK_TAB || (virtualKey >= VK_LEFT && virtualKey <= VK_DOWN);
}

HCURSOR TextArea::Cursor() const {
    return LoadCursorW(nullptr, overText_ ? IDC_IBEAM : IDC_ARROW);
}

bool TextArea::HandleEvent(const ElementEvent& event) {
    const bool overText = VisibleRect().Contains(event.point);
    switch (event.kind) {
        case Kind::KeyDown:
            return IsEnabled() && OnKeyDown(event.key);
        case Kind::Character:
            return IsEnabled() && OnCharacter(static_cast<wchar_t>(event.key));
        case Kind::FocusGained:
        case Kind::FocusLost:
            OnFocusChanged(event.kind == Kind::FocusGained);
            return true;
        case Kind::CaptureLost:
            pressed_ = false;
            return true;
        default:
            break;
    }
    // With no drag under way, moves just track whether the pointer is over the text. On entering
    // it the scroll view is sent a MouseLeave, as it gets no further moves from there, and the
    // host is told because Cursor answers from overText_.
    if (event.kind == Kind::MouseMove && !pressed_) {
        if (overText != overText_) {
            overText_ = overText;
            if (overText) PaintedScrollView::HandleEvent({Kind::MouseLeave});
            if (PaintedElementHost* const host = Host()) host->OnHoverChanged(this);
        }
        if (!overText) return PaintedScrollView::HandleEvent(event);
        return true;
    }
    const bool mouse = event.kind == Kind::LeftDown || event.kind == Kind::LeftUp ||
                       event.kind == Kind::LeftDoubleClick || event.kind == Kind::MouseMove;
    // A drag that began in the text keeps coming through here when the pointer leaves it; other
    // input outside the text goes to the scroll view.
    if (!mouse || (!overText && !pressed_) || !IsEnabled()) return PaintedScrollView::HandleEvent(event);
    const PointF point = ContentPoint(event.point);
    switch (event.kind) {
        case Kind::LeftDown:
            // The focus comes first, because MoveCaret shows the caret only if HasFocus holds.
            if (!HasFocus()) SetFocus();
            MoveCaret(IndexAtPoint(point), GetKeyState(VK_SHIFT) < 0);
            pressed_ = SetCapture();
            return true;
        case Kind::MouseMove:
            MoveCaret(IndexAtPoint(point), true);
            return true;
        case Kind::LeftUp:
            if (std::exchange(pressed_, false)) ReleaseCapture();
            return true;
        case Kind::LeftDoubleClick:
            if (const TextRun* const run = WordAt(IndexAtPoint(point))) {
                MoveCaret(run->start, false);
                MoveCaret(run->End(), true);
            }
            return true;
        default:
            return false;
    }
}

void TextArea::PaintElement(GraphicsContext& context) {
    const RectF bounds = LocalBounds();
    {
        const AliasedScope sharp(context);
        context.FillRectWithBrush(bounds, IsEnabled() ? BackgroundColor() : DisabledBackground);
    }
    {
        const SavedGraphicsState saved(context);
        context.SetClip(VisibleRect());
        context.Translate(static_cast<float>(GetScrollX()), static_cast<float>(GetScrollY()));
        PaintContent(context);
    }
    ElementContainer::PaintElement(context);
    const AliasedScope sharp(context);
    context.DrawRectangle(BorderColor, {bounds.left, bounds.top, bounds.right - 1, bounds.bottom - 1});
}

void TextArea::PaintContent(GraphicsContext& context) {
    {
        const AliasedScope sharp(context);
        for (const SelectionBox& box : selection_) context.FillRectWithBrush(box.rect, selectionColor_);
    }
    context.SetClearTypeText(true);
    context.SetFont(font_);
    const RectF visible =
        VisibleRect().OffsetCopy(static_cast<float>(-GetScrollX()), static_cast<float>(-GetScrollY()));
    const auto [selectionStart, selectionEnd] = Selection();
    const Color ink = IsEnabled() ? textColor_ : DisabledTextColor;
    for (size_t index = 0; index < lines_.size(); ++index) {
        const Line& line = lines_[index];
        if (!line.bounds.Intersects(visible)) continue;
        const auto box = std::ranges::find(selection_, index, &SelectionBox::line);
        for (const Segment& segment : line.segments) {
            if (segment.isTab || segment.isLineBreak) continue;
            const std::wstring_view text = std::wstring_view(text_).substr(segment.start, segment.length);
            const size_t end = segment.start + segment.length;
            // A segment wholly selected is painted once in white, one partly selected first in ink
            // and then in white, clipped to the line's box. For a segment from 4 to 10, a
            // selection from 2 to 10 covers it wholly and one from 6 to 20 partly.
            const bool inside = selectionStart <= segment.start && end <= selectionEnd && HasSelection();
            const bool outside = !HasSelection() || end <= selectionStart || segment.start >= selectionEnd;
            context.DrawStringAt(segment.rect.TopLeft(), text, inside ? colors::White : ink);
            if (inside || outside || box == selection_.end()) continue;
            context.PushClip();
            context.SetClip(box->rect);
            context.DrawStringAt(segment.rect.TopLeft(), text, colors::White);
            context.PopClip();
        }
    }
    if (caretShown_) {
        const AliasedScope sharp(context);
        context.FillRectWithBrush(caretRect_, textColor_);
    }
}

}  // namespace vesk
