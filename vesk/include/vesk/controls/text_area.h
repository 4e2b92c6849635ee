#pragma once

#include <optional>
#include <vector>

#include "vesk/controls/text_edit_records.h"
#include "vesk/core/font_spec.h"
#include "vesk/window/elements/scroll_view.h"

namespace vesk {

/// A painted editor of plain text over several lines: word wrap, a vertical scroll bar, a blinking caret, a selection
/// that turns grey without the focus, the clipboard, and undo in which edits typed in quick succession are one step.
/// A line break is stored as a line feed; carriage returns that arrive with a text are kept.
class TextArea : public PaintedScrollView {
public:
    /// Pixels in content coordinates, before scrolling.
    struct Segment {
        size_t start = 0;
        size_t length = 0;
        RectF rect;
        bool isTab = false;
        bool isLineBreak = false;
    };
    struct Line {
        std::vector<Segment> segments;
        RectF bounds;
        size_t start = 0;
        size_t length = 0;
    };

    TextArea();

    const WideString& Text() const { return text_; }
    /// Keeps the caret where it was, as far as the new text reaches. Not an edit: it empties the undo history.
    void SetText(const WideString& text);
    const FontSpec& Font() const { return font_; }
    void SetTextColor(const Color& color) { Change(textColor_, color); }

    size_t Caret() const { return caret_; }
    std::pair<size_t, size_t> Selection() const;
    bool HasSelection() const { return anchor_ != selectionEnd_; }
    void SelectAll();
    void SetCaret(size_t position, bool extend = false) { MoveCaret(position, extend); }

    void Cut();
    void Copy();
    void Paste();
    void Undo();
    void Redo();
    bool CanUndo() const { return history_.CanUndo(); }
    bool CanRedo() const { return history_.CanRedo(); }
    /// How far Page Up and Page Down move; 0 keeps them on the caret's line.
    void SetPageHeight(float height) { pageHeight_ = height; }

    const std::vector<Line>& Lines() const { return lines_; }
    RectF CaretRect() const { return caretRect_; }
    bool IsCaretShown() const { return caretShown_; }
    const Color& SelectionColor() const { return selectionColor_; }
    /// The text laid out as the control shows it, in content coordinates.
    RectF LayoutBounds() const { return layoutBounds_; }

    // The layout, exposed for what the control asks of it.
    /// Cuts the text into runs again and measures them; the next WrapLines lays the lines out anew.
    void RemeasureRuns();
    void WrapLines(float width);
    const Line* LineAt(size_t position) const;
    const TextRun* WordAt(size_t position) const;
    size_t IndexAtPoint(PointF point) const;
    size_t IndexInLineAt(const Line& line, float x) const;
    RectF CharacterBox(size_t index) const;

    void PaintElement(GraphicsContext& context) override;
    bool HandleEvent(const ElementEvent& event) override;
    void SetEnabled(bool enabled) override;
    HCURSOR Cursor() const override;
    bool IsFocusTarget() const override { return IsEnabled() && IsVisible(); }
    bool WantsKey(KeyCode key) const override;

protected:
    void OnCreated() override;
    void Layout() override { Relayout(); }

private:
    struct MeasuredRun {
        TextRun run;
        float width = 0;
        float height = 0;
    };
    struct SelectionBox {
        RectF rect;
        size_t line = 0;
        bool operator==(const SelectionBox&) const = default;
    };

    // Layout.
    float MeasureWidth(size_t start, size_t count) const;
    Line& StartLine(float top, size_t start);
    void Append(Line& line, size_t start, size_t length, float left, float right, float height, bool tab = false,
                bool lineBreak = false);
    void WrapRun(const MeasuredRun& run, float width);
    void BreakLongRun(const MeasuredRun& run, float width);
    size_t LineIndexAt(size_t position) const;
    void UpdateCaretRect();
    void UpdateSelectionRects();
    void Relayout();

    // Editing.
    void MoveCaret(size_t position, bool extend);
    void ScrollToCaret();
    void OnTextChanged(size_t caret);
    void InsertText(size_t position, std::wstring_view text);
    void DeleteText(size_t position, size_t count);
    void AddRecord(std::unique_ptr<TextUndoRecord> record, bool joinLastStep = false);
    void DeleteSelection();
    void Replay(bool undo);
    bool OnKeyDown(KeyCode key);
    bool OnMovementKey(KeyCode key);
    bool OnCharacter(wchar_t character);
    void OnFocusChanged(bool gained);
    void RestartBlink();
    HWND ClipboardOwner();

    // Painting in content coordinates.
    PointF ContentPoint(PointF point) const;
    void InvalidateContent(const RectF& rect);
    void PaintContent(GraphicsContext& context);

    WideString text_;
    FontSpec font_;
    Color textColor_ = colors::Black;
    Color selectionColor_;
    std::vector<MeasuredRun> runs_;
    std::vector<Line> lines_;
    std::vector<SelectionBox> selection_;
    RectF layoutBounds_;
    float layoutWidth_ = -1;
    bool linesStale_ = true;
    float pageHeight_ = 0;
    float leftMargin_ = 0;
    float topMargin_ = 0;
    float breakWidth_ = 0;
    float tabWidth_ = 0;
    float minimumTabGap_ = 0;
    float caretHeight_ = 0;
    RectF caretRect_;
    size_t caret_ = 0;
    float caretX_ = 0;
    size_t anchor_ = 0;
    size_t selectionEnd_ = 0;
    bool caretShown_ = false;
    bool pressed_ = false;
    bool overText_ = false;
    TextUndoHistory history_;
    const TextUndoGroup* lastGroup_ = nullptr;
    DWORD lastEditTime_ = 0;
    bool replaying_ = false;
    std::optional<size_t> caretAfterReplay_;
    Timer blink_;
};

}  // namespace vesk
