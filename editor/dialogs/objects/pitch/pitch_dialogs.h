#pragma once

#include <optional>

#include "editor/undo/actions/signature_actions.h"
#include "editor/undo/score_editor.h"

namespace varnelo {

// The functions that take an editor apply the answer as one undo step, and tell whether the score changed.

/// By key or by interval. Tells the user when the notes have no room to move.
bool AskAndTranspose(ScoreEditor& editor, const ScoreRange& range = {});

struct KeyChangeChoice {
    KeyChange change;
    bool singleStaff = false;
};

/// Asks what becomes of the notes under a new key. The single-staff option shows `singleStaff` whether or not it can
/// be changed.
std::optional<KeyChangeChoice> RunKeyChangeDialog(HWND owner, Key newKey, std::optional<Key> oldKey,
                                                  bool singleStaffEnabled, bool singleStaff);
/// Sets the key on this staff or on all, after asking that when notes follow. `singleStaff` is what the option starts
/// as.
bool AskAndChangeKey(ScoreEditor& editor, StaffMeasure& staffMeasure, Key key, bool singleStaff);

/// For a standard staff.
bool SplitStaffCommand(ScoreEditor& editor, Staff& staff);

}  // namespace varnelo
