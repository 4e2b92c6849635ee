/*
 * Tests the drum kit section by reading sections built by hand and by looking at the elements that
 * the writer produces. KitSection nests a kit and its entries in a container, and ReadKit reads
 * that into a score and returns the one kit it should then have. Reading has to cope with missing,
 * doubled and out-of-range values, while writing has to leave out entries that say nothing.
 */
#include <gtest/gtest.h>

#include <climits>

#include "score/format/elements/instrument_sections.h"
#include "vesk/core/structured_container.h"

namespace varnelo {
namespace {

// Element ids as they stand in the container. Unknown is written among the fields of a kit and an
// entry, and reading has to go on past it.
enum : uint16_t {
    Section = 0x3000,
    Kit = 0x3001,
    KitId = 0x3002,
    KitName = 0x3003,
    Entry = 0x3004,
    EntryName = 0x3006,
    Note = 0x3007,
    Position = 0x3008,
    Notehead = 0x3009,
    Option = 0x3010,
    Unknown = 0x3099,
};

struct EntryFields {
    // Absent means that no note element is written, which differs from writing note 0.
    std::optional<int> note;
    int position = 0;
    int notehead = 0;
    const wchar_t* name = L"Trom";
};

/// One kit of the given id whose entries carry these fields.
ByteBuffer KitSection(std::optional<int> id, std::initializer_list<EntryFields> entries) {
    MemorySink sink;
    StructuredWriter writer(sink, ContainerKind::Score, ScoreFormatVersion);
    {
        // The guards stay open until the braces end. Each entry guard ends with its turn of the
        // loop, so the entries become siblings inside the kit.
        const auto section = writer.Nest(Section);
        const auto kit = writer.Nest(Kit);
        writer.WriteWideString(KitName, L"Eigen");
        writer.WriteInt(Unknown, 7);
        if (id) writer.WriteInt(KitId, *id);
        for (const EntryFields& fields : entries) {
            const auto entry = writer.Nest(Entry);
            writer.WriteBlob(Unknown, AsBytes("?"));
            writer.WriteWideString(EntryName, fields.name);
            if (fields.note) writer.WriteInt(Note, *fields.note);
            writer.WriteInt(Position, fields.position);
            writer.WriteInt(Notehead, fields.notehead);
            writer.WriteBool(Option, true);
        }
    }
    // EXPECT rather than ASSERT, because ASSERT can only be used in a function that returns
    // nothing.
    EXPECT_TRUE(writer.Close());
    return sink.Take();
}

const DrumKit& ReadKit(Score& score, const ByteBuffer& bytes) {
    MemoryReader source(bytes);
    const StructuredReader reader(source, ContainerKind::Score);
    EXPECT_TRUE(ReadDrumKitSection(*reader.Root().begin(), score));
    EXPECT_EQ(score.customDrumKits.size(), 1u);
    // The reference points into the score, which therefore has to outlive it. The score must come
    // in without custom kits, or the count above fails.
    return score.customDrumKits[0];
}

TEST(DrumKitSection, ReadsOnlyEntriesThatFitTheKit) {
    Score score;
    // Note 40 comes twice, and the second entry does not inherit notehead 2 from the first. The
    // entry without a note and the one for note 128 have no place in the kit. Notes 41 and 42 are
    // kept with their name, but their positions -13 and 25 and noteheads 9 and -1 each fall back
    // to the default.
    const DrumKit& kit = ReadKit(score, KitSection(300, {{.note = 40, .position = 3, .notehead = 2},
                                                         {.note = 40, .position = 6, .name = L"Later"},
                                                         {.note = std::nullopt, .name = L"Zonder noot"},
                                                         {.note = 128, .name = L"Te hoog"},
                                                         {.note = 41, .position = -13, .notehead = 9},
                                                         {.note = 42, .position = 25, .notehead = -1}}));
    EXPECT_EQ(kit.id, 300);
    EXPECT_EQ(kit.name, L"Eigen");
    const DrumKitEntry& later = kit.GetNoteEntry(40);
    EXPECT_EQ(later.name, L"Later");
    EXPECT_EQ(later.position, 6);
    EXPECT_EQ(later.notehead, NoteheadGroup::Normal);  // The later entry for a note replaces the earlier whole.
    EXPECT_TRUE(later.isDefault);
    for (const int note : {41, 42}) {
        EXPECT_EQ(kit.GetNoteEntry(note).position, 0) << note;
        EXPECT_EQ(kit.GetNoteEntry(note).notehead, NoteheadGroup::Normal) << note;
        EXPECT_EQ(kit.GetNoteEntry(note).name, L"Trom") << note;
    }
    for (int note = 0; note < PitchCount; ++note) {
        if (note < 40 || note > 42) {
            EXPECT_EQ(kit.GetNoteEntry(note).name, L"") << note;
        }
    }
}

TEST(DrumKitSection, AKitWithoutACustomIdGetsAFreshOne) {
    // No id, two ids too low and two too high. In each case the kit itself is kept with its
    // entries and only the id is replaced; the 300 in the test before is in range and stays.
    for (const std::optional<int> id : {std::optional<int>(), std::optional(0), std::optional(255),
                                        std::optional(DrumKit::LastCustomId + 1), std::optional(INT_MAX)}) {
        Score score;
        const DrumKit& kit = ReadKit(score, KitSection(id, {{.note = 40}}));
        EXPECT_GE(kit.id, DrumKit::FirstCustomId);
        EXPECT_LE(kit.id, DrumKit::LastCustomId);
        EXPECT_EQ(kit.GetNoteEntry(40).name, L"Trom");
    }
}

TEST(DrumKitSection, WritesOnlyEntriesThatSaySomething) {
    Score score;
    auto kit = std::make_unique<DrumKit>();
    // Name, position and notehead are each enough by themselves to get an entry written, so notes
    // 40, 41 and 42 are expected and 43 is not.
    kit->SetNoteEntry(40, {.midiNote = 40, .name = L"Snaar"});
    kit->SetNoteEntry(41, {.midiNote = 41, .position = 2});
    kit->SetNoteEntry(42, {.midiNote = 42, .notehead = NoteheadGroup::Cross});
    kit->SetNoteEntry(43, {.midiNote = 43, .isDefault = true});  // Differs from an empty entry only by its flag.
    score.AddDrumKit(std::move(kit));
    MemorySink sink;
    StructuredWriter writer(sink, ContainerKind::Score, ScoreFormatVersion);
    WriteDrumKitSection(writer, score);
    ASSERT_TRUE(writer.Close());

    MemoryReader source(sink.Bytes());
    const StructuredReader reader(source, ContainerKind::Score);
    std::vector<int> notes;
    // The first element under the root is the section, and its first child is the kit.
    for (const Element& child : *reader.Root().begin()->begin()) {
        if (!child.Is(Entry)) continue;
        for (const Element& field : child) {
            // A note that cannot be read shows up as -1 and fails the comparison instead of going
            // unnoticed.
            if (field.Is(Note)) notes.push_back(field.ReadInt().value_or(-1));
        }
    }
    EXPECT_EQ(notes, (std::vector{40, 41, 42}));

    Score empty;
    MemorySink emptySink;
    StructuredWriter emptyWriter(emptySink, ContainerKind::Score, ScoreFormatVersion);
    WriteDrumKitSection(emptyWriter, empty);
    ASSERT_TRUE(emptyWriter.Close());
    // Without custom kits the closed container comes to 40 bytes.
    EXPECT_EQ(emptySink.Bytes().size(), 24u + 12 + 4);
}

}  // namespace
}  // namespace varnelo
