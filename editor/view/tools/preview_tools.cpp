#include "editor/view/tools/preview_tools.h"

#include <functional>

#include "editor/dialogs/objects/bars/bar_dialogs.h"
#include "editor/dialogs/objects/pitch/pitch_dialogs.h"
#include "editor/undo/actions/bar_actions.h"
#include "editor/undo/actions/signature_actions.h"
#include "editor/view/score_editor_view.h"
#include "editor/view/tools/tool_cursors.h"
#include "editor/vocabulary/code_runs.h"
#include "editor/vocabulary/time_signature_tools.h"
#include "score/model/hit_test.h"

namespace varnelo {
namespace {

/// Shows a change on the staff-measure under the mouse.
class PreviewTool final : public EditHandle {
public:
    /// The change must neither add nor remove bars.
    using Builder = std::function<Action(Score&, StaffMeasure&)>;
    /// Makes the change for good, when that takes more than the preview showed.
    using Commit = std::function<void(StaffMeasure&)>;

    PreviewTool(ScoreEditorView& view, Tool tool, Builder build, Commit commit = {})
        : EditHandle(view), tool_(tool), build_(std::move(build)), commit_(std::move(commit)) {}

    void Cancel() override {
        if (std::exchange(target_, nullptr)) View().TakeBackPreview();
    }

    HandleResult OnMouseMove() override {
        StaffMeasure* staffMeasure = HitTestMeasure(GetScore(), View().Mouse());
        if (staffMeasure == target_) return HandleResult::Keep;
        // The builder must not see what the previous preview did.
        Cancel();
        target_ = staffMeasure;
        if (target_) View().ShowPreview(build_(GetScore(), *target_));
        return HandleResult::Keep;
    }

    /// A preview may have moved its bar from under the mouse; the click is for what is shown, and only the mouse's
    /// moves choose a bar.
    HandleResult OnLeftDown() override { return HandleResult::Keep; }

    HandleResult OnLeftUp() override {
        if (!target_ || !View().HasPreview()) return HandleResult::Keep;
        if (!commit_) {
            // The bar stays the target, so the next preview is on another bar.
            View().CommitPreview();
            return HandleResult::Keep;
        }
        // A change made for good may rebuild the bars, so it leaves no target behind.
        StaffMeasure& target = *std::exchange(target_, nullptr);
        View().TakeBackPreview();
        commit_(target);
        return HandleResult::Keep;
    }

    HandleResult OnRightDown() override { return HandleResult::End; }
    HCURSOR Cursor() const override { return ToolCursor(tool_); }

private:
    Tool tool_;
    Builder build_;
    Commit commit_;
    StaffMeasure* target_ = nullptr;
};

/// That of the first selected bar, or else of the first bar: what the custom numbers start from.
TimeSignature SignatureInForce(const ScoreEditorView& view) {
    const Score& score = view.GetScore();
    const auto& bars = view.GetSelection().Bars();
    const Measure* measure = score.GetMeasure(bars ? bars->first : 0);
    return measure ? measure->timeSignature : TimeSignature();
}

}  // namespace

std::unique_ptr<EditHandle> CreateClefTool(ScoreEditorView& view, Tool tool) {
    const Clef clef = ClefTools.CodeOf(tool);
    return std::make_unique<PreviewTool>(
        view, tool, [clef](Score& score, StaffMeasure& target) { return NewSetClefAction(score, target, clef); });
}

std::unique_ptr<EditHandle> CreateKeySignatureTool(ScoreEditorView& view, Tool tool) {
    const Key key = KeyTools.CodeOf(tool);
    const auto build = [&view, key](Score& score, StaffMeasure& target) {
        return score.StaffCount() > 1 && !view.singleStaffKey ? NewKeyChangeGroup(score, *target.measure, key)
                                                              : MakeSetKeySignatureAction(score, target, key);
    };
    const auto commit = [&view, key](StaffMeasure& target) { AskAndChangeKey(view, target, key, view.singleStaffKey); };
    return std::make_unique<PreviewTool>(view, tool, build, commit);
}

std::unique_ptr<EditHandle> CreateTimeSignatureTool(ScoreEditorView& view, Tool tool) {
    std::optional<TimeSignature> signature = ToolTimeSignature(tool);
    if (!signature) signature = RunTimeSignatureDialog(view.Frame().OwnerWindow(), SignatureInForce(view));
    if (!signature) return nullptr;
    const auto build = [signature](Score& score, StaffMeasure& target) {
        return MakeSetTimeSignatureAction(score, *target.measure, *signature);
    };
    const auto commit = [&view, signature](StaffMeasure& target) {
        view.ExecuteAction(NewUpdateTimeSignatureAction(view.GetScore(), *target.measure, *signature));
    };
    return std::make_unique<PreviewTool>(view, tool, build, commit);
}

std::unique_ptr<EditHandle> CreateRepeatBarLineTool(ScoreEditorView& view, Tool tool) {
    constexpr BarlineStyle Styles[]{BarlineStyle::BeginRepeat, BarlineStyle::EndRepeat, BarlineStyle::DoubleRepeat};
    const BarlineStyle style = Styles[ToolIndex(tool, Tool::BeginRepeat)];
    return std::make_unique<PreviewTool>(view, tool, [style](Score& score, StaffMeasure& target) {
        return NewPlaceRepeatAction(score, *target.measure, style);
    });
}

std::unique_ptr<EditHandle> CreateMarkerTool(ScoreEditorView& view, Tool tool) {
    const JumpMark mark = JumpMarkTools.CodeOf(tool);
    return std::make_unique<PreviewTool>(view, tool, [mark](Score& score, StaffMeasure& target) {
        return NewSetJumpMarkAction(score, *target.measure, mark);
    });
}

}  // namespace varnelo
