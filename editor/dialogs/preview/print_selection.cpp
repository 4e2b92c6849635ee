/*
 * Chooses which parts, voices and text a print shows, mostly by changing the score itself and
 * putting it back afterwards. The constructor notes which parts were hidden and then shows them
 * all; the destructor brings back the staff first and then the parts. The choice of voices is not
 * written to the score but kept in an array, which starts as a copy of what the editor shows.
 */
#include "editor/dialogs/preview/print_selection.h"

#include <algorithm>

namespace varnelo {

PrintSelection::PrintSelection(ScoreEditor& editor) : editor_(editor), voices_(VoicesOnScreen()) {
    for (const ScorePart& part : editor.GetScore().parts) {
        // The destructor finds these parts again by address, so score.parts must keep its elements
        // in place while this object lives.
        if (!part.visible) hiddenParts_.push_back(&part);
    }
    ShowOnlyPart(nullptr);
}

PrintSelection::~PrintSelection() {
    ShowOnlyText(false);
    ChangeScore([this](Score& score) {
        for (ScorePart& part : score.parts) part.SetVisible(std::ranges::count(hiddenParts_, &part) == 0);
    });
}

/// None of these changes is an edit that needs saving.
void PrintSelection::ChangeScore(const std::function<void(Score&)>& change) {
    change(editor_.GetScore());
    editor_.RefreshAfterEdit();
}

void PrintSelection::ShowOnlyPart(const ScorePart* only) {
    ChangeScore([only](Score& score) {
        for (ScorePart& part : score.parts) part.SetVisible(!only || &part == only);
    });
}

bool PrintSelection::CanShowOnlyText() const {
    return editor_.GetScore().StaffCount() == 1 && editor_.GetScore().HasAnyEvent();
}

void PrintSelection::ShowOnlyText(bool onlyText) {
    if (std::exchange(onlyText_, onlyText) == onlyText) return;
    ChangeScore([this](Score& score) {
        Staff& staff = score.staves.front();
        // Noted only on the way in. The early return above keeps a second call with true from
        // noting the collapse that was made here.
        if (onlyText_) wasCollapsed_ = staff.collapsed;
        staff.SetCollapsed(onlyText_ || wasCollapsed_);
    });
}

PrintSelection::Voices PrintSelection::VoicesOnScreen() const {
    const LayoutObjectOwner* view = editor_.SceneRoot() ? editor_.SceneRoot()->GetOwner() : nullptr;
    Voices voices;
    for (int voice = 0; voice < VoiceCount; ++voice) voices[voice] = !view || view->IsVoiceShown(voice);
    return voices;
}

}  // namespace varnelo
