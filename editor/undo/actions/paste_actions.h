#pragma once

#include "editor/undo/score_editor.h"
#include "score/format/clipboard_blobs.h"

namespace varnelo {

// Whatever is pasted into a staff goes into its linked staves too.

/// Replaces so many bars by those of the clipboard.
Action NewPasteBarsAction(Score& score, int firstMeasure, int measureCount, ClipboardContents contents);

struct StaffPaste {
    int staff = 0;
    int firstMeasure = 0;
    /// The bars that are emptied.
    int targetCount = 1;
    /// The bars that are taken from the clipboard. Those beyond the target are inserted after it.
    int pastedCount = 1;
    /// The bars take the clipboard's clefs.
    bool overwriteClef = false;
    /// Otherwise the notes keep their lines under a different clef.
    bool keepPitch = true;
};

/// Whether the user must be asked about the clef.
bool PasteChangesClef(const Score& score, const StaffPaste& paste, const ClipboardContents& contents);
Action NewPasteStaffAction(Score& score, const StaffPaste& paste, ClipboardContents contents);

/// Puts a copied selection after a chord of the staff-measure, or without one after its last. The objects keep their
/// voices and their spacing; lyrics alone go onto successive notes. Null when a voice would be overfilled.
Action NewPasteObjectsAction(Score& score, StaffMeasure& target, Chord* after, StaffClipboardBlock block,
                             EntryOptions options = {});
/// Onto the notes from this chord on, passing over rests and tied notes.
Action NewPasteLyricsAction(Score& score, Chord& first, std::vector<LyricRecord> lyrics);

}  // namespace varnelo
