#pragma once

#include "editor/view/tools/in_place_text_tool.h"

namespace varnelo {

/// Writes the syllables of a verse under the notes. A space, hyphen or underscore ends one and goes on to the next
/// note; Enter and Tab end one, and Escape ends one and the tool.
class LyricTool : public InPlaceTextTool {
public:
    using InPlaceTextTool::InPlaceTextTool;

    HandleResult OnKeyDown(KeyCode key) override;
    HandleResult OnCharacter(wchar_t character) override;

protected:
    /// `y` is the base line for a new syllable, in staff units; one that the chord has in that verse stays where it is.
    void OpenSyllable(Chord& chord, int verse, float y);

private:
    std::optional<SpanAnchor> NewTextPlace() const override;
    void OpenAt(const SpanAnchor& place) override;
    void OpenOn(ElementObject& object) override;
    void Commit() override;

    void OpenFreeVerse(Chord& chord, std::optional<float> y);
    void WriteSyllable(bool hyphen, bool extender);

    // Of the open box.
    Chord* chord_ = nullptr;
    int verse_ = 0;
    float y_ = 0;
};

/// The same, stacked on another tool: it starts at a syllable and goes when its box closes.
class LyricEditor final : public LyricTool {
public:
    LyricEditor(ScoreEditorView& view, TextItem& lyric) : LyricTool(view), lyric_(lyric) {}

    void Begin() override { OpenSyllable(*lyric_.GetChord(), lyric_.verse, lyric_.y); }
    HandleResult OnLeftDown() override { return DoneWhenClosed(LyricTool::OnLeftDown()); }
    HandleResult OnKeyDown(KeyCode key) override { return DoneWhenClosed(LyricTool::OnKeyDown(key)); }
    HandleResult OnCharacter(wchar_t character) override { return DoneWhenClosed(LyricTool::OnCharacter(character)); }

private:
    HandleResult DoneWhenClosed(HandleResult result) const { return IsEditing() ? result : HandleResult::Done; }

    TextItem& lyric_;
};

}  // namespace varnelo
