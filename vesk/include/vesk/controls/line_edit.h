#pragma once

#include <functional>
#include <span>
#include <utility>
#include <vector>

#include "vesk/core/font_spec.h"
#include "vesk/window/elements/painted_element.h"
#include "vesk/window/timer.h"

namespace vesk {

/// A painted field of one line. It keeps its own caret and selection, scrolls sideways to keep the caret in view,
/// shows a grey cue while it is empty and copies and pastes through the clipboard. It has no undo.
class LineEdit : public PaintedElement {
public:
    LineEdit();

    const WideString& Text() const { return text_; }
    /// Puts the caret at the end without a selection. The same text again changes nothing, not even the caret.
    void SetText(const WideString& text);
    void SetCueText(const WideString& cue);
    bool IsReadOnly() const { return readOnly_; }
    /// Typing, deleting and pasting do nothing then; moving, selecting and copying still work.
    void SetReadOnly(bool readOnly) { readOnly_ = readOnly; }
    const FontSpec& Font() const { return font_; }
    void SetFont(const FontSpec& font);
    void SetTextColor(const Color& color) { Change(textColor_, color); }
    const Color& TextColor() const { return textColor_; }
    void SetCentred(bool centred);

    size_t Caret() const { return caret_; }
    /// In order, and equal when nothing is selected.
    std::pair<size_t, size_t> Selection() const;
    bool HasSelection() const { return anchor_ != selectionEnd_; }
    void SelectAll();
    void Copy();
    void Paste();
    /// In the element's own coordinates.
    RectF CaretRect() const;
    bool IsCaretShown() const { return caretShown_; }

    void SetBounds(const RectF& bounds) override;
    void SetEnabled(bool enabled) override;
    void PaintElement(GraphicsContext& context) override;
    bool HandleEvent(const ElementEvent& event) override;
    HCURSOR Cursor() const override { return LoadCursorW(nullptr, IDC_IBEAM); }
    WideString AccessibleName() const override { return text_; }
    bool IsFocusTarget() const override { return IsEnabled() && IsVisible(); }
    void OnKeyboardFocus() override { SelectAll(); }
    bool WantsKey(KeyCode key) const override;

protected:
    void OnCreated() override;
    /// False for a key that the field does not use.
    virtual bool OnKeyDown(KeyCode key);
    virtual bool OnCharacter(wchar_t character);

private:
    void MoveCaret(size_t position, bool extend, bool show = true);
    void ScrollToCaret();
    float XOffset(size_t index) const;
    float TextOrigin() const;
    size_t IndexAtX(float x) const;
    void Replace(size_t start, size_t end, std::wstring_view with);
    bool DeleteSelection();
    void DeleteRange(size_t start, size_t end);
    void InsertAtCaret(std::wstring_view text);
    void OnEditingKey(KeyCode key);
    bool OnMovementKey(KeyCode key);
    size_t WordStartBefore(size_t index) const;
    size_t WordEndAfter(size_t index) const;
    void OnFocusChanged(bool gained);
    void RestartBlink();
    RectF TextArea() const;
    RectF SelectionRect() const;
    void InvalidateCaret();

    WideString text_;
    WideString cue_;
    FontSpec font_;
    Color textColor_ = colors::Black;
    float margin_ = 0;
    size_t firstVisible_ = 0;
    size_t caret_ = 0;
    size_t anchor_ = 0;
    size_t selectionEnd_ = 0;
    float caretX_ = 0;
    bool caretShown_ = false;
    bool readOnly_ = false;
    bool centred_ = false;
    bool pressed_ = false;
    Timer blink_;
};

class PopupList;

/// A field with suggestions, which it shows in a drop-down list under itself. An empty suggestion is drawn as a
/// separator, and choosing it empties the field.
class ComboLineEdit : public LineEdit {
public:
    /// Longer suggestions are cut.
    static constexpr size_t MaxItemLength = 259;

    /// The window's one drop-down list, which any of its fields may show; it should lie above them.
    void SetPopup(PopupList& popup);
    void AddItem(std::wstring_view text);
    void AddItems(std::span<const WideString> texts);
    /// Closes the list too.
    void ClearItems();
    const std::vector<WideString>& Items() const { return items_; }

    /// Only when there are suggestions.
    void OpenPopup();
    void ClosePopup();
    bool IsPopupOpen() const;

    /// Also closes the list, and leaves the caret hidden.
    void SetText(const WideString& text);
    bool HandleEvent(const ElementEvent& event) override;

private:
    std::vector<WideString> items_;
    std::weak_ptr<PopupList> popup_;
};

/// A list that drops down over the other elements. It does not own its entries.
class PopupList : public PaintedElement {
public:
    PopupList();

    /// The entries stay alive while the list shows them.
    void SetItems(const std::vector<WideString>* items) { Change(items_, items); }
    /// Told of the entry that the mouse chose.
    void SetOnChosen(std::function<void(const WideString& text)> chosen) { chosen_ = std::move(chosen); }
    const FontSpec& Font() const { return font_; }
    void SetFont(const FontSpec& font) { Change(font_, font); }
    void SetTextColor(const Color& color) { Change(textColor_, color); }
    /// Entries with text are this high; separators are shorter.
    float ItemHeight() const { return metrics_.itemHeight; }
    float SeparatorHeight() const { return metrics_.separatorHeight; }
    /// The height that shows every entry.
    float NeededHeight() const;
    int Selected() const { return selected_; }
    void SetSelected(int index);
    int Hot() const { return hot_; }

    void PaintElement(GraphicsContext& context) override;
    bool HandleEvent(const ElementEvent& event) override;

protected:
    void OnCreated() override;

private:
    int EntryAt(float y) const;
    void SetHot(float y);

    /// In pixels, from the window's characters.
    struct Metrics {
        float itemHeight = 0;
        float separatorHeight = 0;
        float textInset = 0;
        /// A separator is a thin frame, this far in from the sides and from its top and bottom.
        float ruleInset = 0;
        float ruleMargin = 0;
    };

    const std::vector<WideString>* items_ = nullptr;
    Metrics metrics_;
    std::function<void(const WideString&)> chosen_;
    FontSpec font_;
    Color textColor_ = colors::Black;
    Color hotColor_ = Color::FromRgb(0xC8C8C8);
    Color separatorColor_ = Color::FromRgb(0xC8C8C8);
    int selected_ = 0;
    int hot_ = 0;
    bool pressed_ = false;
};

}  // namespace vesk
