/*
 * Tests how events, and what hangs on them, stay consistent through editing: tuplets, slurs,
 * links, glued objects, grace notes and the order within a voice. MakeScore takes the number of
 * staves and measures, and WriteMusic turns text into chords at x 1, 2, 3 and so on, returning
 * pointers that the tests use to name them. Each test then makes an edit and checks the pointers
 * in both directions, often ending with IsConsistent on the whole score. The exact positions
 * matter, since many expectations follow from them.
 */
#include <gtest/gtest.h>

#include <array>

#include "score/model/editing/removal.h"
#include "tests/fixtures/score/model/score_builder.h"

namespace varnelo {
namespace {

TEST(Tuplet, ARangeWidensSoAsNotToCutAnother) {
    const auto score = MakeScore(1, 1);
    const auto chords = WriteMusic(*score, "C4:8 D4 E4 F4 G4 A4 B4");
    Tuplet& inner = AddTuplet(*chords[1], *chords[3]);
    // Three ranges that cannot become a tuplet: one that already is exactly a tuplet, one that
    // runs backwards, and one that ends in another voice.
    EXPECT_FALSE(Tuplet::FitRange(*chords[1], *chords[3]));
    EXPECT_FALSE(Tuplet::FitRange(*chords[5], *chords[4]));
    EXPECT_FALSE(Tuplet::FitRange(*chords[0], *WriteMusic(*score, "| C4", 0, 1)[0]));

    Tuplet& outer = AddTuplet(*chords[0], *chords[6]);
    // Starting at chord 2 would cut the inner tuplet, which covers 1 to 3, so the range grows to 1
    // to 5. It now lies around the inner tuplet and within the outer one.
    Tuplet& middle = AddTuplet(*chords[2], *chords[5]);
    EXPECT_EQ(middle.first, chords[1]);
    EXPECT_EQ(inner.enclosing, &middle);
    EXPECT_EQ(middle.enclosing, &outer);
    // What stood directly in the middle tuplet passes to the one around it: both the inner tuplet
    // and the loose chord 5.
    middle.Detach();
    EXPECT_EQ(inner.enclosing, &outer);
    EXPECT_EQ(chords[5]->tuplet, &outer);
}

TEST(Tuplet, AChoiceHandedBackToLayoutKeepsTheValueAndAChainThatComesBackEnds) {
    const auto score = MakeScore(1, 1);
    const auto chords = WriteMusic(*score, "C4:8 D4 E4");
    Tuplet& tuplet = AddTuplet(*chords[0], *chords[2]);
    // Three eighths of 32 ticks make 96, and the default factor of 2/3 brings them to 64.
    EXPECT_FLOAT_EQ(chords[0]->voice->TotalTicks(), 64);
    tuplet.SetNumberMode(TupletNumber::Ratio);
    // No value clears only the mark that a choice was made; the last number mode stays in place.
    tuplet.SetNumberMode(std::nullopt);
    EXPECT_FALSE(tuplet.numberModeSet);
    EXPECT_EQ(tuplet.numberMode, TupletNumber::Ratio);

    Tuplet other;
    other.enclosing = &tuplet;
    // The two tuplets now enclose each other. Walking outwards has to notice the return and stop
    // instead of going round for ever.
    tuplet.enclosing = &other;
    EXPECT_EQ(&tuplet.Outermost(), &other);
    other.actual = 5;
    other.normal = 4;
    // Each of the two counts once.
    EXPECT_FLOAT_EQ(chords[1]->TupletFactor(), 2.0f / 3 * 4 / 5);
    // Breaks the circle before other goes out of scope, as the tuplet in the score would otherwise
    // keep pointing at a destroyed object.
    tuplet.enclosing = nullptr;
}

TEST(Tuplet, TakesInWhatLandsInsideItAndShrinksAtItsEdges) {
    const auto score = MakeScore(1, 1);
    const auto chords = WriteMusic(*score, "C4 D4 | E4");
    Tuplet& tuplet = AddTuplet(*chords[0], *chords[2]);
    Voice& second = *chords[2]->voice;
    // The tuplet runs across the barline and ends at E4, at x 1 of the second measure. A rest at 5
    // falls behind that end, one at 0.5 before it.
    EXPECT_EQ(second.InsertEventAt(Chord::CreateRest(), 5).tuplet, nullptr);
    Chord& inside = second.InsertEventAt(Chord::CreateRest(), 0.5f);
    EXPECT_EQ(inside.tuplet, &tuplet);

    const RemovedChord first(*chords[0]);
    const RemovedChord next(*chords[1]);
    EXPECT_EQ(tuplet.first, &inside);
    // With both chords of the first measure gone, the tuplet starts in the second, and the voice
    // of its first event is the one that lists it.
    EXPECT_EQ(second.tuplets.First(), &tuplet);
    const RemovedChord last(*chords[2]);
    // One event is left, which is too little for a tuplet, so it is dissolved.
    EXPECT_EQ(inside.tuplet, nullptr);
    EXPECT_TRUE(IsConsistent(*score));
}

TEST(RemovedChord, LeavesWhatIsGluedToItWhereItStoodAndGluesItBack) {
    const auto score = MakeScore(2, 1);
    const auto chords = WriteMusic(*score, "C4 D4 E4");
    Chord& leaving = *chords[1];
    auto change = std::make_unique<TempoChange>(TempoChangeKind::ATempo);
    AttachedObject& tempo = score->measures[0].AttachTempoChange(std::move(change));
    tempo.target = &leaving;
    // Attached on the other staff, and the tempo change on the measure itself, so removal has to
    // look beyond the chord's own staff measure for what is glued to it.
    AttachedObject& dynamic = score->GetStaffMeasureAt(0, 1)->Attach(std::make_unique<Dynamic>(DynamicKind::Pp));
    dynamic.target = &leaving;
    // Read before the removal, while the chord still has a place in the score.
    const float x = leaving.XPosition();

    RemovedChord removed(leaving);
    for (const AttachedObject* object : {&tempo, &dynamic}) {
        EXPECT_EQ(object->target, nullptr);
        EXPECT_FLOAT_EQ(object->x, x);
    }
    EXPECT_TRUE(IsConsistent(*score));
    Chord& back = removed.Restore();
    // Restoring ties the objects to the chord it returns, so use that reference from here on.
    EXPECT_EQ(tempo.target, &back);
    EXPECT_EQ(dynamic.target, &back);
}

TEST(Tuplet, StaysWholeWhenAChordIsDraggedPastItsEnd) {
    const auto score = MakeScore(1, 1);
    const auto chords = WriteMusic(*score, "C4 D4 E4 F4");
    const Tuplet& tuplet = AddTuplet(*chords[0], *chords[2]);
    // Moves C4 from x 1 to 5, past F4 at 4. The tuplet takes in F4, so it still has three chords,
    // and C4 ends up behind it.
    chords[0]->SetPosition(5);
    EXPECT_EQ(tuplet.Chords(), (std::vector{chords[1], chords[2], chords[3]}));
    EXPECT_EQ(chords[3]->next, chords[0]);
    EXPECT_TRUE(IsConsistent(*score));
}

TEST(Tuplet, IsCopiedWithItsChords) {
    const auto score = MakeScore(2, 1);
    const auto originals = WriteMusic(*score, "C4 D4 E4 F4 G4");
    const auto copies = WriteMusic(*score, "C4 D4 E4 F4", 1);
    AddTuplet(*originals[0], *originals[2], 3, 4);
    // Ends at the fifth original, which has no counterpart among the four copies, so this tuplet
    // is not copied even in part.
    AddTuplet(*originals[3], *originals[4]);
    CopyTuplets(originals, copies);
    // Chords are paired by index, and the factor is normal over actual: 3 in the time of 4 gives
    // 4/3.
    EXPECT_FLOAT_EQ(copies[1]->TupletFactor(), 4.0f / 3);
    EXPECT_EQ(copies[3]->tuplet, nullptr);
}

TEST(Event, MovingToAnotherMeasureBringsAllThatIsGlued) {
    const auto score = MakeScore(1, 2);
    const auto chords = WriteMusic(*score, "C4 D4 E4");
    StaffMeasure& first = *score->GetStaffMeasureAt(0, 0);
    StaffMeasure& second = *score->GetStaffMeasureAt(1, 0);
    AddTuplet(*chords[0], *chords[2]);
    for (const RangeKind kind : AllRangeKinds) AddRangeMarking(kind, *chords[0], *chords[2]);
    first.Attach(std::make_unique<HandbellMark>(HandbellKind::Ring)).target = chords[2];
    // Glued to no chord, so it must stay in the first measure while the handbell mark moves.
    first.Attach(std::make_unique<StaffText>());

    // The shift is added to the old position: 3 - 2 = 1. The ends of the range markings and the
    // glued mark come along.
    second.voices[0].ReattachEvent(*chords[2], -2);
    EXPECT_EQ(chords[2]->x, 1);
    EXPECT_EQ(second.MarkingEnds().size(), AllRangeKinds.size());
    EXPECT_EQ(second.AttachedObjects().size(), 1u);
    EXPECT_TRUE(IsConsistent(*score));

    // Put back behind the other two, at 1 and 2, so that the joined voice keeps the order in which
    // the tuplet expects its chords.
    chords[2]->SetPosition(3);
    second.MoveContentsFrom(first);
    EXPECT_FALSE(first.HasEvents() || first.HasMarkings());
    EXPECT_EQ(second.voices[0].tuplets[0].Chords(), chords);
    EXPECT_TRUE(IsConsistent(*score));
}

TEST(Event, BecomesAGraceNoteWithItsNotesSlurAndStem) {
    const auto score = MakeScore(1, 1);
    const auto chords = WriteMusic(*score, "C4+E4 g:B4 D4");
    chords[0]->SetFixedStem(StemDirection::Up);
    chords[0]->AddArticulationKind(ArticulationKind::Accent);
    const Slur& slur = AddSlur(*chords[0], *chords[1]);

    std::unique_ptr<Chord> removed = chords[0]->voice->RemoveEvent(*chords[0]);
    std::unique_ptr<GraceEvent> made = GraceEvent::CreateFrom(*removed, GraceKind::Appoggiatura);
    made->TakeContentsFrom(*removed);
    // The old chord is destroyed before anything is checked, so a slur or articulation that still
    // belonged to it would show up.
    removed.reset();
    GraceEvent& grace = chords[1]->AttachGrace(std::move(made));

    EXPECT_EQ(grace.EffectiveStemDirection(), StemDirection::Up);
    EXPECT_NE(grace.FindArticulation(ArticulationKind::Accent), nullptr);
    // D4 stands at 2, and the position lies two grace-note distances before it, because the new
    // grace comes in front of the one already there.
    EXPECT_FLOAT_EQ(grace.XPosition(), 2 - 0.6825f - 0.4095f);
    EXPECT_EQ(CollectRange(*slur.first, *slur.last), (std::vector<Event*>{&grace, &chords[1]->graces[0], chords[1]}));
    EXPECT_TRUE(IsConsistent(*score));
}

TEST(Event, KeepsItsNotesInOrderThroughARest) {
    const auto score = MakeScore(1, 1);
    Chord& chord = *WriteMusic(*score, "G4+C4+E4")[0];
    Note& moved = chord.notes[0];
    // The notes are sorted as C4, E4, G4. Raising the lowest to F4 moves it behind E4, while the
    // reference goes on naming the same note.
    moved.SetStep(ParseNoteName("F4").step);
    EXPECT_EQ(chord.notes.IndexOf(moved), 1);

    const std::string before = DescribeScore(*score);
    // The given note stays with the rest and the others are handed to the caller, who needs them
    // to restore the chord.
    OwnedList<Note> others = chord.ConvertToRest(moved);
    EXPECT_TRUE(chord.IsRest());
    EXPECT_TRUE(score->RangeIsEmpty({}, Content::Notes));
    EXPECT_TRUE(chord.ConvertToRest(chord.notes[0]).empty());
    chord.ConvertToNotes(others);
    EXPECT_EQ(DescribeScore(*score), before);
    EXPECT_TRUE(others.empty());

    // Neither way does anything to an event that is already there.
    others.Append(Note::Create(ParseNoteName("D5").step));
    chord.ConvertToNotes(others);
    EXPECT_EQ(DescribeScore(*score), before);
    EXPECT_EQ(others.Count(), 1);
}

TEST(Event, NotesSortByStringOnTablatureAndKeepTheOrderTheyCameIn) {
    const auto score = MakeScore(0, 1);
    AddStaff(*score, StaffType::Tablature);
    AddStaff(*score);
    Chord& tab = *WriteMusic(*score, "C4")[0];
    tab.notes[0].SetString(4);
    Note& unplaced = tab.AddNote(Note::Create(ParseNoteName("E4").step));
    // A note without a string sorts before one that has a string.
    EXPECT_EQ(tab.notes.IndexOf(unplaced), 0);

    Chord& chord = *WriteMusic(*score, "C4", 1)[0];
    Note& second = chord.AddNote(Note::Create(ParseNoteName("C4").step));
    Note& sharp = chord.AddNote(Note::Create(ParseNoteName("C#4").step, Accidental::Sharp));
    EXPECT_EQ(chord.notes.IndexOf(second), 1);
    // The sharp shares its step with the two C4s, so the order of arrival decides and not the
    // pitch.
    EXPECT_EQ(chord.notes.IndexOf(sharp), 2);
}

TEST(Voice, ASecondVoiceMarksEveryVoiceAndAThirdOnlyItself) {
    const auto score = MakeScore(1, 1);
    StaffMeasure& bar = *score->GetStaffMeasureAt(0, 0);
    const Chord& first = *WriteMusic(*score, "C4")[0];
    // Lands on a position already taken and goes behind the event that was there.
    const Chord& same = bar.voices[0].InsertEventAt(Chord::CreateRest(), first.x);
    EXPECT_EQ(first.next, &same);

    struct Case {
        int voice;
        std::array<bool, VoiceCount> dirty;
    };
    for (const Case& c : {Case{1, {true, true, true, true}}, {2, {false, false, true, false}}}) {
        // Lays out again to clear the marks of the previous case. Its rest stays in, so the third
        // voice is added while the second is in use.
        LayOutPlainly(*score, 1);
        bar.voices[c.voice].InsertEventAt(Chord::CreateRest(), 1);
        for (int voice = 0; voice < VoiceCount; ++voice) EXPECT_EQ(bar.voices[voice].dirty, c.dirty[voice]) << voice;
    }
    LayOutPlainly(*score, 1);
    const std::unique_ptr<Chord> third = bar.voices[2].RemoveEvent(*bar.voices[2].FirstEvent());
    // Still clean after the third voice is emptied, which is what lets the next check show that it
    // was the second voice that marked it.
    EXPECT_FALSE(bar.voices[0].dirty);
    const std::unique_ptr<Chord> second = bar.voices[1].RemoveEvent(*bar.voices[1].FirstEvent());
    EXPECT_TRUE(bar.voices[0].dirty && bar.voices[3].dirty);
}

TEST(Event, TakesEachKnownArticulationOnceAndAHandbellMarkLeavesABarEmpty) {
    const auto score = MakeScore(1, 1);
    Chord& chord = *WriteMusic(*score, "C4")[0];
    // Of these, 1 and 12 are taken. The second 1 is a duplicate, and 0 and 13 are not known kinds.
    for (const int kind : {1, 12, 1, 0, 13}) chord.AddArticulationKind(static_cast<ArticulationKind>(kind));
    EXPECT_EQ(chord.articulations.Count(), 2);
    EXPECT_NE(chord.FindArticulation(ArticulationKind::DownBow), nullptr);

    const std::unique_ptr<Chord> removed = chord.voice->RemoveEvent(chord);
    StaffMeasure& bar = *score->GetStaffMeasureAt(0, 0);
    bar.Attach(std::make_unique<HandbellMark>(HandbellKind::Gyro));
    EXPECT_TRUE(score->RangeIsEmpty({}, Content::EventsOrMarkings));
    bar.Attach(std::make_unique<Dynamic>(DynamicKind::P));
    EXPECT_FALSE(score->RangeIsEmpty({}, Content::EventsOrMarkings));
    EXPECT_TRUE(score->RangeIsEmpty({}, Content::Events));
}

TEST(Voice, SortingKeepsTheOrderOfChordsAtOneX) {
    // Enough chords that an unstable sort would mix them.
    const auto score = MakeScore(1, 1);
    std::string music;
    for (int chord = 0; chord < 40; ++chord) music += "C4:64 ";
    const std::vector<Chord*> chords = WriteMusic(*score, music);
    // Set directly, which leaves the order of the list alone until SortByPosition is called.
    for (Chord* chord : chords) chord->x = 2;
    chords.back()->x = 1;
    Voice& voice = *chords[0]->voice;
    voice.SortByPosition();

    std::vector<Chord*> expected{chords.back()};
    expected.insert(expected.end(), chords.begin(), chords.end() - 1);
    std::vector<Chord*> sorted;
    for (Chord& chord : voice.events) sorted.push_back(&chord);
    EXPECT_EQ(sorted, expected);
    EXPECT_TRUE(IsConsistent(*score));
}

TEST(Event, LeavesNothingPointingAtItWhenDestroyed) {
    const auto score = MakeScore(1, 1);
    const auto chords = WriteMusic(*score, "C4 D4");
    const Slur& slur = AddSlur(*chords[0], *chords[1]);
    score->NewLink(LinkKind::Portamento).Attach(chords[0]->notes[0], chords[1]->notes[0]);
    // The returned owner is not kept, so the chord is destroyed in this statement. The slur
    // remains with an open end, while the link between the notes disappears.
    chords[1]->voice->RemoveEvent(*chords[1]);
    EXPECT_EQ(slur.last, nullptr);
    EXPECT_EQ(chords[0]->notes[0].GetLink(), nullptr);
    EXPECT_TRUE(IsConsistent(*score));
}

TEST(Event, CollidesWithAnotherVoiceOnlyWhereTheirNotesMeet) {
    const auto score = MakeScore(1, 1);
    Chord& upper = *WriteMusic(*score, "C5")[0];
    Chord& lower = *WriteMusic(*score, "A4", 0, 1)[0];
    upper.SetFixedStem(StemDirection::Up);
    upper.notes[0].staffPosition = 5;
    lower.notes[0].staffPosition = 3;
    EXPECT_EQ(upper.FindNeighbourInOtherVoice(0, 0), nullptr);
    // The first value is the distance in staff positions from the upper note: 5 - 2 = 3, where the
    // other voice has its note. The second sets how far the chord is shifted, and at 0.2 the two
    // no longer meet.
    EXPECT_EQ(upper.FindNeighbourInOtherVoice(-2, 0.1f), &lower);
    EXPECT_EQ(upper.FindNeighbourInOtherVoice(-2, 0.2f), nullptr);
}

}  // namespace
}  // namespace varnelo
