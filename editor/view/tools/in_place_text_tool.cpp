#include "editor/view/tools/in_place_text_tool.h"

#include "editor/view/score_editor_view.h"
#include "editor/view/view_painting.h"
#include "score/engrave/symbols/score_text.h"
#include "score/model/hit_test.h"
#include "vesk/graphics/graphics_context.h"

namespace varnelo {
namespace {

constexpr Color BoxColour{255, 255, 255, 128};
constexpr Color FrameColour{128, 128, 128};
// In millimetres.
constexpr float BoxMargin = 0.5f;
/// So wide that lines end only where the user ends them.
constexpr float LayoutWidth = 10000;
/// The share of the gap between two staves that belongs to the upper one, since words mostly go below.
constexpr float HitBias = 0.6f;
/// What Ctrl+Backspace types.
constexpr wchar_t DeleteCharacter = 0x7f;

CharFormat FormatOf(const FontSpec& font, Color color) {
    return {.face = font.face,
            .size = std::max(RoundFloat(2 * font.size / RichTextLayout::MillimetresPerPoint), 1),
            .bold = font.Has(FontStyle::Bold),
            .italic = font.Has(FontStyle::Italic),
            .underline = font.Has(FontStyle::Underline),
            .colour = color.ColorRef(),
            .horizontalAlignment = RichTextAlignment::Start,
            .verticalAlignment = RichTextAlignment::Start};
}

}  // namespace

InPlaceTextTool::InPlaceTextTool(ScoreEditorView& view) : EditHandle(view), grip_(view, GripState::Plain) {
    editor_.SetActive(false);
    editor_.onViewChanged = [this] { InvalidateTextBox(); };
    editor_.onTextChanged = [this] {
        edited_ = true;
        FitTextBox();
    };
}

std::optional<SpanAnchor> InPlaceTextTool::TextPlaceAtMouse() const {
    const Score& score = View().GetScore();
    StaffMeasure* amongNotes = HitTest(score, View().Mouse(), HitBias).staffMeasure;
    StaffMeasure* staffMeasure = amongNotes ? amongNotes : HitTestMeasure(score, View().Mouse());
    // A collapsed staff is not drawn, so a text there could not be seen.
    if (!staffMeasure || staffMeasure->staff->collapsed) return std::nullopt;
    const Attachment place = SnapPointToStaff(*staffMeasure, View());
    // The first and last heads of a bar reach into its margins.
    if (!amongNotes && !place.target) return std::nullopt;
    return SpanAnchor{place, staffMeasure};
}

void InPlaceTextTool::Cancel() {
    grip_.Hide();
    CloseEditor();
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
}

void InPlaceTextTool::Finish() {
    const bool hasChange = editing_ && edited_;
    grip_.Hide();
    CloseEditor();
    if (hasChange) Commit();
}

void InPlaceTextTool::OpenEditor(PointF topLeft, const WideString& text, const FontSpec& font, Color color,
                                 Action hideOriginal) {
    grip_.Hide();
    View().ClearHover();
    editor_.SetOwner(View().GetWindow());
    editor_.SetBox(RectF::FromSize(topLeft.x, topLeft.y, LayoutWidth, 0));
    editor_.SetText(text, FormatOf(font, color));
    editor_.SetActive(true);
    editor_.SelectAll();
    if (hideOriginal) View().ShowPreview(std::move(hideOriginal));
    emptyWidth_ = MeasureText(L"  ", font).width;
    editing_ = true;
    edited_ = false;
    FitTextBox();
}

void InPlaceTextTool::CloseEditor() {
    if (!editing_) return;
    InvalidateTextBox();
    editing_ = false;
    editor_.MouseUp();
    editor_.SetActive(false);
    View().TakeBackPreview();
}

void InPlaceTextTool::FitTextBox() {
    if (!editing_) return;
    InvalidateTextBox();
    box_ = editor_.GetTextBounds();
    // An empty text is as wide as two spaces; any other is as wide as it is, up to the caret.
    float width = editor_.Text().empty() ? emptyWidth_ : layout_.GetCaretPoint(editor_.Caret()).x;
    for (const RichTextLine& line : layout_.Lines()) width = std::max(width, line.width);
    box_.right = box_.left + width;
    InvalidateTextBox();

    const RectF visible = View().GetViewport().VisibleRect();
    if (box_.Width() <= visible.Width() && box_.Height() <= visible.Height()) View().ScrollIntoView(box_);
}

void InPlaceTextTool::InvalidateTextBox() const {
    // Slanted letters lean out of the box.
    if (editing_) View().InvalidatePageRect({box_.left - BoxMargin, box_.top, box_.right + BoxMargin, box_.bottom}, 1);
}

HandleResult InPlaceTextTool::OnMouseMove() {
    if (editing_) {
        editor_.MouseMove(View().Mouse());
    } else {
        View().UpdateHover();
        grip_.Show(View().HoveredLayoutObject() ? std::nullopt : NewTextPlace());
    }
    return HandleResult::Keep;
}

HandleResult InPlaceTextTool::OnMouseLeave() {
    grip_.Hide();
    return HandleResult::Keep;
}

HandleResult InPlaceTextTool::OnLeftDown() {
    if (editing_ && box_.Contains(View().Mouse())) {
        editor_.MouseDown(View().Mouse());
    } else if (editing_) {
        // A click beside the box keeps what was typed, and the tool has done its work.
        Finish();
        return HandleResult::Done;
    } else if (ElementObject* object = View().ObjectAtMouse()) {
        OpenOn(*object);
    } else if (const std::optional<SpanAnchor> place = NewTextPlace()) {
        OpenAt(*place);
    }
    return HandleResult::Keep;
}

HandleResult InPlaceTextTool::OnLeftUp() {
    editor_.MouseUp();
    return HandleResult::Keep;
}

HandleResult InPlaceTextTool::OnRightUp() {
    Finish();
    return HandleResult::End;
}

// Escape and Ctrl+V are the tool's own also while no box is open: the one ends the tool, the other pastes no score.
HandleResult InPlaceTextTool::OnKeyDown(KeyCode key) {
    if (key == VK_ESCAPE) return HandleResult::End;
    if (key == (CtrlKey | 'V')) {
        // A text of the score has one font throughout.
        if (editing_) editor_.PastePlainText();
        return HandleResult::Keep;
    }
    return editing_ && editor_.OnKey(key) ? HandleResult::Keep : HandleResult::Ignored;
}

// A character typed while a text tool is chosen is always its own, also before a box is open.
HandleResult InPlaceTextTool::OnCharacter(wchar_t character) {
    if (editing_ && character >= L' ' && character != DeleteCharacter) editor_.ReplaceSelection({&character, 1});
    return HandleResult::Keep;
}

void InPlaceTextTool::Paint(GdiPlusCanvas& canvas) const {
    if (!editing_) return grip_.Paint(canvas);
    GraphicsContext& context = canvas.Context();
    const RectF frame = ToRectF(View().GetViewport().PageRectToPixels(box_));
    context.FillRectWithBrush(frame, BoxColour);
    {
        const AliasedScope aliased(context);
        context.DrawRectangle(FrameColour, frame);
    }
    context.SetTransform(View().GetViewport().Matrix());
    DrawRichTextRuns(layout_, context, editor_.Box());
    editor_.Draw(context);
}

}  // namespace varnelo
