/*
 * Offers a table of named edits that draw their arguments at random from a score. A caller takes
 * an entry from RandomEdits and gives it a Picker; the entry draws records through Any, which
 * walks the score with a Collector and lets OneOf choose, and draws its numbers and flags from the
 * same Picker. Entries return an action for the caller to run, except that Click and Step work
 * through the picker's editor at once and return null. Records are looked up afresh for each draw,
 * as an earlier edit may have removed some.
 */
#include "tests/editor/undo/random_edits.h"

#include "editor/undo/actions.h"
#include "score/model/instruments/tuning_presets.h"
#include "score/model/traversal.h"

namespace varnelo {
namespace {

/// Collects the records of one class among all that it is shown.
template <class Wanted>
class Collector {
public:
    // The whole walk happens here, so found is complete once the object exists and does not follow
    // later changes to the score. Spans that are not placed are passed on as null, which Add
    // ignores, so they are never drawn.
    explicit Collector(const Score& score) {
        AddAll(score.staves);
        AddAll(score.measures);
        for (MeasureSpan& span : score.measureSpans) Add(span.IsPlaced() ? &span : nullptr);
        ForEachStaffMeasure(score, [&](StaffMeasure& staffMeasure) { AddContents(staffMeasure); });
    }

    // Points into the score and owns nothing. A record that is reached along two paths stands here
    // twice, which raises its chance of being drawn.
    std::vector<Wanted*> found;

private:
    template <class Record>
    void Add(Record* record) {
        // The branch is chosen while compiling, from the static type. A record that is a Wanted
        // goes straight in unless it is null. One that may be a Wanted, such as an Event when
        // chords are sought, is cast first; the inner call then takes the first branch, where a
        // failed cast is dropped as null. Unrelated types do nothing, so the walk can show all it
        // meets to a Collector of whatever class.
        if constexpr (std::derived_from<Record, Wanted>) {
            if (record) found.push_back(record);
        } else if constexpr (std::derived_from<Wanted, Record>) {
            Add(dynamic_cast<Wanted*>(record));
        }
    }

    template <class Record>
    void AddAll(const OwnedList<Record>& records) {
        // A const list still hands out records that can be changed. That lets the Collector take
        // the score as const and yet give its caller something to edit.
        for (Record& record : records) Add(&record);
    }

    // Any can find a class only if this walk or the constructor shows that class, one derived from
    // it or one of its bases. A new kind of record that neither reaches would leave found empty.
    void AddContents(StaffMeasure& staffMeasure) {
        Add(&staffMeasure);
        for (AttachedObject* object : staffMeasure.AllObjects()) Add(object);
        // A marking is reached through its ends, so one with both ends in the measures walked is
        // added twice.
        for (const MarkingEnd& end : staffMeasure.MarkingEnds()) Add(end.marking);
        for (const Voice& voice : staffMeasure.voices) AddAll(voice.tuplets);
        ForEachChord(staffMeasure, [&](const Chord& chord) { AddAll(chord.lyrics); });
        ForEachEvent(staffMeasure, [&](Event& event) {
            Add(&event);
            AddAll(event.articulations);
            // A slot without a mark gives null here, which Add drops. The tie of a note below
            // works the same way.
            Add(event.breathMark.get());
            Add(event.arpeggio.get());
            Add(event.slideOut.get());
            for (Slur* slur : event.slurs) Add(slur);
        });
        ForEachNote(staffMeasure, [&](Note& note) {
            Add(&note);
            Add(note.tie.get());
            for (NoteLink* link : note.links) Add(link);
        });
    }
};

}  // namespace

// Stands outside the unnamed namespaces because a member must be defined in a namespace that
// encloses its class. Each call walks the score again, which costs time but reflects the latest
// edit. The list ends with the statement, while the returned reference is to the record in the
// score. A score without such a record gives OneOf an empty list.
template <class Record>
Record& Picker::Any() {
    return OneOf(Collector<Record>(score).found);
}

namespace {

// One letter repeated one to six times, such as "bbb" for a 3 and a b, so the text is never empty.
WideString AnyText(Picker& p) {
    return WideString(p.Number(1, 6), static_cast<wchar_t>(p.Number(L'a', L'z')));
}

FontSpec AnyFont(Picker& p) {
    return DefaultTextFont(2 + p.Length(2));
}

Color AnyColor(Picker& p) {
    return {static_cast<uint8_t>(p.Number(1, 255)), 0, 0};
}

// Whole-number division turns 0, 1 and 2 into 0 and 3 into 1, so the second member is 1 in about
// one draw out of four. Click uses the same device.
Duration AnyDuration(Picker& p) {
    return {p.UpTo(DurationCode::Sixteenth), p.Number(0, 3) / 3};
}

// One form gives a single measure and leaves the staff fields at their defaults; the other gives
// one staff and one or two measures. Two measures counted from the last one reach past the end, so
// the actions have to take such a range.
ScoreRange AnyRange(Picker& p) {
    const int first = p.Any<Measure>().index;
    return p.Flag() ? ScoreRange{first, 1} : ScoreRange{first, p.Number(1, 2), p.Any<Staff>().index, 1};
}

// The id and the name are set after the copy, so that nothing CopyFrom brings over can replace
// them. Callers pass NoId for a kit to attach and the last id for one to update.
DrumKit AnyKit(Picker& p, int id) {
    DrumKit kit;
    kit.CopyFrom(DefaultDrumKit());
    kit.id = id;
    kit.name = AnyText(p);
    return kit;
}

ChordSymbolData AnyChordData(Picker& p) {
    ChordSymbolData data;
    data.name = AnyText(p);
    data.displayFlags = ChordDisplay::Name;
    return data;
}

// Some anchors hold the chord itself and others just its x, so the actions meet both kinds. The
// measure is taken from the same chord, which keeps the two halves of the anchor in agreement.
SpanAnchor AnchorAt(Picker& p, Chord& chord) {
    return {{chord.x, 2, 0, p.Flag() ? &chord : nullptr}, chord.GetStaffMeasure()};
}

// The chord and its anchor are settled before make runs, and make may go on to draw more. The
// lambdas take the anchor as an Attachment, so the staff measure is handed over beside it.
template <class Make>
Action OnChord(Picker& p, Make make) {
    const SpanAnchor anchor = AnchorAt(p, p.Any<Chord>());
    return make(*anchor.staffMeasure, anchor);
}

// Goes one to five chords on along the staff and stops early when none follows. A draw of 4 with
// two chords to come ends at the second; with none to come, first and last are the same chord, so
// make has to take a run of one.
template <class Make>
Action OverChords(Picker& p, Make make) {
    Chord& first = p.Any<Chord>();
    Chord* last = &first;
    for (int left = p.Number(1, 5); left > 0 && last->NextOnStaff(); --left) last = last->NextOnStaff();
    return make(first, *last);
}

Action MoveMarking(Picker& p) {
    RangeMarking& marking = p.Any<RangeMarking>();
    SpanAnchor end = marking.End();
    // The right side is built in full before it replaces end, so y and staffMeasure are still the
    // old ones while it is read. The end goes to the next measure, or stays in its own when there
    // is none, and its x can then fall before the start. A shift or a chord that the old end had
    // is not carried over.
    end = {{p.Length(3), end.y}, end.staffMeasure->Next() ? end.staffMeasure->Next() : end.staffMeasure};
    return NewMoveRangeMarkingAction(p.score, marking, marking.Start(), end);
}

// One compound makes one step, so a single undo takes back the page size together with the
// adjustments. The three actions are built before the first of them runs.
Action NewNarrowPageAction(Score& score) {
    auto all = std::make_unique<CompoundAction>(L"Smal");
    all->Add(NewSetPageFormatAction(score, 7, 85, 120));
    all->Add(NewAdjustScoreAction(score));
    all->Add(NewMovePageAttachmentsAction(score));
    return all;
}

// Acts on the spot: EnterNote works on the editor itself, so null tells the caller that there is
// nothing left to run. The position is an even number from 0 to 8, which on a staff of five lines
// means on a line and not between two.
Action Click(Picker& p) {
    EnterNote(p.editor, {&p.Any<StaffMeasure>(), p.Number(0, 3) / 3, p.Length(6), 2 * p.Number(0, 4), AnyDuration(p),
                         p.Number(0, 3) == 0});
    return nullptr;
}

Action Step(Picker& p) {
    // The measure may be one past the last, which is also where a step that fills the last bar
    // points. The event index is drawn without a look at the voice, so it may lie past its end.
    const EventAddress at{p.Number(0, p.score.MeasureCount()), p.Any<Staff>().index, p.Number(0, 1), p.Number(0, 4)};
    // An empty list of pitches enters a rest. The lengths are multiples of 16 ticks, from 16 to
    // 384, so many of them need more than one note value or run over the end of a bar.
    EnterStep(p.editor, at, p.Flag() ? std::vector<int>{} : std::vector{61, 66}, 16 * p.Number(1, 24));
    return nullptr;
}

// value() throws on an empty optional, so a copy that could not be written or read stops the run
// instead of passing for an edit that did nothing.
ClipboardContents Read(const std::optional<ByteBuffer>& blob) {
    return ReadClipboardBlob(blob.value()).value();
}

Action PasteStaff(Picker& p) {
    const StaffMeasure& source = p.Any<StaffMeasure>();
    const StaffPaste paste{
        p.Any<Staff>().index, p.Any<Measure>().index, p.Number(1, 2), p.Number(1, 2), p.Flag(), p.Flag()};
    // The copy comes from the same score that it is pasted into. It is turned into bytes while the
    // action is being built, so source and target may overlap. Two measures are asked for even
    // when the source is the last one.
    return NewPasteStaffAction(p.score, paste,
                               Read(WriteStaffBlob(p.score, source.StaffIndex(), source.MeasureIndex(), 2)));
}

Action PasteObjects(Picker& p) {
    CopiedObjects copied;
    // Drawn before the flag, so the score must have a chord even when a lyric is copied.
    Chord& chord = p.Any<Chord>();
    if (p.Flag()) {
        copied.lyrics = {&p.Any<TextItem>()};
    } else {
        copied.chords = {&chord};
        if (chord.NextOnStaff()) copied.chords.push_back(chord.NextOnStaff());
    }
    StaffMeasure& target = p.Any<StaffMeasure>();
    // The index may be -1, before the first event, and 0 or 1 may lie past the last one in a voice
    // with little in it.
    return NewPasteObjectsAction(p.score, target, target.voices[0].EventAt(p.Number(-1, 1)), CollectBlock(copied));
}

}  // namespace

// The array is made on the first call and lasts until the program ends, so the span stays valid.
// The lambdas capture nothing and so keep no record from one call to the next; a new entry has to
// draw its records from the Picker it is given, at the time of the call.
std::span<const RandomEdit> RandomEdits() {
    static const RandomEdit edits[]{
        {"PageFormat", [](Picker& p) { return NewSetPageFormatAction(p.score, 6, p.Flag() ? 100.0f : 297.0f, 210); }},
        {"PageArrangement",
         [](Picker& p) { return NewSetPageArrangementAction(p.score, p.UpTo(PageArrangement::Stacked)); }},
        {"StaffHeight", [](Picker& p) { return NewSetStaffHeightAction(p.score, 4 + p.Length(12)); }},
        {"SystemSpacing", [](Picker& p) { return NewSetSystemSpacingAction(p.score, p.Length(5)); }},
        {"StaffSpacing", [](Picker& p) { return NewSetGlobalStaffSpacingAction(p.score, p.Length(5)); }},
        {"ExtraSpace",
         [](Picker& p) {
             // The Collector lists no systems, so one is reached through a drawn measure. A system
             // with more measures comes up more often.
             return NewSetStaffExtraSpaceAction(p.score, *p.Any<Measure>().system, p.Number(-1, 1), p.Length(5));
         }},
        {"Margins",
         [](Picker& p) { return NewSetCellSpacingAction(p.score, p.Any<StaffMeasure>(), p.Length(20), p.Length(20)); }},
        {"HideEmpty",
         [](Picker& p) {
             return NewHideEmptyStaffAction(p.score, 0, p.score.SystemCount(), p.Flag(), p.Number(-1, 1));
         }},
        {"ClefRepeat", [](Picker& p) { return NewSetClefRepeatAction(p.score, p.UpTo(RepeatMode::Hidden)); }},
        {"KeyRepeat", [](Picker& p) { return NewSetKeySignatureRepeatAction(p.score, p.UpTo(RepeatMode::Hidden)); }},
        {"TimeRepeat", [](Picker& p) { return NewSetTimeSignatureRepeatAction(p.score, p.UpTo(RepeatMode::Hidden)); }},
        {"LabelRepeat",
         [](Picker& p) { return NewSetVoiceLabelRepeatAction(p.score, p.UpTo(LabelRepeat::EverySystem)); }},
        {"FullLabelRepeat",
         [](Picker& p) { return NewSetFullVoiceLabelRepeatAction(p.score, p.UpTo(LabelRepeat::EverySystem)); }},
        {"BarNumbers",
         [](Picker& p) { return NewSetBarNumberModeAction(p.score, p.UpTo(BarNumberMode::EveryMeasure)); }},
        {"PageNumbers",
         [](Picker& p) { return NewSetPageNumberModeAction(p.score, p.UpTo(PageNumberMode::EveryPage)); }},
        {"TextWatermark",
         [](Picker& p) { return NewSetTextWatermarkAction(p.score, {.textEnabled = p.Flag(), .text = L"Concept"}); }},
        {"ImageWatermark",
         [](Picker& p) { return NewSetImageWatermarkAction(p.score, {.imageOpacity = p.Number(1, 99)}); }},
        {"ShowWatermark", [](Picker& p) { return NewShowWatermarkAction(p.score, p.Flag()); }},
        {"Title", [](Picker& p) { return NewSetTitleAction(p.score, AnyText(p)); }},
        {"Heading",
         [](Picker& p) {
             return NewSetScoreTextAction(p.score, p.UpTo(HeadingKind::Footer), AnyText(p), AnyFont(p), AnyColor(p));
         }},
        {"LyricStyle", [](Picker& p) { return NewSetDefaultLyricStyleAction(p.score, AnyFont(p), AnyColor(p)); }},
        {"VerseStyle",
         [](Picker& p) {
             return NewSetVerseStyleAction(p.score, 1, {AnyFont(p), AnyColor(p)});
         }},
        {"VoiceColour", [](Picker& p) { return NewSetSpeechColourAction(p.score, p.Number(0, 1), AnyColor(p)); }},
        {"DefaultChordStyle",
         [](Picker& p) { return NewSetDefaultChordNameStyleAction(p.score, AnyFont(p), AnyColor(p)); }},
        {"DefaultNoteNames", [](Picker& p) { return NewSetDefaultNoteNameDisplayAction(p.score, p.Flag()); }},
        {"AddPart", [](Picker& p) { return NewAddVoiceAction(p.score, p.UpTo(StaffType::Numbered)); }},
        {"DeletePart", [](Picker& p) { return NewDeleteVoiceAction(p.score, *p.Any<Staff>().part); }},
        {"MovePart", [](Picker& p) { return NewMoveVoiceAction(p.score, *p.Any<Staff>().part, p.Number(-1, 1)); }},
        {"ShowPart", [](Picker& p) { return NewShowVoiceAction(p.score, *p.Any<Staff>().part, p.Flag()); }},
        {"PartName", [](Picker& p) { return NewSetVoiceNameAction(p.score, *p.Any<Staff>().part, AnyText(p), L"k."); }},
        {"InsertStaff",
         [](Picker& p) {
             // Parts are not listed either and are reached through one of their staves. The number
             // from 0 to 2 is drawn without regard to how many staves the part has.
             return NewInsertStaffAction(p.score, *p.Any<Staff>().part, p.Number(0, 2), p.UpTo(StaffType::Numbered));
         }},
        {"LinkedStaff",
         [](Picker& p) { return NewInsertLinkedStaffAction(p.score, p.Any<Staff>(), p.UpTo(StaffType::Tablature)); }},
        {"DeleteStaff", [](Picker& p) { return NewDeleteStaffAction(p.score, p.Any<Staff>()); }},
        {"MoveStaff", [](Picker& p) { return NewMoveStaffAction(p.score, p.Any<Staff>(), p.Number(-1, 1)); }},
        {"SplitStaff", [](Picker& p) { return NewSplitStaffAction(p.score, p.Any<Staff>(), p.Number(60, 66)); }},
        {"StaffName", [](Picker& p) { return NewSetStaffNameAction(p.score, p.Any<Staff>(), AnyText(p)); }},
        {"StaffType",
         [](Picker& p) {
             return NewSetStaffTypeAndLinesAction(p.score, p.Any<Staff>(), p.UpTo(StaffType::Numbered), 0);
         }},
        {"Instrument", [](Picker& p) { return NewSetInstrumentAction(p.score, p.Any<Staff>(), p.Number(0, 127)); }},
        {"Played", [](Picker& p) { return NewSetStaffPlaybackAction(p.score, p.Any<Staff>().index, p.Flag()); }},
        {"Tuning",
         [](Picker& p) {
             // The name is fixed while the tuning varies, so a later draw can bring a different
             // tuning under a name already in use.
             return NewSetStaffPropertiesAction(p.score, p.Any<Staff>(), L"Eigen",
                                                TuningPresets::DefaultTuning(24, p.Number(4, 7)));
         }},
        {"AttachKit", [](Picker& p) { return NewAttachDrumKitMapAction(p.score, AnyKit(p, DrumKit::NoId)); }},
        {"UpdateKit", [](Picker& p) { return NewUpdateDrumKitMapAction(p.score, AnyKit(p, p.score.lastDrumKitId)); }},
        {"DetachKit", [](Picker& p) { return NewDetachDrumKitMapAction(p.score, p.score.lastDrumKitId); }},
        {"RenameKit", [](Picker& p) { return NewRenameDrumKitMapAction(p.score, p.score.lastDrumKitId, AnyText(p)); }},
        {"SetKit", [](Picker& p) { return NewSetDrumKitMapAction(p.score, p.Any<Staff>(), DrumKit::StandardId); }},
        {"KitNotehead",
         [](Picker& p) {
             // Like the entries that update, detach and rename a kit, this one takes the id in
             // lastDrumKitId without checking that a kit has it.
             return NewSetDrumKitNoteHeadAction(p.score, p.score.lastDrumKitId, 38, p.UpTo(NoteheadGroup::Circled));
         }},
        {"AddBar", [](Picker& p) { return NewAddBarAction(p.score); }},
        {"ExchangeBars",
         [](Picker& p) {
             return NewExchangeBarsAction(p.score, p.Any<Measure>().index, p.Number(0, 2), p.Number(0, 2), p.Flag());
         }},
        {"ClearCells", [](Picker& p) { return NewClearCellAction(p.score, AnyRange(p)); }},
        {"SplitBar",
         [](Picker& p) {
             // The x is drawn without regard to what stands there. It may fall inside a tuplet,
             // where the action is refused.
             return NewInsertBarlineAction(p.score, p.Any<Measure>(), p.Length(5), p.UpTo(BarlineStyle::Final));
         }},
        {"JoinBars", [](Picker& p) { return NewDeleteBarlineAction(p.score, p.Any<Measure>()); }},
        {"MultiBarRest",
         [](Picker& p) { return NewInsertMultiBarRestAction(p.score, p.Any<Measure>(), p.Number(1, 4)); }},
        {"MultiBarRestLength",
         [](Picker& p) { return NewSetMultiBarRestLengthAction(p.score, p.Any<Measure>(), p.Number(0, 4)); }},
        {"Break",
         [](Picker& p) { return NewSetBarLayoutControlAction(p.score, p.Any<Measure>(), p.UpTo(BreakKind::Page)); }},
        {"Barline",
         [](Picker& p) {
             return NewSetBarlineTypeAction(p.score, p.Any<Measure>(), p.UpTo(BarlineStyle::DoubleRepeat), p.Flag());
         }},
        {"Repeat",
         [](Picker& p) {
             return NewPlaceRepeatAction(p.score, p.Any<Measure>(), p.UpTo(BarlineStyle::DoubleRepeat, 3));
         }},
        {"JumpMark",
         [](Picker& p) { return NewSetJumpMarkAction(p.score, p.Any<Measure>(), p.UpTo(JumpMark::ToCoda)); }},
        {"MoveJumpMark", [](Picker& p) { return NewMoveJumpMarkAction(p.score, p.Any<Measure>(), p.Length(3)); }},
        {"MoveBarNumber",
         [](Picker& p) {
             return NewMoveBarNumberAction(p.score, p.Any<Measure>(), {p.Length(1), p.Length(1)});
         }},
        {"Tempo",
         [](Picker& p) {
             return NewSetTempoAction(p.score, p.Any<Measure>(), {{p.Number(40, 200)}, true, true});
         }},
        {"RemoveTempo", [](Picker& p) { return NewRemoveTempoMarkAction(p.score, p.Any<Measure>()); }},
        {"MoveTempo",
         [](Picker& p) {
             return NewMoveTempoMarkAction(p.score, p.Any<Measure>(), {p.Length(1), p.Length(2)});
         }},
        {"Volta",
         [](Picker& p) {
             // The two measures are drawn apart, so the second may be the same as the first or lie
             // before it.
             return NewCreateVoltaAction(p.score, p.Any<Measure>().index, p.Any<Measure>().index, {p.Number(1, 3)},
                                         p.Flag());
         }},
        {"VoltaValues",
         [](Picker& p) {
             // Spans that are not placed cannot come up here, because the Collector leaves them
             // out.
             return NewSetRepeatSignValuesAction(p.score, p.Any<MeasureSpan>(), {p.Number(0, 2)}, p.Flag());
         }},
        {"Simile",
         [](Picker& p) {
             return NewCreateSimileAction(p.score, p.Any<StaffMeasure>(), p.UpTo(SimileKind::TwoMeasures));
         }},
        {"DeleteSimile", [](Picker& p) { return NewDeleteSimileAction(p.score, p.OneOf(p.score.SimileMarks())); }},
        {"Clef",
         [](Picker& p) {
             return NewSetClefAction(p.score, p.Any<StaffMeasure>(), p.UpTo(Clef::Percussion), p.Flag());
         }},
        {"Key",
         [](Picker& p) {
             // The flag and the number are drawn apart, so a shift from -2 to 2 also comes with
             // the flag off, when the notes are not taken along.
             return MakeSetKeySignatureAction(p.score, p.Any<StaffMeasure>(), p.UpTo(Key::CFlat),
                                              {p.Flag(), p.Number(-2, 2)});
         }},
        {"AllKeys",
         [](Picker& p) {
             return NewKeyChangeGroup(p.score, p.Any<Measure>(), p.UpTo(Key::CFlat), {p.Flag(), p.Number(-2, 2)});
         }},
        {"Time",
         [](Picker& p) {
             // Gives two to seven beats over 4 or 8, from as little as 2/8 to as much as 7/4, so a
             // new bar can be shorter or longer than the music in it.
             return NewUpdateTimeSignatureAction(p.score, p.Any<Measure>(),
                                                 {TimeSignatureKind::Numeric, p.Number(2, 7), p.Flag() ? 4 : 8});
         }},
        {"Strict", [](Picker& p) { return NewSetStrictAutoFormatAction(p.score, p.Flag()); }},
        {"Transpose", [](Picker& p) { return NewTransposeAction(p.score, p.Number(-5, 5), AnyRange(p)); }},
        {"TransposeToKey",
         [](Picker& p) {
             return NewTransposeToKeyAction(p.score, p.UpTo(Key::CFlat), TransposeDirection::Nearest, p.Flag(),
                                            AnyRange(p));
         }},
        {"BarWidth", [](Picker& p) { return NewSetBarWidthAction(p.score, p.Any<Measure>(), p.Length(15)); }},
        {"MoveBar", [](Picker& p) { return NewMoveBarAction(p.score, p.Any<Measure>().index, p.Flag()); }},
        {"TidyWidths", [](Picker& p) { return NewTidyBarWidthAction(p.score, p.Number(1, 5)); }},
        {"BarBeats", [](Picker& p) { return AutoLayoutBarBeats(p.score); }},
        {"AutoLayout", [](Picker& p) { return NewAutoLayoutScoreAction(p.score, p.Any<Measure>().index); }},
        {"FreeFlow", [](Picker& p) { return NewFreeFlowScoreAction(p.score); }},
        {"Adjust", [](Picker& p) { return NewNarrowPageAction(p.score); }},
        {"Pitch",
         [](Picker& p) {
             return NewSetPitchValueAction(p.score, p.Any<Note>(), {p.Number(33, 42), p.UpTo(Accidental::DoubleFlat)},
                                           p.Flag());
         }},
        {"MidiPitch", [](Picker& p) { return NewSetMidiPitchAction(p.score, p.Any<Note>(), p.Number(55, 70)); }},
        {"Repitch",
         [](Picker& p) {
             // The two ranges meet at 60, so the same pitch may be asked for twice.
             return NewRepitchEventAction(p.score, p.Any<Event>(), {p.Number(55, 60), p.Number(60, 70)});
         }},
        {"Shift",
         [](Picker& p) {
             // The notes are drawn apart, so the list may name one note twice or two notes from
             // different staves. The action must not count on distinct or neighbouring notes.
             return NewShiftPitchesAction(p.score, {&p.Any<Note>(), &p.Any<Note>()}, p.Number(-2, 2),
                                          p.UpTo(PitchUnit::Semitone));
         }},
        {"MoveNote",
         [](Picker& p) { return NewMoveNoteAction(p.score, p.Any<Note>(), 2 * p.Number(0, 5), p.Length(6)); }},
        {"Fret", [](Picker& p) { return NewSetFretAction(p.score, p.Any<Note>(), p.Number(0, 12)); }},
        {"Accidental",
         [](Picker& p) { return NewSetAccidentalAction(p.score, p.Any<Note>(), p.UpTo(Accidental::DoubleFlat)); }},
        {"MoveAccidental", [](Picker& p) { return NewMoveAccidentalAction(p.score, p.Any<Note>(), p.Length(1)); }},
        {"Parentheses", [](Picker& p) { return NewSetParenthesesAction(p.score, p.Any<Note>(), p.Flag()); }},
        {"DeadNote", [](Picker& p) { return NewSetDeadNoteAction(p.score, p.Any<Note>(), p.Flag()); }},
        {"Fingering",
         [](Picker& p) { return NewSetFingeringAction(p.score, p.Any<Note>(), p.UpTo(Fingering::ThreeDots)); }},
        {"Notehead",
         [](Picker& p) { return NewSetNoteheadGroupAction(p.score, p.Any<Note>(), p.UpTo(NoteheadGroup::Circled)); }},
        {"NoteColour", [](Picker& p) { return NewSetPitchColourAction(p.score, p.Any<Note>(), AnyColor(p)); }},
        {"NoteName", [](Picker& p) { return NewShowNoteNameAction(p.score, p.Any<Note>(), p.Flag()); }},
        {"Stem",
         [](Picker& p) {
             return NewSetStemDirectionAction(p.score, p.Any<Event>(), p.UpTo(StemDirection::Automatic));
         }},
        {"BeamBreak", [](Picker& p) { return NewSetBeamBreakAction(p.score, p.Any<Event>(), BeamBreak::Primary); }},
        {"Ornament",
         [](Picker& p) { return NewSetOrnamentAction(p.score, p.Any<Chord>(), p.UpTo(Ornament::InvertedTurn)); }},
        {"MoveOrnament", [](Picker& p) { return NewMoveOrnamentAction(p.score, p.Any<Chord>(), p.Length(1)); }},
        {"Articulation",
         [](Picker& p) { return BuildArticulationAction(p.score, p.Any<Event>(), p.UpTo(ArticulationKind::Fermata)); }},
        {"BreathMark",
         [](Picker& p) { return NewSetBreathMarkAction(p.score, p.Any<Event>(), p.UpTo(BreathMarkKind::Caesura)); }},
        {"Arpeggio",
         [](Picker& p) { return NewSetArpeggioAction(p.score, p.Any<Event>(), p.UpTo(ArpeggioKind::Down)); }},
        {"Tremolo",
         [](Picker& p) {
             // The flag sends part of the draws to the two-note tremolo, which involves more than
             // the drawn event; the others range over the kinds up to Eighth.
             return NewSetTremoloAction(p.score, p.Any<Event>(),
                                        p.Flag() ? TremoloKind::TwoNoteEighth : p.UpTo(TremoloKind::Eighth));
         }},
        {"Slide",
         [](Picker& p) {
             return NewSetSlideAction(p.score, p.Any<Event>(), p.UpTo(SlideKind::OutDownwards),
                                      p.UpTo(SlideStyle::Wavy));
         }},
        {"DeleteMark", [](Picker& p) { return NewDeleteNoteMarkingAction(p.score, p.Any<EventMark>()); }},
        {"MoveMark",
         [](Picker& p) { return NewMoveNoteMarkingAction(p.score, p.Any<EventMark>(), p.Length(1), p.Length(1)); }},
        {"Bend",
         [](Picker& p) {
             // The braces allow no narrowing from int, hence the cast; 2 to 8 fits the smaller
             // type.
             return NewSetBendInfoAction(p.score, p.Any<Note>(), {0, 2, static_cast<int8_t>(p.Number(2, 8))});
         }},
        {"DeleteBend", [](Picker& p) { return NewDeletePitchBendAction(p.score, p.Any<Note>()); }},
        {"Click", [](Picker& p) { return Click(p); }},
        {"Step", [](Picker& p) { return Step(p); }},
        {"DeleteNote", [](Picker& p) { return NewDeleteNoteAction(p.score, p.Any<Note>(), {p.Flag()}); }},
        {"DeleteEvent", [](Picker& p) { return NewDeleteEventAction(p.score, p.Any<Event>()); }},
        {"ToRest", [](Picker& p) { return NewConvertToRestAction(p.score, p.Any<Chord>()); }},
        {"Duration",
         [](Picker& p) { return NewSetDurationAction(p.score, p.Any<Event>(), AnyDuration(p), {p.Flag()}); }},
        {"Voice",
         [](Picker& p) {
             return NewSetVoiceAction(p.score, {&p.Any<Chord>(), &p.Any<Chord>()}, p.Number(0, 1));
         }},
        {"AddGrace",
         [](Picker& p) { return NewAddGraceNoteAction(p.score, p.Any<Note>(), p.UpTo(GraceKind::Appoggiatura)); }},
        {"ToGrace",
         [](Picker& p) {
             return NewConvertToGraceNoteAction(p.score, p.Any<Event>(), p.UpTo(GraceKind::Appoggiatura));
         }},
        {"Tuplet",
         [](Picker& p) {
             // Capturing by reference is enough, since OverChords calls the lambda before it
             // returns.
             return OverChords(p,
                               [&](Chord& first, Chord& last) { return NewCreateTupletAction(p.score, first, last); });
         }},
        {"DeleteTuplet", [](Picker& p) { return NewDeleteTupletAction(p.score, p.Any<Tuplet>()); }},
        {"TupletValues",
         [](Picker& p) {
             // The two counts are drawn apart and may be equal, such as 3 and 3, or stand in
             // either order, such as 5 and 2 or 2 and 3.
             return NewSetTupletValuesAction(p.score, p.Any<Tuplet>(), QuarterTicks, p.Number(2, 5), p.Number(2, 4));
         }},
        {"TupletNumber",
         [](Picker& p) { return NewSetTupletNumberAction(p.score, p.Any<Tuplet>(), p.UpTo(TupletNumber::Ratio)); }},
        {"TupletBracket",
         [](Picker& p) { return NewSetTupletBracketAction(p.score, p.Any<Tuplet>(), p.UpTo(TupletBracket::Square)); }},
        {"TupletPlacement",
         [](Picker& p) { return NewSetTupletPlacementAction(p.score, p.Any<Tuplet>(), p.UpTo(Placement::Automatic)); }},
        {"MoveTuplet",
         [](Picker& p) {
             return NewMoveTupletAction(p.score, p.Any<Tuplet>(), {0, p.Length(1)}, {0, p.Length(1)});
         }},
        {"Tie",
         [](Picker& p) {
             // The note is drawn once and then goes to one of two builders, so both ways of asking
             // for a tie are exercised.
             Note& note = p.Any<Note>();
             return p.Flag() ? NewSetTieActionFromScore(p.score, note) : NewSetTieAction(p.score, note);
         }},
        {"TieDirection",
         [](Picker& p) { return NewSetTieDirectionAction(p.score, p.Any<Tie>(), p.UpTo(Placement::Automatic)); }},
        {"Slur",
         [](Picker& p) {
             // The later chord is passed first, so the builder has to put the ends in order.
             return OverChords(
                 p, [&](Chord& first, Chord& last) { return NewCreateSlurAction(p.score, last, first, p.Flag()); });
         }},
        {"DeleteSlur", [](Picker& p) { return NewDeleteSlurAction(p.score, p.Any<Slur>()); }},
        {"SlurDirection",
         [](Picker& p) { return NewSetSlurDirectionAction(p.score, p.Any<Slur>(), p.UpTo(Placement::Automatic)); }},
        {"Glissando",
         [](Picker& p) { return NewCreateGlissandoAction(p.score, p.Any<Note>(), p.UpTo(LinkKind::Portamento)); }},
        {"ShiftSlide", [](Picker& p) { return NewCreateShiftSlideAction(p.score, p.Any<Note>(), p.Flag()); }},
        {"HammerOn",
         [](Picker& p) {
             return NewCreateStringArticulationAction(p.score, p.Any<Note>(), StringArticulationKind::HammerOn,
                                                      p.Flag());
         }},
        {"DeleteLink", [](Picker& p) { return NewDeleteNoteLinkAction(p.score, p.Any<NoteLink>()); }},
        {"SlideText", [](Picker& p) { return NewSetShiftSlideTextAction(p.score, p.Any<ShiftSlide>(), p.Flag()); }},
        {"PullOff",
         [](Picker& p) {
             return NewSetStringArticulationAction(p.score, p.Any<StringArticulationGroup>(),
                                                   StringArticulationKind::PullOff);
         }},
        {"ArcSymbol",
         [](Picker& p) {
             return NewSetStringArticulationSymbolAction(p.score, p.Any<StringArticulationGroup>(), p.Flag());
         }},
        {"ArcDirection",
         [](Picker& p) {
             return NewSetStringArticulationDirectionAction(p.score, p.Any<StringArticulationGroup>(),
                                                            p.UpTo(Placement::Below));
         }},
        {"RangeMarking",
         [](Picker& p) {
             return OverChords(p, [&](Chord& first, Chord& last) {
                 // Each end draws for itself whether it holds its chord, so mixed pairs come up
                 // too. When the run is one chord long, both ends stand at the same x and the
                 // marking has no length.
                 return NewCreateRangeMarkingAction(p.score, p.UpTo(RangeKind::PedalLine), 1, AnchorAt(p, first),
                                                    AnchorAt(p, last));
             });
         }},
        {"DeleteRangeMarking", [](Picker& p) { return NewDeleteRangeMarkingAction(p.score, p.Any<RangeMarking>()); }},
        {"MoveRangeMarking", [](Picker& p) { return MoveMarking(p); }},
        {"Dynamic",
         [](Picker& p) {
             return OnChord(p, [&](StaffMeasure& cell, Attachment place) {
                 return NewCreateDynamicAction(p.score, cell, place, p.UpTo(DynamicKind::Fz));
             });
         }},
        {"SetDynamic",
         [](Picker& p) { return NewSetDynamicAction(p.score, p.Any<Dynamic>(), p.UpTo(DynamicKind::Fz)); }},
        {"Handbell",
         [](Picker& p) {
             return OnChord(p, [&](StaffMeasure& cell, Attachment place) {
                 return NewCreateHandbellMarkAction(p.score, cell, place, HandbellKind::Gyro);
             });
         }},
        {"TempoChange",
         [](Picker& p) {
             return OnChord(p, [&](StaffMeasure& cell, Attachment place) {
                 // This action takes a whole measure and not one staff's part of it, so the cell
                 // serves just to find the measure.
                 return NewCreateTempoChangeAction(p.score, *cell.measure, place, TempoChangeKind::ATempo);
             });
         }},
        {"SetTempoChange",
         [](Picker& p) { return NewSetTempoChangeAction(p.score, p.Any<TempoChange>(), {AnyText(p)}); }},
        {"ChordSymbol",
         [](Picker& p) {
             return OnChord(p, [&](StaffMeasure& cell, Attachment place) {
                 return NewCreateChordSymbolAction(p.score, cell, place, AnyChordData(p));
             });
         }},
        {"ChordData", [](Picker& p) { return NewSetChordDataAction(p.score, p.Any<ChordSymbol>(), AnyChordData(p)); }},
        {"ChordStyle",
         [](Picker& p) {
             return NewSetChordNameStyleAction(p.score, p.Any<ChordSymbol>(), DefaultTextFont(0.5f), AnyColor(p));
         }},
        {"Text",
         [](Picker& p) {
             return OnChord(p, [&](StaffMeasure& cell, Attachment place) {
                 return NewCreateTextAction(p.score, cell, place, AnyText(p), AnyFont(p), {});
             });
         }},
        {"SetText",
         [](Picker& p) {
             return NewSetNoteTextAction(p.score, p.Any<StaffText>(), AnyText(p), AnyFont(p), AnyColor(p));
         }},
        {"DeleteObject", [](Picker& p) { return NewDeleteObjectAction(p.score, p.Any<AttachedObject>()); }},
        {"MoveObject",
         [](Picker& p) {
             return OnChord(p, [&](StaffMeasure& cell, Attachment place) {
                 // The dynamic and its new place are drawn apart, so it may go to another staff or
                 // measure or stay where it is. The cell goes along to say which staff measure the
                 // place belongs to.
                 return NewMoveObjectAction(p.score, p.Any<Dynamic>(), place, &cell);
             });
         }},
        {"Lyric",
         [](Picker& p) {
             return NewAddLyricAction(p.score, p.Any<Chord>(), {AnyText(p), 1, p.Flag()}, 1 + p.Length(1));
         }},
        {"LyricText",
         [](Picker& p) { return NewSetFreeTextAction(p.score, p.Any<TextItem>(), AnyText(p), p.Flag(), p.Flag()); }},
        {"LyricFont",
         [](Picker& p) { return NewSetScoreTextPropertiesAction(p.score, p.Any<TextItem>(), {.color = AnyColor(p)}); }},
        {"MoveLyric",
         [](Picker& p) { return NewMoveLyricAction(p.score, p.Any<TextItem>(), p.Length(1), p.Length(3)); }},
        {"DeleteLyric", [](Picker& p) { return NewDeleteLyricAction(p.score, p.Any<TextItem>()); }},
        {"DeleteVerse", [](Picker& p) { return NewDeleteVerseAction(p.score, p.Any<TextItem>(), p.Flag()); }},
        {"AlignVerse", [](Picker& p) { return NewAlignVerseAction(p.score, p.Any<TextItem>(), p.Flag()); }},
        {"PasteBars",
         [](Picker& p) {
             // Source and target are measures of the same score and may overlap. The bars are
             // turned into bytes before the action is built, so it pastes what they held at that
             // moment. Up to three bars are asked for, even when fewer follow the source.
             return NewPasteBarsAction(p.score, p.Any<Measure>().index, p.Number(1, 2),
                                       Read(WriteBarsBlob(p.score, p.Any<Measure>().index, p.Number(1, 3))));
         }},
        {"PasteStaff", [](Picker& p) { return PasteStaff(p); }},
        {"PasteObjects", [](Picker& p) { return PasteObjects(p); }},
    };
    return edits;
}

}  // namespace varnelo
