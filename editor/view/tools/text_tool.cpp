/*
 * Opens the in-place editor for a new text or an existing one, and turns what was typed into an
 * action. Both ways of opening set `original_` and `font_`, which `Commit` reads to choose between
 * creating and changing.
 */
#include "editor/view/tools/text_tool.h"

#include "editor/dialogs/objects/text/last_text_font.h"
#include "editor/undo/actions/object_actions.h"
#include "editor/view/score_editor_view.h"
#include "score/engrave/objects/texts/text_objects.h"
#include "vesk/graphics/fonts.h"

namespace varnelo {

void TextTool::OpenAt(const SpanAnchor& place) {
    original_ = nullptr;
    font_ = LoadLastTextFont();
    // The click is on the base line; a text hangs from its top.
    place_ = place;
    // Dividing by the staff size turns the ascent into staff units: an ascent of half the staff
    // size moves the top up by 0.5.
    place_.y -= FontAscent(font_) / GetScore().staffSize;
    OpenEditor(StaffToScene(*place_.staffMeasure, {place_.DrawX(), place_.y}), {}, font_, colors::Black, nullptr);
}

void TextTool::OpenOn(ElementObject& object) {
    const auto* shown = object.As<StaffTextObject>();
    if (!shown) return;
    StaffText& text = shown->Element();
    original_ = &text;
    font_ = text.font;
    OpenEditor(StaffToScene(*text.owner, {text.DrawX(), text.y}), text.text, font_, text.color,
               NewDeleteObjectAction(GetScore(), text));
}

void TextTool::Commit() {
    // A text of blanks could be neither seen nor found again.
    const WideString text = TypedText().find_first_not_of(L" \n") == WideString::npos ? WideString() : TypedText();
    const bool changed = View().ExecuteAction(
        original_ ? NewSetNoteTextAction(GetScore(), *original_, text, font_, original_->color)
                  : NewCreateTextAction(GetScore(), *place_.staffMeasure, place_, text, font_, colors::Black));
    // The font is remembered only after a real change that leaves a text, so emptying a text does
    // not alter the default.
    if (changed && !text.empty()) SaveLastTextFont(font_);
}

}  // namespace varnelo
