/*
 * Checks that a score survives being written and read, in memory and on disk, and that cut,
 * damaged or hostile bytes give either a consistent score or a refusal. Most tests start from
 * MakeFullScore, serialize it and go through Load or Reloaded; comparing serialized bytes then
 * covers what no single expectation names. Other tests build containers by hand with
 * StructuredWriter, for older versions, plug-in records and sizes that a normal save would not
 * produce. The damage is drawn from generators with fixed seeds, so a failing round comes back at
 * the next run.
 */
#include "score/format/score_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>

#include "score/format/elements/field_limits.h"
#include "score/format/staff_clipboard_block.h"
#include "score/model/consistency.h"
#include "tests/fixtures/score/format/full_score.h"
#include "tests/fixtures/score/format/mutation.h"
#include "tests/fixtures/vesk/core/temp_folder.h"
#include "vesk/core/file.h"
#include "vesk/core/structured_container.h"

namespace varnelo {
namespace {

// Bytes before the first section. The last eight of them hold the size of the root element, which
// WithInflatedSizes overwrites.
constexpr size_t HeaderSize = 24;
// An element starts with a two-byte id at offset 0 and an eight-byte size at offset 4; its
// contents follow after these twelve bytes.
constexpr size_t ElementHeaderSize = 12;

LoadStatus Load(Score& score, ByteSpan bytes, const LoadOptions& options = {}) {
    MemoryReader source(bytes);
    return ReadScore(score, source, options);
}

std::unique_ptr<Score> Reloaded(const Score& score) {
    auto copy = std::make_unique<Score>();
    // EXPECT rather than ASSERT, because a failed ASSERT returns without a value and so works only
    // in a void function. After a failure the caller still gets a score.
    EXPECT_EQ(Load(*copy, *SerializeScore(score)), LoadStatus::Loaded);
    return copy;
}

// A failed ASSERT leaves just this helper, not the test that called it. Loops that should stop at
// the first failure ask HasFailure themselves.
void ExpectSoundOrRefused(ByteSpan bytes) {
    Score score;
    // A refusal is a good outcome and ends the check. A score that was handed over, even an
    // incomplete one, has to be consistent and fit to be saved again.
    if (!GaveScore(Load(score, bytes))) return;
    ASSERT_EQ(CheckConsistency(score), std::vector<std::string>{});
    ASSERT_TRUE(SerializeScore(score));
}

TEST(ScoreFile, WritesEverySectionInItsPlace) {
    const ByteBuffer bytes = *SerializeScore(*MakeFullScore());
    MemoryReader source(bytes);
    const StructuredReader reader(source, ContainerKind::Score);
    std::vector<int> ids;
    for (const Element& section : reader.Root()) {
        ids.push_back(section.Id());
        // Works both ways: 0x2A00 must be empty and every other section must have contents, so a
        // new section also needs something in MakeFullScore to fill it.
        EXPECT_EQ(section.Size() == 0, section.Is(0x2A00)) << std::hex << section.Id();  // No layout, so no systems.
    }
    EXPECT_EQ(ids, (std::vector{0x1000, 0x3000, 0x2000, 0x2100, 0x2200, 0x2A00, 0x2400, 0x2700, 0x2800,
                                0x2900, 0x2B00, 0x2F00, 0x2F20, 0x2C00, 0x2D10, 0x2E00, 0x3100, 0x3200,
                                0x3500, 0x3507, 0x3510, 0x3513, 0x1800, 0x1800, 0x3520, 0x3600}));
}

TEST(ScoreFile, KeepsEverything) {
    const auto score = MakeFullScore();
    // Added here because the full score has no systems of its own; without this line their staves
    // would go untested.
    score->GetOrAddSystem(1).staves[2] = {.deviation = 4.5f, .hidden = true};
    const auto copy = Reloaded(*score);

    EXPECT_EQ(CheckConsistency(*copy), std::vector<std::string>{});
    // The cast picks the settings out of the whole score, so that the comparison covers those
    // alone. Staves and measures are compared in the same way below.
    EXPECT_TRUE(static_cast<ScoreSettings&>(*copy) == *score);
    EXPECT_TRUE(copy->customDrumKits[0].Equals(score->customDrumKits[0]));
    for (int index = 0; index < score->StaffCount(); ++index) {
        EXPECT_TRUE(static_cast<StaffProperties&>(copy->staves[index]) == score->staves[index]) << index;
    }
    for (int index = 0; index < score->MeasureCount(); ++index) {
        EXPECT_TRUE(static_cast<MeasureProperties&>(copy->measures[index]) == score->measures[index]) << index;
    }
    const Chord& first = *copy->FindEvent({});
    EXPECT_EQ(first.graces[1].notes[0].step, MiddleCStep + 5);
    EXPECT_EQ(first.lyrics[0].text, L"Één");
    EXPECT_TRUE(first.next->lyrics[0].extender);
    // The link has to lead to the copy's own next chord, which shows that references are tied anew
    // within the loaded score.
    EXPECT_EQ(first.notes[1].GetLink()->to->event, first.next);
    // The factors 2/3 and 3/4 together make 1/2, so the event lasts half a quarter.
    EXPECT_FLOAT_EQ(copy->FindEvent({.measure = 3})->Ticks(), QuarterTicks * 2.0f / 3 * 3 / 4);
    // Some lists turn round at every load, so the bytes repeat after two.
    EXPECT_TRUE(SerializeScore(*Reloaded(*copy)) == SerializeScore(*score));
}

TEST(ScoreFile, KeepsMoreThanTheWriterBuffers) {
    const auto score = MakeFullScore();
    // One string of 300,000 characters, 600,000 bytes in two-byte characters, tests a single large
    // value; the 80 measures added below test many small ones.
    score->SetTitle(WideString(300'000, L'a'));
    // Collected before the loop, so each round places the same music instead of a block that grows
    // with the score.
    const StaffClipboardBlock block = CollectBlock(*score);
    for (int copies = 0; copies < 20; ++copies) {
        // Taken before the measures are added, so it is the index of the first new one, and the
        // block lands on empty measures.
        const int first = score->MeasureCount();
        for (int index = 0; index < 4; ++index) score->InsertMeasure(score->NewMeasure(6));
        PlaceBlock(block, *score, {.firstMeasure = first});
    }
    const TempFolder folder;
    ASSERT_TRUE(WriteScoreFile(*score, folder.Path(L"lang.vnl")));

    Score copy;
    ASSERT_EQ(ReadScoreFile(copy, folder.Path(L"lang.vnl")), LoadStatus::Loaded);
    // The file was the first load and Reloaded is the second, which brings the lists that turn
    // round back to their first order.
    EXPECT_TRUE(SerializeScore(*Reloaded(copy)) == SerializeScore(*score));
}

TEST(ScoreFile, KeepsAPluginRecordWithoutLookingIntoIt) {
    MemorySink sink;
    StructuredWriter record(sink, ContainerKind::Score, ScoreFormatVersion);
    record.WriteWideString(0x2000, L"C:\\nergens\\orgel.dll");
    record.WriteFloat(0x2001, 0.25f);
    ASSERT_TRUE(record.Close());
    const auto score = MakeFullScore();
    // The record goes in as finished bytes, taken after the writer was closed. Comparing the whole
    // playback afterwards shows that they came back unchanged.
    score->staves[0].playback = {L"C:\\nergens\\orgel.dll", L"orgel", sink.Take()};

    EXPECT_TRUE(Reloaded(*score)->staves[0].playback == score->staves[0].playback);
}

// A plug-in's record may name its plug-in by a stored effect instead of a path; the last of the two counts, and a
// stored effect that is not a VST one names none.
TEST(ScoreFile, FindsThePluginOfAStoredEffect) {
    const WideString organ = L"C:\\nergens\\orgel.dll";
    // Nests 0x4000 three deep: the holder, the effect's own record and the part common to effects.
    // The same ids return at each depth, so a reader must go by the level and not by the id alone.
    const auto effect = [&](StructuredWriter& record, std::optional<int32_t> type, bool typeFirst = true) {
        const auto holder = record.Nest(0x4000);
        if (type && typeFirst) record.WriteInt(0x4001, *type);
        {
            const auto own = record.Nest(0x4000);
            {
                const auto common = record.Nest(0x4000);
                // The inner kind is written even when the outer one is missing, as 1. The case
                // without a kind therefore fails if the reader takes the inner value for the outer
                // one.
                record.WriteInt(0x4001, type.value_or(1));
                record.WriteWideString(0x4002, L"Orgel");
            }
            record.WriteWideString(0x2000, organ);
        }
        // Written at the holder's level, after the inner record has closed. A reader that goes
        // through once does not know the kind yet when it meets the path.
        if (type && !typeFirst) record.WriteInt(0x4001, *type);
    };
    const struct {
        const char* what;
        std::function<void(StructuredWriter&)> write;
        bool found;
    } cases[] = {
        {"a VST effect", [&](StructuredWriter& record) { effect(record, 1); }, true},
        {"a path, then a VST effect",
         [&](StructuredWriter& record) {
             // A different path from the one expected, so the case passes only if the effect that
             // follows replaces it.
             record.WriteWideString(0x2000, L"C:\\elders\\piano.dll");
             effect(record, 1);
         },
         true},
        {"a path, then an effect of another kind",
         [&](StructuredWriter& record) {
             // The right path comes first here, and the effect of another kind still takes it
             // away: the last of the two counts even when it names no plug-in.
             record.WriteWideString(0x2000, organ);
             effect(record, 2);
         },
         false},
        {"an effect without a kind", [&](StructuredWriter& record) { effect(record, std::nullopt); }, false},
        {"an effect whose kind follows its record", [&](StructuredWriter& record) { effect(record, 1, false); }, false},
    };
    for (const auto& [what, write, found] : cases) {
        MemorySink sink;
        StructuredWriter record(sink, ContainerKind::Score, ScoreFormatVersion);
        write(record);
        ASSERT_TRUE(record.Close());
        const auto score = MakeFullScore();
        score->staves[0].playback = {organ, L"orgel", sink.Take()};
        // Copied by value, because the reloaded score is a temporary that is gone at the end of
        // this statement.
        const StaffPlayback read = Reloaded(*score)->staves[0].playback;
        EXPECT_TRUE(found ? read == score->staves[0].playback : !read.UsesPlugin()) << what;
    }
}

// The earlier layout of a plug-in's record has no ids: a flag, the path, a count and the values.
TEST(ScoreFile, KeepsAPluginRecordOfTheEarlierLayoutAndFindsItsPath) {
    MemorySink sink;
    StructuredWriter record(sink, ContainerKind::Score, ScoreFormatVersion);
    // The path sits under 0x0002 here, not under 0x2000 as in the records above, and the count of
    // 1 matches the single value that follows.
    record.WriteBool(0x0001, false);
    record.WriteWideString(0x0002, L"C:\\nergens\\orgel.dll");
    record.WriteInt(0x0003, 1);
    record.WriteFloat(0x0004, 0.25f);
    ASSERT_TRUE(record.Close());
    const auto score = MakeFullScore();
    score->staves[0].playback = {L"C:\\nergens\\orgel.dll", L"orgel", sink.Take()};

    EXPECT_TRUE(Reloaded(*score)->staves[0].playback == score->staves[0].playback);
}

TEST(ScoreFile, TakesTheStoredPathOnlyWhenAsked) {
    const auto score = MakeFullScore();
    score->SetPathText(L"C:\\belangrijk.vnl");
    // By default the path in the file is ignored and filePath stays empty; the option below brings
    // it back.
    EXPECT_EQ(Reloaded(*score)->filePath, L"");

    Score recovered;
    ASSERT_EQ(Load(recovered, *SerializeScore(*score), {.takeStoredPath = true}), LoadStatus::Loaded);
    EXPECT_EQ(recovered.filePath, score->filePath);
}

TEST(ScoreFile, ACutFileIsNeverTakenForWhole) {
    const ByteBuffer bytes = *SerializeScore(*MakeFullScore());
    // After the first step each length is one less than a multiple of 211: 1000 goes to 843, 632,
    // 421 and 210. The next step wraps below zero to a huge unsigned number, which ends the loop.
    // The first length lacks just one byte.
    for (size_t length = bytes.size() - 1; length < bytes.size(); length -= length % 211 + 1) {
        Score score;
        const LoadStatus status = Load(score, ByteSpan(bytes).first(length));
        ASSERT_NE(status, LoadStatus::Loaded) << length;
        // Cuts in the first half may be refused in any way. Beyond it enough music has been read
        // that the score must be given, as incomplete.
        if (length > bytes.size() / 2) {
            ASSERT_EQ(status, LoadStatus::Incomplete) << length;
            ASSERT_TRUE(score.HasAnyEvent());
            ASSERT_EQ(CheckConsistency(score), std::vector<std::string>{});
        }
    }
}

TEST(ScoreFile, MutatedFilesAreSoundOrRefused) {
    const ByteBuffer whole = *SerializeScore(*MakeFullScore());
    std::mt19937 random(1);
    for (int round = 0; round < 600 && !HasFailure(); ++round) {
        SCOPED_TRACE(round);
        // Every round starts again from the whole file, so damage does not pile up. Rounds add up
        // to three random bytes, anywhere and the header included, and every third one also
        // damages an element.
        ByteBuffer bytes = WithMutatedValues(whole, 60, random);
        for (int change = 0; change < round % 4; ++change) bytes[random() % bytes.size()] = random();
        if (round % 3 == 0) bytes = WithDamagedElement(std::move(bytes), random);
        ExpectSoundOrRefused(bytes);
    }
}

/// Staves and measures with nothing in them.
ByteBuffer EmptyStaffMeasures(int staves, int measures) {
    MemorySink sink;
    StructuredWriter writer(sink, ContainerKind::Score, ScoreFormatVersion);
    // Writes a list element with count children whose id is one higher: 0x2100 holds elements
    // 0x2101. An empty child costs only its element header, so 5000 measures take 60,000 bytes.
    const auto section = [&](int id, int count, auto writeChildren) {
        const auto list = writer.Nest(id);
        for (int item = 0; item < count; ++item) {
            const auto element = writer.Nest(id + 1);
            writeChildren();
        }
    };
    section(0x2000, 1, [] {});
    section(0x2100, staves, [&] { writer.WriteInt(0x2103, 0); });
    section(0x2200, measures, [] {});
    EXPECT_TRUE(writer.Close());
    return sink.Take();
}

/// The same as if it were cut off after its measures, with the root claiming a terabyte and the measures half of one.
ByteBuffer WithInflatedSizes(ByteBuffer bytes) {
    constexpr uint64_t Terabyte = uint64_t{1} << 40;
    constexpr uint64_t HalfTerabyte = Terabyte / 2;
    // Takes off the four bytes behind the last section, so that the data ends right after the
    // measures.
    bytes.resize(bytes.size() - sizeof(uint32_t));
    std::memcpy(&bytes[HeaderSize - sizeof Terabyte], &Terabyte, sizeof Terabyte);
    for (size_t at = HeaderSize; at + ElementHeaderSize <= bytes.size();) {
        uint16_t id = 0;
        uint64_t size = 0;
        std::memcpy(&id, &bytes[at], sizeof id);
        std::memcpy(&size, &bytes[at + 4], sizeof size);
        // Only the bytes are changed. The variable keeps the true size, which the step below needs
        // to reach the next element; the inflated one would lead far past the end.
        if (id == 0x2200) std::memcpy(&bytes[at + 4], &HalfTerabyte, sizeof HalfTerabyte);
        at += ElementHeaderSize + size;
    }
    return bytes;
}

TEST(ScoreFile, RefusesMillionsOfStaffMeasuresFromAFewBytes) {
    struct Case {
        int staves;
        bool inflated;
    };
    // Every staff has a part in every measure, so these ask for 10 million and 1 million staff
    // measures. The second also claims sizes that would make its count look modest, and must be
    // judged by the bytes really present.
    for (const auto& [staves, inflated] : {Case{2000, false}, Case{200, true}}) {
        SCOPED_TRACE(inflated ? "inflated" : "as written");
        ByteBuffer bytes = EmptyStaffMeasures(staves, 5000);
        if (inflated) bytes = WithInflatedSizes(std::move(bytes));
        Score score;
        EXPECT_EQ(Load(score, bytes), LoadStatus::Damaged);
        // Refusing comes before building: no measures may be left behind in the score.
        EXPECT_EQ(score.MeasureCount(), 0);
    }
    // As many as the bytes that are there can hold.
    Score score;
    EXPECT_EQ(Load(score, WithInflatedSizes(EmptyStaffMeasures(20, 500))), LoadStatus::Incomplete);
    EXPECT_EQ(score.MeasureCount(), 500);
}

/// One chord of that many notes from the bottom up, in the older format.
ByteBuffer OlderChord(int noteCount) {
    MemorySink sink;
    StructuredWriter writer(sink, ContainerKind::Score, 2);
    const auto nested = [&](std::initializer_list<int> ids, auto writeChildren) {
        // Opens the ids one inside the other, writes the contents in the innermost and closes as
        // many again. An element left open would put what follows at the wrong depth.
        for (const int id : ids) writer.BeginElement(id);
        writeChildren();
        for (size_t open = ids.size(); open > 0; --open) writer.EndElement();
    };
    nested({0x1C00, 0x1D00, 0x1E00}, [] {});
    nested({0x1F00, 0x2000, 0x2200, 0x2300, 0x2700}, [&] {
        // Fifty notes share each step, so 3,000 notes run from step 0 up to 59, and the order is
        // already that of a sorted chord.
        for (int note = 0; note < noteCount; ++note) nested({0x2900}, [&] { writer.WriteInt(0x0D00, note / 50); });
    });
    EXPECT_TRUE(writer.Close());
    return sink.Take();
}

// Each note is placed from the end of its chord, so a chord stored from the top down takes the square of its notes.
TEST(ScoreFile, KeepsAChordOfMoreNotesThanAnyStaffSpellsShort) {
    constexpr int NoteCount = 3'000;
    const auto score = MakeFullScore();
    Chord& chord = *score->FindEvent({});
    for (int note = 0; note < NoteCount; ++note) chord.AddNote(Note::Create(note / 50));
    for (const ByteBuffer& bytes : {*SerializeScore(*score), OlderChord(NoteCount)}) {
        Score copy;
        ASSERT_EQ(Load(copy, bytes), LoadStatus::Loaded);
        EXPECT_EQ(CheckConsistency(copy), std::vector<std::string>{});
        const Chord& read = *copy.FindEvent({});
        // Both formats stop at the same limit without refusing the file, and the lowest step is
        // among the notes that are kept.
        EXPECT_EQ(read.notes.Count(), limits::MostEventNotes);
        EXPECT_EQ(read.notes[0].step, 0);
    }
}

TEST(ScoreFile, AFailedSaveLeavesTheOldFile) {
    const auto score = MakeFullScore();
    const std::function<void(const WideString&)> hindrances[]{
        [&](const WideString& path) {
            // The open handle shares the file for reading only, so it cannot be replaced while the
            // handle lives. It closes when the lambda ends, which lets the later save succeed.
            const UniqueKernelHandle lock = CreateFileRetrying(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
            EXPECT_FALSE(WriteScoreFile(*score, path));
        },
        [&](const WideString& path) {
            ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
            EXPECT_FALSE(WriteScoreFile(*score, path));
            // Undone here because the same path has to take a successful save afterwards.
            ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL));
        },
    };
    for (const auto& hinder : hindrances) {
        const TempFolder folder;
        const WideString path = folder.Write(L"lied.vnl", "old");
        hinder(path);
        EXPECT_EQ(folder.Read(L"lied.vnl"), "old");
        // No temporary file may stay behind after a failed save.
        EXPECT_EQ(folder.Names(), StringList{L"lied.vnl"});

        Score copy;
        // The three bytes of text are no score at all, which is reported differently from a
        // damaged one.
        EXPECT_EQ(ReadScoreFile(copy, path), LoadStatus::Unreadable);
        ASSERT_TRUE(WriteScoreFile(*score, path));
        EXPECT_EQ(ReadScoreFile(copy, path), LoadStatus::Loaded);
        EXPECT_FALSE(IsOlderScoreFile(path));
    }
    const TempFolder folder;
    // The folder in this path does not exist. The save fails and must not create it.
    EXPECT_FALSE(WriteScoreFile(*score, folder.Path(L"nergens\\lied.vnl")));
    EXPECT_EQ(folder.Names(), StringList{});
}

/// One bass staff in two flats on A3 paper, turned: a slur from a tied sharp note to a rest, and a forte.
ByteBuffer OlderFile(uint16_t version) {
    MemorySink sink;
    StructuredWriter writer(sink, ContainerKind::Score, version);
    // The older format stores a double as the bits of a 64-bit integer, so this writes the pattern
    // and not a rounded value.
    const auto real = [&](int id, double value) { writer.WriteInt64(id, std::bit_cast<int64_t>(value)); };
    const auto nested = [&](std::initializer_list<int> ids, auto writeChildren) {
        for (const int id : ids) writer.BeginElement(id);
        writeChildren();
        for (size_t open = ids.size(); open > 0; --open) writer.EndElement();
    };
    nested({0x1000}, [&] { writer.WriteWideString(0x1010, L"Oud"), real(0x1100, 420), real(0x1200, 297); });
    nested({0x2B00, 0x2C00, 0x2D01}, [&] { writer.WriteInt(0x0F04, 1); });
    nested({0x1C00, 0x1D00, 0x1E00}, [&] { writer.WriteInt(0x0E00, 2); });
    nested({0x1F00, 0x2000}, [&] {
        real(0x2100, 8);
        writer.WriteInt(0x2101, 3);
        nested({0x2200}, [&] {
            nested({0x0900}, [&] { writer.WriteBool(0x0A00, false), writer.WriteInt(0x0B00, 2); });
            nested({0x4000}, [&] { writer.WriteInt(0x4001, 6), real(0x4002, 0.5); });
            nested({0x2300}, [&] {
                real(0x2601, 2);
                nested({0x2700}, [&] {
                    real(0x2800, 1);
                    nested({0x2900}, [&] {
                        writer.WriteInt(0x0D00, 80), writer.WriteInt(0x0F00, 2), writer.WriteBool(0x2A00, true);
                    });
                });
                nested({0x2700}, [&] { real(0x2800, 1), writer.WriteInt(0x0400, 1); });
            });
        });
    });
    EXPECT_TRUE(writer.Close());
    return sink.Take();
}

TEST(ScoreFile, ReadsTheOlderFormat) {
    for (const uint16_t version : {1, 2}) {
        Score score;
        // Handed to the load as an option and run on the score while it is read. The positions
        // expected below belong to this extra width.
        const auto layOut = [](Score& laidOut) { laidOut.measures[0].extraWidth = 4; };
        ASSERT_EQ(Load(score, OlderFile(version), {layOut}), LoadStatus::Loaded);

        EXPECT_EQ(score.Title(), L"Oud");
        EXPECT_EQ(score.paperId, 4);
        EXPECT_EQ(score.measures[0].barlineStyle, BarlineStyle::EndRepeat);
        const StaffMeasure& staffMeasure = *score.GetStaffMeasureAt(0, 0);
        EXPECT_EQ(staffMeasure.clef, Clef::Bass);
        EXPECT_EQ(staffMeasure.key, Key::BFlat);
        EXPECT_EQ(staffMeasure.dynamics[0].kind, DynamicKind::F);
        EXPECT_EQ(staffMeasure.dynamics[0].x, 6);
        const Chord& first = *score.FindEvent({});
        // The file stores step 80, which comes back as HighestStep: a note out of range is moved
        // to the limit and keeps its accidental.
        EXPECT_EQ(first.notes[0].GetSpelling(), (Spelling{HighestStep, Accidental::Sharp}));
        EXPECT_TRUE(first.notes[0].tie);
        EXPECT_EQ(first.x, 3);
        EXPECT_EQ(first.next->x, 6);
        EXPECT_TRUE(first.next->IsRest());
        EXPECT_EQ(first.slurs.at(0)->last, first.next);
    }
    const ByteBuffer whole = OlderFile(2);
    // Each byte after the header is set to 0xFF in turn, in a fresh copy, so ids, sizes and values
    // are all struck one at a time.
    for (size_t at = HeaderSize; at < whole.size(); ++at) {
        ByteBuffer bytes = whole;
        bytes[at] = 0xFF;
        ExpectSoundOrRefused(bytes);
    }
    std::mt19937 random(3);
    for (int round = 0; round < 300 && !HasFailure(); ++round) {
        // Two damaged elements at once, the second chosen in a file that is already damaged.
        ExpectSoundOrRefused(WithDamagedElement(WithDamagedElement(whole, random), random));
    }
}

}  // namespace
}  // namespace varnelo
