#pragma once

#include "editor/undo/edit_action.h"
#include "score/model/score.h"

namespace varnelo {

// Pitches and the signs on notes and events. All but the ones that say otherwise are repeated on the linked staves, so
// a command gives each note once; and all skip a record that has left the score or cannot take the change. The other
// notes keep their pitches, and a tie that no longer joins equal pitches goes.

/// With `clearRedundant` the accidental is left out when it is in force anyway. Refused for a step that the event has.
Action NewSetPitchValueAction(Score& score, Note& note, Spelling spelling, bool clearRedundant = true);
/// To a MIDI pitch, spelled for the key. On percussion the pitch is the instrument.
Action NewSetMidiPitchAction(Score& score, Note& note, int pitch);
/// Gives an event, also a rest, exactly these MIDI pitches.
Action NewRepitchEventAction(Score& score, Event& event, const std::vector<int>& pitches);

enum class PitchUnit { Step, Semitone };

/// Moves notes together, so that neither ties nor chords among them get in the way. A step is a staff position for
/// rests and percussion, and a fret on tablature. Takes counterparts on linked staves only once.
Action NewShiftPitchesAction(Score& score, const std::vector<Note*>& notes, int amount, PitchUnit unit);
/// For a drag: to a staff position, which on tablature is a string that can play the note, and with its chord to an x
/// between its neighbours.
Action NewMoveNoteAction(Score& score, Note& note, int staffPosition, float x);
Action NewSetFretAction(Score& score, Note& note, int fret);
/// Always written, also where it is in force. Not on tablature or percussion.
Action NewSetAccidentalAction(Score& score, Note& note, Accidental accidental);
/// On this staff only.
Action NewMoveAccidentalAction(Score& score, Note& note, float offset);
Action NewPlaceAccidentalsAction(Score& score, Event& event);

Action NewSetParenthesesAction(Score& score, Note& note, bool parenthesized);
Action NewSetDeadNoteAction(Score& score, Note& note, bool dead);
Action NewSetFingeringAction(Score& score, Note& note, Fingering fingering);
Action NewSetNoteheadGroupAction(Score& score, Note& note, NoteheadGroup group);
Action NewSetPitchColourAction(Score& score, Note& note, Color color);
Action NewShowNoteNameAction(Score& score, Note& note, bool show);

/// On this staff only. A beamed event turns its whole beam.
Action NewSetStemDirectionAction(Score& score, Event& event, StemDirection direction);
Action NewSetBeamBreakAction(Score& score, Event& event, BeamBreak beamBreak);
Action NewSetOrnamentAction(Score& score, Event& event, Ornament ornament);
/// On this staff only.
Action NewMoveOrnamentAction(Score& score, Event& event, float offset);

// With these four, the kind `None` removes the mark, or every articulation.
Action BuildArticulationAction(Score& score, Event& event, ArticulationKind kind);
Action NewSetBreathMarkAction(Score& score, Event& event, BreathMarkKind kind);
Action NewSetArpeggioAction(Score& score, Event& event, ArpeggioKind kind);
Action NewSetTremoloAction(Score& score, Event& event, TremoloKind kind);
Action NewSetSlideAction(Score& score, Event& event, SlideKind kind, SlideStyle style);
/// An articulation, slide, breath mark, arpeggio or tremolo.
Action NewDeleteNoteMarkingAction(Score& score, EventMark& mark);
/// On this staff only.
Action NewMoveNoteMarkingAction(Score& score, EventMark& mark, float offsetX, float offsetY);

/// Gives the note a bend or changes the one it has. A curve that never rises removes it.
Action NewSetBendInfoAction(Score& score, Note& note, const BendCurve& curve);
Action NewDeletePitchBendAction(Score& score, Note& note);

}  // namespace varnelo
