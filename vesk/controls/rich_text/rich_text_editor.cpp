#include "vesk/controls/rich_text_editor.h"

#include <algorithm>

#include "vesk/controls/message_box.h"
#include "vesk/controls/rtf.h"
#include "vesk/graphics/graphics_context.h"
#include "vesk/window/window.h"

namespace vesk {
namespace {

constexpr std::chrono::milliseconds BlinkPeriod(500);
constexpr Color SelectionColour{192, 192, 192, 192};
constexpr float CaretPixels = 2;

void Notify(const std::function<void()>& listener, HWND owner, int code) {
    if (listener) listener();
    if (owner && code != -1) SendMessageW(owner, NotificationMessage(code), 0, 0);
}

}  // namespace

RichTextEditor::RichTextEditor(RichTextLayout& layout) : layout_(layout) {
    RestartBlink();
}

void RichTextEditor::SetBox(const RectF& box) {
    box_ = box;
    Refresh();
}

void RichTextEditor::SetActive(bool active) {
    active_ = active;
}

/// The timer runs for the editor's whole life; only an active editor shows the caret that it blinks.
void RichTextEditor::RestartBlink() {
    caretVisible_ = true;
    blink_.StartRepeating(BlinkPeriod, [this] {
        caretVisible_ = !caretVisible_;
        NotifyView();
    });
}

void RichTextEditor::NotifyView() {
    Notify(onViewChanged, owner_, viewCode_);
}

void RichTextEditor::NotifyText() {
    Notify(onTextChanged, owner_, textCode_);
}

/// The host may have changed the document.
void RichTextEditor::Refresh() {
    layout_.Layout(box_.Width(), box_.Height());
    caret_ = std::clamp(caret_, 0, Length());
    anchor_ = std::clamp(anchor_, 0, Length());
}

void RichTextEditor::MoveCaret(int position, bool extend) {
    caret_ = position;
    if (!extend) anchor_ = position;
    if (active_) DropCaretFormat(true);
    Refresh();
    NotifyView();
}

/// A caret move forgets what the host asked for there; a deletion or a paste keeps the request for the first typing.
void RichTextEditor::DropCaretFormat(bool forgetRequest) {
    pendingValid_ = false;
    if (forgetRequest) formatRequested_ = false;
}

void RichTextEditor::SetCaret(int position, bool extend) {
    Refresh();
    desiredX_ = layout_.GetCaretPoint(position).x;
    MoveCaret(position, extend);
}

/// Not a caret move: a format chosen for the next typing stays.
void RichTextEditor::SelectAll() {
    Refresh();
    anchor_ = 0;
    caret_ = Length();
    NotifyView();
}

void RichTextEditor::FinishEdit(int caret) {
    caret_ = anchor_ = caret;
    Refresh();
    desiredX_ = layout_.GetCaretPoint(caret_).x;
    NotifyText();
    NotifyView();
}

void RichTextEditor::SetText(std::wstring_view text, const CharFormat& format) {
    layout_.Document().ReplaceText(0, Length(), text);
    layout_.ApplyFormat(format, 0, Length());
    DropCaretFormat(true);
    formatApplied_ = false;  // A new text starts as a new editor does.
    FinishEdit(Length());
}

void RichTextEditor::ReplaceSelection(std::wstring_view text) {
    Refresh();
    const int start = SelectionStart();
    const int end = start + static_cast<int>(text.size());
    layout_.Document().ReplaceText(start, SelectionEnd() - start, text);
    // A format the host asked for reaches the first typing even when a deletion or a paste came in between.
    if (pendingValid_ || (formatRequested_ && !formatApplied_)) {
        layout_.ApplyFormat(pendingFormat_, start, end);
        pendingValid_ = false;
        formatApplied_ = true;
    }
    FinishEdit(end);
}

int RichTextEditor::Delete(bool backward) {
    Refresh();
    if (!HasSelection()) anchor_ = backward ? PreviousCharacter() : NextCharacter();
    const int start = SelectionStart();
    const int count = SelectionEnd() - start;
    layout_.Document().ReplaceText(start, count, {});
    DropCaretFormat(false);
    FinishEdit(start);
    return count;
}

CharFormat& RichTextEditor::GetCaretFormat() {
    if (!pendingValid_) pendingFormat_ = layout_.GetFormatAt(caret_);
    pendingValid_ = true;
    formatRequested_ = true;
    return pendingFormat_;
}

int RichTextEditor::PreviousCharacter() const {
    return std::max(caret_ - (caret_ > 1 && IS_SURROGATE_PAIR(Text()[caret_ - 2], Text()[caret_ - 1]) ? 2 : 1), 0);
}

int RichTextEditor::NextCharacter() const {
    if (caret_ == Length()) return caret_;
    return caret_ + (IS_SURROGATE_PAIR(Text()[caret_], Text()[caret_ + 1]) ? 2 : 1);
}

int RichTextEditor::PreviousWord() const {
    int position = caret_;
    if (position > 0 && Text()[position - 1] == L'\n') --position;
    while (position > 0 && Text()[position - 1] == L' ') --position;
    while (position > 0 && Text()[position - 1] != L' ' && Text()[position - 1] != L'\n') --position;
    return position;
}

int RichTextEditor::NextWord() const {
    if (Text()[caret_] == L'\n') return caret_ + 1;
    const size_t next = Text().find_first_not_of(L' ', Text().find_first_of(L" \n", caret_));
    return next == WideString::npos ? Length() : static_cast<int>(next);
}

std::optional<int> RichTextEditor::HorizontalTarget(KeyCode key) const {
    const RichTextLine& line = layout_.Lines()[layout_.LineAt(caret_)];
    switch (key) {
        case VK_LEFT:
            return PreviousCharacter();
        case VK_RIGHT:
            return NextCharacter();
        case VK_HOME:
            return line.lastRun < line.firstRun ? 0 : layout_.Runs()[line.firstRun].first;
        case VK_END:
            return line.lastRun < line.firstRun ? 0 : layout_.Runs()[line.lastRun].end;
        case CtrlKey | VK_LEFT:
            return PreviousWord();
        case CtrlKey | VK_RIGHT:
            return NextWord();
        case CtrlKey | VK_HOME:
            return 0;
        case CtrlKey | VK_END:
            return Length();
        default:
            return std::nullopt;
    }
}

bool RichTextEditor::OnMovementKey(KeyCode key) {
    const bool extend = key & ShiftKey;
    key &= ~ShiftKey;
    if (key == VK_LEFT || key == VK_RIGHT || key == (CtrlKey | VK_LEFT) || key == (CtrlKey | VK_RIGHT) ||
        key == VK_UP || key == VK_DOWN) {
        RestartBlink();  // An arrow shows the caret at once, wherever the blink was.
    }
    if (key == VK_UP || key == VK_DOWN) {
        const int line = layout_.LineAt(caret_) + (key == VK_UP ? -1 : 1);
        const bool exists = line >= 0 && line < std::ssize(layout_.Lines());
        int position = exists ? layout_.PositionOnLine(line, desiredX_) : caret_;
        // The end of a wrapped line is also the start of the next, where the caret would seem not to have moved.
        if (exists && layout_.LineAt(position) > line) position -= IS_LOW_SURROGATE(Text()[position - 1]) ? 2 : 1;
        MoveCaret(position, extend);
        return true;
    }
    const std::optional<int> target = HorizontalTarget(key);
    if (target) SetCaret(*target, extend);
    return target.has_value();
}

bool RichTextEditor::OnKey(KeyCode key) {
    Refresh();
    switch (key) {
        case CtrlKey | VK_BACK:
            SetCaret(PreviousWord(), true);
            [[fallthrough]];
        case VK_BACK:
            Delete(true);
            break;
        case VK_DELETE:
            Delete(false);
            break;
        case VK_RETURN:
            ReplaceSelection(L"\n");
            break;
        case VK_TAB:
            // One space at a time: a chosen format goes to the first only.
            for (int space = 0; space < 5; ++space) ReplaceSelection(L" ");
            break;
        case CtrlKey | 'A':
            SelectAll();
            break;
        case CtrlKey | 'C':
            Copy();
            break;
        case CtrlKey | 'X':
            Cut();
            break;
        case CtrlKey | 'V':
            Paste();
            break;
        default:
            return OnMovementKey(key);
    }
    return true;
}

void RichTextEditor::ClickAt(PointF point, bool extend) {
    Refresh();
    const int position = std::clamp(layout_.HitTest(point - box_.TopLeft()), 0, Length());
    desiredX_ = point.x - box_.left;
    if (position != caret_ || HasSelection()) {
        MoveCaret(position, extend);
    } else {
        NotifyView();
    }
}

void RichTextEditor::MouseDown(PointF point) {
    ClickAt(point, ReadModifierKeys() & ShiftKey);
    dragging_ = true;
}

void RichTextEditor::MouseMove(PointF point) {
    if (dragging_) ClickAt(point, true);
}

bool RichTextEditor::Copy() {
    if (!HasSelection()) return false;
    if (WriteClipboardRtf(owner_, layout_.Document().CopyRange(SelectionStart(), SelectionEnd()))) return true;
    ShowErrorMessage(owner_, L"De tekst kon niet naar het klembord worden gekopieerd.", L"Fout");
    return false;
}

void RichTextEditor::Cut() {
    if (Copy()) Delete(false);
}

void RichTextEditor::Paste() {
    const std::optional<ByteString> rtf = ReadClipboardRtf(owner_);
    RichTextDocument pasted;
    const bool readAll = rtf && ReadRtf(*rtf, pasted);
    if (!readAll && pasted.Length() == 0) return PastePlainText();
    Refresh();
    const int start = SelectionStart();
    layout_.Document().PasteDocument(start, SelectionEnd() - start, pasted);
    DropCaretFormat(false);
    FinishEdit(start + pasted.Length());
}

void RichTextEditor::PastePlainText() {
    const std::optional<WideString> text = ReadClipboardText();
    if (text) ReplaceSelection(ReplaceAll(*text, L"\r\n", L"\n"));
}

void RichTextEditor::Draw(GraphicsContext& context) {
    Refresh();
    const auto fill = [&](const Color& colour, const RichTextLine& line, float left, float right) {
        const RectF rect{left, line.top, right, line.bottom};
        context.FillRectWithBrush(rect.OffsetCopy(box_.left, box_.top + layout_.VerticalOffset()), colour);
    };
    const int firstLine = layout_.LineAt(SelectionStart());
    const int lastLine = layout_.LineAt(SelectionEnd());
    for (int index = firstLine; HasSelection() && index <= lastLine; ++index) {
        const RichTextLine& line = layout_.Lines()[index];
        fill(SelectionColour, line, index == firstLine ? layout_.GetCaretPoint(SelectionStart()).x : line.x,
             index == lastLine ? layout_.GetCaretPoint(SelectionEnd()).x : line.x + line.width);
    }
    if (!active_ || !caretVisible_) return;
    const float halfWidth = CaretPixels / 2 / context.GetTransform().ScaleFactors().x;
    const float x = layout_.GetCaretPoint(caret_).x;
    fill(colors::Black, layout_.Lines()[layout_.LineAt(caret_)], x - halfWidth, x + halfWidth);
}

}  // namespace vesk
