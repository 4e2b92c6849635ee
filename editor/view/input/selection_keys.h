#pragma once

#include <windows.h>

#include <optional>

#include "editor/undo/actions/note_actions.h"
#include "vesk/window/keys.h"

namespace varnelo {

class ScoreEditorView;

/// What the arrows, the digits and the wheel do to the selected notes. Each answers whether it used the input.
class SelectionKeys {
public:
    explicit SelectionKeys(ScoreEditorView& view) : view_(view) {}

    bool OnKeyDown(KeyCode key);
    bool OnWheel(int delta);

private:
    struct TypedDigit {
        const Note* note;
        int digit;
        DWORD time;
    };

    bool MovePitches(int direction);
    bool SelectNeighbour(bool forward);
    bool TypeFret(int digit);
    void ShiftPitches(const std::vector<Note*>& notes, int amount, PitchUnit unit);
    Note* SelectedFret() const;
    bool IsMouseOver(const Note& note) const;

    ScoreEditorView& view_;
    std::optional<TypedDigit> firstDigit_;
    /// Where the wheel last moved a note, which it keeps hold of until the mouse moves.
    std::optional<PointF> wheelPoint_;
    int wheelRemainder_ = 0;
};

}  // namespace varnelo
