#include "interchange/musicxml/note_reading.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

#include "vesk/core/format.h"

namespace varnelo::musicxml {
namespace {

/// The fields that a case looks at, as text: kind, value, voice, accidental, notehead, articulations, tremolo and
/// ornament. A note that cannot be written has the value "-".
ByteString Summary(std::wstring_view content, double divisions = 1) {
    const XmlDocument document = ParseXmlDocument(Format(L"<note>%s</note>", content));
    const MusicXmlNote note = ReadMusicXmlNote(document.root.children.front(), divisions);
    ByteString text = Format("k%d ", note.kind);
    text += note.value ? Format("d%d.%d", note.value->code, note.value->dots) : ByteString("-");
    text += Format(" v%d a%d n%d", note.voice, note.accidental, note.notehead);
    for (const ArticulationKind kind : note.articulations) text += Format(" art%d", kind);
    if (note.tremolo != TremoloKind::None) text += Format(" trem%d", note.tremolo);
    if (note.ornament != Ornament::None) text += Format(" orn%d", note.ornament);
    return text;
}

constexpr std::wstring_view C4 = L"<pitch><step>C</step><octave>4</octave></pitch>";

TEST(MusicXmlNoteReading, ReadsEachChildByItsTable) {
    const struct {
        std::wstring_view content;
        double divisions;
        std::string_view expected;
    } Cases[]{
        // A rest wins over a chord; voice 1 is the first slot.
        {L"<rest/><chord/><duration>4</duration><voice>1</voice><type>quarter</type>", 4, "k1 d2.0 v0 a3 n0"},
        // Without a type the value comes from the duration, but only written dots count.
        {L"<pitch><step>C</step><octave>4</octave></pitch><duration>3</duration>", 2, "k0 d2.0 v0 a3 n0"},
        {L"<pitch><step>C</step><octave>4</octave></pitch><duration>3</duration><dot/>", 2, "k0 d2.1 v0 a3 n0"},
        {L"<pitch><step>C</step><octave>4</octave></pitch><type>eighth</type><dot/><dot/><dot/><dot/>", 1,
         "k0 d3.3 v0 a3 n0"},
        {L"<pitch><step>C</step><octave>4</octave></pitch><type>breve</type><duration>0</duration>", 1,
         "k0 - v0 a3 n0"},
        // Voices beyond four fold onto the slots; none, zero, below zero and words go to the first.
        {L"<grace/><type>16th</type><voice>8</voice>", 1, "k2 d4.0 v3 a3 n0"},
        {L"<chord/><type>16th</type><voice>9</voice>", 1, "k3 d4.0 v0 a3 n0"},
        {L"<type>16th</type><voice>0</voice>", 1, "k0 d4.0 v0 a3 n0"},
        {L"<type>16th</type><voice>-3</voice>", 1, "k0 d4.0 v0 a3 n0"},
        {L"<type>16th</type><voice>twee</voice>", 1, "k0 d4.0 v0 a3 n0"},
        {L"<type>half</type><accidental>double-sharp</accidental><notehead>inverted triangle</notehead>", 1,
         "k0 d1.0 v0 a4 n4"},
        {L"<type>half</type><accidental>flat-flat</accidental><notehead>slash</notehead>", 1, "k0 d1.0 v0 a5 n0"},
        {L"<type>half</type><accidental>quarter-sharp</accidental><notehead>x</notehead>", 1, "k0 d1.0 v0 a3 n1"},
        // A detached legato is a tenuto and a staccato; the technical marks follow.
        {L"<type>whole</type><notations><articulations><detached-legato/><accent/></articulations><technical>"
         L"<down-bow/><stopped/><harmonic><natural/></harmonic></technical></notations>",
         1, "k0 d0.0 v0 a3 n0 art3 art5 art1 art12 art7 art10"},
        // The same marks in another order of the file come in the same order.
        {L"<type>whole</type><notations><fermata/><technical><down-bow/></technical><articulations><accent/>"
         L"</articulations></notations>",
         1, "k0 d0.0 v0 a3 n0 art3 art12 art6"},
        // Tremolo marks stop at four; one without a type is no tremolo.
        {L"<type>whole</type><notations><ornaments><tremolo type='single'>6</tremolo></ornaments></notations>", 1,
         "k0 d0.0 v0 a3 n0 trem4"},
        {L"<type>whole</type><notations><ornaments><tremolo type='start'>2</tremolo></ornaments></notations>", 1,
         "k0 d0.0 v0 a3 n0 trem11"},
        {L"<type>whole</type><notations><ornaments><tremolo>3</tremolo></ornaments></notations>", 1,
         "k0 d0.0 v0 a3 n0"},
        // The first ornament of the list wins; a slashed turn is an inverted one.
        {L"<type>whole</type><notations><ornaments><mordent/><trill-mark/></ornaments></notations>", 1,
         "k0 d0.0 v0 a3 n0 orn2"},
        {L"<type>whole</type><notations><ornaments><turn slash='yes'/></ornaments></notations>", 1,
         "k0 d0.0 v0 a3 n0 orn6"},
    };
    for (const auto& [content, divisions, expected] : Cases) {
        EXPECT_EQ(Summary(content, divisions), expected) << WideToUtf8(content);
    }
}

TEST(MusicXmlNoteReading, ReadsTheStaffPositionAndTheCountedChildren) {
    const XmlDocument document = ParseXmlDocument(
        Format(L"<note>%s<type>quarter</type><staff>2</staff><notations><slur type='start' number='1'/>"
               L"<slur type='stop' number='3' placement='below'/><tuplet type='start' number='0'/>"
               L"<tuplet/></notations><time-modification><actual-notes>3</actual-notes></time-modification>"
               L"<voice>6</voice><instrument id='P1-I5'/><lyric number='2'><syllabic>begin</syllabic>"
               L"<text>la</text><extend/></lyric></note>",
               C4));
    const MusicXmlNote note = ReadMusicXmlNote(document.root.children.front(), 1);
    ASSERT_TRUE(note.step);
    EXPECT_EQ(*note.step, 35);
    EXPECT_EQ(note.staff, 1);
    ASSERT_EQ(note.slurs.size(), 2u);
    EXPECT_EQ(note.slurs[0].type, TypeCode::Start);
    EXPECT_EQ(note.slurs[1].number, 3);
    // Only a slur's start says where it goes.
    EXPECT_EQ(note.slurs[1].placement, Placement::Automatic);
    EXPECT_EQ(note.voice, 1);
    EXPECT_EQ(note.voiceNumber, 6);
    EXPECT_EQ(note.midiPitch, 60);
    // A tuplet without a type stops; one numbered 0 is not taken.
    ASSERT_EQ(note.tuplets.size(), 1u);
    EXPECT_FALSE(note.tuplets[0].starts);
    EXPECT_EQ(note.instrumentId, L"P1-I5");
    ASSERT_EQ(note.lyrics.size(), 1u);
    EXPECT_EQ(note.lyrics[0].number, 2);
    EXPECT_EQ(note.lyrics[0].syllabic, Syllabic::Begin);
    EXPECT_EQ(note.lyrics[0].extend, TypeCode::Other);
}

// Read as the format means them: a middle note of a tie chain stops one tie and starts the next, a slur without a
// number is number 1, and any slash attribute slashes a grace note. Every "notations" is read.
TEST(MusicXmlNoteReading, ContinuesTieChainsAndTakesTheFormatsDefaults) {
    const struct {
        std::wstring_view content;
        bool tieStart;
        bool graceSlash;
        size_t slurs;
    } Cases[]{
        {L"<notations><tied type='stop'/><tied type='start'/></notations>", true, false, 0},
        {L"<notations><tied type='stop'/></notations>", false, false, 0},
        // A continued slur is kept, though only its start and stop make it.
        {L"<notations><tied/><slur type='start'/><slur type='continue'/><slur type='over'/></notations>", false, false,
         2},
        {L"<grace slash='no'/>", false, true, 0},
        {L"<grace slash='yes'/>", false, true, 0},
        {L"<grace/>", false, false, 0},
        {L"<notations><slur type='start'/></notations><notations><tied type='start'/><slur type='stop'/></notations>",
         true, false, 2},
    };
    for (const auto& [content, tieStart, graceSlash, slurs] : Cases) {
        const XmlDocument document = ParseXmlDocument(Format(L"<note>%s%s<type>quarter</type></note>", content, C4));
        const MusicXmlNote note = ReadMusicXmlNote(document.root.children.front(), 1);
        EXPECT_EQ(note.tieStart, tieStart) << WideToUtf8(content);
        EXPECT_EQ(note.graceSlash, graceSlash) << WideToUtf8(content);
        ASSERT_EQ(note.slurs.size(), slurs) << WideToUtf8(content);
        if (slurs > 0) {
            EXPECT_EQ(note.slurs.front().number, 1);
        }
    }
}

// A tuplet is taken when its own counts or the note's time modification say how many notes it holds; the bracket is
// what the first tuplet of the notations asks.
TEST(MusicXmlNoteReading, TakesTupletsThatCountTheirNotes) {
    const struct {
        std::wstring_view content;
        std::vector<int> numbers;
        bool bracket;
    } Cases[]{
        {L"<notations><tuplet type='start'/></notations>", {}, false},
        {L"<notations><tuplet type='start' bracket='yes'><tuplet-actual><tuplet-number>5</tuplet-number>"
         L"</tuplet-actual></tuplet><tuplet type='stop' number='2'/></notations>",
         {1},
         true},
        {L"<time-modification><actual-notes>3</actual-notes><normal-notes>2</normal-notes></time-modification>"
         L"<notations><tuplet type='start' number='2' bracket='no'/><tuplet type='stop' bracket='yes'/>"
         L"<tuplet type='continue'/></notations>",
         {2, 1},
         false},
        {L"<time-modification><actual-notes>0</actual-notes></time-modification><notations><tuplet/></notations>",
         {},
         false},
    };
    for (const auto& [content, numbers, bracket] : Cases) {
        const XmlDocument document = ParseXmlDocument(Format(L"<note>%s%s<type>eighth</type></note>", C4, content));
        const MusicXmlNote note = ReadMusicXmlNote(document.root.children.front(), 1);
        ASSERT_EQ(note.tuplets.size(), numbers.size()) << WideToUtf8(content);
        for (size_t index = 0; index < numbers.size(); ++index) {
            EXPECT_EQ(note.tuplets[index].number, numbers[index]) << WideToUtf8(content);
            EXPECT_EQ(note.tuplets[index].bracket, bracket) << WideToUtf8(content);
        }
    }
}

// The MIDI pitch is that of the written letter and octave alone; a rest still names its instrument and notehead.
TEST(MusicXmlNoteReading, ReadsTheWrittenMidiPitchAndWhatARestNames) {
    const struct {
        std::wstring_view pitch;
        std::optional<int> midiPitch;
    } Cases[]{
        {L"<pitch><step>A</step><alter>1</alter><octave>0</octave></pitch>", 21},
        {L"<pitch><step>B</step><octave>9</octave></pitch>", 131},
        {L"<pitch><step>G</step><octave>10</octave></pitch>", std::nullopt},
        {L"<pitch><step>C</step></pitch>", std::nullopt},
        {L"<pitch><step>H</step><octave>4</octave></pitch>", std::nullopt},
        {L"<unpitched><display-step>E</display-step><display-octave>4</display-octave></unpitched>", std::nullopt},
    };
    for (const auto& [pitch, midiPitch] : Cases) {
        const XmlDocument document = ParseXmlDocument(Format(L"<note>%s<type>quarter</type></note>", pitch));
        EXPECT_EQ(ReadMusicXmlNote(document.root.children.front(), 1).midiPitch, midiPitch) << WideToUtf8(pitch);
    }
    const XmlDocument rest =
        ParseXmlDocument(L"<note><rest/><type>half</type><instrument id='P1-I3'/><notehead>x</notehead></note>");
    const MusicXmlNote note = ReadMusicXmlNote(rest.root.children.front(), 1);
    EXPECT_EQ(note.instrumentId, L"P1-I3");
    EXPECT_EQ(note.notehead, NoteheadGroup::Cross);
    EXPECT_FALSE(note.midiPitch);
    EXPECT_FALSE(note.voiceNumber);
}

// Every lyric is kept with the number the file gives, last first; which of them show is for placement to decide.
TEST(MusicXmlNoteReading, KeepsEveryLyricWithItsNumber) {
    const XmlDocument document = ParseXmlDocument(
        Format(L"<note>%s<type>quarter</type><lyric><text>een</text></lyric><lyric number='21'>"
               L"<syllabic>single</syllabic><extend type='stop'/></lyric><lyric number='1000'><text>ver</text>"
               L"<syllabic>end</syllabic><extend/></lyric><lyric number='3.5'><syllabic>Begin</syllabic>"
               L"<extend type='continue'/></lyric><lyric number='nul'/><lyric number='-2'/></note>",
               C4));
    const MusicXmlNote note = ReadMusicXmlNote(document.root.children.front(), 1);
    std::vector<int> numbers;
    for (const Syllable& syllable : note.lyrics) numbers.push_back(syllable.number);
    EXPECT_EQ(numbers, (std::vector<int>{-2, 0, 3, 1000, 21, 1}));
    EXPECT_EQ(note.lyrics[2].text, L"");
    EXPECT_EQ(note.lyrics[3].text, L"ver");
    const auto codes = [&](size_t index) { return std::pair(note.lyrics[index].syllabic, note.lyrics[index].extend); };
    EXPECT_EQ(codes(2), std::pair(Syllabic::None, TypeCode::Continue));
    EXPECT_EQ(codes(3), std::pair(Syllabic::End, TypeCode::Other));
    EXPECT_EQ(codes(4), std::pair(Syllabic::Single, TypeCode::Stop));
}

}  // namespace
}  // namespace varnelo::musicxml
