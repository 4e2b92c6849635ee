#pragma once

#include "editor/undo/score_editor.h"

namespace varnelo {

// Entering and deleting notes, and changing their lengths; always on the linked staves too. In free formatting a bar
// may be short or overfull and only played notes cross a bar line. In strict formatting what does not fit flows on
// into the next bars, a longer value consumes what follows, and a shorter one or a deletion leaves rests.

/// A click with a note or rest tool.
struct NoteEntry {
    StaffMeasure* staffMeasure = nullptr;
    int voice = 0;
    /// In staff units from the start of the measure's notes.
    float x = 0;
    int staffPosition = MiddleLinePosition;
    Duration duration;
    bool rest = false;
};

/// Adds to the event at that place, or makes a new one. Answers the note to select, which may have been there already;
/// null when nothing can be entered there.
Note* EnterNote(ScoreEditor& editor, const NoteEntry& entry);

struct StepResult {
    /// The first of the events that were made; null when there is none.
    Chord* chord = nullptr;
    /// Where the next one goes. After a full last bar, that is the start of a bar that does not exist yet.
    EventAddress next;
};

/// Step input: puts MIDI pitches, or a rest when there are none, in front of the event at an address. What the bar has
/// no room for is tied into the next ones, which are added as needed.
StepResult EnterStep(ScoreEditor& editor, EventAddress at, const std::vector<int>& pitches, int ticks);

/// The last note of an event takes the event along.
Action NewDeleteNoteAction(Score& score, Note& note, EntryOptions options = {});
Action NewDeleteEventAction(Score& score, Event& event, EntryOptions options = {});
Action NewConvertToRestAction(Score& score, Chord& chord);
Action NewSetDurationAction(Score& score, Event& event, Duration duration, EntryOptions options = {});
/// Refused for a chord in a tuplet and where the other voice has an event already. Slurs, ties and links that would
/// lead to another voice go.
Action NewSetVoiceAction(Score& score, const std::vector<Chord*>& chords, int voiceNumber, EntryOptions options = {});

/// An eighth, one step above the note.
Action NewAddGraceNoteAction(Score& score, Note& note, GraceKind kind, EntryOptions options = {});
/// Hangs a chord on the next one of its bar. A grace event only changes its kind.
Action NewConvertToGraceNoteAction(Score& score, Event& event, GraceKind kind, EntryOptions options = {});

/// Over two chords in either order: as many notes as the shortest goes into their length, in the usual time.
Action NewCreateTupletAction(Score& score, Chord& first, Chord& last, EntryOptions options = {});
Action NewDeleteTupletAction(Score& score, Tuplet& tuplet, EntryOptions options = {});
Action NewSetTupletValuesAction(Score& score, Tuplet& tuplet, int unitTicks, int actual, int normal,
                                EntryOptions options = {});
// On this staff only. No value hands the choice back to layout.
Action NewSetTupletNumberAction(Score& score, Tuplet& tuplet, std::optional<TupletNumber> mode);
Action NewSetTupletBracketAction(Score& score, Tuplet& tuplet, std::optional<TupletBracket> mode);
Action NewSetTupletPlacementAction(Score& score, Tuplet& tuplet, Placement placement);
Action NewMoveTupletAction(Score& score, Tuplet& tuplet, PointF startOffset, PointF endOffset);

}  // namespace varnelo
