/*
 * Lets the user change the distance between systems or between staves through a dialog, and
 * executes the change as an action. The dialogs work with the full distance, which is a part that
 * scales with the staff size plus an extra. Only the extra is stored, so the scaled part is
 * subtracted again from the answer.
 */
#include "editor/commands/distance_commands.h"

#include "editor/dialogs/setup/distance_dialogs.h"
#include "editor/undo/actions/page_actions.h"
#include "editor/undo/editor_host.h"
#include "editor/undo/page_room.h"

namespace varnelo {
namespace {

/// In millimetres; the dialogs show two decimals.
bool IsSameDistance(float a, float b) {
    // Half of the last decimal shown: 8.004 counts as 8.00, while 8.01 is a change.
    return std::abs(a - b) < 0.005f;
}

/// What the gaps of a system can grow to before it is taller than a page, in millimetres.
float MaxDistanceOnSystem(const System& system, float present) {
    const Score& score = *system.score;
    const float top = system.page->index == 0 ? score.GetSystem(0)->y : score.verticalMargin;
    const float spare = score.pageHeight - score.verticalMargin - top - system.TotalHeight();
    // Spare height is shared by the gaps, one fewer than the staves: 30 mm over 4 staves adds 10
    // mm to each. A single staff would divide by zero, so the caller must rule it out.
    return present + std::max(spare, 0.0f) / static_cast<float>(score.StaffCount() - 1);
}

}  // namespace

void OpenSystemSpacingDialog(ScoreEditor& editor) {
    Score& score = editor.GetScore();
    const float scaledPart = score.systemDistance * score.staffSize;
    const float present = scaledPart + score.systemSpacing;
    const std::optional<float> distance = AskSystemDistance(editor.Frame().OwnerWindow(), present, scaledPart);
    if (!distance || IsSameDistance(*distance, present)) return;
    editor.ExecuteAction(NewSetSystemSpacingAction(score, *distance - scaledPart));
}

void OpenStaffSpacingDialog(ScoreEditor& editor, const Measure& measure) {
    Score& score = editor.GetScore();
    // Leaving here for a single staff also protects the use of staves[1] and the division in
    // MaxDistanceOnSystem.
    if (score.StaffCount() == 1) {
        return editor.Notices().ShowTipBanner(L"Wijzig de afstand tussen regels met het systeemafstand dialoogvenster.",
                                              L"Wijzig Systeemafstand");
    }
    System& system = *measure.system;
    const float scaledPart = score.staffDistance * score.staffSize;
    const float usual = scaledPart + score.staffSpacing;
    const float present = usual + system.staves[1].deviation;
    const auto choice = AskStaffDistance(editor.Frame().OwnerWindow(), present,
                                         {scaledPart, MaxDistanceOnSystem(system, present), MaxStaffDistance(score)});
    // The answer is compared with the value it would replace. With a usual distance of 10 and 12
    // on this system, 12 for all systems is a change, but 12 for this one is not.
    if (!choice || IsSameDistance(choice->distance, choice->forAllSystems ? usual : present)) return;

    constexpr int EveryStaff = -1;
    editor.ExecuteAction(choice->forAllSystems
                             ? NewSetGlobalStaffSpacingAction(score, choice->distance - scaledPart)
                             : NewSetStaffExtraSpaceAction(score, system, EveryStaff, choice->distance - usual));
}

}  // namespace varnelo
