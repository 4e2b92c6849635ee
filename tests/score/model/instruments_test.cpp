/*
 * Checks tunings and their presets, staves, drum kits, program ranges and chord symbols. Tunings
 * come from TuningPresets, by program or by name; a staff gets one that suits its program when it
 * becomes a tablature, and uses it to place pitches on strings. Preset names serve as lookup keys,
 * so the Dutch texts here must match the built-in ones exactly.
 */
#include <gtest/gtest.h>

#include "score/model/instruments/general_midi.h"
#include "score/model/instruments/tuning_presets.h"
#include "tests/fixtures/score/model/score_builder.h"

namespace varnelo {
namespace {

// Six strings, E2 A2 D3 G3 B3 E4 from low to high. The tuning is returned by value, so a test may
// alter its own.
Tuning Guitar() {
    return TuningPresets().TuningForProgram(24, 6);
}

TEST(Tuning, HiddenStringsComeBack) {
    Tuning tuning = Guitar();
    // SetStringCount takes strings away at the low end but remembers them, so E2 and A2 return
    // below, with a new B1 under them. Resize works at the other end and keeps the lowest.
    // SetStringPitch counts from the highest string: 0 turns E4 into D4, pitch 62.
    tuning.SetStringCount(4);
    EXPECT_EQ(tuning.NamesText(), L" D3 G3 B3 E4");
    tuning.SetStringPitch(0, 62);
    tuning.SetStringCount(7);
    EXPECT_EQ(tuning.NamesText(), L" B1 E2 A2 D3 G3 B3 D4");
    tuning.Resize(2);
    EXPECT_EQ(tuning.NamesText(), L" B1 E2");
    EXPECT_EQ(TuningPresets::DefaultTuning(0, 10).NamesText(), L" G#0 C#1 F#1 B1 E2 A2 D3 G3 B3 E4");
}

TEST(Tuning, AddedStringsAndNewStavesFollowTheInstrument) {
    Tuning tuning = Guitar();
    tuning.Resize(7);
    EXPECT_EQ(tuning.NamesText(), L" E2 A2 D3 G3 B3 E4 E4");

    Staff guitar(StaffType::Tablature);
    guitar.SetProgram(24);
    guitar.ApplyKind(StaffType::Tablature, 6);
    Staff bass;
    bass.SetProgram(33);
    bass.ApplyKind(StaffType::Tablature, 4);
    for (const auto& [staff, name] : {std::pair(&guitar, L"Gitaar - Standaard"), std::pair(&bass, L"Bas - 4 Snaar")}) {
        ASSERT_TRUE(staff->tuning);
        EXPECT_EQ(*staff->tuning, TuningPresets::Instance().FindByName(name)->tuning) << name;
    }
}

// Keeps presets in memory. A save replaces the whole list; when the store is not writable it
// reports failure and keeps what it had.
class MemoryStore : public TuningPresetStore {
public:
    std::vector<TuningPreset> Load() override { return stored; }
    bool Save(std::span<const TuningPreset> presets) override {
        if (writable) stored.assign(presets.begin(), presets.end());
        return writable;
    }

    std::vector<TuningPreset> stored;
    bool writable = true;
};

TEST(TuningPresets, KeepNamesUniqueAndFollowTheirStore) {
    TuningPresets presets;
    auto owned = std::make_unique<MemoryStore>();
    // The reference is taken before the move, after which presets owns the store; it is valid only
    // while presets keeps that store.
    MemoryStore& store = *owned;
    presets.SetStore(std::move(owned));

    // Luit is already the name of a preset with other pitches. The name decides, so nothing is
    // added, and just the two user presets reach the store.
    EXPECT_TRUE(presets.FindOrAdd(L"Luit", Guitar()).existed);
    presets.FindOrAdd(L"Zomer", Guitar());
    presets.FindOrAdd(L"Lente", Guitar());
    EXPECT_FALSE(presets.RenameUserPreset(L"Zomer", L"Lente"));
    EXPECT_FALSE(presets.RenameUserPreset(L"Zomer", L"Luit"));
    EXPECT_TRUE(presets.RenameUserPreset(L"Zomer", L"Herfst"));
    ASSERT_EQ(store.stored.size(), 2u);
    EXPECT_EQ(store.stored[0].name, L"Herfst");
    EXPECT_EQ(presets.FindForTuning(L"Lente", Guitar())->name, L"Lente");
    EXPECT_EQ(presets.FindForTuning(L"", Guitar())->name, L"Gitaar - Standaard");

    // A removal that cannot be saved is refused as a whole, so the list and the store stay equal.
    store.writable = false;
    EXPECT_FALSE(presets.RemoveUserPreset(L"Lente"));
    EXPECT_NE(presets.FindByName(L"Lente"), nullptr);
}

// A staff's tuning is shown as the preset of its strings and pitches, though its frets were changed; the whole
// tuning, frets included, matches only a preset that has those frets too.
TEST(TuningPresets, FindATuningByItsStringsAndPitchesWhateverItsFrets) {
    TuningPresets presets;
    const Tuning guitar = Guitar();
    presets.FindOrAdd(L"Lente", guitar);
    Tuning shortNeck = Guitar();
    shortNeck.fretCount = 12;
    Tuning capo = Guitar();
    capo.lowestFret = 3;
    Tuning fewer = Guitar();
    fewer.SetStringCount(5);
    struct Case {
        const char* what;
        std::wstring_view preferred;
        const Tuning& tuning;
        const wchar_t* byStrings;
        const wchar_t* whole;
    };
    const Case cases[] = {
        {"other frets", L"", shortNeck, L"Gitaar - Standaard", nullptr},
        {"other frets, named", L"Lente", shortNeck, L"Lente", nullptr},
        {"another lowest fret", L"Lente", capo, L"Lente", nullptr},
        {"a name of other pitches", L"Luit", shortNeck, L"Gitaar - Standaard", nullptr},
        {"the same tuning", L"Lente", guitar, L"Lente", L"Lente"},
        {"a string fewer", L"Lente", fewer, nullptr, nullptr},
    };
    const auto nameOf = [](const TuningPreset* preset) { return preset ? preset->name.c_str() : nullptr; };
    for (const Case& c : cases) {
        EXPECT_STREQ(nameOf(presets.FindByTuning(c.preferred, c.tuning)), c.byStrings) << c.what;
        EXPECT_STREQ(nameOf(presets.FindForTuning(c.preferred, c.tuning)), c.whole) << c.what;
    }
}

TEST(Staff, ChoosesTheLowestFretUnlessAStringIsPreferred) {
    Staff staff(StaffType::Tablature);
    struct Case {
        int pitch, preferred, string, fret;
    };
    // Strings count from the lowest here, at 0. Pitch 64 is the open string 5 or, if string 2 is
    // preferred, its fret 64 - 50 = 14. On string 0 it would be fret 24, so that preference gives
    // way, as does a string 9 that does not exist. Pitch 38 lies under the lowest string, 40, and
    // yields fret -2 rather than a failure.
    for (const Case& c : {Case{64, -1, 5, 0}, {64, 2, 2, 14}, {64, 0, 5, 0}, {57, 9, 3, 2}, {38, -1, 0, -2}}) {
        const StringChoice choice = staff.ChooseStringForPitch(c.pitch, c.preferred);
        EXPECT_EQ(std::pair(choice.string, choice.fret), std::pair(c.string, c.fret)) << c.pitch << ' ' << c.preferred;
    }
    // A position is twice the string's number: these are strings 2, 1 and 0, which reach pitch 50
    // at frets 0, 5 and 10.
    EXPECT_EQ(staff.StringPositionsForPitch(50), (std::vector{4, 2, 0}));

    staff.SetNameAndTuning(L"", TuningPresets().FindByName(L"Ukulele")->tuning);
    EXPECT_EQ(staff.lines, 4);
    EXPECT_EQ(staff.ChooseStringForPitch(67).string, 0);
}

TEST(Staff, PositionsAndHeightsAreInverse) {
    const Staff standard;
    const Staff tablature(StaffType::Tablature);
    EXPECT_EQ(tablature.HeightFactor(), 1.875f);
    for (int position = -12; position <= 24; ++position) {
        EXPECT_EQ(standard.PositionAt(standard.LineOffset(position)), position);
        EXPECT_EQ(tablature.PositionAt(tablature.LineOffset(2 * position)), std::clamp(2 * position, 0, 10));
    }
    EXPECT_EQ(Staff(StaffType::Tablature, 20).lines, 12);
    EXPECT_EQ(Staff(StaffType::Percussion, 4).lines, 5);
}

TEST(Staff, WhatHangsBelowFollowsItsHeight) {
    const auto score = MakeScore(1, 1);
    const TextItem& lyric = AddLyric(*WriteMusic(*score, "C4")[0], L"la");
    StaffText& above = score->GetStaffMeasureAt(0, 0)->Attach(std::make_unique<StaffText>());
    above.y = -1;
    const float before = lyric.y;
    score->staves[0].SetTypeAndLines(StaffType::Tablature, 0, true);
    // The staff grows to a height of 1.875, so what hangs below it moves down by 1.875 - 1 =
    // 0.875, while text above it stays.
    EXPECT_EQ(lyric.y, before + 0.875f);
    EXPECT_EQ(above.y, -1);
}

TEST(DrumKit, CustomKitsGetFreshIdsAndOrderTheNotesOfAChord) {
    EXPECT_EQ(DefaultDrumKit().GetPositionEntry(8), (std::vector{48, 50, 51, 53}));
    EXPECT_EQ(DefaultDrumKit().GetNoteEntry(64).name, L"Low Conga");

    const auto score = MakeScore(0, 1);
    auto kit = std::make_unique<DrumKit>();
    kit->CopyFrom(DefaultDrumKit());
    kit->SetNoteEntry(36, {36, L"Hoog", 12});
    const int id = score->AddDrumKit(std::move(kit))->id;
    EXPECT_EQ(id, 257);
    EXPECT_EQ(score->AddDrumKit(std::make_unique<DrumKit>())->id, 258);
    // Custom kits are numbered from 257 on. A kit that brings its own id is refused if that id is
    // 100, below those numbers, or already in use.
    for (const int refused : {100, id}) {
        auto other = std::make_unique<DrumKit>();
        other->id = refused;
        EXPECT_EQ(score->AddDrumKit(std::move(other)), nullptr);
    }

    AddStaff(*score, StaffType::Percussion).SetDrumKit(id);
    Chord& chord = *WriteMusic(*score, "C2")[0];
    chord.AddNote(Note::Create(ParseNoteName("D2").step));
    // Order follows the kit, not the pitch: 36 was put at position 12, above 38, and so becomes
    // the last note of the chord.
    EXPECT_EQ(chord.LastNote()->MidiPitch(), 36);
}

TEST(DrumKit, TheStandardKitCannotBeRenamedAndIndexesOnlyPositionsOnTheStaff) {
    DrumKit kit;
    kit.CopyFrom(DefaultDrumKit());
    EXPECT_EQ(kit.GetPositionEntry(-1), std::vector{44});
    // Position 30 is too far off the staff to be indexed. Note 128 is past the MIDI range of 0 to
    // 127 and is ignored, so position 2 still holds just 64; reading note 200 falls back to entry
    // 0.
    kit.SetNoteEntry(60, {60, L"Ver weg", 30});
    kit.SetNoteEntry(128, {60, L"Buiten bereik", 2});
    EXPECT_TRUE(kit.GetPositionEntry(30).empty());
    EXPECT_EQ(kit.GetPositionEntry(2), std::vector{64});
    EXPECT_EQ(kit.GetNoteEntry(200).name, kit.GetNoteEntry(0).name);

    DrumKit standard;
    standard.CopyFrom(DefaultDrumKit());
    standard.id = DrumKit::StandardId;
    standard.name = L"Standaardkaart";
    standard.SetName(L"Eigen");
    EXPECT_EQ(standard.name, L"Standaardkaart");
}

TEST(GeneralMidi, NotesOutsideTheInstrumentAreFlagged) {
    const auto score = MakeScore(1, 1);
    // G3 is the violin's lowest open string, so Gb3 falls outside. The rest has a note as well,
    // but that one is not flagged.
    const auto chords = WriteMusic(*score, "G3 Gb3 r");
    score->staves[0].SetProgram(40);
    EXPECT_EQ(ProgramName(40), L"Viool");
    EXPECT_FALSE(chords[0]->notes[0].IsOutOfRange());
    EXPECT_TRUE(chords[1]->notes[0].IsOutOfRange());
    EXPECT_FALSE(chords[2]->notes[0].IsOutOfRange());
}

TEST(ChordSymbolData, SortsByRootAndFindsBarres) {
    std::vector<ChordSymbolData> chords;
    for (const wchar_t* name : {L"A", L"Am", L"A#", L"C", L"H7", L"Bb"}) chords.emplace_back().SetName(name);
    std::ranges::sort(chords, ChordSymbolData::NameLess);
    WideString names;
    for (const ChordSymbolData& chord : chords) names += chord.name + L" ";
    // Roots run from C, and within a letter plain text decides, so A# comes before Am. H is B
    // natural and follows Bb.
    EXPECT_EQ(names, L"C A A# Am Bb H7 ");

    ChordSymbolData f;
    f.SetFrets(std::array<int8_t, 6>{1, 3, 3, 2, 1, 1});
    EXPECT_EQ(f.FindFretRange(0).value().last, 5);
    EXPECT_FALSE(f.FindFretRange(1));
}

}  // namespace
}  // namespace varnelo
