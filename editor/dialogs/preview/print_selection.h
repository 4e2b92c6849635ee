#pragma once

#include <array>
#include <vector>

#include "editor/undo/score_editor.h"
#include "score/engrave/scene/layout_object.h"

namespace varnelo {

/// What is printed of a score, at first all its parts. Choosing a part or only the text changes the score itself,
/// outside its undo history; when this object ends, the score is as it was.
class PrintSelection final : public LayoutObjectOwner {
public:
    using Voices = std::array<bool, VoiceCount>;

    explicit PrintSelection(ScoreEditor& editor);
    ~PrintSelection();
    PrintSelection(const PrintSelection&) = delete;
    PrintSelection& operator=(const PrintSelection&) = delete;

    /// Null for all parts.
    void ShowOnlyPart(const ScorePart* part);
    /// Only a score of one staff with music on it.
    bool CanShowOnlyText() const;
    void ShowOnlyText(bool onlyText);
    /// Those that the editor shows.
    Voices VoicesOnScreen() const;
    /// Those that the preview and the print show.
    const Voices& VoicesShown() const { return voices_; }
    void ShowVoices(const Voices& voices) { voices_ = voices; }

    void OnTreeChanged(LayoutObject&) override {}
    bool IsVoiceShown(int voice) const override { return !onlyText_ && (voice < 0 || voices_[voice]); }
    bool ShowsOnlyText() const override { return onlyText_; }

private:
    void ChangeScore(const std::function<void(Score&)>& change);

    ScoreEditor& editor_;
    std::vector<const ScorePart*> hiddenParts_;
    Voices voices_;
    bool onlyText_ = false;
    bool wasCollapsed_ = false;
};

}  // namespace varnelo
