/*
 * Builds the undoable actions for what hangs in a staff-measure or on a chord. Each function
 * copies its settings into a script and returns an action, so nothing changes until the script
 * runs against a Journal. Records are captured by reference and have to exist for as long as the
 * action may run, and the scripts test first whether the record or its holder is still in the
 * score. Single fields are exchanged through SetField; scripts that alter a record directly call
 * Touch on its holder before the change.
 */
#include "editor/undo/actions/object_actions.h"

#include "editor/undo/edits/linked_action.h"
#include "editor/undo/journal/records.h"

namespace varnelo {
namespace {

// The owner is tested first, so an object without one simply counts as out of the score.
bool IsInScore(const AttachedObject& object) {
    return object.owner && object.owner->IsInScore();
}

// A syllable may still point at its chord after it was taken from the chord's list. So the chord
// has to be in the score and has to list the syllable too.
bool IsInScore(const TextItem& lyric) {
    const Chord* chord = lyric.GetChord();
    return chord && chord->IsInScore() && chord->lyrics.IndexOf(lyric) >= 0;
}

/// An action that does nothing to a record that has left the score.
template <class Record, class Change>
Action NewRecordAction(std::wstring_view name, Score& score, Record& record, Change change) {
    // The test stands inside the script because the record may leave the score between the making
    // of the action and its run.
    return NewAction(name, score, [&record, change](Journal& journal) {
        if (IsInScore(record)) change(journal);
    });
}

// The type_identity_t keeps the value out of deduction, so T comes from the field alone. Callers
// can therefore pass a braced list, as NewSetFreeTextAction does, or a field cast to a base class
// to exchange only that part.
template <class Record, class T>
void SetField(Journal& journal, Record& record, T& field, const std::type_identity_t<T>& value) {
    journal.Swap(field, value, [&record] { record.MarkDirty(); });
}

/// Nothing can stay glued to an event of another measure.
Attachment PlaceIn(const StaffMeasure& staffMeasure, Attachment place) {
    // The x is settled while the target is still set. A place that loses its target on the next
    // line thus keeps the x that was worked out with it.
    place.x = place.XPosition();
    if (place.target && place.target->GetMeasure() != staffMeasure.measure) place.target = nullptr;
    return place;
}

// Takes over the object. When the staff-measure has left the score, the object is destroyed on
// return and the journal is not used.
template <StaffObject Object>
void AddObject(Journal& journal, StaffMeasure& staffMeasure, const Attachment& position,
               std::unique_ptr<Object> object) {
    if (!staffMeasure.IsInScore()) return;
    journal.Touch(staffMeasure);
    object->SetPosition(PlaceIn(staffMeasure, position));
    Added(journal, staffMeasure.Attach(std::move(object)));
}

// Tries the classes in turn, and what matches none of them gets the handbell name. Dynamics do not
// reach this point, because NewDeleteObjectAction handles them earlier; a new class of attached
// object needs its own test here.
std::wstring_view DeletionName(const AttachedObject& object) {
    if (dynamic_cast<const StaffText*>(&object)) return L"Verwijder Tekst";
    if (dynamic_cast<const ChordSymbol*>(&object)) return L"Verwijder Akkoord";
    return dynamic_cast<const TempoChange*>(&object) ? L"Verwijder Tempowijziging" : L"Verwijder handbelmarkering";
}

}  // namespace

Action NewCreateDynamicAction(Score& score, StaffMeasure& staffMeasure, const Attachment& position, DynamicKind kind) {
    return NewLinkedAction(L"Maak Dynamiek", score, staffMeasure,
                           [=, &staffMeasure](Journal& journal, StaffMeasure& each) {
                               // The position was given for staffMeasure, so it is translated for
                               // each staff-measure that the linked action hands in.
                               const Attachment place = LinkedPlace(position, staffMeasure, each);
                               // Without a target the test fails for every dynamic, so a
                               // free-standing one replaces nothing and is added beside the
                               // others.
                               RemoveIfAny(journal, each.dynamics.Find([&](const Dynamic& other) {
                                   return place.target && other.target == place.target;
                               }));
                               AddObject(journal, each, place, std::make_unique<Dynamic>(kind));
                           });
}

Action NewSetDynamicAction(Score& score, Dynamic& dynamic, DynamicKind kind) {
    // The script captures only the kind. The dynamic to change comes in as a parameter, so that
    // the copies on linked staves are set as well.
    return NewLinkedAction(L"Stel Dynamiek in", score, dynamic,
                           [kind](Journal& journal, Dynamic& each) { SetField(journal, each, each.kind, kind); });
}

Action NewCreateHandbellMarkAction(Score& score, StaffMeasure& staffMeasure, const Attachment& position,
                                   HandbellKind kind) {
    // A plain action, so linked staves get no copy. The test for the score is left to AddObject.
    return NewAction(L"Maak handbelmarkering", score, [=, &staffMeasure](Journal& journal) {
        AddObject(journal, staffMeasure, position, std::make_unique<HandbellMark>(kind));
    });
}

Action NewCreateTempoChangeAction(Score& score, Measure& measure, const Attachment& position, TempoChangeKind kind) {
    return NewAction(L"Maak Tempowijziging", score, [=, &measure](Journal& journal) {
        if (!measure.IsInScore()) return;
        journal.Touch(measure);
        auto change = std::make_unique<TempoChange>(kind);
        // PlaceIn reads only the measure of the staff-measure, so the front one serves as well as
        // another. It does mean that the measure needs at least one.
        change->SetPosition(PlaceIn(measure.staffMeasures.front(), position));
        Added(journal, measure.AttachTempoChange(std::move(change)));
    });
}

Action NewSetTempoChangeAction(Score& score, TempoChange& change, const TempoChangeText& words) {
    return NewRecordAction(L"Stel Tempowijziging in", score, change, [&change, words](Journal& journal) {
        // The cast limits the exchange to the TempoChangeText part; whatever else the tempo change
        // holds stays as it is.
        SetField(journal, change, static_cast<TempoChangeText&>(change), words);
    });
}

Action NewCreateChordSymbolAction(Score& score, StaffMeasure& staffMeasure, const Attachment& position,
                                  const ChordSymbolData& data) {
    return NewAction(L"Maak Akkoord", score, [=, &score, &staffMeasure](Journal& journal) {
        AddObject(journal, staffMeasure, position, std::make_unique<ChordSymbol>(score, data));
    });
}

Action NewSetChordDataAction(Score& score, ChordSymbol& symbol, const ChordSymbolData& data) {
    return NewRecordAction(L"Stel akkoordgegevens in", score, symbol,
                           [&symbol, data](Journal& journal) { SetField(journal, symbol, symbol.data, data); });
}

Action NewSetChordNameStyleAction(Score& score, ChordSymbol& symbol, const FontSpec& font, Color color) {
    return NewRecordAction(L"Stel akkoordnaamstijl in", score, symbol, [=, &symbol](Journal& journal) {
        // Both swaps lie in one script, so font and colour are undone together.
        SetField(journal, symbol, symbol.font, font);
        SetField(journal, symbol, symbol.color, color);
    });
}

Action NewCreateTextAction(Score& score, StaffMeasure& staffMeasure, const Attachment& position, const WideString& text,
                           const FontSpec& font, Color color) {
    if (text.empty()) return nullptr;
    return NewAction(L"Maak Tekst", score, [=, &staffMeasure](Journal& journal) {
        auto made = std::make_unique<StaffText>();
        made->text = text;
        made->font = font;
        made->color = color;
        AddObject(journal, staffMeasure, position, std::move(made));
    });
}

Action NewSetNoteTextAction(Score& score, StaffText& staffText, const WideString& text, const FontSpec& font,
                            Color color) {
    if (text.empty()) return NewDeleteObjectAction(score, staffText);
    return NewRecordAction(L"Stel Tekst in", score, staffText, [=, &staffText](Journal& journal) {
        SetField(journal, staffText, staffText.text, text);
        SetField(journal, staffText, staffText.font, font);
        SetField(journal, staffText, staffText.color, color);
    });
}

Action NewDeleteObjectAction(Score& score, AttachedObject& object) {
    if (auto* dynamic = dynamic_cast<Dynamic*>(&object)) {
        // Remove<Dynamic> itself serves as the script and is handed each linked copy in turn, so a
        // dynamic disappears from all its staves at once.
        return NewLinkedAction(L"Verwijder Dynamiek", score, *dynamic, Remove<Dynamic>);
    }
    return NewRecordAction(DeletionName(object), score, object,
                           [&object](Journal& journal) { Remove(journal, object); });
}

Action NewMoveObjectAction(Score& score, AttachedObject& object, const Attachment& position,
                           StaffMeasure* destination) {
    const std::wstring_view name = dynamic_cast<StaffText*>(&object) ? L"Verplaats Tekst" : L"Verplaats Object";
    return NewRecordAction(name, score, object, [=, &object](Journal& journal) {
        // Decided when the script runs. Without a destination, with the present owner as
        // destination, or with one that has left the score, the object moves only within its own
        // staff-measure.
        const bool changesOwner = destination && destination != object.owner && destination->IsInScore();
        if (!changesOwner && position == object.GetPosition()) return;
        // The owner can't be null here, because NewRecordAction has just tested it. It is touched
        // before the position changes.
        journal.Touch(*object.owner);
        // The position is fitted to the staff-measure where the object will end up, so a target in
        // the destination's measure is kept and one in the old measure is dropped.
        object.SetPosition(PlaceIn(changesOwner ? *destination : *object.owner, position));
        if (changesOwner) MoveObject(journal, object, *destination);
        // The owner is read anew here, after a possible change of owner.
        object.owner->measure->FitAttachment(object.XPosition());
    });
}

Action NewAddLyricAction(Score& score, Chord& chord, const TextItemProperties& properties, float y) {
    // An extender alone is enough to make a syllable; only when both are absent is there no
    // action.
    if (properties.text.empty() && !properties.extender) return nullptr;
    return NewAction(L"Voeg tekst toe", score, [=, &chord](Journal& journal) {
        if (!chord.IsInScore()) return;
        journal.Touch(chord);
        // This has to come before the attaching, since afterwards FindLyric could find the new
        // syllable.
        RemoveIfAny(journal, chord.FindLyric(properties.verse));
        TextItem& lyric = Added(journal, chord.AttachText(std::make_unique<TextItem>(properties.verse)));
        lyric.SetProperties(properties);
        lyric.SetPosition({chord.x, y});
    });
}

Action NewSetFreeTextAction(Score& score, TextItem& lyric, const WideString& text, bool hyphen, bool extender) {
    if (text.empty() && !extender) return NewDeleteLyricAction(score, lyric);
    return NewRecordAction(L"Stel tekst in", score, lyric, [=, &lyric](Journal& journal) {
        // The verse and overrides are read from the syllable when the script runs, so only text,
        // hyphen and extender change.
        SetField(journal, lyric, static_cast<TextItemProperties&>(lyric),
                 {text, lyric.verse, hyphen, extender, lyric.overrides});
    });
}

Action NewSetScoreTextPropertiesAction(Score& score, TextItem& lyric, const TextOverrides& overrides) {
    return NewRecordAction(L"Stel partituurteksteigenschappen in", score, lyric, [&lyric, overrides](Journal& journal) {
        SetField(journal, lyric, lyric.overrides, overrides);
    });
}

Action NewMoveLyricAction(Score& score, TextItem& lyric, float dx, float y) {
    return NewRecordAction(L"Verplaats tekst", score, lyric, [=, &lyric](Journal& journal) {
        journal.Touch(*lyric.GetChord());
        // The syllable keeps its x, and the sideways move goes into dx alone.
        lyric.SetPosition({lyric.x, y, dx});
    });
}

Action NewDeleteLyricAction(Score& score, TextItem& lyric) {
    return NewRecordAction(L"Verwijder tekst", score, lyric, [&lyric](Journal& journal) { Remove(journal, lyric); });
}

Action NewHideLyricTextAction(Score& score, TextItem& lyric) {
    // Only the flag changes; the text itself stays in the syllable.
    return NewRecordAction(L"Stel tekst in", score, lyric,
                           [&lyric](Journal& journal) { SetField(journal, lyric, lyric.textHidden, true); });
}

Action NewDeleteVerseAction(Score& score, TextItem& lyric, bool fromStart) {
    return NewRecordAction(L"Verwijder Lyriek", score, lyric, [&lyric, fromStart](Journal& journal) {
        // VerseLyrics is called once, before the first syllable is removed.
        for (TextItem* syllable : VerseLyrics(lyric, fromStart)) Remove(journal, *syllable);
    });
}

Action NewAlignVerseAction(Score& score, TextItem& lyric, bool fromStart) {
    return NewRecordAction(L"Lyriek Verticaal Uitlijnen", score, lyric, [&lyric, fromStart](Journal& journal) {
        // All chords are touched before AlignVerse moves anything. Both calls must get the same
        // syllable and fromStart, or syllables could move on chords that were not touched. The
        // height is that of the given syllable.
        for (const TextItem* syllable : VerseLyrics(lyric, fromStart)) journal.Touch(*syllable->GetChord());
        AlignVerse(lyric, lyric.y, fromStart);
    });
}

}  // namespace varnelo
