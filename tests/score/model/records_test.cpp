/*
 * Pins down the values that new scores, measures, events and notes start with, and what the
 * records do with input outside their range. Unknown headings, page arrangements, voices and grace
 * kinds fall back to a fixed choice instead of failing. The measure tests also separate settings,
 * which a copy takes over, from results of layout and numbering, which it must not.
 */
#include <gtest/gtest.h>

#include "score/model/score.h"
#include "score/model/traversal.h"
#include "tests/fixtures/score/model/score_builder.h"

namespace varnelo {
namespace {

TEST(Score, ANewScoreStartsUntitledOnStackedA4Pages) {
    const Score score;
    EXPECT_EQ(score.Title(), L"Naamloze Partituur");
    EXPECT_EQ(score.Heading(HeadingKind::Title).font.size, 10.0f);
    EXPECT_EQ(score.Heading(HeadingKind::Footer).font.size, 4.23333f);
    EXPECT_EQ(std::pair(score.pageWidth, score.pageHeight), std::pair(210.0f, 297.0f));
    EXPECT_EQ(score.pageArrangement, PageArrangement::Stacked);
    EXPECT_EQ(score.staffSize, 8.0f);
    EXPECT_EQ(score.tempo, (Tempo{120, QuarterTicks}));
    // Counts cannot be negative, so a sum of zero means that all three are zero.
    EXPECT_EQ(score.PartCount() + score.MeasureCount() + score.StaffCount(), 0);
    EXPECT_EQ(score.GetMeasure(0), nullptr);
    EXPECT_EQ(score.GetTextStyle(1).size, TextStyles::EightPoints);
    EXPECT_FALSE(score.IsNativeFile());
}

TEST(Score, PagesFollowEachOtherWithAGapOfAHundredth) {
    Score score;
    // The gap is a hundredth of the page height: 2 * 297 * 1.01 = 599.94. Side by side it comes
    // from the width, 210 * 1.01 = 212.1.
    EXPECT_FLOAT_EQ(score.PageOrigin(2).y, 599.94f);
    EXPECT_EQ(score.PageOrigin(2).x, 0);
    score.pageArrangement = PageArrangement::SideBySide;
    EXPECT_FLOAT_EQ(score.PageOrigin(1).x, 212.1f);
    score.pageArrangement = static_cast<PageArrangement>(2);
    EXPECT_EQ(score.PageOrigin(3), (PointF{}));
}

TEST(Score, HeadingsOfAnUnknownKindAreTheTitle) {
    Score score;
    score.SetHeaderText(static_cast<HeadingKind>(7), L"Suite");
    EXPECT_EQ(score.Title(), L"Suite");
    score.SetHeaderText(HeadingKind::Left, L"Links");
    EXPECT_EQ(score.Title(), L"Suite");
    EXPECT_EQ(score.Heading(HeadingKind::Left).text, L"Links");
    EXPECT_TRUE(score.needsLayout);

    score.SetPathText(L"C:\\Muziek\\Suite.VNL");
    EXPECT_TRUE(score.IsNativeFile());
    // A path that is too long is cut to 259 characters, not refused.
    score.SetPathText(std::wstring(300, L'a'));
    EXPECT_EQ(score.filePath.size(), 259u);
}

TEST(Measure, SignaturesNormalizeAndVoicesOutOfRangeFallBack) {
    struct Case {
        TimeSignatureKind kind;
        int beats, unit, normalBeats, normalUnit;
    };
    // Only the first element names Case, since the type of the list is deduced from it. Free
    // always becomes 4/4 and AllaBreve 2/2, whereas Common keeps the 3/8 it was given.
    for (const Case& c : {Case{TimeSignatureKind::Free, 3, 8, 4, 4},
                          {TimeSignatureKind::AllaBreve, 3, 8, 2, 2},
                          {TimeSignatureKind::Common, 3, 8, 3, 8},
                          {TimeSignatureKind::Numeric, 6, 8, 6, 8}}) {
        TimeSignature signature{c.kind, c.beats, c.unit};
        signature.Normalize();
        EXPECT_EQ(std::pair(signature.beats, signature.unit), std::pair(c.normalBeats, c.normalUnit));
    }
    EXPECT_EQ((TimeSignature{TimeSignatureKind::Numeric, 6, 8}.MeasureTicks()), 192);

    const auto score = MakeScore(1, 1);
    StaffMeasure& staffMeasure = *score->GetStaffMeasureAt(0, 0);
    EXPECT_EQ(staffMeasure.GetVoice(4), nullptr);
    // An index past the end gives the first voice, not the nearest one, so 4 leads to voice 0 and
    // not to voice 3.
    EXPECT_EQ(&staffMeasure.GetVoiceClamped(4), &staffMeasure.voices[0]);
    EXPECT_EQ(&staffMeasure.GetVoiceClamped(3), &staffMeasure.voices[3]);
}

TEST(Measure, ACopyTakesTheSettingsButNothingThatLayoutOrTheBarNumberingGave) {
    const auto score = MakeScore(1, 2);
    Measure& source = score->measures[1];
    source.SetTimeSignature({TimeSignatureKind::Numeric, 3, 4});
    source.SetBarlineStyle(BarlineStyle::EndRepeat);
    source.tempoText = L"Allegro";
    source.barNumber = 7;
    source.showBarNumber = true;
    source.leadWidth = 0.4f;
    source.layoutOrigin = {10, 20};
    source.SetMultiMeasureLength(4);
    // The number, the multi-measure length and the layout values belong to the place of the source
    // in its score. A copy goes elsewhere, so it starts with -1, zeros and no visible number.
    const std::unique_ptr<Measure> copy = score->CopyMeasure(source);
    EXPECT_EQ(copy->timeSignature, source.timeSignature);
    EXPECT_EQ(copy->barlineStyle, BarlineStyle::EndRepeat);
    EXPECT_EQ(copy->tempoText, L"Allegro");
    EXPECT_EQ(copy->barNumber, -1);
    EXPECT_EQ(copy->multiMeasureLength, 0);
    EXPECT_FALSE(copy->showBarNumber);
    EXPECT_EQ(copy->leadWidth, 0);
    EXPECT_EQ(copy->layoutOrigin, (PointF{}));
}

TEST(Event, NewEventsAndNotesStartWithTheirDefaults) {
    const std::unique_ptr<Chord> chord = Chord::Create();
    EXPECT_EQ(chord->GetDuration(), (Duration{DurationCode::Quarter, 0}));
    EXPECT_EQ(chord->x, 0);
    EXPECT_EQ(chord->beamDirection, StemDirection::Automatic);
    EXPECT_EQ(chord->stemLength, 0.875f);
    EXPECT_FALSE(chord->IsRest());
    // A rest is a chord holding a note with RestVelocity. The chord without notes above does not
    // count as one.
    chord->AddNote(Note::Create(UnsetStep, Accidental::None, Note::RestVelocity));
    EXPECT_TRUE(chord->IsRest());

    const Note note;
    EXPECT_EQ(note.step, UnsetStep);
    EXPECT_EQ(note.velocity, 78);
    EXPECT_EQ(note.accidental, Accidental::None);
    // Zero could not mean unset here, because position 0 is the bottom line of the staff.
    EXPECT_EQ(note.staffPosition, 0x7fffffff);
    EXPECT_EQ(note.string, -1);
}

TEST(Event, GraceEventsStandLeftOfWhatTheyHangOnAndNameTheirKind) {
    const auto score = MakeScore(1, 1);
    Chord& main = *WriteMusic(*score, "C4:2")[0];
    main.SetPosition(3);
    // Graces are attached from the main note outwards. Both references are used after the second
    // attach, so attaching another grace must not move the ones already there.
    GraceEvent& closest = main.AttachGrace(GraceEvent::Create(GraceKind::Acciaccatura));
    GraceEvent& further = main.AttachGrace(GraceEvent::Create(GraceKind::Appoggiatura));
    EXPECT_FLOAT_EQ(closest.XPosition(), 3 - 0.6825f);
    // Distances add up from the main note at 3: the first grace stands at 2.3175 and the second at
    // 1.908.
    EXPECT_FLOAT_EQ(further.XPosition(), closest.XPosition() - 0.4095f);
    EXPECT_EQ(closest.Description(), L"Samenslag");
    EXPECT_EQ(further.Description(), L"Korte voorslag");
    EXPECT_EQ(GraceEvent(static_cast<GraceKind>(5)).Description(), L"Korte voorslag");
}

}  // namespace
}  // namespace varnelo
