#pragma once

#include "editor/undo/edit_action.h"
#include "score/model/score.h"

namespace varnelo {

// What hangs in a staff-measure or on a chord. Dynamics are repeated on the linked staves, because they are played;
// the others belong to one staff. A record that has left the score is skipped.

/// Replaces the dynamic on the same event.
Action NewCreateDynamicAction(Score& score, StaffMeasure& staffMeasure, const Attachment& position, DynamicKind kind);
Action NewSetDynamicAction(Score& score, Dynamic& dynamic, DynamicKind kind);
Action NewCreateHandbellMarkAction(Score& score, StaffMeasure& staffMeasure, const Attachment& position,
                                   HandbellKind kind);
Action NewCreateTempoChangeAction(Score& score, Measure& measure, const Attachment& position, TempoChangeKind kind);
Action NewSetTempoChangeAction(Score& score, TempoChange& change, const TempoChangeText& words);

/// The new symbol is the first of its staff-measure's list.
Action NewCreateChordSymbolAction(Score& score, StaffMeasure& staffMeasure, const Attachment& position,
                                  const ChordSymbolData& data);
Action NewSetChordDataAction(Score& score, ChordSymbol& symbol, const ChordSymbolData& data);
/// The font is sized in staff units.
Action NewSetChordNameStyleAction(Score& score, ChordSymbol& symbol, const FontSpec& font, Color color);

/// The new text is the first of its staff-measure's list. An empty text makes none, and setting one deletes.
Action NewCreateTextAction(Score& score, StaffMeasure& staffMeasure, const Attachment& position, const WideString& text,
                           const FontSpec& font, Color color);
Action NewSetNoteTextAction(Score& score, StaffText& staffText, const WideString& text, const FontSpec& font,
                            Color color);

// Both take any of the classes above.
Action NewDeleteObjectAction(Score& score, AttachedObject& object);
/// Also into another staff-measure, when one is given. A copy on a linked staff stays where it is.
Action NewMoveObjectAction(Score& score, AttachedObject& object, const Attachment& position,
                           StaffMeasure* destination = nullptr);

// Lyrics

/// Replaces the chord's syllable of that verse.
Action NewAddLyricAction(Score& score, Chord& chord, const TextItemProperties& properties, float y);
/// Text, hyphen and extender. A syllable that is left with neither text nor extender is deleted.
Action NewSetFreeTextAction(Score& score, TextItem& lyric, const WideString& text, bool hyphen, bool extender);
Action NewSetScoreTextPropertiesAction(Score& score, TextItem& lyric, const TextOverrides& overrides);
Action NewMoveLyricAction(Score& score, TextItem& lyric, float dx, float y);
Action NewDeleteLyricAction(Score& score, TextItem& lyric);
/// For the preview of a syllable that is being typed over: its hyphens or extender still show.
Action NewHideLyricTextAction(Score& score, TextItem& lyric);
// The verse of the syllable on its staff and voice, from there on or from the start of the score.
Action NewDeleteVerseAction(Score& score, TextItem& lyric, bool fromStart);
Action NewAlignVerseAction(Score& score, TextItem& lyric, bool fromStart);

}  // namespace varnelo
