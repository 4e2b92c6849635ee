#pragma once

#include <windows.h>

#include <memory>

#include "editor/view/voice_state.h"
#include "score/engrave/build/score_pages.h"

namespace varnelo {

class ScoreEditorView;

/// The pages that go to a printer, an image or a PDF file: the voices that a view shows, without its selection.
class OutputPages final : private LayoutObjectOwner {
public:
    /// Asks whether a lone staff without notes is to be left out, and whether to go on without a lost watermark. Null
    /// when the user gives up.
    static std::unique_ptr<OutputPages> Prepare(HWND owner, ScoreEditorView& view);

    /// With `compactCopy`, its chord symbols and texts are shown instead of the view's score.
    OutputPages(ScoreEditorView& view, std::unique_ptr<Score> compactCopy);

    const ScorePages& Pages() const { return pages_; }
    bool IsCompact() const { return compactCopy_ != nullptr; }

private:
    void OnTreeChanged(LayoutObject&) override {}
    bool IsVoiceShown(int voice) const override { return voices_.VoiceFlag(voice); }
    bool ShowsOnlyText() const override { return IsCompact(); }

    VoiceState voices_;
    /// A copy, so that the document itself is never in a state that must not be saved.
    std::unique_ptr<Score> compactCopy_;
    ScorePages pages_;
};

bool IsWatermarkPictureMissing(const Score& score);
/// True when the picture is there, or the user can do without it.
[[nodiscard]] bool ConfirmMissingWatermark(HWND owner, const Score& score);

}  // namespace varnelo
