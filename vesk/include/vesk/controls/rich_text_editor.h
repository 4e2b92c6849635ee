#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string_view>

#include "vesk/controls/rich_text_layout.h"
#include "vesk/window/keys.h"
#include "vesk/window/timer.h"

namespace vesk {

/// A caret, a selection, keys, the mouse and the clipboard for a rich text. It has no window: its host gives it a box
/// in world units, forwards input, draws the text with DrawRichTextRuns and then calls Draw.
class RichTextEditor {
public:
    explicit RichTextEditor(RichTextLayout& layout);

    RichTextLayout& GetLayout() { return layout_; }
    const WideString& Text() const { return layout_.Document().Text(); }
    /// The window that owns what is copied, and the messages about it.
    void SetOwner(HWND owner) { owner_ = owner; }
    /// The owner hears NotificationMessage(viewCode) when the caret or the selection moves or the caret blinks, and
    /// NotificationMessage(textCode) when the text changes; -1 sends nothing.
    void SetNotificationCodes(int viewCode, int textCode) {
        viewCode_ = viewCode;
        textCode_ = textCode;
    }
    void SetBox(const RectF& box);
    const RectF& Box() const { return box_; }
    RectF GetTextBounds() { return layout_.GetTextBounds(box_); }
    /// Only an active editor shows its caret.
    void SetActive(bool active);
    /// Blinks every 500 ms while the editor lives.
    bool IsCaretShown() const { return active_ && caretVisible_; }

    int Caret() const { return caret_; }
    int SelectionStart() const { return std::min(caret_, anchor_); }
    int SelectionEnd() const { return std::max(caret_, anchor_); }
    bool HasSelection() const { return caret_ != anchor_; }
    void SetCaret(int position, bool extend = false);
    void SelectAll();

    /// Replaces everything, and leaves the caret at the end.
    void SetText(std::wstring_view text, const CharFormat& format);
    /// Also for each typed character.
    void ReplaceSelection(std::wstring_view text);
    /// The selection, or else one character. Answers the number of UTF-16 units deleted.
    int Delete(bool backward);
    /// The host may change it: the next insertion gets it, unless the caret moves first.
    CharFormat& GetCaretFormat();

    /// False for a key that the editor does not use.
    bool OnKey(KeyCode key);
    void MouseDown(PointF point);
    void MouseMove(PointF point);
    void MouseUp() { dragging_ = false; }
    bool IsDragging() const { return dragging_; }
    void ClickAt(PointF point, bool extend);

    /// Tells the user, and answers false, when the clipboard could not be written.
    bool Copy();
    void Cut();
    void Paste();
    void PastePlainText();

    /// The selection and the caret.
    void Draw(GraphicsContext& context);

    /// The caret or the selection moved, or the caret blinked.
    std::function<void()> onViewChanged;
    std::function<void()> onTextChanged;

private:
    int Length() const { return layout_.Document().Length(); }
    void Refresh();
    void NotifyView();
    void NotifyText();
    void MoveCaret(int position, bool extend);
    void FinishEdit(int caret);
    void RestartBlink();
    void DropCaretFormat(bool forgetRequest);
    bool OnMovementKey(KeyCode key);
    std::optional<int> HorizontalTarget(KeyCode key) const;
    int PreviousCharacter() const;
    int NextCharacter() const;
    int PreviousWord() const;
    int NextWord() const;

    RichTextLayout& layout_;
    HWND owner_ = nullptr;
    int viewCode_ = -1;
    int textCode_ = -1;
    RectF box_;
    int caret_ = 0;
    int anchor_ = 0;      // The other end of the selection.
    float desiredX_ = 0;  // Where Up and Down aim.
    bool active_ = true;
    bool dragging_ = false;
    bool caretVisible_ = true;
    CharFormat pendingFormat_;  // For the next typing while valid.
    bool pendingValid_ = false;
    bool formatRequested_ = false;  // The host asked for the caret's format.
    bool formatApplied_ = false;    // Some typing has had the pending format.
    Timer blink_;
};

}  // namespace vesk
