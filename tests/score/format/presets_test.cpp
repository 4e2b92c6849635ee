/*
 * Checks the chord presets by working out what they sound, then the files that keep chords and
 * tunings. The preset test takes a chord's name apart with TakePitchClass and the Qualities table,
 * turns its frets into semitones above the root and compares the two as sets. Other tests pin the
 * ids and the order of the presets, so a preset that is added or removed shifts numbers in more
 * than one test. The file tests save into a TempFolder, load again and compare, or look at the
 * stored elements in between.
 */
#include <gtest/gtest.h>

#include <set>

#include "score/format/built_in_chords.h"
#include "score/format/chord_file.h"
#include "score/format/tuning_file.h"
#include "tests/fixtures/vesk/core/temp_folder.h"
#include "vesk/core/file_stream.h"
#include "vesk/core/structured_container.h"

namespace varnelo {
namespace {

using PitchClasses = std::set<int>;

/// Reads a note name from the front of the text.
int TakePitchClass(std::wstring_view& text) {
    // The place of the letter is its number of semitones above C, with the spaces standing for the
    // black keys: E is at 4, F at 5. The text has to begin with one of these seven letters.
    int pitch = std::wstring_view(L"C D EF G A B").find(text[0]);
    text.remove_prefix(1);
    if (text.starts_with(L'#') || text.starts_with(L'b')) {
        // A flat adds 11 instead of taking away 1, so that the sum stays positive and the
        // remainder is right: Bb is 11 + 11 = 22, and 22 % 12 = 10.
        pitch += text[0] == L'#' ? 1 : 11;
        text.remove_prefix(1);
    }
    return pitch % 12;
}

// Neither set lists the root, because the test adds it to every chord. A pitch that is in neither
// set, and is not the root or the named bass, fails the chord.
struct Quality {
    PitchClasses needed;
    // May sound or be left out: a plain major chord needs its third, 4, but can do without its
    // fifth, 7.
    PitchClasses optional;
};

/// In semitones above the root, by what follows the root in a name.
const StringMap<Quality> Qualities{
    {L"", {{4}, {7}}},
    {L"maj", {{4, 7}}},
    {L"m", {{3, 7}}},
    {L"4", {{5, 7}}},
    {L"sus", {{5, 7}}},
    {L"sus4", {{5, 7}}},
    {L"sus2", {{2, 7}}},
    {L"sus9", {{2, 7}}},
    {L"5", {{7}}},
    {L"+", {{4, 8}}},
    {L"dim", {{3, 6}}},
    {L"6", {{4, 9}, {7}}},
    {L"m6", {{3, 9}, {7}}},
    {L"6(sus4)", {{5, 9}, {7}}},
    {L"7", {{4, 10}, {7}}},
    {L"m7", {{3, 10}, {7}}},
    {L"maj7", {{4, 11}, {7}}},
    {L"7+", {{4, 8, 10}}},
    {L"7(5b)", {{4, 6, 10}}},
    {L"m7b5", {{3, 6, 10}}},
    {L"m7-5", {{3, 6, 10}}},
    {L"7sus2", {{2, 10}, {7}}},
    {L"7sus4", {{5, 10}, {7}}},
    {L"7(sus4)", {{5, 10}, {7}}},
    {L"m7sus4", {{5, 10}, {3, 7}}},
    {L"m(sus4)", {{3, 5}, {7}}},
    {L"msus9", {{2, 3}, {7}}},
    {L"m(7#)", {{3, 11}, {7}}},
    {L"m#7", {{3, 11}, {7}}},
    {L"m(maj7)", {{3, 11}, {7}}},
    {L"mmaj7", {{3, 11}, {7}}},
    {L"maj7(+5)", {{4, 8, 11}}},
    {L"maj7sus4", {{5, 11}, {7}}},
    {L"9", {{2, 4, 10}, {7}}},
    {L"m9", {{2, 3, 10}, {7}}},
    {L"maj9", {{2, 4, 11}, {7}}},
    {L"7#9", {{3, 4, 10}, {7}}},
    {L"7(9+)", {{3, 4, 10}, {7}}},
    {L"7(b9)", {{1, 4, 10}, {7}}},
    {L"(add9)", {{2, 4}, {7}}},
    {L"add2", {{2}, {4, 7}}},
    {L"m(add9)", {{2, 3}, {7}}},
    {L"addG", {{2, 4}, {7}}},
    {L"addE", {{4, 5}, {7}}},
    {L"(addE)", {{4, 5}, {7}}},
    {L"9add6", {{2, 4, 9, 10}}},
    {L"9(11)", {{2, 5, 10}, {4, 7}}},
    {L"11", {{5, 10}, {2, 4, 7}}},
    {L"m11", {{3, 5, 10}, {2, 7}}},
    {L"13", {{4, 9, 10}, {2, 7}}},
    {L"11/13", {{5, 9, 10}, {2, 4, 7}}},
};

TEST(BuiltInChords, SoundTheirNamesAndFitTheirGrids) {
    constexpr int GridRows = 5;
    // Open strings as MIDI note numbers, in the order of the chord's frets. The string count alone
    // decides which of the two tunings applies.
    const std::vector<int> guitar{40, 45, 50, 55, 59, 64};
    const std::vector<int> ukulele{67, 60, 64, 69};
    ASSERT_EQ(BuiltInChords().size(), 232u);
    for (const ChordSymbolData& chord : BuiltInChords()) {
        SCOPED_TRACE(WideToUtf8(chord.name));
        std::wstring_view rest = chord.name;
        const int root = TakePitchClass(rest);
        std::vector<int> sounding;
        for (int string = 0; string < chord.stringCount; ++string) {
            const int fret = chord.frets[string];
            // A negative fret is a string that is not played. For A, with root 9, the frets 0 2 2
            // 2 0 on the upper five strings give 0, 7, 0, 4 and 7.
            if (fret >= 0) sounding.push_back(((chord.stringCount == 6 ? guitar : ukulele)[string] + fret - root) % 12);
            // Open and unplayed strings lie outside the grid. A fretted one has to fall on its
            // five rows, so a baseFret of 3 allows frets 3 to 7.
            EXPECT_TRUE(fret <= 0 || (fret >= chord.baseFret && fret < chord.baseFret + GridRows));
        }
        PitchClasses allowed{0};
        // The whole remainder is tried first, because a slash can belong to the quality, as in
        // 11/13. Otherwise the part before the slash is the quality and the bass stays in rest:
        // m/G gives m and leaves G. Taking the whole remainder empties rest, which skips the bass
        // check.
        const Quality quality =
            Qualities.at(WideString(Qualities.contains(rest) ? std::exchange(rest, {}) : NextToken(rest, L'/')));
        if (!rest.empty()) {
            // The sounds are counted from the root, so the root is added back before the
            // comparison with the bass, which is read as a pitch of its own.
            EXPECT_EQ((sounding[0] + root) % 12, TakePitchClass(rest)) << "the bass";
            allowed.insert(sounding[0]);
        }
        allowed.insert(quality.needed.begin(), quality.needed.end());
        const PitchClasses played(sounding.begin(), sounding.end());
        // At this point the set holds just what must sound: root, bass and needed pitches. The
        // optional ones may join only after this check. Both ranges have to be sorted for
        // includes, which std::set sees to.
        EXPECT_TRUE(std::ranges::includes(played, allowed));
        allowed.insert(quality.optional.begin(), quality.optional.end());
        EXPECT_TRUE(std::ranges::includes(allowed, played));
        for (int row = 0; row < GridRows; ++row) EXPECT_TRUE(!chord.HasBarre(row) || chord.FindFretRange(row));
    }
}

TEST(ChordFile, KeepsAChangedPreset) {
    const TempFolder folder;
    ChordSymbolData chord = *ChordFromPreset(10003);
    EXPECT_EQ(chord.name, L"Am");
    EXPECT_TRUE(IsUnchangedPreset(chord));
    // The id stays while the contents differ, so IsUnchangedPreset has to look further than the
    // id.
    chord.baseFret = 5;
    ASSERT_TRUE(ChordFile(folder.Path(L"own.chord")).Save({&chord, 1}));

    const std::vector<ChordSymbolData> loaded = ChordFile(folder.Path(L"own.chord")).Load();
    ASSERT_TRUE(loaded == std::vector{chord});
    EXPECT_EQ(loaded[0].presetId, 10003);
    EXPECT_FALSE(IsUnchangedPreset(loaded[0]));
}

TEST(BuiltInChords, AreFoundByTheirIds) {
    struct Row {
        int id;
        const wchar_t* name;
        std::vector<int8_t> frets;
        int baseFret;
        int barres;
    };
    const Row rows[]{
        {1, L"A", {-1, 0, 2, 2, 2, 0}, 1, 0},  {83, L"Cm", {-1, 3, 5, 5, 4, 3}, 3, 1},
        {144, L"F", {1, 3, 3, 2, 1, 1}, 1, 1}, {198, L"Gsus4", {3, 3, 0, 0, 1, 3}, 1, 0},
        {10001, L"A", {2, 1, 0, 0}, 1, 0},     {10003, L"Am", {2, 0, 0, 0}, 1, 0},
        {10006, L"B", {4, 3, 2, 2}, 1, 2},     {10017, L"D7", {7, 6, 5, 3}, 3, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.id);
        const std::optional<ChordSymbolData> chord = ChordFromPreset(row.id);
        ASSERT_TRUE(chord);
        EXPECT_EQ(chord->name, row.name);
        EXPECT_TRUE(std::ranges::equal(chord->Frets(), row.frets));
        EXPECT_EQ(chord->baseFret, row.baseFret);
        EXPECT_EQ(chord->fretFlags, row.barres);
        EXPECT_EQ(chord->displayFlags, ChordDisplay::Name | ChordDisplay::Diagram);
        EXPECT_EQ(chord->presetId, row.id);
    }
    // An id without a preset. With this one gap, the ids 1 to 198 give the 197 guitar chords
    // counted below.
    EXPECT_FALSE(ChordFromPreset(6));
    EXPECT_FALSE(ChordFromPreset(ChordSymbolData::NoPreset));

    // The palette lists them in this order: guitar chords by name, then the ukulele's.
    const auto chords = BuiltInChords();
    // Strictly less, so two guitar chords of the same name fail as well. This is plain string
    // order, not that of NameLess.
    for (size_t index = 1; index < 197; ++index) {
        EXPECT_LT(chords[index - 1].name, chords[index].name) << index;
    }
    EXPECT_EQ(chords[196].presetId, 198);
    EXPECT_EQ(chords[197].presetId, 10001);
    EXPECT_EQ(chords[231].name, L"Gmaj7");

    ChordSymbolData own = *ChordFromPreset(144);
    EXPECT_TRUE(IsUnchangedPreset(own));
    // The contents are still those of the preset, but without its id the chord counts as the
    // user's own.
    own.presetId = ChordSymbolData::NoPreset;
    EXPECT_FALSE(IsUnchangedPreset(own));
}

TEST(ChordSymbolData, SortsByRootAndFindsBarres) {
    std::vector<ChordSymbolData> chords(6);
    const wchar_t* names[]{L"A", L"Am", L"A#", L"C", L"H7", L"Bb"};
    for (size_t index = 0; index < chords.size(); ++index) chords[index].name = names[index];
    std::ranges::sort(chords, ChordSymbolData::NameLess);
    std::vector<WideString> sorted;
    for (const ChordSymbolData& chord : chords) sorted.push_back(chord.name);
    // Roots run from C upwards, so C comes before A. Within one letter the rest of the name
    // decides: A, A#, Am.
    EXPECT_EQ(sorted, (std::vector<WideString>{L"C", L"A", L"A#", L"Am", L"Bb", L"H7"}));

    const ChordSymbolData f = *ChordFromPreset(144);
    // Row 0 is fret 1 here. F has it on strings 0, 4 and 5, and the range spans them all, across
    // the higher frets in between. Row 1 has a single string, which makes no range.
    const auto barre = f.FindFretRange(0);
    ASSERT_TRUE(barre);
    EXPECT_EQ(barre->first, 0);
    EXPECT_EQ(barre->last, 5);
    EXPECT_FALSE(f.FindFretRange(1));
    EXPECT_TRUE(f.HasPlayedString());
    EXPECT_FALSE(ChordSymbolData().HasPlayedString());
}

TEST(ChordFile, ReadsDiagramsAsTheyAreStored) {
    const TempFolder folder;
    ChordSymbolData high = *ChordFromPreset(10017);
    high.baseFret = 5;
    // Longer than a stored name can be: 31 of the 40 characters come back, and neither saving nor
    // loading fails over it.
    high.name = WideString(40, L'n');
    ASSERT_TRUE(ChordFile(folder.Path(L"own.chord")).Save(std::vector{*ChordFromPreset(10001), high}));
    const std::optional<ByteBuffer> bytes = ReadWholeFile(folder.Path(L"own.chord"));
    ASSERT_TRUE(bytes);
    MemoryReader source(*bytes);
    const StructuredReader reader(source, ContainerKind::Score);
    std::vector<std::pair<int, uint64_t>> firstChord;
    // Sizes show the layout: the name A takes one two-byte character without a terminator, and the
    // frets in 0x2D22 one byte for each of the four strings.
    for (const Element& field : *reader.Root().begin()) firstChord.emplace_back(field.Id(), field.Size());
    EXPECT_EQ(firstChord, (std::vector<std::pair<int, uint64_t>>{
                              {0x2D21, 2}, {0x2D25, 4}, {0x2D22, 4}, {0x2D23, 4}, {0x2D24, 4}, {0x2D27, 4}}));

    const std::vector<ChordSymbolData> loaded = ChordFile(folder.Path(L"own.chord")).Load();
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[1].name, WideString(31, L'n'));
    EXPECT_EQ(loaded[1].baseFret, 5);
    EXPECT_EQ(loaded[1].stringCount, 4);

    // Without a string count the grid has six strings.
    MemorySink sink;
    StructuredWriter writer(sink, ContainerKind::Score, ScoreFormatVersion);
    {
        // The element stays open as long as this object lives, so the block has to end before the
        // writer is closed.
        const auto diagram = writer.Nest(0x2D20);
        writer.WriteBlob(0x2D22, AsBytes("\x01\x02\x03\x04\x05\x06\x07\x08"));
    }
    ASSERT_TRUE(writer.Close());
    ASSERT_TRUE(WriteWholeFile(folder.Path(L"bare.chord"), sink.Bytes()));
    const std::vector<ChordSymbolData> bare = ChordFile(folder.Path(L"bare.chord")).Load();
    ASSERT_EQ(bare.size(), 1u);
    EXPECT_TRUE(std::ranges::equal(bare[0].Frets(), std::vector<int8_t>{1, 2, 3, 4, 5, 6}));
    // The seventh stored value is dropped rather than kept out of sight behind the six strings.
    EXPECT_EQ(bare[0].frets[6], ChordSymbolData::NotPlayed);
}

TEST(TuningFile, KeepsACopyOfAFileThatDidNotLoadWhole) {
    const TempFolder folder;
    const WideString path = folder.Path(L"tunings");
    const Tuning banjo = TuningPresets::DefaultTuning(105, 5);
    // Loading stops at the preset without a name, so the sound one behind it is lost too and one
    // of the three remains.
    ASSERT_TRUE(TuningFile(path).Save(std::vector<TuningPreset>{{L"Eerste", banjo}, {L"", banjo}, {L"Derde", banjo}}));
    const ByteString damaged = folder.Read(L"tunings");

    // One object both loads and saves, and the bytes were read beforehand, since the save replaces
    // the file they are compared with.
    TuningFile file(path);
    const std::vector<TuningPreset> loaded = file.Load();
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_TRUE(loaded[0].tuning == banjo);
    ASSERT_TRUE(file.Save(loaded));
    EXPECT_EQ(folder.Read(L"tunings.bak"), damaged);
}

}  // namespace
}  // namespace varnelo
