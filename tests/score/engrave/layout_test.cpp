/*
 * Writes short pieces of music into small scores, runs the layout over them and checks what it
 * leaves in the model: breaks, headers, beams, stems, ties, tuplets, lyrics, spacing and part
 * names. A test sets up its score first, then lays it out and reads positions from the same
 * chords, measures and systems. After a later edit some tests call RelayoutIfDirty, which also
 * shows that the edit asked for a new layout. Heights grow downwards, so a smaller y is higher on
 * the page.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "score/engrave/layout/accidentals.h"
#include "score/engrave/layout/layout_pass.h"
#include "score/engrave/layout/note_geometry.h"
#include "score/engrave/layout/spacing.h"
#include "score/engrave/layout/stems.h"
#include "score/engrave/objects/texts/lyric_object.h"
#include "score/engrave/symbols/score_text.h"
#include "tests/fixtures/score/model/score_builder.h"
#include "tests/main/heap_use.h"
#include "vesk/graphics/fonts.h"

namespace varnelo {
namespace {

constexpr float Near = 0.001f;

// Gives each test a fresh score of three measures. Tests that need another shape replace it before
// they write, because Write returns pointers to the chords of the score it wrote to.
class LayoutPass : public testing::Test {
protected:
    // Writes on the first staff. Rests take a place in the result as chords do, so in "C4:4 r D4"
    // the D4 has index 2; a length holds until the next one is given.
    std::vector<Chord*> Write(std::string_view music, int voice = 0, int measure = 0) {
        return WriteMusic(*score, music, 0, voice, measure);
    }

    void BreakBefore(int measure) { score->measures[measure].SetBreakKind(BreakKind::System); }

    std::unique_ptr<Score> score = MakeScore(1, 3);
};

/// A letter for each chord: the same one under one beam, and a dash without a beam.
std::string BeamPattern(const std::vector<Chord*>& chords) {
    std::string pattern;
    char letter = 'a' - 1;
    for (const Chord* chord : chords) {
        // The letter moves on only at a group's first chord, so two beams side by side get
        // different letters. It starts one before 'a' for the first group to raise it.
        if (chord->GetBeamGroup() && chord->GetBeamGroup()->first == chord) ++letter;
        pattern += chord->GetBeamGroup() ? letter : '-';
    }
    return pattern;
}

TEST_F(LayoutPass, EverySystemEndsAtTheMarginAndEveryPageKeepsItsOwn) {
    score = MakeScore(2, 40);
    score->measures[9].SetBreakKind(BreakKind::Page);
    // Wider than a whole line, so it must get a system to itself and still end at the margin like
    // the others.
    score->measures[20].SetWidth(500);
    Layout(*score);
    EXPECT_FALSE(score->needsLayout);
    EXPECT_EQ(score->GetSystem(0)->y, score->HeadingHeight());
    EXPECT_TRUE(score->measures[9].IsFirstOnSystem() && score->measures[9].system->IsFirstOnPage());
    EXPECT_EQ(score->measures[20].system->measureCount, 1);
    for (const System& system : score->Systems()) {
        const Measure& last = *system.LastMeasure();
        // The origin is in page units but the width in staff units, hence the factor. The right
        // edge is due at 196.
        EXPECT_NEAR(last.layoutOrigin.x + last.TotalWidth() * score->staffSize, 210 - 14, 0.01f);
        EXPECT_LE(system.y + system.TotalHeight(), 297 - 20);
    }
    const MeasureRun removed = score->RemoveMeasures(0, 40);
    RelayoutIfDirty(*score);
    EXPECT_EQ(score->PageCount() + score->SystemCount(), 0);
}

TEST_F(LayoutPass, HeadersShowWhatChangesOrBeginsASystem) {
    for (Measure& measure : score->measures) measure.SetWidth(4);
    // The key is set on this measure alone, so the next one returns to the score's own key and has
    // to cancel the two sharps with naturals.
    score->measures[0].staffMeasures[0].SetKey(Key::D);
    score->measures[1].SetBarlineStyle(BarlineStyle::BeginRepeat);
    BreakBefore(2);
    Layout(*score);
    const Measure &first = score->measures[0], &second = score->measures[1], &third = score->measures[2];
    EXPECT_TRUE(first.showClef && first.showTime && !first.showBarNumber);
    EXPECT_TRUE(!second.showClef && !second.showTime && second.showKey);
    EXPECT_EQ(second.keyWidth, first.keyWidth) << "the naturals take the room of the sharps";
    EXPECT_TRUE(third.showClef && !third.showTime && third.showBarNumber && third.showStartBarline);
    EXPECT_NEAR(third.HeaderWidth(), 0.9f + 0.4f, Near);
}

TEST_F(LayoutPass, BeamsFollowTheBeats) {
    // Time signature, music and expected beams. In 4/4 eighths join by the half bar, but a group
    // with sixteenths ends at the beat. In the 2/4 case the third note starts at 3/16 and ends at
    // 5/16, across the beat at 4/16, and stays alone.
    const std::tuple<int, int, const char*, const char*> cases[]{
        {4, 4, "C5:8 C5 C5 C5 C5 C5 C5 C5", "aaaabbbb"}, {3, 4, "C5:8 C5 C5 C5 C5 C5", "aaaaaa"},
        {6, 8, "C5:8 C5 C5 C5 C5 C5", "aaabbb"},         {12, 8, "C5:16 C5 C5 C5 C5 C5 C5:8 C5 C5", "aaaaaabbb"},
        {4, 4, "C5:16 C5 C5 C5 C5:8 C5", "aaaabb"},      {4, 4, "C5:8 C5 r C5 C5:4. C5:8", "aa----"},
        {2, 4, "C5:16 C5:8 C5:8 C5:16 C5:8", "aa-bb"},
    };
    for (const auto& [beats, unit, music, pattern] : cases) {
        score = MakeScore(1, 1);
        score->measures[0].SetTimeSignature({TimeSignatureKind::Numeric, beats, unit});
        const std::vector<Chord*> chords = Write(music);
        Layout(*score);
        EXPECT_EQ(BeamPattern(chords), pattern) << music;
    }
}

TEST_F(LayoutPass, TheUserAndTupletsBreakBeams) {
    // The second measure's six events form two triplets, chords 8 to 10 and 11 to 13. Chord 12 is
    // a rest, and inside the tuplet the beam runs on over it, while a rest between plain eighths
    // breaks the beam.
    const std::vector<Chord*> chords = Write("C5:8 C5 C5 C5 C5 C5 C5 C5 | C5 C5 C5 C5 r C5");
    chords[2]->Set(&Event::beamBreak, BeamBreak::Primary);
    chords[4]->Set(&Event::beamBreak, BeamBreak::NeverBeamed);
    const Tuplet& beamed = AddTuplet(*chords[8], *chords[10]);
    AddTuplet(*chords[11], *chords[13]);
    Layout(*score);
    EXPECT_EQ(BeamPattern(chords), "aabb-cccdddeee");
    // The beam spans exactly the tuplet, so it takes the bracket's place, and the number hangs 0.3
    // beyond the stems, which point down here.
    EXPECT_EQ(beamed.bracketMode, TupletBracket::None);
    EXPECT_NEAR(beamed.startY, StemEndY(*chords[8]) + 0.3f, Near);
}

TEST_F(LayoutPass, StemsEndOnTheirBeamAndStubsLeanOnTheDottedNote) {
    score->measures[0].SetTimeSignature({TimeSignatureKind::Numeric, 3, 4});
    const std::vector<Chord*> chords = Write("C4:8. A4:16 D4+F4:8. C5:16");
    Layout(*score);
    const BeamGroup& beam = *chords[0]->GetBeamGroup();
    for (const Chord* chord : chords) {
        const float share = (chord->x - chords[0]->x) / (chords[3]->x - chords[0]->x);
        EXPECT_NEAR(StemEndY(*chord), std::lerp(beam.startY, beam.endY, share), Near);
        EXPECT_GE(chord->stemLength, 0.875f - Near);
    }
    EXPECT_LT(beam.endY, beam.startY);
    EXPECT_EQ(std::ranges::count(chords[0]->voice->beams, BeamKind::StubAtLast, &BeamGroup::kind), 2);
}

TEST_F(LayoutPass, StemsAndTiesTurnAwayFromEachOtherAndFromASecondVoice) {
    const std::vector<Chord*> chords = Write("A3:4~ A3 A4+B4+C5 E5~ | E5");
    BreakBefore(1);
    Layout(*score);
    // With a treble clef A3 lies at 1.5, where a stem of 0.875 would end at 0.625, so the stem is
    // lengthened to 1.
    EXPECT_NEAR(StemEndY(*chords[0]), 0.5f, Near) << "reaches the middle line";
    EXPECT_EQ(chords[0]->notes[0].tie->direction, Placement::Below);
    EXPECT_TRUE(chords[2]->StemPointsDown());
    EXPECT_TRUE(chords[2]->notes[1].displaced && !chords[2]->notes[0].displaced);
    const Tie& broken = *chords[3]->notes[0].tie;
    EXPECT_EQ(broken.direction, Placement::Above);
    EXPECT_EQ(broken.continuation, chords[4]->GetStaffMeasure());

    // A second voice in the first measure overrules pitch: the upper voice's stems go up, the
    // lower one's down, and the upper voice's tie moves above, out of the lower one's way.
    const Chord& lower = *Write("C4:2", 1).front();
    RelayoutIfDirty(*score);
    EXPECT_TRUE(lower.StemPointsDown() && !chords[3]->StemPointsDown());
    EXPECT_EQ(chords[0]->notes[0].tie->direction, Placement::Above);
}

TEST_F(LayoutPass, TheNotesOfATablatureChordGetAStringEach) {
    AddStaff(*score, StaffType::Tablature);
    const std::vector<Chord*> chords = WriteMusic(*score, "C4+D4:4 E4 C1", 1);
    chords[1]->notes[0].SetString(6);
    Layout(*score);
    EXPECT_EQ(chords[0]->notes[0].staffPosition, 6);
    EXPECT_EQ(chords[0]->notes[1].staffPosition, 8);
    EXPECT_EQ(chords[1]->notes[0].staffPosition, 6) << "the user's choice";
    EXPECT_EQ(chords[2]->notes[0].staffPosition, 0) << "below every string";
}

TEST_F(LayoutPass, MarkingsAreCutAtSystemBreaks) {
    const std::vector<Chord*> chords = Write("C4:1 | D4 | E4");
    // Given from the last chord to the first; the slur puts its ends in order of time itself.
    const Slur& slur = AddSlur(*chords[2], *chords[0]);
    const RangeMarking& hairpin = AddRangeMarking(RangeKind::Hairpin, *chords[0], *chords[2]);
    BreakBefore(1);
    BreakBefore(2);
    Layout(*score);
    EXPECT_EQ(slur.first, chords[0]);
    EXPECT_EQ(slur.anchors.size(), 6u);
    std::vector<float> openings;
    for (const SpanAnchor& anchor : hairpin.anchors) openings.push_back(anchor.opening / HairpinOpening);
    // One pair for each system. The hairpin opens from 0 to half on the first line; a continued
    // piece starts at half and opens fully, on the middle line and the last alike.
    EXPECT_EQ(openings, (std::vector<float>{0, 0.5f, 0.5f, 1, 0.5f, 1}));
}

TEST_F(LayoutPass, HyphensLeadToTheNextSyllableAndExtendersToTheLastNote) {
    const std::vector<Chord*> chords = Write("C4:4 r D4 E4 | F4 r G4");
    TextItem& first = AddLyric(*chords[0], L"Hal");
    TextItem& second = AddLyric(*chords[2], L"lo");
    first.SetDisplayFlags(true, false);
    second.SetDisplayFlags(false, true);
    Layout(*score);
    EXPECT_EQ(first.linePoints.at(0).x, second.DrawX());
    // The extender runs over the barline to F4 and stops there, since a rest follows. Its point
    // names the measure it lies in, and x counts from that measure, up to the right edge of the
    // head.
    EXPECT_EQ(second.linePoints.at(0).staffMeasure, chords[4]->GetStaffMeasure());
    EXPECT_NEAR(second.linePoints.at(0).x, chords[4]->x + NoteheadWidth, Near);
}

TEST_F(LayoutPass, NestedTupletsStackOnTheirSide) {
    const std::vector<Chord*> chords = Write("C4:4 C4:8 C4 C4 C4:4");
    Tuplet& outer = AddTuplet(*chords[0], *chords[4], 5, 3);
    const Tuplet& inner = AddTuplet(*chords[1], *chords[3]);
    Layout(*score);
    EXPECT_EQ(outer.numberMode, TupletNumber::Ratio);
    EXPECT_NEAR(outer.startY, inner.startY - 0.3f, Near);
    outer.SetPlacement(Placement::Below);
    RelayoutIfDirty(*score);
    EXPECT_EQ(outer.nestingLevel, 1);
}

TEST_F(LayoutPass, AccidentalsStackFromTheOutsideInWithoutALayout) {
    Chord& chord = *Write("F#4+A#4+C#5:4").front();
    EXPECT_EQ(PlaceAccidentals(chord), std::vector<float>(3, 0.0f));
    EXPECT_EQ(chord.notes[2].accidentalOffset, 0);
    EXPECT_GT(chord.notes[0].accidentalOffset, 0);
    EXPECT_LT(AccidentalBounds(chord.notes[1]).right, AccidentalBounds(chord.notes[0]).left);
    EXPECT_GT(LeftExtent(chord), chord.notes[1].accidentalOffset);
}

TEST_F(LayoutPass, SpacingAlignsVoicesByTimeAndKeepsACrowdedOneInOrder) {
    const std::vector<Chord*> upper = Write("C5:4 C5:8 C5 C5:2 | r:1");
    const std::vector<Chord*> lower = Write("C4:2 C4", 1);
    RespaceAll(*score);
    EXPECT_NEAR(upper[3]->x, lower[1]->x, Near);
    EXPECT_NEAR(upper[1]->x - upper[0]->x, 2 * (upper[2]->x - upper[1]->x), Near);
    EXPECT_NEAR(upper[4]->x, TestMeasureWidth / 2, 0.1f);

    std::vector<EventPosition> positions;
    Spacing::Allocate(score->measures[0], 0.6f, true, positions);
    // Four events of the upper voice come first, then two of the lower. Even in a narrow measure
    // the upper ones must not pass each other.
    ASSERT_EQ(positions.size(), 6u);
    EXPECT_TRUE(std::ranges::is_sorted(std::span(positions).first(4), {}, &EventPosition::x));
}

// Printing and the editor ask whether music goes on after a bar, on one staff or on any, and whether every line of a
// page holds some.
TEST_F(LayoutPass, TellsWhereTheMusicEnds) {
    score = MakeScore(2, 4);
    WriteMusic(*score, "C4:1", 0, 0, 1);
    WriteMusic(*score, "E4:1", 1, 0, 2);
    BreakBefore(2);
    Layout(*score);
    ASSERT_EQ(score->SystemCount(), 2);
    const Page& page = *score->GetPage(0);
    EXPECT_TRUE(page.HasEvents());
    EXPECT_TRUE(page.AllSystemsHaveEvents());
    const std::vector<std::tuple<int, bool, bool, bool>> cases = {
        // bar, nothing from it on, nothing on the first staff, nothing on the second
        {0, false, false, false},
        {1, false, false, false},
        {2, false, true, false},
        {3, true, true, true},
    };
    for (const auto& [bar, empty, firstEmpty, secondEmpty] : cases) {
        EXPECT_EQ(score->IsEmptyFrom(bar), empty) << bar;
        EXPECT_EQ(score->IsStaffEmptyFrom(0, bar), firstEmpty) << bar;
        EXPECT_EQ(score->IsStaffEmptyFrom(1, bar), secondEmpty) << bar;
    }

    // A line of empty bars at the end.
    BreakBefore(3);
    Layout(*score);
    ASSERT_EQ(score->SystemCount(), 3);
    ASSERT_EQ(score->GetSystem(2)->FirstMeasure(), &score->measures[3]);
    EXPECT_FALSE(score->GetPage(0)->AllSystemsHaveEvents());
    EXPECT_TRUE(score->GetPage(0)->HasEvents());
}

TEST_F(LayoutPass, PlannedWidthsFillEveryLineButTheLast) {
    score = MakeScore(1, 10);
    Write("C#5:32 C5 C5 C5 C5 C5 C5 C5 C5 C5 C5 C5 C5 C5 C5 C5", 0, 1);
    Layout(*score);
    // Four to a line gives lines of 4, 4 and 2. The crowded measure gets its packed width and the
    // others on its line share the rest, while the two on the last line get about the width of a
    // measure on the line above instead of being stretched.
    const std::vector<float> widths = PlanMeasureWidths(*score, 4);
    ASSERT_EQ(widths.size(), 10u);
    EXPECT_EQ(widths[1], PackedWidth(score->measures[1]));
    EXPECT_EQ(widths[0], widths[3]);
    EXPECT_NEAR(widths[9], widths[5], 0.01f);
    for (Measure& measure : score->measures) measure.width = widths[measure.index];
    Layout(*score);
    EXPECT_EQ(score->SystemCount(), 3);
    EXPECT_NEAR(score->measures[3].extraWidth + score->measures[7].extraWidth, 0, Near);
}

TEST_F(LayoutPass, VersesHangBelowTheStaffAndEachOtherAtAnyStaffSize) {
    Staff& tablature = AddStaff(*score, StaffType::Tablature, 6);
    FontSpec larger = score->GetTextStyle(1);
    larger.size *= 1.5f;
    score->SetTextStyle(2, larger);
    for (const float staffSize : {8.0f, 5.5f, 4.0f}) {
        score->staffSize = staffSize;
        for (const Staff* staff : {score->GetStaff(0), &tablature}) {
            // The ink of each verse, in staff units from the top of the staff.
            float bottomAbove = staff->HeightFactor() + 0.5f;
            for (int verse = 1; verse <= 2; ++verse) {
                // The font keeps its size when the staff shrinks. Dividing by the staff size turns
                // it into staff units, so at 4 the same text takes twice the share of the staff
                // that it takes at 8.
                const FontMetrics metrics = GetFontMetrics(ScaledFontSpec(score->GetTextStyle(verse), 1 / staffSize));
                const float baseLine = LyricLineOffset(*score, *staff, verse);
                EXPECT_GE(baseLine - metrics.ascent, bottomAbove - Near) << staffSize << " verse " << verse;
                EXPECT_LT(baseLine - metrics.ascent, bottomAbove + 0.5f) << staffSize << " verse " << verse;
                bottomAbove = baseLine + metrics.descent;
            }
        }
    }
}

TEST_F(LayoutPass, PartNamesStandFullOrShortOnTheSystemsThatTheSettingsChoose) {
    // Two pages of two systems each; a letter per system: F full names, S short names, - none.
    score = MakeScore(1, 8);
    for (const int measure : {2, 6}) score->measures[measure].SetBreakKind(BreakKind::System);
    score->measures[4].SetBreakKind(BreakKind::Page);
    // The first setting picks the systems that carry names, the second which of those carry them
    // in full; the very first system is full in every case. With EverySystem and EveryPage, full
    // names stand at the top of each page and short ones on its second line: FSFS.
    const std::tuple<LabelRepeat, LabelRepeat, const char*> cases[] = {
        {LabelRepeat::FirstSystem, LabelRepeat::FirstSystem, "F---"},
        {LabelRepeat::FirstSystem, LabelRepeat::EverySystem, "F---"},
        {LabelRepeat::EveryPage, LabelRepeat::FirstSystem, "F-S-"},
        {LabelRepeat::EveryPage, LabelRepeat::EveryPage, "F-F-"},
        {LabelRepeat::EveryPage, LabelRepeat::EverySystem, "F-F-"},
        {LabelRepeat::EverySystem, LabelRepeat::FirstSystem, "FSSS"},
        {LabelRepeat::EverySystem, LabelRepeat::EveryPage, "FSFS"},
        {LabelRepeat::EverySystem, LabelRepeat::EverySystem, "FFFF"},
    };
    for (const auto& [repeat, fullRepeat, expected] : cases) {
        score->partLabelRepeat = repeat;
        score->fullPartLabelRepeat = fullRepeat;
        Layout(*score);
        std::string modes;
        // The mode's number picks the letter, so this string follows the order of the enumerators.
        for (const System& system : score->Systems()) modes += "-FS"[static_cast<int>(system.labelMode)];
        EXPECT_EQ(modes, expected) << static_cast<int>(repeat) << ' ' << static_cast<int>(fullRepeat);
    }
}

TEST_F(LayoutPass, MeasuresAPartNameOnlyAsFarAsALabelCanShowIt) {
    // Far wider than any line: laid out whole, its glyphs alone would need more memory than the test allows.
    constexpr size_t Length = 1 << 22;
    score->parts[0].SetNames(WideString(Length, L'x'), L"");
    const auto halfLine = [&] { return (score->pageWidth - score->leftMargin - score->rightMargin) / 2; };
    // Reset after the name is stored, so the peak counts the layout alone. Length serves as a
    // number of bytes below: the layout may use less than one byte for each character of the name.
    ResetHeapPeak();
    const size_t before = HeapBytesInUse();
    Layout(*score);
    EXPECT_LT(HeapPeakBytes() - before, Length);
    EXPECT_FLOAT_EQ(score->FullLabelWidth(), halfLine());
    // A wider line has room for more of the name.
    score->SetLayoutSize(score->paperId, score->pageWidth * 2, score->pageHeight);
    Layout(*score);
    EXPECT_FLOAT_EQ(score->FullLabelWidth(), halfLine());
}

}  // namespace
}  // namespace varnelo
