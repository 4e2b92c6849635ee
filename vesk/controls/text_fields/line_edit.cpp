/*
 * Runs a single-line text field: input edits a string, and the part of it in view is painted with
 * caret, selection and cue text. HandleEvent hands input to the key, character and focus handlers,
 * which change the text through Replace and then place the caret with MoveCaret. MoveCaret brings
 * caret, selection, scrolling, blinking and repainting back into step, so an edit has to end with
 * it. Positions are indexes into text_; XOffset and IndexAtX turn them into pixels and back,
 * measuring from firstVisible_, the index at which painting starts.
 */
#include "vesk/controls/line_edit.h"

#include <algorithm>
#include <cmath>

#include "vesk/controls/text_edit_records.h"
#include "vesk/controls/text_fields/text_field_style.h"
#include "vesk/graphics/fonts.h"
#include "vesk/window/clipboard.h"
#include "vesk/window/elements/element_host.h"

namespace vesk {
namespace {

using Kind = ElementEvent::Kind;

using namespace text_field;

constexpr Color CueColor = Color::FromColorRef(0x828282);
constexpr Color DisabledBackground = Color::FromRgb(0xF0F0F0);
/// The caret and the selection leave this part of the height free above and below.
constexpr float CaretInset = 0.15f;
/// Moving the caret into the first characters shown scrolls back by a few at once.
constexpr size_t ScrollBackZone = 2;
constexpr size_t ScrollBackStep = 4;

bool IsSpace(wchar_t unit) {
    return unit == L' ';
}

}  // namespace

LineEdit::LineEdit() {
    SetBackgroundColor(colors::White);
}

void LineEdit::OnCreated() {
    font_ = FontSpec(FontFace, CharHeightsToPixels(1), FontSizeUnit::Pixels);
    margin_ = CharWidthsToPixels(2);
    caretX_ = TextOrigin();
}

void LineEdit::SetFont(const FontSpec& font) {
    font_ = font;
    caretX_ = XOffset(caret_);
    Invalidate();
}

void LineEdit::SetCentred(bool centred) {
    Change(centred_, centred);
    caretX_ = XOffset(caret_);
}

// Setting the text already held returns early and leaves caret and selection alone. For new text,
// scroll position and selection go back to zero before MoveCaret measures anything, since the old
// indexes could lie past the end of a shorter text.
void LineEdit::SetText(const WideString& text) {
    if (text == text_) return;
    text_ = text;
    caret_ = std::min(caret_, text_.size());
    firstVisible_ = 0;
    anchor_ = selectionEnd_ = 0;
    // Passing caretShown_ as the last argument keeps a field whose caret is hidden from showing it
    // and starting to blink.
    MoveCaret(text_.size(), false, caretShown_);
    Invalidate();
    AccessibleNameChanged();
}

void LineEdit::SetCueText(const WideString& cue) {
    cue_ = cue;
    if (text_.empty()) Invalidate();
}

std::pair<size_t, size_t> LineEdit::Selection() const {
    return std::minmax(anchor_, selectionEnd_);
}

// The first call drops the old selection and puts the caret at 0, which the second call then takes
// as its anchor.
void LineEdit::SelectAll() {
    MoveCaret(0, false);
    MoveCaret(text_.size(), true);
}

void LineEdit::SetBounds(const RectF& bounds) {
    const bool resized = bounds.Width() != Bounds().Width();
    PaintedElement::SetBounds(bounds);
    // A text given before the field had its width was scrolled for no width at all.
    if (resized) firstVisible_ = 0;
    ScrollToCaret();
}

void LineEdit::SetEnabled(bool enabled) {
    if (!enabled && IsEnabled()) OnFocusChanged(false);
    PaintedElement::SetEnabled(enabled);
}

RectF LineEdit::TextArea() const {
    return {margin_, 0, std::max(margin_, Bounds().Width() - margin_), Bounds().Height()};
}

// Text 40 wide, centred in a field of 100, starts at 30. Text too wide for that starts at the
// margin and scrolls like uncentred text.
float LineEdit::TextOrigin() const {
    if (!centred_) return margin_;
    const float width = MeasureString(text_, font_).width;
    return std::max(margin_, (Bounds().Width() - width) / 2);
}

// Measures from the first visible character in either direction: with firstVisible_ at 5, index 8
// lies right of the origin by the width of characters 5 to 7, and index 3 lies left of it by the
// width of 3 and 4. firstVisible_ must not be past the end of the text, where substr throws.
float LineEdit::XOffset(size_t index) const {
    const TextMeasureContext measure(font_);
    const std::wstring_view text = text_;
    const float origin = TextOrigin();
    if (index >= firstVisible_)
        return origin + measure.MeasurePrefixWidth(text.substr(firstVisible_), index - firstVisible_);
    return origin - measure.MeasurePrefixWidth(text.substr(index), firstVisible_ - index);
}

// Finds the caret position nearest to x by walking outwards until a step comes no closer, which
// relies on offsets growing with the index. With offsets 10, 18 and 26 and x at 20, the distances
// are 10, 2 and 6, so the walk ends at the third and returns the second.
size_t LineEdit::IndexAtX(float x) const {
    size_t best = firstVisible_;
    float bestDistance = std::abs(x - XOffset(best));
    // Left of the first visible character the field scrolls, so the search goes both ways from there.
    for (size_t index = firstVisible_; index > 0;) {
        index = PreviousCharacter(text_, index);
        const float distance = std::abs(x - XOffset(index));
        if (distance >= bestDistance) break;
        best = index;
        bestDistance = distance;
    }
    for (size_t index = firstVisible_; index < text_.size();) {
        index = NextCharacter(text_, index);
        const float distance = std::abs(x - XOffset(index));
        if (distance >= bestDistance) break;
        best = index;
        bestDistance = distance;
    }
    return best;
}

RectF LineEdit::CaretRect() const {
    const float height = Bounds().Height();
    return {std::floor(caretX_), height * CaretInset, std::floor(caretX_) + 1, height * (1 - CaretInset)};
}

RectF LineEdit::SelectionRect() const {
    if (!HasSelection()) return {};
    const auto [start, end] = Selection();
    const float height = Bounds().Height();
    const RectF area = TextArea();
    return {std::max(XOffset(start), area.left), height * CaretInset, std::min(XOffset(end), area.right),
            height * (1 - CaretInset)};
}

void LineEdit::InvalidateCaret() {
    InvalidateRect(CaretRect().Inflated(1, 0));
}

// Moves the caret, clamped to the text, and either extends the selection to it or drops the
// selection. While extending, the anchor stays put: from caret 3, two steps right and one left
// give anchor 3 and end 4. The old selection rectangle is taken first, while the indexes and
// scroll position behind it are unchanged.
void LineEdit::MoveCaret(size_t position, bool extend, bool show) {
    const RectF oldSelection = SelectionRect();
    if (extend) {
        if (!HasSelection()) anchor_ = caret_;
        selectionEnd_ = std::min(position, text_.size());
    } else if (HasSelection()) {
        anchor_ = selectionEnd_ = 0;
    }
    // Repaints the old place, which has to happen before ScrollToCaret overwrites caretX_.
    if (caretShown_) InvalidateCaret();
    caret_ = std::min(position, text_.size());
    ScrollToCaret();
    if (show) {
        caretShown_ = true;
        InvalidateCaret();
        RestartBlink();
    }
    const RectF newSelection = SelectionRect();
    if (newSelection != oldSelection) {
        InvalidateRect(oldSelection);
        InvalidateRect(newSelection);
    }
}

// Keeps the caret in the text area by moving firstVisible_. With firstVisible_ at 10, a caret at
// 11 is within the scroll-back zone and takes the view back four, to 6; a caret at 2 takes it
// straight to 2. After a deletion this also brings firstVisible_ back within the shorter text.
void LineEdit::ScrollToCaret() {
    if (caret_ < firstVisible_ + ScrollBackZone && firstVisible_ > 0) {
        firstVisible_ = std::min(caret_, firstVisible_ - std::min(firstVisible_, ScrollBackStep));
        // If the character before reaches past firstVisible_, the view would start in the middle
        // of it, so it starts one unit earlier.
        if (firstVisible_ > 0 && firstVisible_ < text_.size() &&
            NextCharacter(text_, firstVisible_ - 1) > firstVisible_) {
            --firstVisible_;
        }
        InvalidateRect(TextArea());
    }
    caretX_ = XOffset(caret_);
    const float limit = TextArea().right;
    if (caretX_ <= limit) return;
    // Scrolls on a character at a time until the caret fits, but not past the caret itself when
    // the field is very narrow.
    while (caretX_ > limit && firstVisible_ < caret_) {
        firstVisible_ = NextCharacter(text_, firstVisible_);
        caretX_ = XOffset(caret_);
    }
    InvalidateRect(TextArea());
}

// Callers set caretShown_ first, so a restart begins with a full visible period and the caret does
// not vanish during typing.
void LineEdit::RestartBlink() {
    blink_.StartRepeating(CaretBlinkPeriod, [this] {
        caretShown_ = !caretShown_;
        InvalidateCaret();
    });
}

void LineEdit::OnFocusChanged(bool gained) {
    if (gained) {
        caretShown_ = true;
        RestartBlink();
    } else {
        blink_.Stop();
        caretShown_ = false;
        if (!pressed_) anchor_ = selectionEnd_ = 0;
    }
    Invalidate();
}

// Changes the text and clamps the caret, but leaves the selection indexes and firstVisible_ as
// they were. Callers have to clear the selection and call MoveCaret to make them fit.
void LineEdit::Replace(size_t start, size_t end, std::wstring_view with) {
    text_.replace(start, end - start, with);
    caret_ = std::min(caret_, text_.size());
    Invalidate();
}

bool LineEdit::DeleteSelection() {
    if (!HasSelection()) return false;
    const auto [start, end] = Selection();
    Replace(start, end, {});
    // Cleared before MoveCaret, which would otherwise measure a selection reaching past the
    // shortened text.
    anchor_ = selectionEnd_ = 0;
    MoveCaret(start, false);
    return true;
}

// A selection is deleted in place of the range, which is then ignored. An empty range changes
// nothing.
void LineEdit::DeleteRange(size_t start, size_t end) {
    if (DeleteSelection() || start >= end) return;
    Replace(start, end, {});
    MoveCaret(start, false);
}

void LineEdit::InsertAtCaret(std::wstring_view text) {
    DeleteSelection();
    const size_t at = caret_;
    Replace(at, at, text);
    MoveCaret(at + text.size(), false);
}

void LineEdit::Copy() {
    const auto [start, end] = Selection();
    PaintedElementHost* const host = Host();
    std::ignore = SetClipboardText(host ? host->Control().Handle() : nullptr, text_.substr(start, end - start));
}

void LineEdit::Paste() {
    PaintedElementHost* const host = Host();
    const Clipboard clipboard(host ? host->Control().Handle() : nullptr);
    const std::optional<WideString> text = clipboard.GetText();
    if (text) InsertAtCaret(*text);
}

size_t LineEdit::WordStartBefore(size_t index) const {
    while (index > 0 && IsSpace(text_[index - 1])) --index;
    while (index > 0 && !IsSpace(text_[index - 1])) --index;
    return index;
}

// Skips spaces, then the word and one space after it: in "one two" index 0 gives 4, and 4 gives 7,
// the text length.
size_t LineEdit::WordEndAfter(size_t index) const {
    while (index < text_.size() && IsSpace(text_[index])) ++index;
    const size_t space = text_.find(L' ', index);
    return space == WideString::npos ? text_.size() : space + 1;
}

void LineEdit::OnEditingKey(KeyCode key) {
    switch (key) {
        case VK_DELETE:
            return DeleteRange(caret_, NextCharacter(text_, caret_));
        case CtrlKey | VK_BACK: {
            // At caret 0 the subtraction would wrap round and make rfind search the whole text.
            // The space found is deleted too: "one two" with the caret at the end becomes "one".
            const size_t space = caret_ == 0 ? WideString::npos : text_.rfind(L' ', caret_ - 1);
            return DeleteRange(space == WideString::npos ? 0 : space, caret_);
        }
        case CtrlKey | VK_DELETE: {
            size_t end = caret_;
            while (end < text_.size() && text_[end] > L' ') ++end;
            while (end < text_.size() && text_[end] <= L' ') ++end;
            return DeleteRange(caret_, end);
        }
        case CtrlKey | 'V':
            return Paste();
        default:
            return;
    }
}

bool LineEdit::OnMovementKey(KeyCode key) {
    const bool extend = key & ShiftKey;
    switch (key & ~ShiftKey) {
        case CtrlKey | VK_LEFT:
            MoveCaret(WordStartBefore(caret_), extend);
            return true;
        case CtrlKey | VK_RIGHT:
            MoveCaret(WordEndAfter(caret_), extend);
            return true;
        case CtrlKey | 'A':
            if (extend) return false;
            SelectAll();
            return true;
        case CtrlKey | 'C':
            if (extend) return false;
            Copy();
            return true;
        case VK_END:
            MoveCaret(text_.size(), extend);
            return true;
        case VK_HOME:
            MoveCaret(0, extend);
            return true;
        case VK_LEFT:
            if (!extend && HasSelection()) {
                MoveCaret(Selection().first, false);
            } else if (caret_ > 0) {
                MoveCaret(PreviousCharacter(text_, caret_), extend);
            }
            return true;
        case VK_RIGHT:
            // At the end of the text a plain Right still calls MoveCaret, because that is what
            // drops the selection.
            if (caret_ < text_.size() || !extend) MoveCaret(NextCharacter(text_, caret_), extend);
            return true;
        default:
            return false;
    }
}

bool LineEdit::OnKeyDown(KeyCode key) {
    if (OnMovementKey(key)) return true;
    constexpr KeyCode EditingKeys[] = {VK_DELETE, CtrlKey | VK_BACK, CtrlKey | VK_DELETE, CtrlKey | 'V'};
    if (std::ranges::find(EditingKeys, key) == std::end(EditingKeys)) return false;
    if (!readOnly_) OnEditingKey(key);
    return true;
}

bool LineEdit::OnCharacter(wchar_t character) {
    if (character == L'\r' || character == L'\t') return false;
    // Ctrl combinations send a character as well. Ctrl+Backspace sends 0x7F, which would pass the
    // control character test below and end up in the text.
    if (IsCtrlAloneDown()) return true;
    if (readOnly_) return true;
    if (character == L'\b') {
        if (!DeleteSelection() && caret_ > 0) DeleteRange(PreviousCharacter(text_, caret_), caret_);
        return true;
    }
    // Escape and the other control characters are no text.
    if (character < L' ') return false;
    InsertAtCaret(std::wstring_view(&character, 1));
    return true;
}

bool LineEdit::WantsKey(KeyCode key) const {
    const UINT virtualKey = VirtualKey(key);
    return virtualKey == VK_LEFT || virtualKey == VK_RIGHT || virtualKey == VK_UP || virtualKey == VK_DOWN;
}

bool LineEdit::HandleEvent(const ElementEvent& event) {
    switch (event.kind) {
        case Kind::KeyDown:
            return IsEnabled() && OnKeyDown(event.key);
        case Kind::Character:
            return IsEnabled() && OnCharacter(static_cast<wchar_t>(event.key));
        case Kind::FocusGained:
            OnFocusChanged(true);
            return true;
        case Kind::FocusLost:
            OnFocusChanged(false);
            return true;
        case Kind::LeftDown:
            if (!IsEnabled()) return false;
            if (!HasFocus()) SetFocus();
            pressed_ = SetCapture();
            MoveCaret(IndexAtX(event.point.x), false);
            return true;
        case Kind::MouseMove:
            if (pressed_) MoveCaret(IndexAtX(event.point.x), true);
            return IsEnabled();
        case Kind::LeftUp:
        case Kind::CaptureLost:
            // pressed_ is cleared before the release, so a CaptureLost event caused by it finds
            // nothing left to do.
            if (std::exchange(pressed_, false)) ReleaseCapture();
            return IsEnabled();
        case Kind::LeftDoubleClick: {
            if (!IsEnabled()) return false;
            // Selects the word around the caret, which the first press has already placed. In "one
            // two" with the caret at 5, the space found is 3 and the selection runs from 4 to 7.
            const size_t space = caret_ == 0 ? WideString::npos : text_.rfind(L' ', caret_ - 1);
            const size_t next = text_.find(L' ', caret_);
            MoveCaret(space == WideString::npos ? 0 : space + 1, false);
            MoveCaret(next == WideString::npos ? text_.size() : next, true);
            return true;
        }
        default:
            return false;
    }
}

void LineEdit::PaintElement(GraphicsContext& context) {
    const RectF bounds = LocalBounds();
    const RectF area = TextArea();
    {
        const AliasedScope sharp(context);
        context.FillRectWithBrush(bounds, IsEnabled() ? BackgroundColor() : DisabledBackground);
        context.DrawRectangle(BorderColor, {bounds.left, bounds.top, bounds.right - 1, bounds.bottom - 1});
    }
    context.SetFont(font_);
    const float lineHeight = TextMeasureContext(font_).MeasureCharacterRange(text_, 0).height;
    const PointF origin = {XOffset(firstVisible_), std::round((bounds.Height() - lineHeight) / 2)};
    const std::wstring_view shown = std::wstring_view(text_).substr(firstVisible_);
    const SavedGraphicsState saved(context);
    context.SetClip({area.left - 1, 1, area.right + 1, bounds.bottom - 1});
    if (text_.empty() && !cue_.empty()) context.DrawStringAt({TextOrigin(), origin.y}, cue_, CueColor);
    const RectF selection = SelectionRect();
    if (HasSelection()) context.FillRectWithBrush(selection, SelectionColor);
    context.DrawStringAt(origin, shown, IsEnabled() ? textColor_ : DisabledTextColor);
    if (HasSelection() && IsEnabled()) {
        // Paints the text a second time in white, clipped to the selection, so that a selection
        // edge may fall anywhere without splitting the string.
        context.PushClip();
        context.SetClip(selection);
        context.DrawStringAt(origin, shown, colors::White);
        context.PopClip();
    }
    if (caretShown_) {
        const AliasedScope sharp(context);
        context.FillRectWithBrush(CaretRect(), textColor_);
    }
}

}  // namespace vesk
