#pragma once

#include <optional>

#include "editor/undo/edit_action.h"
#include "editor/view/handles/edit_handle.h"
#include "editor/view/tools/tool_grip.h"
#include "vesk/controls/rich_text_editor.h"

namespace varnelo {

class ElementObject;

/// Lets the user type on the score. While idle a grip shows where the text would go; a click opens a box there.
/// Escape discards what was typed, and any other way of leaving the box keeps it.
class InPlaceTextTool : public EditHandle {
public:
    explicit InPlaceTextTool(ScoreEditorView& view);

    void Cancel() override;
    void Finish() override;
    HandleResult OnMouseMove() override;
    HandleResult OnMouseLeave() override;
    HandleResult OnLeftDown() override;
    HandleResult OnLeftUp() override;
    HandleResult OnRightUp() override;
    HandleResult OnCaptureLost() override { return OnLeftUp(); }
    HandleResult OnKeyDown(KeyCode key) override;
    HandleResult OnCharacter(wchar_t character) override;
    /// Only while the box is open: a text tool that is merely left selected would otherwise hold off every automatic
    /// save, and a crash would lose all the work since.
    bool MayBeInterrupted() const override { return !editing_; }
    bool IsEditing() const override { return editing_; }
    /// The view shows what the active tool answers, and the arrow for none; so the tool answers the I-beam for as long
    /// as it is active, or the pointer would turn into the arrow at the first movement over the box.
    HCURSOR Cursor() const override { return LoadCursorW(nullptr, IDC_IBEAM); }
    void Paint(GdiPlusCanvas& canvas) const override;

protected:
    /// Opens the box at a point of the scene, with the text selected. The font is sized in millimetres. `hideOriginal`
    /// is shown as a preview meanwhile, so that a text that is being changed is not seen twice.
    void OpenEditor(PointF topLeft, const WideString& text, const FontSpec& font, Color color, Action hideOriginal);
    void CloseEditor();
    /// Also after the box has closed.
    const WideString& TypedText() const { return editor_.Text(); }
    bool WasEdited() const { return edited_; }
    /// The mouse as a snapped place for a new text: any staff-measure that is drawn takes one, a multi-measure rest
    /// and a bar with a repeat mark too.
    std::optional<SpanAnchor> TextPlaceAtMouse() const;

private:
    /// Where a new text would go.
    virtual std::optional<SpanAnchor> NewTextPlace() const = 0;
    virtual void OpenAt(const SpanAnchor& place) = 0;
    /// For a click on an object, which takes precedence over a new text.
    virtual void OpenOn(ElementObject& object) = 0;
    /// Puts `TypedText` in the score. The box has been closed.
    virtual void Commit() = 0;

    void FitTextBox();
    void InvalidateTextBox() const;

    // Painting lays the text out when that is due.
    mutable RichTextLayout layout_;
    mutable RichTextEditor editor_{layout_};
    RectF box_;  // In the scene, around the text.
    float emptyWidth_ = 0;
    bool editing_ = false;
    bool edited_ = false;
    ToolGrip grip_;
};

}  // namespace varnelo
