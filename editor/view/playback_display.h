#pragma once

#include <algorithm>
#include <vector>

#include "score/model/score.h"

namespace varnelo {

class ScoreEditorView;

/// Shows in a view where playback is. An edit clears it.
class PlaybackDisplay {
public:
    explicit PlaybackDisplay(ScoreEditorView& view) : view_(view) {}

    /// A sounding event is drawn in the colour of its voice.
    void SetSounding(Event& event, bool sounding);
    bool IsSounding(const Event& event) const { return std::ranges::find(sounding_, &event) != sounding_.end(); }
    void Clear();
    /// Brings a bar into view, with as many of its staves as fit.
    void ScrollNoteIntoView(int bar);

private:
    ScoreEditorView& view_;
    std::vector<Event*> sounding_;
};

}  // namespace varnelo
