#pragma once

#include <optional>

#include "editor/undo/score_editor.h"

// What the user does to the drum kits of a score. Each is one undo step, or none when a dialog is cancelled.

namespace varnelo {

/// Runs the instrument list on the staff's kit. Editing the built-in kit gives the staff a named copy.
void EditDrumKitMap(HWND owner, ScoreEditor& editor, Staff& staff);
/// The staff gets the copy.
void DuplicateDrumKitMap(HWND owner, ScoreEditor& editor, Staff& staff);
// These two leave the built-in kit alone.
void RenameDrumKitMap(HWND owner, ScoreEditor& editor, Staff& staff);
void DeleteDrumKitMap(ScoreEditor& editor, Staff& staff);

/// A name that no kit has yet. Pass the present name when renaming.
std::optional<WideString> AskDrumKitMapName(HWND owner, const Score& score,
                                            const WideString& caption = L"Voer Drumkit Kaartnaam in",
                                            const WideString& presentName = {});
/// Says that the score has no id left for a new kit.
void ShowNoFreeDrumKitId(HWND owner);

}  // namespace varnelo
