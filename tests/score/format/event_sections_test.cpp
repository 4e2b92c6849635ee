/*
 * Tests how the content sections of a score are read, placed and written. Most tests build a
 * container element by element, read its sections into one StaffClipboardBlock and place that in a
 * blank score, so that they can offer values which a score would not produce. Sections refer to
 * events by number, counted in the order of the events section, and a good part of the cases is
 * about numbers that name nothing. Others send a real score through CollectBlock and
 * WriteContentSections and compare the copy. Throughout, an unsound value costs at most its own
 * mark or field, and the music around it is still placed.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <tuple>

#include "score/format/elements/content_sections.h"
#include "score/format/staff_clipboard_block.h"
#include "tests/fixtures/score/model/score_builder.h"
#include "vesk/core/structured_container.h"

namespace varnelo {
namespace {

// The ids under which the tests write their elements. Since the tests nest them by hand, they can
// leave fields out, change their order and use the older forms whose names start with Old.
enum : uint16_t {
    Events = 0x2400,
    ChordElement = 0x2401,
    StaffId = 0x2402,
    MeasureId = 0x2403,
    VoiceId = 0x2404,
    XId = 0x2405,
    TremoloId = 0x2414,
    Grace = 0x24A0,
    HangsOn = 0x24A1,
    GraceKindId = 0x24A2,
    BreathMarkId = 0x24B0,
    Notes = 0x2500,
    NoteElement = 0x2501,
    StepId = 0x2503,
    OldAccidentalOffset = 0x2505,
    StaffPositionId = 0x2507,
    StringId = 0x2508,
    Lyrics = 0x1370,
    LyricElement = 0x1371,
    Font = 0x1340,
    FontFaceId = 0x1341,
    FontStyleId = 0x1343,
    LyricText = 0x1353,
    LyricVerse = 0x1363,
    OldLyricFace = 0x2805,
    Slurs = 0x2700,
    SlurElement = 0x2701,
    SlurFirst = 0x2702,
    SlurLast = 0x2703,
    SlurAtStems = 0x2705,
    SlideId = 0x3300,
    SlideMark = 0x3301,
    SlideValue = 0x3302,
    ArticulationId = 0x3483,
    Tuplets = 0x2C00,
    TupletElement = 0x2C01,
    TupletFirst = 0x2C02,
    TupletLast = 0x2C03,
    TupletNumberId = 0x2C04,
    TupletBracketId = 0x2C05,
    TupletPlacement = 0x2C06,
    TupletOverridesId = 0x2C0A,
    Links = 0x3100,
    LinkElement = 0x3101,
    LinkKindId = 0x3102,
    LinkFromEvent = 0x3103,
    LinkToEvent = 0x3104,
    LinkFromNote = 0x3105,
    LinkToNote = 0x3106,
    Texts = 0x2800,
    TextElement = 0x2801,
    TextStaff = 0x2802,
    TextMeasure = 0x2803,
    TextString = 0x2804,
    TextTarget = 0x280B,
    Dynamics = 0x2900,
    DynamicElement = 0x2901,
    DynamicStaff = 0x2902,
    DynamicMeasure = 0x2903,
    DynamicKindId = 0x2904,
    ChordSymbols = 0x2D10,
    ChordSymbolElement = 0x2D11,
    ChordSymbolStaff = 0x2D12,
    ChordSymbolMeasure = 0x2D13,
    Hairpins = 0x2B00,
    HairpinElement = 0x2B01,
    HairpinAnchors = 0x2B10,
    HairpinAnchor = 0x2B11,
    HairpinStaff = 0x2B12,
    HairpinMeasure = 0x2B13,
    HairpinOpening = 0x2B14,
    HairpinX = 0x2B15,
    HairpinTarget = 0x2B18,
    OctaveLines = 0x2F00,
    OctaveLine = 0x2F01,
    Positions = 0x1620,
    PositionEntry = 0x1621,
    PositionMeasure = 0x1622,
    PositionStaff = 0x1623,
    SimileMarks = 0x2E00,
    SimileElement = 0x2E01,
    SimileKindId = 0x2E02,
    SimileMeasure = 0x2E03,
    SimileStaff = 0x2E04,
    TempoChanges = 0x3200,
    TempoChangeElement = 0x3201,
    TempoKind = 0x3202,
    TempoRelative = 0x3207,
    TempoValue = 0x3208,
    PointElement = 0x1601,
    PointTarget = 0x1605,
    HandbellMarks = 0x3520,
    HandbellElement = 0x3521,
    HandbellKindId = 0x3522,
    MeasureSpans = 0x3600,
    SpanElement = 0x3601,
    SpanFirst = 0x3602,
    SpanLast = 0x3603,
    SpanPasses = 0x3604,
    MarkKind = 0x0A00,
    MarkOffsetX = 0x0A01,
};

using Children = std::function<void(StructuredWriter&)>;

// One note, which the callback may fill; without a callback the element stays empty and the note
// takes its defaults. The inner guard is destroyed first, so the elements end in the right order
// on return.
void WriteNotes(StructuredWriter& writer, const Children& note = {}) {
    const auto notes = writer.Nest(Notes);
    const auto element = writer.Nest(NoteElement);
    if (note) note(writer);
}

// Puts the event on staff 0 in measure 0. What more writes comes ahead of the notes, and note
// writes inside the single note. Each call takes the next event number, so the order of the calls
// decides what the numbers in later sections mean.
void WriteChord(StructuredWriter& writer, int voice, float x, const Children& more = {}, const Children& note = {}) {
    const auto chord = writer.Nest(ChordElement);
    writer.WriteInt(StaffId, 0);
    writer.WriteInt(MeasureId, 0);
    writer.WriteInt(VoiceId, voice);
    writer.WriteFloat(XId, x);
    if (more) more(writer);
    WriteNotes(writer, note);
}

void WriteMark(StructuredWriter& writer, uint16_t id, std::optional<int> kind, float offsetX = 0) {
    const auto mark = writer.Nest(id);
    // An absent kind writes no element at all, which is how the tests offer a mark of no kind. An
    // offset of 0 is left out as well.
    if (kind) writer.WriteInt(MarkKind, *kind);
    if (offsetX != 0) writer.WriteFloat(MarkOffsetX, offsetX);
}

void WriteSlide(StructuredWriter& writer, int kind, std::optional<int> value) {
    const auto slide = writer.Nest(SlideId);
    // The kind stands in a mark nested inside the slide, while the value stands beside that mark.
    WriteMark(writer, SlideMark, kind);
    if (value) writer.WriteInt(SlideValue, *value);
}

ByteBuffer Container(const Children& sections) {
    MemorySink sink;
    StructuredWriter writer(sink, ContainerKind::Score, ScoreFormatVersion);
    sections(writer);
    // The callback has to have ended its elements by now, which it does when its guards are local.
    // EXPECT is used because the function returns a value.
    EXPECT_TRUE(writer.Close());
    return sink.Take();
}

void ReadAndPlace(const ByteBuffer& bytes, Score& score) {
    MemoryReader source(bytes);
    const StructuredReader reader(source, ContainerKind::Score);
    // One block gathers the sections before anything is placed. Slurs, tuplets, links and markings
    // name events by number, so they are joined only when the events are known.
    StaffClipboardBlock block;
    for (const Element& section : reader.Root()) ReadContentSection(section, block);
    // As opening a file does: what the lines read later cut away is gone for good.
    for (TrimEntries& trim : PlaceBlock(block, score).trims) ReleaseTrimEntries(score, trim);
}

/// Reads an events section with these elements, and then the other sections, into a one-staff, one-measure score.
std::unique_ptr<Score> PlacedSection(const Children& elements, const Children& sections = {}) {
    auto score = MakeScore(1, 1);
    // The braces end the events section before the callback for the others runs; without them
    // those sections would be nested inside it instead of standing under the root.
    ReadAndPlace(Container([&](StructuredWriter& writer) {
                     {
                         const auto section = writer.Nest(Events);
                         elements(writer);
                     }
                     if (sections) sections(writer);
                 }),
                 *score);
    return score;
}

/// Through the sections that join events and notes, into a score of as many staves and measures.
std::unique_ptr<Score> Reloaded(const Score& score) {
    // Only events and what joins events or notes survive this way: texts, dynamics and markings
    // over a range are not among the sections written. The copy gets its staves and measures from
    // MakeScore, because these sections hold none, and its staves are plain ones whatever the
    // source had.
    const StaffClipboardBlock block = CollectBlock(score);
    auto copy = MakeScore(score.StaffCount(), score.MeasureCount());
    ReadAndPlace(Container([&](StructuredWriter& writer) {
                     WriteContentSections(writer, block,
                                          {SectionId::Events, SectionId::Slurs, SectionId::Tuplets, SectionId::Links,
                                           SectionId::ShiftSlides, SectionId::StringArticulations});
                 }),
                 *copy);
    return copy;
}

const Voice& VoiceOf(const Score& score, int voice) {
    return *score.GetMeasure(0)->GetStaffMeasure(0)->GetVoice(voice);
}

// Each case writes one chord with marks of its own and then checks that chord. The count of one
// event is asserted first, so a bad mark that took its chord with it would show up there, and
// FirstEvent is not used without an event.
TEST(EventSection, ReadsEachMarkOnlyWhenItIsSound) {
    struct Case {
        const char* name;
        Children children;
        std::function<void(const Chord&)> expect;
    };
    const Case cases[] = {
        {"a tremolo of 7 strokes is ignored", [](auto& w) { w.WriteInt(TremoloId, 7); },
         [](const Chord& chord) { EXPECT_FALSE(chord.tremolo); }},
        {"a tremolo to the next event is taken", [](auto& w) { w.WriteInt(TremoloId, 12); },
         [](const Chord& chord) {
             ASSERT_TRUE(chord.tremolo);
             EXPECT_EQ(chord.tremolo->kind, TremoloKind::TwoNoteThirtySecond);
         }},
        {"only articulations of a known kind",
         [](auto& w) {
             // Kind 13 is unknown and the next mark has no kind, so both are dropped although the
             // second has a valid offset. Kind 3 is the accent, and its offset shows that it is
             // this mark which was kept.
             WriteMark(w, ArticulationId, 13);
             WriteMark(w, ArticulationId, std::nullopt, 0.5f);
             WriteMark(w, ArticulationId, 3, 0.5f);
         },
         [](const Chord& chord) {
             ASSERT_EQ(chord.articulations.size(), 1u);
             EXPECT_EQ(chord.articulations.front().kind, ArticulationKind::Accent);
             EXPECT_EQ(chord.articulations.front().offsetX, 0.5f);
         }},
        {"a breath mark without a kind is dropped", [](auto& w) { WriteMark(w, BreathMarkId, std::nullopt, 1.0f); },
         [](const Chord& chord) { EXPECT_FALSE(chord.breathMark); }},
        {"slides go in or out by kind, and need a value in range",
         [](auto& w) {
             // Kind 1 with value 3 gives the wavy slide in. The slide of kind 3 has no value, so
             // there is no slide out. The last one would be a second slide in, but its value 2 is
             // refused and leaves the wavy one in place.
             WriteSlide(w, 1, 3);
             WriteSlide(w, 3, std::nullopt);
             WriteSlide(w, 1, 2);
         },
         [](const Chord& chord) {
             ASSERT_TRUE(chord.slideIn);
             EXPECT_EQ(chord.slideIn->style, SlideStyle::Wavy);
             EXPECT_FALSE(chord.slideOut);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto score = PlacedSection([&](StructuredWriter& writer) { WriteChord(writer, 0, 1.0f, c.children); });
        const Voice& voice = VoiceOf(*score, 0);
        ASSERT_EQ(voice.EventCount(), 1);
        c.expect(*voice.FirstEvent());
    }
}

// The unknown element takes number 0, the chord in the missing voice 1, and the chord that is
// placed 2. If skipped elements took no number, the grace events below would hang on the wrong
// event or on none.
TEST(EventSection, EveryElementTakesANumberButOnlyEventsInTheScoreArePlaced) {
    const auto score = PlacedSection([](StructuredWriter& writer) {
        { const auto unknown = writer.Nest(0x2499); }
        WriteChord(writer, 4, 1.0f);  // Number 1, in a voice that does not exist.
        WriteChord(writer, 0, 2.0f);  // Number 2.
        // These two take numbers 3 and 4. The first hangs on chord 2 and the second on number 3,
        // which is the first grace event, so they form a chain.
        for (const int hangsOn : {2, 3}) {
            const auto grace = writer.Nest(Grace);
            WriteNotes(writer);
            writer.WriteInt(HangsOn, hangsOn);
            writer.WriteInt(GraceKindId, 0);
        }
    });
    const Voice& voice = VoiceOf(*score, 0);
    ASSERT_EQ(voice.EventCount(), 1);
    const Chord& chord = *voice.FirstEvent();
    EXPECT_EQ(chord.x, 2.0f);
    ASSERT_EQ(chord.graces.Count(), 2);
    // Both lead to the same chord, although only the first names it directly.
    EXPECT_EQ(chord.GraceAt(0)->MainEvent(), &chord);
    EXPECT_EQ(chord.GraceAt(1)->MainEvent(), &chord);
}

TEST(EventSection, ReadsANoteWithinTheStepsItCanStandOn) {
    struct Case {
        const char* name;
        Children children;
        int step;
        float accidentalOffset;
        int string = NoteProperties::NoString;
    };
    // A step outside the range does not go to the nearest end: both 80 and -3 become the highest
    // step. An older accidental offset still includes a distance of 0.455, which is taken off
    // without going below zero, so 0.5 becomes 0.045 and 0.3 becomes 0.
    const Case cases[] = {
        {"an empty element is an ordinary middle C", [](auto&) {}, MiddleCStep, 0.0f},
        {"the lowest step stays", [](auto& w) { w.WriteInt(StepId, 0); }, 0, 0.0f},
        {"a step above the highest", [](auto& w) { w.WriteInt(StepId, 80); }, HighestStep, 0.0f},
        {"a step below the lowest", [](auto& w) { w.WriteInt(StepId, -3); }, HighestStep, 0.0f},
        {"an older offset loses the usual distance", [](auto& w) { w.WriteFloat(OldAccidentalOffset, 0.5f); },
         MiddleCStep, 0.045f},
        {"an older offset within the usual distance", [](auto& w) { w.WriteFloat(OldAccidentalOffset, 0.3f); },
         MiddleCStep, 0.0f},
        {"a string after the position",
         [](auto& w) {
             // A position takes the note off its string, so the order of these two elements
             // matters. Here the string comes last and is kept.
             w.WriteInt(StaffPositionId, 3);
             w.WriteInt(StringId, 4);
         },
         MiddleCStep, 0.0f, 4},
        {"a position after the string stands on none",
         [](auto& w) {
             // The same two elements the other way round: the position comes last and clears
             // string 4.
             w.WriteInt(StringId, 4);
             w.WriteInt(StaffPositionId, 3);
         },
         MiddleCStep, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto score =
            PlacedSection([&](StructuredWriter& writer) { WriteChord(writer, 0, 1.0f, {}, c.children); });
        ASSERT_EQ(VoiceOf(*score, 0).EventCount(), 1);
        const Note& note = VoiceOf(*score, 0).FirstEvent()->notes.front();
        EXPECT_EQ(note.step, c.step);
        EXPECT_EQ(note.velocity, NoteProperties::DefaultVelocity);
        EXPECT_EQ(note.accidental, Accidental::None);
        EXPECT_NEAR(note.accidentalOffset, c.accidentalOffset, 1e-5f);
        EXPECT_EQ(note.string, c.string);
    }
}

TEST(EventSection, ALyricKeepsAFaceOfAtMostTheLengthOfAShortText) {
    // Forty characters over the limit. The face is cut to its first MaxShortTextLength characters
    // rather than refused.
    const WideString longFace(MaxShortTextLength + 40, L'f');
    for (const bool older : {false, true}) {
        SCOPED_TRACE(older ? "standing on its own" : "in a font element");
        const auto score = PlacedSection([&](StructuredWriter& writer) {
            WriteChord(writer, 0, 1.0f, [&](StructuredWriter& w) {
                const auto lyrics = w.Nest(Lyrics);
                const auto lyric = w.Nest(LyricElement);
                w.WriteInt(LyricVerse, 0);
                w.WriteWideString(LyricText, L"la");
                {
                    // The inner braces end the point before the face is written, so that the face
                    // belongs to the lyric and not to the point. Target 0 is the chord that
                    // carries the lyric, the first event read.
                    const auto point = w.Nest(PointElement);
                    w.WriteInt(PointTarget, 0);
                }
                if (older) {
                    w.WriteWideString(OldLyricFace, longFace);
                } else {
                    const auto font = w.Nest(Font);
                    w.WriteWideString(FontFaceId, longFace);
                }
            });
        });
        const Chord& chord = *VoiceOf(*score, 0).FirstEvent();
        ASSERT_EQ(chord.lyrics.Count(), 1);
        // An assertion, because the next line dereferences the optional.
        ASSERT_TRUE(chord.lyrics.First()->overrides.face);
        EXPECT_EQ(*chord.lyrics.First()->overrides.face, longFace.substr(0, MaxShortTextLength));
    }
}

TEST(EventSection, ALyricWritesOnlyTheFontPartsItChanges) {
    EventRecord chord;
    chord.notes.emplace_back();
    LyricRecord& lyric = chord.lyrics.emplace_back();
    lyric.verse = 1;
    lyric.text = L"la";
    // The style is the only part set. Face and size stay without a value and have to stay out of
    // the file, so that the lyric goes on following the default for them.
    lyric.overrides.style = FontStyle::Bold;
    MemorySink sink;
    {
        StructuredWriter writer(sink, ContainerKind::Score, ScoreFormatVersion);
        WriteEventRecord(writer, chord);
        EXPECT_TRUE(writer.Close());
    }
    const ByteBuffer bytes = sink.Take();
    MemoryReader source(bytes);
    const StructuredReader reader(source, ContainerKind::Score);
    std::vector<uint16_t> fontParts;
    // The first element under the root is the chord. The loops go down from there through lyrics
    // and lyric to the font, and collect the ids of its children.
    for (const Element& child : *reader.Root().begin()) {
        if (!child.Is(Lyrics)) continue;
        for (const Element& text : child) {
            ASSERT_TRUE(text.Is(LyricElement));
            for (const Element& part : text) {
                if (!part.Is(Font)) continue;
                for (const Element& font : part) fontParts.push_back(font.Id<uint16_t>());
            }
        }
    }
    EXPECT_EQ(fontParts, std::vector<uint16_t>{FontStyleId});
}

TEST(SlurSection, KeepsASlurFromAGraceEventAndOnlyTheDirectionTheUserChose) {
    const auto score = MakeScore(1, 1);
    // The grace note A4 is not in the list that comes back: the first chord is C5, and the grace
    // event is reached through it.
    const std::vector<Chord*> chords = WriteMusic(*score, "g:A4 C5:4 D5 E5");
    AddSlur(*chords[0]->GraceAt(0), *chords[0]);
    // The name of the variable notwithstanding, directionSet is never set on this slur. The
    // direction below therefore counts as worked out by layout, and the copy has to come back as
    // automatic.
    Slur& chosen = AddSlur(*chords[1], *chords[2]);
    chosen.direction = Placement::Below;  // As layout leaves it.
    const auto copy = Reloaded(*score);
    ASSERT_EQ(copy->slurs.size(), 2u);
    const Chord& main = *VoiceOf(*copy, 0).FirstEvent();
    const Slur& fromGrace = copy->slurs.front();
    EXPECT_EQ(fromGrace.first, main.GraceAt(0));
    EXPECT_EQ(fromGrace.last, &main);
    // A slur is listed with the events at both of its ends, so the grace event and its chord each
    // have this one, while the second slur is on neither.
    ASSERT_EQ(main.GraceAt(0)->slurs.size(), 1u);
    EXPECT_EQ(main.slurs.size(), 1u);
    EXPECT_FALSE(copy->slurs.back().directionSet);
    EXPECT_EQ(copy->slurs.back().ChosenDirection(), Placement::Automatic);
}

TEST(SlurSection, KeepsASlurFromOneStaffOfAPartToTheOther) {
    // As an imported piano part has them.
    const auto score = MakeScore(2, 1);
    const std::vector<Chord*> upper = WriteMusic(*score, "C5:4 D5", 0);
    const std::vector<Chord*> lower = WriteMusic(*score, "C3:4 D3", 1);
    AddSlur(*upper[0], *lower[1]);
    AddSlur(*upper[1], *upper[0]);  // Backwards, as only a damaged file has it.
    const auto copy = Reloaded(*score);
    // Only the slur between the staves comes back. The one from the second chord to the first runs
    // against time and is dropped without harm to the other.
    ASSERT_EQ(copy->slurs.size(), 1u);
    const Slur& slur = copy->slurs.front();
    EXPECT_EQ(slur.first, copy->GetVoiceAt(0, 0, 0)->FirstEvent());
    EXPECT_EQ(slur.last, copy->GetVoiceAt(0, 1, 0)->EventAt(1));
}

TEST(SlurSection, LiesAtTheStemsOnlyForTheValueOne) {
    // The stored number is compared with 1, not with 0: a 5 counts as false, although it is not
    // zero.
    for (const auto& [stored, atStems] : {std::pair{0, false}, {1, true}, {5, false}}) {
        SCOPED_TRACE(stored);
        const auto score = PlacedSection(
            [](StructuredWriter& writer) {
                for (const float x : {1.0f, 2.0f}) WriteChord(writer, 0, x);
            },
            [&](StructuredWriter& writer) {
                const auto section = writer.Nest(Slurs);
                const auto slur = writer.Nest(SlurElement);
                // Numbers 0 and 1 are the two chords written in the events section.
                writer.WriteInt(SlurFirst, 0);
                writer.WriteInt(SlurLast, 1);
                writer.WriteInt(SlurAtStems, stored);
            });
        ASSERT_EQ(score->slurs.size(), 1u);
        EXPECT_EQ(score->slurs.front().atStems, atStems);
    }
}

TEST(TupletSection, AttachesOnlyTupletsThatFitTheMusic) {
    struct Ends {
        int first, last;
    };
    struct Case {
        const char* name;
        std::vector<Ends> elements;
        size_t attached;
    };
    // The chords have numbers 0, 1 and 2. A tuplet over the same chords as an earlier one is
    // dropped, but one over 0 to 1 may lie inside one over 0 to 2. A tuplet needs two different
    // ends, and 7 and -1 name no event, so those elements attach nothing.
    const Case cases[] = {
        {"one over three chords", {{0, 2}}, 1},
        {"a second over the same chords", {{0, 2}, {0, 2}}, 1},
        {"one chord at both ends", {{1, 1}}, 0},
        {"an end that names nothing", {{0, 7}, {-1, 2}}, 0},
        {"an inner one after the outer", {{0, 2}, {0, 1}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto score = PlacedSection(
            [](StructuredWriter& writer) {
                for (const float x : {1.0f, 2.0f, 3.0f}) WriteChord(writer, 0, x);
            },
            [&](StructuredWriter& writer) {
                const auto section = writer.Nest(Tuplets);
                for (const Ends& element : c.elements) {
                    const auto tuplet = writer.Nest(TupletElement);
                    writer.WriteInt(TupletFirst, element.first);
                    writer.WriteInt(TupletLast, element.last);
                }
            });
        EXPECT_EQ(VoiceOf(*score, 0).tuplets.size(), c.attached);
    }
}

TEST(TupletSection, TakesAModeFromTheFileOnlyWhenTheUserChoseIt) {
    const auto score = PlacedSection(
        [](StructuredWriter& writer) {
            for (const float x : {1.0f, 2.0f, 3.0f}) WriteChord(writer, 0, x);
        },
        [](StructuredWriter& writer) {
            const auto section = writer.Nest(Tuplets);
            const auto tuplet = writer.Nest(TupletElement);
            writer.WriteInt(TupletFirst, 0);
            writer.WriteInt(TupletLast, 2);
            // The file holds a value for number, bracket and placement alike. With 2 as the value
            // of the overrides, only the number mode counts as chosen.
            writer.WriteInt(TupletNumberId, 2);
            writer.WriteInt(TupletBracketId, 0);
            writer.WriteInt(TupletPlacement, 1);
            writer.WriteInt(TupletOverridesId, 2);
        });
    ASSERT_EQ(VoiceOf(*score, 0).tuplets.size(), 1u);
    const Tuplet& tuplet = VoiceOf(*score, 0).tuplets.front();
    EXPECT_EQ(tuplet.numberMode, TupletNumber::Ratio);
    EXPECT_TRUE(tuplet.numberModeSet);
    // The bracket and the placement have sound values, but their flags stay false, so they do not
    // count as choices of the user.
    EXPECT_EQ(tuplet.bracketMode, TupletBracket::Square);
    EXPECT_FALSE(tuplet.bracketModeSet);
    EXPECT_EQ(tuplet.placement, Placement::Above);
    EXPECT_FALSE(tuplet.placementSet);
}

TEST(NoteLinkSections, JoinTheSameNotesByTheirIndexAndLeaveGraceNotesOut) {
    const auto score = MakeScore(1, 1);
    const std::vector<Chord*> chords = WriteMusic(*score, "g:A4 C4+E4:4 G4 A4");
    // Leaves from the second note of the two-note chord. The index has to be stored with the link,
    // or the copy would start at the first note, C4.
    score->NewLink(LinkKind::StraightGlissando).Attach(*chords[0]->notes.At(1), *chords[1]->notes.At(0));
    // This link starts at a grace note, and links that do so are not kept, which is why one link
    // is expected below although both of its events are.
    score->NewLink(LinkKind::Portamento).Attach(chords[0]->GraceAt(0)->notes.front(), chords[0]->notes.front());
    StringArticulationGroup& hammer = score->NewStringArticulation(StringArticulationKind::HammerOn, true);
    hammer.Attach(chords[1]->notes.front(), chords[2]->notes.front());
    hammer.direction = Placement::Above;  // As layout leaves it.
    const auto copy = Reloaded(*score);
    const Voice& voice = VoiceOf(*copy, 0);
    // Asserted before front is used. The copied ends are compared as pointers into the copy, so a
    // link that still pointed at notes of the source would fail.
    ASSERT_EQ(copy->links.size(), 1u);
    const Link& link = copy->links.front();
    EXPECT_EQ(link.kind, LinkKind::StraightGlissando);
    EXPECT_EQ(link.from, voice.EventAt(0)->notes.At(1));
    EXPECT_EQ(link.to, voice.EventAt(1)->notes.At(0));
    ASSERT_EQ(copy->stringArticulations.size(), 1u);
    const StringArticulationGroup& group = copy->stringArticulations.front();
    EXPECT_EQ(group.from, &voice.EventAt(1)->notes.front());
    EXPECT_TRUE(group.showSymbol);
    // The flag stays false because only the direction was filled in above, so the copy is free to
    // have it worked out again.
    EXPECT_FALSE(group.directionSet);
}

TEST(NoteLinkSections, ALinkOfAnUnknownKindIsNotMade) {
    const auto score = PlacedSection(
        [](StructuredWriter& writer) {
            for (const float x : {1.0f, 2.0f}) WriteChord(writer, 0, x);
        },
        [](StructuredWriter& writer) {
            const auto section = writer.Nest(Links);
            // Both links join the same two notes and differ only in kind. Kind 3 is unknown and
            // gives no link, and it does not stop the portamento of kind 2 that follows it.
            for (const int kind : {3, 2}) {
                const auto link = writer.Nest(LinkElement);
                writer.WriteInt(LinkKindId, kind);
                writer.WriteInt(LinkFromEvent, 0);
                writer.WriteInt(LinkToEvent, 1);
                writer.WriteInt(LinkFromNote, 0);
                writer.WriteInt(LinkToNote, 0);
            }
        });
    ASSERT_EQ(score->links.size(), 1u);
    EXPECT_EQ(score->links.front().kind, LinkKind::Portamento);
}

TEST(StaffMeasureMarkings, ReadWithTheirDefaultsAndOnlyWhereTheyCanStand) {
    const auto score =
        PlacedSection([](StructuredWriter& writer) { WriteChord(writer, 0, 1.0f); },
                      [](StructuredWriter& writer) {
                          {
                              const auto section = writer.Nest(Texts);
                              // The score has a single measure, number 0, so the third text has
                              // nowhere to stand and is dropped. The other two are kept although
                              // event 5 does not exist; they only lose their target.
                              for (const auto& [text, measure] : {std::pair{L"a", 0}, {L"b", 0}, {L"buiten", 1}}) {
                                  const auto element = writer.Nest(TextElement);
                                  writer.WriteInt(TextStaff, 0);
                                  writer.WriteInt(TextMeasure, measure);
                                  writer.WriteWideString(TextString, text);
                                  writer.WriteInt(TextTarget, 5);  // Beyond the events read.
                              }
                          }
                          {
                              const auto section = writer.Nest(Dynamics);
                              // Kind 13 is unknown and the second dynamic has no kind, so only 4
                              // gives a dynamic, the mf.
                              for (const std::optional<int> kind : {std::optional{13}, {}, {4}}) {
                                  const auto element = writer.Nest(DynamicElement);
                                  writer.WriteInt(DynamicStaff, 0);
                                  writer.WriteInt(DynamicMeasure, 0);
                                  if (kind) writer.WriteInt(DynamicKindId, *kind);
                              }
                          }
                          // Needs no braces, as the end of the lambda closes the last section. The
                          // symbol gets no more than its cell, so that its defaults can be
                          // checked.
                          const auto section = writer.Nest(ChordSymbols);
                          const auto element = writer.Nest(ChordSymbolElement);
                          writer.WriteInt(ChordSymbolStaff, 0);
                          writer.WriteInt(ChordSymbolMeasure, 0);
                      });
    const StaffMeasure& cell = *score->GetMeasure(0)->GetStaffMeasure(0);
    // Each goes in at the head, so the file's order turns round.
    ASSERT_EQ(cell.texts.size(), 2u);
    EXPECT_EQ(cell.texts.front().text, L"b");
    // The last in the list is the text that was read first, "a". No font was written for it, so it
    // has the default style and the size that the score sets for texts.
    const StaffText& text = cell.texts.back();
    EXPECT_EQ(text.font.style, FontStyle::Italic);
    EXPECT_EQ(text.font.size, score->textDefault);
    EXPECT_EQ(text.target, nullptr);
    ASSERT_EQ(cell.dynamics.size(), 1u);
    EXPECT_EQ(cell.dynamics.front().kind, DynamicKind::Mf);
    ASSERT_EQ(cell.chordSymbols.size(), 1u);
    EXPECT_EQ(cell.chordSymbols.front().font, DefaultTextFont(0.4f));
}

void WriteOctaveLine(StructuredWriter& writer, int firstMeasure, int lastMeasure) {
    const auto line = writer.Nest(OctaveLine);
    const auto positions = writer.Nest(Positions);
    // The first entry is the start of the line and the second its end. Neither has a point, so the
    // line also has to take its default height.
    for (const int measure : {firstMeasure, lastMeasure}) {
        const auto entry = writer.Nest(PositionEntry);
        writer.WriteInt(PositionMeasure, measure);
        writer.WriteInt(PositionStaff, 0);
    }
}

TEST(RangeMarkingSections, AnOctaveLineReadLaterWinsOverOneItOverlaps) {
    struct Case {
        const char* name;
        std::pair<int, int> earlier, later;
        size_t lines;
    };
    // Where two lines overlap, the earlier gives way. Enclosed by the later one it disappears,
    // leaving 1. A line over 0 to 3 with a later one over 1 to 2 is split into what remains in
    // measure 0 and in measure 3, which with the later one makes 3.
    const Case cases[] = {
        {"the later one encloses the earlier", {1, 1}, {0, 3}, 1},
        {"the earlier one encloses the later", {0, 3}, {1, 2}, 3},
        {"apart", {0, 0}, {2, 3}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto score = MakeScore(1, 4);
        ReadAndPlace(Container([&](StructuredWriter& writer) {
                         const auto section = writer.Nest(OctaveLines);
                         WriteOctaveLine(writer, c.earlier.first, c.earlier.second);
                         WriteOctaveLine(writer, c.later.first, c.later.second);
                     }),
                     *score);
        const auto& lines = score->rangeMarkings[RangeKind::OctaveLine];
        EXPECT_EQ(lines.size(), c.lines);
        // Searches for the later line by its measures, since the count alone would not show which
        // of the two was cut.
        const bool laterKept = std::ranges::any_of(lines, [&](const RangeMarking& line) {
            return line.Start().staffMeasure->MeasureIndex() == c.later.first &&
                   line.End().staffMeasure->MeasureIndex() == c.later.second;
        });
        EXPECT_TRUE(laterKept);
        for (const RangeMarking& line : lines) EXPECT_EQ(line.Start().y, 0.0f);
    }
}

TEST(RangeMarkingSections, AHairpinTakesItsFirstAndLastAnchorBelowTheStaff) {
    auto score = MakeScore(1, 4);
    ReadAndPlace(Container([](StructuredWriter& writer) {
                     const auto section = writer.Nest(Hairpins);
                     const auto hairpin = writer.Nest(HairpinElement);
                     const auto anchors = writer.Nest(HairpinAnchors);
                     // Three anchors with openings 0, 0.5 and 1. A hairpin keeps two ends, so the
                     // middle anchor is passed over and the end is the third, in measure 2 with
                     // opening 1.
                     for (const int measure : {0, 1, 2}) {
                         const auto anchor = writer.Nest(HairpinAnchor);
                         writer.WriteInt(HairpinStaff, 0);
                         writer.WriteInt(HairpinMeasure, measure);
                         writer.WriteFloat(HairpinOpening, 0.5f * measure);
                     }
                 }),
                 *score);
    const auto& hairpins = score->rangeMarkings[RangeKind::Hairpin];
    ASSERT_EQ(hairpins.size(), 1u);
    const RangeMarking& hairpin = hairpins.front();
    EXPECT_EQ(hairpin.Start().staffMeasure->MeasureIndex(), 0);
    EXPECT_EQ(hairpin.End().staffMeasure->MeasureIndex(), 2);
    EXPECT_EQ(hairpin.End().opening, 1.0f);
    // No height was written for the anchors, so this is the default for a hairpin, whereas an
    // octave line starts from 0.
    EXPECT_EQ(hairpin.Start().y, 2.0f);
}

// Each end names an event by its number among those read; a number that names none leaves the end where it was stored.
TEST(RangeMarkingSections, AHairpinEndHoldsOnlyToAnEventThatWasRead) {
    struct Case {
        const char* name;
        std::optional<int> start, end;
        int startEvent, endEvent;  // -1 for none.
    };
    // Two events are read, numbers 0 and 1.
    const Case cases[] = {
        {"no number", std::nullopt, 1, -1, 1},
        {"the last number, and one past it", 1, 2, 1, -1},
        {"a negative number", -1, 0, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto score = MakeScore(1, 1);
        ReadAndPlace(Container([&](StructuredWriter& writer) {
                         {
                             const auto section = writer.Nest(Events);
                             WriteChord(writer, 0, 1.0f);
                             WriteChord(writer, 0, 3.0f);
                         }
                         const auto section = writer.Nest(Hairpins);
                         const auto hairpin = writer.Nest(HairpinElement);
                         const auto anchors = writer.Nest(HairpinAnchors);
                         // Each end has its own optional number and its own x. The x values 0.5
                         // and 2.5 differ from those of the chords, 1 and 3, so the checks below
                         // can see whether an end was moved.
                         for (const auto& [target, x] : {std::pair(c.start, 0.5f), std::pair(c.end, 2.5f)}) {
                             const auto anchor = writer.Nest(HairpinAnchor);
                             writer.WriteInt(HairpinStaff, 0);
                             writer.WriteInt(HairpinMeasure, 0);
                             writer.WriteFloat(HairpinX, x);
                             if (target) writer.WriteInt(HairpinTarget, *target);
                         }
                     }),
                     *score);
        const Voice& voice = score->GetStaffMeasureAt(0, 0)->voices[0];
        ASSERT_EQ(voice.EventCount(), 2);
        // Turns the expected number into the event itself, with a null pointer for -1, so that
        // both outcomes are checked by the same comparison.
        const auto eventAt = [&](int number) -> const Event* { return number < 0 ? nullptr : voice.EventAt(number); };
        ASSERT_EQ(score->rangeMarkings[RangeKind::Hairpin].size(), 1u);
        const RangeMarking& hairpin = score->rangeMarkings[RangeKind::Hairpin].front();
        EXPECT_EQ(hairpin.Start().target, eventAt(c.startEvent));
        EXPECT_EQ(hairpin.End().target, eventAt(c.endEvent));
        // Holding to an event does not change the stored x: in the first case the end names the
        // chord at 3 and is still at 2.5.
        EXPECT_EQ(hairpin.Start().x, 0.5f);
        EXPECT_EQ(hairpin.End().x, 2.5f);
    }
}

TEST(SimileSection, TakesAMarkOnlyWhereNoEarlierOneCoversItsMeasures) {
    struct Mark {
        int kind, measure;
    };
    struct Case {
        const char* name;
        std::vector<Mark> marks;
        std::vector<int> marked;  // The measures whose staff-measure starts or is covered by a mark.
    };
    // Kind 1 covers one measure and kind 2 covers two. A double mark at 0 would reach into measure
    // 1, which is already taken, so it is refused whole and measure 0 stays free as well. A double
    // mark at 2 would need measure 3, and the score ends at 2. Order counts: the mark that is read
    // first wins.
    const Case cases[] = {
        {"adjacent single ones", {{1, 1}, {1, 0}}, {0, 1}},
        {"a double one over an earlier single one", {{1, 1}, {2, 0}}, {1}},
        {"a double one past the last measure", {{2, 2}}, {}},
        {"a kind that repeats nothing", {{0, 0}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto score = MakeScore(1, 3);
        ReadAndPlace(Container([&](StructuredWriter& writer) {
                         const auto section = writer.Nest(SimileMarks);
                         for (const Mark& mark : c.marks) {
                             const auto element = writer.Nest(SimileElement);
                             writer.WriteInt(SimileKindId, mark.kind);
                             writer.WriteInt(SimileStaff, 0);
                             writer.WriteInt(SimileMeasure, mark.measure);
                         }
                     }),
                     *score);
        std::vector<int> marked;
        for (int measure = 0; measure < score->MeasureCount(); ++measure) {
            // Asks each measure in turn, so a mark that was wrongly accepted shows up whether it
            // starts in that measure or only covers it.
            if (score->GetMeasure(measure)->GetStaffMeasure(0)->GetSimileMark()) marked.push_back(measure);
        }
        EXPECT_EQ(marked, c.marked);
    }
}

void WritePosition(StructuredWriter& writer, int staff, std::optional<int> target = {}) {
    const auto positions = writer.Nest(Positions);
    const auto entry = writer.Nest(PositionEntry);
    {
        // The braces end the point here, because measure and staff belong to the entry around it.
        // The point is written even without a target.
        const auto point = writer.Nest(PointElement);
        if (target) writer.WriteInt(PointTarget, *target);
    }
    writer.WriteInt(PositionMeasure, 0);
    writer.WriteInt(PositionStaff, staff);
}

TEST(MeasureMarkingSections, ReadOnlySoundMarkingsAndHangTempoChangesOnTheFirstStaff) {
    auto score = MakeScore(3, 1);
    ReadAndPlace(Container([](StructuredWriter& writer) {
                     {
                         const auto section = writer.Nest(Events);
                         // The only event, number 0, stands on staff 2. The tempo change below
                         // names it and gives the same staff.
                         const auto chord = writer.Nest(ChordElement);
                         writer.WriteInt(StaffId, 2);
                         writer.WriteInt(MeasureId, 0);
                         WriteNotes(writer);
                     }
                     {
                         const auto section = writer.Nest(TempoChanges);
                         const auto change = writer.Nest(TempoChangeElement);
                         // Because the text is missing, the rest is not used either: text,
                         // relative and value come together from the defaults of kind 5, in place
                         // of the false and the 50 written here.
                         writer.WriteInt(TempoKind, 5);
                         writer.WriteBool(TempoRelative, false);
                         writer.WriteInt(TempoValue, 50);  // Without a text of its own.
                         WritePosition(writer, 2, 0);
                     }
                     {
                         const auto section = writer.Nest(HandbellMarks);
                         // One kind that is unknown and one that is absent. Neither leaves a mark,
                         // although the position is sound.
                         for (const std::optional<int> kind : {std::optional{15}, {}}) {
                             const auto mark = writer.Nest(HandbellElement);
                             if (kind) writer.WriteInt(HandbellKindId, *kind);
                             WritePosition(writer, 0);
                         }
                     }
                     const auto section = writer.Nest(MeasureSpans);
                     // The first span has no passes and the second ends before it starts, so only
                     // the third, over measure 0 with one pass, is kept.
                     for (const auto& [first, last, passes] : {std::tuple{0, 0, 0}, {1, 0, 1}, {0, 0, 1}}) {
                         const auto span = writer.Nest(SpanElement);
                         writer.WriteInt(SpanFirst, first);
                         writer.WriteInt(SpanLast, last);
                         writer.WriteInt(SpanPasses, passes);
                     }
                 }),
                 *score);
    const Measure& measure = *score->GetMeasure(0);
    ASSERT_EQ(measure.tempoChanges.size(), 1u);
    const TempoChange& change = measure.tempoChanges.front();
    const TempoChangeText usual = TempoChangeText::ForKind(static_cast<TempoChangeKind>(5));
    EXPECT_EQ(change.text, usual.text);
    EXPECT_EQ(change.relative, usual.relative);
    EXPECT_EQ(change.value, usual.value);
    // The change goes to the first staff although the file says staff 2, and with that it lets go
    // of the chord it named on the other staff.
    EXPECT_EQ(change.owner, measure.GetStaffMeasure(0));
    EXPECT_EQ(change.target, nullptr);
    EXPECT_TRUE(measure.GetStaffMeasure(0)->handbellMarks.empty());
    EXPECT_EQ(score->measureSpans.size(), 1u);
}

TEST(EventSection, NumbersByMeasureStaffVoiceAndThenTheGraceChain) {
    const auto score = MakeScore(1, 2);
    AddStaff(*score, StaffType::Numbered, 1);
    // Voice 1 is written before voice 0, so that numbers given in the order of creation would
    // differ from the expected ones.
    WriteMusic(*score, "C4:4 | D4", 0, 1);
    WriteMusic(*score, "E4:4 g:A4 g:B4 F4 | G4", 0, 0);
    WriteMusic(*score, "C5:4 | D5", 1, 0);
    const StaffClipboardBlock block = CollectBlock(*score);
    struct Expected {
        int staff, measure, voice;
        EventId element;
    };
    // Measure 0 comes first: E4 and F4 are 0 and 1, the grace events B4 and A4 of F4 are 2 and 3,
    // C4 in voice 1 is 4, and C5 on the second staff is 5. Measure 1 follows with G4, D4 and D5 as
    // 6, 7 and 8. Grace events wait until the chords of their voice in that measure are numbered.
    const std::vector<Expected> expected = {
        {0, 0, 0, EventId::Chord}, {0, 0, 0, EventId::Chord}, {0, 0, 0, EventId::Grace},
        {0, 0, 0, EventId::Grace}, {0, 0, 1, EventId::Chord}, {1, 0, 0, EventId::Chord},
        {0, 1, 0, EventId::Chord}, {0, 1, 1, EventId::Chord}, {1, 1, 0, EventId::Chord},
    };
    ASSERT_EQ(block.events.size(), expected.size());
    for (size_t number = 0; number < expected.size(); ++number) {
        SCOPED_TRACE(number);
        const EventRecord& record = block.events[number];
        EXPECT_EQ(record.element, expected[number].element);
        // A grace record finds its place through the event it hangs on, so cell and voice are
        // compared for chords only.
        if (record.IsChord()) {
            EXPECT_EQ(record.cell.staff, expected[number].staff);
            EXPECT_EQ(record.cell.measure, expected[number].measure);
            EXPECT_EQ(record.voice, expected[number].voice);
        }
    }
    // The nearest grace event hangs on its chord, the farther one on the nearest.
    EXPECT_EQ(block.events[2].hangsOn, 1);
    // Number 3 is A4, written first and farthest from F4, and it reaches the chord through B4.
    // Reading relies on this order: the event named by hangsOn has a lower number.
    EXPECT_EQ(block.events[3].hangsOn, 2);
    // On a one-line staff the events are written as placed below, whatever they hold.
    EXPECT_EQ(block.events[5].beamDirection, StemDirection::Down);
    // The chord F4 stands on an ordinary staff and keeps its automatic direction, so the fixed one
    // above comes from the type of the staff.
    EXPECT_EQ(block.events[1].beamDirection, StemDirection::Automatic);
}

}  // namespace
}  // namespace varnelo
