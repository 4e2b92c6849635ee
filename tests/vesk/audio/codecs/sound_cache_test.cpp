/*
 * Tests the cache of decoded sounds, the clip lists that refer to its entries, and the import of a
 * project into one stream. Every test gets an empty temporary folder as its cache, so the first id
 * handed out is 0 and its files are 0.aud, 0.grf and 0.audinfo. The cache folder and the reference
 * counts are shared by the whole process, and the fixture sets and clears them around a test.
 * Sounds go in through a writer, which is finished or destroyed before they are read back as a
 * stream. Sample values mostly follow from the frame number, so a wrong position shows up as a
 * wrong value.
 */
#include <gtest/gtest.h>

#include "tests/fixtures/vesk/audio/sound_samples.h"
#include "tests/fixtures/vesk/core/recording_task.h"
#include "tests/fixtures/vesk/core/temp_folder.h"
#include "vesk/audio/audio_file_readers.h"
#include "vesk/audio/clip_list.h"
#include "vesk/core/date_time.h"
#include "vesk/core/file.h"
#include "vesk/core/file_stream.h"
#include "vesk/core/settings.h"
#include "vesk/core/structured_container.h"

namespace vesk {
namespace {

using namespace std::string_literals;

// `cache_` is a member, so it exists before the constructor body names it, and it is removed only
// after the destructor body has unset it as the cache folder.
class SoundCache : public testing::Test {
protected:
    SoundCache() { SetSoundCacheFolder(cache_.Path()); }
    // Moving to another folder also drops the reference counts. Without this, the 65,533 ids that
    // the exhaustion test counts by hand would carry over into the next test.
    ~SoundCache() override { SetSoundCacheFolder({}); }

    /// A mono entry at that rate whose every sample is its frame number times the step.
    SoundCacheRef Entry(int frames, int rate, float step = 1.0F / 65'536) {
        // Allocation has already counted one reference, and Adopt takes that one over without
        // adding another, so the returned entry is the sole owner. With the default step, frame
        // 1,000 holds 1,000 / 65,536.
        SoundCacheRef entry = SoundCacheRef::Adopt(AllocateSoundCacheId());
        const SoundWriterRef writer = NewSoundCacheWriter(1, rate, entry);
        for (int frame = 0; frame < frames; ++frame) {
            const float sample = static_cast<float>(frame) * step;
            writer->Write(&sample, 1);
        }
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
        // stand in a function that has to return one.
        EXPECT_TRUE(writer->Finish());
        return entry;
    }

    static ClipList ListOf(std::initializer_list<int32_t> lengths) {
        ClipList list;
        // Segments without an entry are enough to check lengths and order. The offset is 1,000
        // times the length, so a piece of a split segment still shows its origin: offset 20,003
        // lies 3 frames into the segment of 20.
        for (const int32_t length : lengths) list.segments.push_back({SoundCacheRef(), length, 1, 1000 * length});
        return list;
    }

    TempFolder cache_;
    RecordingTask task_;
};

TEST_F(SoundCache, AnEntryKeepsSamplesPeaksAndFormatUntilItsLastReferenceGoes) {
    SoundCacheRef entry = SoundCacheRef::Adopt(AllocateSoundCacheId());
    ASSERT_EQ(entry.Id(), 0);
    {
        const SoundWriterRef writer = NewSoundCacheWriter(2, 8000, entry);
        Samples samples(2 * 255, 0);
        // Samples are interleaved: index 0 is the first channel of frame 0, and index 3 = 1 * 2 +
        // 1 is the second channel of frame 1.
        samples[0] = 1.0F;
        samples[3] = -0.002F;
        writer->Write(samples.data(), 255);
        ASSERT_TRUE(writer->Finish());
    }
    // The s suffix keeps the zero bytes, where a plain literal would end at the first one. Full
    // scale gives 0xFF, and 0.002 * 255 = 0.51 must still show as 1 instead of vanishing.
    EXPECT_EQ(cache_.Read(L"0.grf"), "\xFF\0\0\1"s);
    SoundStreamRef stream = OpenCachedAudFile(SoundCacheFilePath(entry.Id(), L".aud"));
    EXPECT_EQ(stream->SampleRate(), 8000);
    EXPECT_EQ(stream->Channels(), 2);
    EXPECT_EQ(stream->GetLength(), 255);
    EXPECT_EQ(ReadFrames(stream, 2), (Samples{1.0F, 0, 0, -0.002F}));
    // Before the start come as many frames of silence; past the end the position stays where it was sent.
    stream->Seek(-2);
    EXPECT_EQ(stream->GetPosition(), -2);
    EXPECT_EQ(ReadFrames(stream, 3), (Samples{0, 0, 0, 0, 1.0F, 0}));
    stream->Seek(300);
    EXPECT_EQ(stream->GetPosition(), 300);
    EXPECT_EQ(ReadFrames(stream, 1), (Samples{0, 0}));
    EXPECT_EQ(stream->GetPosition(), 301);
    // Let go here so that the test holds no reader on the entry by the time its files are expected
    // to disappear.
    stream.Reset();
    // Id 0 is still referred to, so the next one is 1. No SoundCacheRef adopts the reference that
    // this allocation counted, so it is given back by hand.
    EXPECT_EQ(AllocateSoundCacheId(), 1);
    ReleaseSoundCacheRef(1);

    const SoundCacheRef copy = entry;
    // One for `entry` and one for `copy`.
    EXPECT_EQ(CountSoundCacheRefs(0), 2);
    entry = SoundCacheRef();
    EXPECT_TRUE(FileExists(cache_.Path(L"0.aud")));
    { const SoundCacheRef last = std::move(const_cast<SoundCacheRef&>(copy)); }
    // The peaks and the format file go together with the sound, which leaves the folder empty.
    EXPECT_EQ(cache_.Names(), StringList());
    // Opening a missing entry still gives a stream object, which carries the reason in its status.
    EXPECT_EQ(OpenCachedAudFile(cache_.Path(L"0.aud"))->Status(), StreamStatus::NoCacheInfo);
}

TEST_F(SoundCache, AnEntryBeingWrittenIsOnlyReadableAndItsFormatMustMakeSense) {
    const SoundCacheRef entry = SoundCacheRef::Adopt(AllocateSoundCacheId());
    {
        const SoundWriterRef writer = NewSoundCacheWriter(1, 8000, entry);
        for (const std::wstring_view name : {L"0.aud", L"0.grf"}) {
            // Sharing has to agree both ways. Without FILE_SHARE_WRITE here, the writer's own
            // write access would make this open fail, whatever the writer itself allows.
            const UniqueKernelHandle reader(CreateFileW(cache_.Path(name).c_str(), GENERIC_READ,
                                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                                        nullptr));
            EXPECT_TRUE(reader) << WideToUtf8(name);
            // This open shares both reading and writing, so a refusal points to the sharing mode
            // of the writer's handle.
            const UniqueKernelHandle writing(CreateFileW(cache_.Path(name).c_str(), GENERIC_WRITE,
                                                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                                         nullptr));
            EXPECT_FALSE(writing) << WideToUtf8(name);
        }
        ASSERT_TRUE(writer->Finish());
    }
    // A value that no sound can have is replaced by 44,100 Hz or one channel; the other stays as recorded.
    const std::vector<std::tuple<int, int, StreamStatus, std::pair<int, int>>> formats = {
        {8000, 2, StreamStatus::Good, {8000, 2}},          {0, 1, StreamStatus::NoCacheInfo, {11'025, 1}},
        {8000, 0, StreamStatus::NoCacheInfo, {11'025, 1}}, {-8000, 2, StreamStatus::BadFormat, {44'100, 2}},
        {8000, -2, StreamStatus::BadFormat, {8000, 1}},    {8000, 300, StreamStatus::BadFormat, {8000, 1}},
    };
    for (const auto& [rate, channels, status, format] : formats) {
        {
            // Only the format file is overwritten, so the same finished sound is opened under each
            // recorded format. The sink is closed before the stream is opened.
            FileSink sink(cache_.Path(L"0.audinfo"));
            StructuredWriter writer(sink, ContainerKind::AudioInfo, PlainFormatVersion);
            writer.WriteInt(16, rate);
            writer.WriteInt(17, channels);
            ASSERT_TRUE(writer.Close() && sink.Close());
        }
        const SoundStreamRef stream = OpenCachedAudFile(cache_.Path(L"0.aud"));
        EXPECT_EQ(stream->Status(), status) << rate << " Hz, " << channels;
        EXPECT_EQ(std::pair(stream->SampleRate(), stream->Channels()), format) << rate << " Hz, " << channels;
    }
}

TEST_F(SoundCache, ASaturatedCountNeverDeletesAndNamesGiveIds) {
    const SoundCacheRef entry = Entry(10, 8000);
    // The entry holds one reference already, so 65,534 more would make 65,535, but the count stops
    // at 65,534. From there a release no longer lowers it, because the true number of owners is no
    // longer known.
    for (int count = 0; count < 0xFFFE; ++count) AddSoundCacheRef(entry.Id());
    EXPECT_EQ(CountSoundCacheRefs(entry.Id()), 0xFFFE);
    for (int count = 0; count < 5; ++count) ReleaseSoundCacheRef(entry.Id());
    EXPECT_EQ(CountSoundCacheRefs(entry.Id()), 0xFFFE);
    EXPECT_TRUE(FileExists(cache_.Path(L"0.aud")));
    SetSoundCacheFolder({});
    // The leading digits of the file name count, whatever the folder before them or the text after
    // them, so 7a gives 7. Without a leading digit, or above 16 bits as with 70000, there is no
    // id.
    const std::vector<std::pair<std::wstring_view, SoundCacheId>> names = {
        {L"C:\\x\\12.aud", 12},  {L"65535.grf", 0xFFFF},    {L"70000.aud", NoCacheEntry},
        {L".aud", NoCacheEntry}, {L"x1.aud", NoCacheEntry}, {L"7a.audinfo", 7},
    };
    for (const auto& [name, id] : names) EXPECT_EQ(SoundCacheIdFromFileName(name), id) << WideToUtf8(name);
}

// With every id referred to but one whose files lie unreferenced on disk, allocation clears the cache and takes that
// one; after it there is none left.
TEST_F(SoundCache, AnExhaustedAllocationCleansUpOnceThenGivesNoEntry) {
    // 65533 is 0xFFFD, the one id that the loop below leaves without a reference. 70000 does not
    // fit 16 bits, so it belongs to no entry and the cleaning must leave it alone.
    cache_.Write(L"65533.aud", "old");
    cache_.Write(L"70000.aud", "not an entry");
    for (SoundCacheId id = 0; id < 0xFFFD; ++id) AddSoundCacheRef(id);
    EXPECT_EQ(AllocateSoundCacheId(), 0xFFFD);
    EXPECT_EQ(cache_.Names(), StringList{L"70000.aud"});
    EXPECT_EQ(AllocateSoundCacheId(), NoCacheEntry);
    EXPECT_EQ(CountSoundCacheRefs(0xFFFD), 1);
}

TEST_F(SoundCache, OnlyAnotherFolderForgetsTheCounts) {
    AddSoundCacheRef(5);
    AddSoundCacheRef(5);
    // A folder is kept to 259 characters; naming the same one again keeps the counts.
    const WideString tooLong = cache_.Path(WideString(300, L'a'));
    // The first call moves to another folder and so forgets both references to 5. The second
    // already names the folder in use.
    for (int time = 0; time < 2; ++time) SetSoundCacheFolder(tooLong);
    EXPECT_EQ(GetSoundCacheFolder().size(), 259u);
    EXPECT_EQ(CountSoundCacheRefs(5), 0);
    AddSoundCacheRef(5);
    // The full path is given again, although only its first 259 characters were kept. If the two
    // were compared uncut, the folder would look new and the count would drop to 0.
    SetSoundCacheFolder(tooLong);
    EXPECT_EQ(CountSoundCacheRefs(5), 1);
}

TEST_F(SoundCache, TheEndOfARunKeepsOnlyWhatIsReferred) {
    // Takes id 0, and its three files are the ones that must stay. Nothing refers to 5 or 7, and 7
    // shows that a format file on its own is cleared as well.
    const SoundCacheRef held = Entry(10, 8000);
    for (const std::wstring_view name : {L"5.aud", L"5.grf", L"5.audinfo", L"7.audinfo", L"70000.aud"}) {
        cache_.Write(name, "old");
    }
    SettingsKey::User(L"Cache").WriteInt(L"RetentionDays", 0);
    CleanSoundCache();
    EXPECT_EQ(cache_.Names(), (StringList{L"0.aud", L"0.audinfo", L"0.grf", L"70000.aud"}));
}

/// The format file of an entry decoded from a source file: its last use, and the source as it was then.
void WriteDecodingInfo(const WideString& path, TimeValue lastUse, const WideString& source, int64_t sourceSize) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    FILETIME local{};
    // A failed ASSERT returns from this function only; the calling test goes on.
    ASSERT_TRUE(GetFileAttributesExW(source.c_str(), GetFileExInfoStandard, &data));
    // The time is recorded in local form. The source counts as unchanged only if the cache derives
    // the same number from the file.
    ASSERT_TRUE(FileTimeToLocalFileTime(&data.ftLastWriteTime, &local));
    FileSink sink(path);
    StructuredWriter writer(sink, ContainerKind::AudioInfo, PlainFormatVersion);
    writer.WriteInt(16, 8000);
    writer.WriteInt(17, 1);
    writer.WriteInt64(87, lastUse);
    {
        // The guard ends the nested group at the closing brace, which has to come before the
        // writer is closed.
        const auto group = writer.Nest(80);
        writer.WriteWideString(81, source);
        writer.WriteInt64(86, FileTimeToTimeT(local));
        writer.WriteInt64(83, sourceSize);
    }
    ASSERT_TRUE(writer.Close() && sink.Close());
}

TEST_F(SoundCache, AnUnchangedSourceKeepsItsDecodingAndAgeEndsUnusedEntries) {
    const TempFolder sources;
    // The text is twelve characters long, so a recorded size of 12 matches the source and 13
    // stands for a source that has changed since.
    const WideString source = sources.Write(L"opname.wav", "twelve bytes");
    {
        const SoundCacheRef current = Entry(10, 8000);
        const SoundCacheRef changed = Entry(10, 8000);
        // Replaces the format file that Entry wrote. This must happen while the references are
        // held, because the choice between keeping and deleting falls when they end at the closing
        // brace.
        WriteDecodingInfo(cache_.Path(L"0.audinfo"), CurrentTime(), source, 12);
        WriteDecodingInfo(cache_.Path(L"1.audinfo"), CurrentTime(), source, 13);
    }
    EXPECT_EQ(cache_.Names(), (StringList{L"0.aud", L"0.audinfo", L"0.grf"}));
    EXPECT_EQ(OpenCachedAudFile(cache_.Path(L"0.aud"))->GetLength(), 10);

    // With room on the disk, entries last used long ago go at the end of a run, and recent ones stay.
    cache_.Write(L"5.aud", "");
    cache_.Write(L"5.grf", "");
    // 40 days is past the retention of 28 set below, while entry 0 was stamped with the current
    // time. Size and time of the source match for both, so only the age tells them apart.
    WriteDecodingInfo(cache_.Path(L"5.audinfo"), CurrentTime() - 40 * SecondsPerDay, source, 12);
    SettingsKey::User(L"Cache").WriteInt(L"RetentionDays", 28);
    CleanSoundCache();
    EXPECT_EQ(cache_.Names(), (StringList{L"0.aud", L"0.audinfo", L"0.grf"}));
}

TEST_F(SoundCache, RecordingIntoAClipListKeepsTheFreshEntry) {
    ClipList list;
    Samples samples(300);
    // Dividing by 512, a power of two, is exact in a float, so the samples can be compared for
    // equality below.
    for (size_t index = 0; index < samples.size(); ++index) samples[index] = static_cast<float>(index) / 512;
    ASSERT_EQ(RecordStreamIntoClipList(task_, list, MakeSampleStream(samples, 1, 8000, FullScale)), TaskResult::Done);
    ASSERT_EQ(list.segments.size(), 1u);
    // The one reference left is the list's own: recording has let go of its reference without
    // taking the files along.
    EXPECT_EQ(CountSoundCacheRefs(list.segments[0].entry.Id()), 1);
    EXPECT_TRUE(FileExists(cache_.Path(L"0.aud")));
    const SoundStreamRef stream = OpenClipListStream(list);
    EXPECT_EQ(stream->GetLength(), 300);
    EXPECT_EQ(ReadFrames(stream, 3), (Samples{0, 1 / 512.0F, 2 / 512.0F}));
}

TEST_F(SoundCache, InsertingSplitsOrPadsTheTarget) {
    const auto shape = [](const ClipList& list) {
        std::vector<std::pair<int32_t, int32_t>> segments;
        for (const ClipSegment& segment : list.segments) segments.emplace_back(segment.length, segment.offset);
        return segments;
    };
    const ClipList source = ListOf({5});
    // The target lasts 30 frames. At 13 its second segment is cut 3 frames in, giving {3, 20,000}
    // before the insertion and {17, 20,003} after it. At 40, ten frames of silence fill the gap
    // from 30. At -4 the source comes first and four frames of silence follow it.
    const std::vector<std::pair<int64_t, std::vector<std::pair<int32_t, int32_t>>>> cases = {
        {0, {{5, 5000}, {10, 10'000}, {20, 20'000}}},
        {13, {{10, 10'000}, {3, 20'000}, {5, 5000}, {17, 20'003}}},
        {40, {{10, 10'000}, {20, 20'000}, {10, 0}, {5, 5000}}},
        {-4, {{5, 5000}, {4, 0}, {10, 10'000}, {20, 20'000}}},
    };
    for (const auto& [position, expected] : cases) {
        ClipList target = ListOf({10, 20});
        InsertClipList(target, position, source);
        EXPECT_EQ(shape(target), expected) << position;
    }
    // With an empty target there is nothing to keep at a distance, so a negative position adds no
    // silence.
    ClipList empty;
    InsertClipList(empty, -4, source);
    EXPECT_EQ(shape(empty), (std::vector<std::pair<int32_t, int32_t>>{{5, 5000}}));
}

TEST_F(SoundCache, ClipsAtOtherRatesPlayAsOneStreamOfTheRightLength) {
    ClipList list;
    list.sampleRate = 16'000;
    // A clip's length counts in the rate of its entry, and silence in the rate of the list. At
    // 16,000 Hz the 4,000 frames of 8,000 Hz become 8,000, the silence stays 1,600, and the 3,200
    // frames of 32,000 Hz become 1,600.
    list.segments = {{Entry(8000, 8000), 4000, 1, 1000}, {SoundCacheRef(), 1600}, {Entry(32'000, 32'000), 3200, 0.5F}};
    const SoundStreamRef stream = OpenClipListStream(list);
    ASSERT_TRUE(stream->IsGood());
    EXPECT_EQ(stream->SampleRate(), 16'000);
    EXPECT_EQ(stream->GetLength(), 8000 + 1600 + 1600);
    // A hundred frames more than the stream has, so that the silence past its end is read too.
    const Samples all = ReadFrames(stream, 11'300);
    // The first clip starts a thousand frames into its entry, and the last plays at half its level.
    EXPECT_NEAR(all[2000], 2000 / 65'536.0F, 1e-4);
    EXPECT_EQ(all[8000 + 800], 0);
    // 800 frames into the last clip are 1,600 frames of its entry, which has twice the rate of the
    // list.
    EXPECT_NEAR(all[9600 + 800], 0.5F * 1600 / 65'536.0F, 1e-4);
    EXPECT_EQ(all[11'250], 0);
    // Backwards, the same samples come again.
    stream->Seek(1990);
    // Compared exactly, so the rate conversion may not carry over anything from what was played
    // before the seek.
    EXPECT_EQ(ReadFrames(stream, 20), Samples(all.begin() + 1990, all.begin() + 2010));
    EXPECT_EQ(OpenClipListStream(ClipList())->Status(), StreamStatus::Nothing);
    // Unlike a cached file with one bad value, a refused list keeps neither: {-8000, 1} and {8000,
    // 0} both report 44,100 Hz mono.
    for (const auto& [rate, channels] : {std::pair{0, 1}, {-8000, 1}, {8000, 0}, {8000, 256}}) {
        ClipList bad = list;
        bad.sampleRate = rate;
        bad.channels = channels;
        const SoundStreamRef refused = OpenClipListStream(bad);
        EXPECT_EQ(refused->Status(), StreamStatus::BadFormat) << rate << " Hz, " << channels;
        EXPECT_EQ(std::pair(refused->SampleRate(), refused->Channels()), std::pair(44'100, 1));
    }
}

TEST_F(SoundCache, AClipWriterHandsItsEntryToTheList) {
    ClipList list;
    {
        // Finish is not called here. The list is looked at only after the block, when the writer
        // is gone.
        const SoundWriterRef writer = NewClipCacheWriter(list);
        // 600 frames of two channels take 1,200 values.
        writer->Write(Samples(2 * 600, 0.25F).data(), 600);
        writer->Truncate(500);
    }
    ASSERT_EQ(list.segments.size(), 1u);
    EXPECT_EQ(list.segments[0].length, 500);
    EXPECT_EQ(list.channels, 2);
    EXPECT_EQ(OpenClipListStream(list)->GetLength(), 500);
}

ByteString Little32(uint32_t value) {
    // Low byte first; each cast keeps the lowest eight bits of the shifted value.
    return {static_cast<char>(value), static_cast<char>(value >> 8), static_cast<char>(value >> 16),
            static_cast<char>(value >> 24)};
}

/// A block file of 16-bit mono samples, each its index plus the base, at 1/32,767.
ByteString BlockFile(int samples, int base, int rate) {
    // Six fields of four bytes and the text of twenty make 44, the data offset that the header
    // states, so a change to either must be matched in the other. The data size is in bytes, two
    // for each sample.
    ByteString bytes = "dns."s + Little32(44) + Little32(2 * samples) + Little32(3) + Little32(rate) + Little32(1) +
                       "AudacityBlockFile112";
    for (int sample = 0; sample < samples; ++sample) {
        const int value = base + sample;
        bytes += static_cast<char>(value) + ByteString(1, static_cast<char>(value >> 8));
    }
    return bytes;
}

// A clip's own offset is not read: each block sits at its start within the sequence, taken to whole milliseconds.
TEST_F(SoundCache, AProjectPlacesEveryBlockByItsStartAndLastsAsLongAsItsLongestTrack) {
    TempFolder project;
    project.Write(L"song_data\\e00\\d00\\e0000001.au", BlockFile(100, 1000, 1000));
    project.Write(L"song_data\\e00\\d00\\e0000002.au", BlockFile(50, 3000, 1000));
    // The folders follow from the name of the block: e00ab004 lies in e00, and there in d plus the
    // next two characters, so dab.
    project.Write(L"song_data\\e00\\dab\\e00ab004.au", BlockFile(4, 4000, 3000));
    // Lies under the project's own folder and not in song_data; the last case of this test looks
    // for it there.
    project.Write(L"e00\\d00\\e0000003.au", BlockFile(10, 5000, 1000));
    project.Write(L"outside.au", BlockFile(10, 7000, 1000));
    const WideString path = project.Write(L"song.aup", R"(<?xml version="1.0"?>
<project projname="song_data">
  <wavetrack rate="1000">
    <waveclip offset="0.5"><sequence>
      <waveblock start="0"><simpleblockfile filename="e0000001.au"/></waveblock>
      <waveblock start="101"><simpleblockfile filename="e0000002.au"/></waveblock>
      <waveblock start="400"><simpleblockfile filename="..\..\outside.au"/></waveblock>
    </sequence></waveclip>
  </wavetrack>
  <wavetrack rate="1000">
    <waveclip><sequence>
      <waveblock start="1000"><simpleblockfile filename="e0000001.au"/></waveblock>
    </sequence></waveclip>
  </wavetrack>
</project>)");
    const SoundStreamRef stream = ImportAudioProject(path, task_);
    ASSERT_TRUE(stream->IsGood());
    EXPECT_EQ(stream->Channels(), 1);
    EXPECT_EQ(stream->SampleRate(), 1000);
    // The first track ends at 101 + 50 = 151 and the second at 1,000 + 100, and the later end
    // counts. At 1,000 Hz a frame is one millisecond, so whole milliseconds move nothing here.
    EXPECT_EQ(stream->GetLength(), 1100);
    const Samples all = ReadFrames(stream, 1100);
    // Where only one track sounds, the mix is that track.
    const auto level = [](int value) { return value / 32'767.0F; };
    EXPECT_NEAR(all[0], level(1000), 1e-6);
    EXPECT_NEAR(all[99], level(1099), 1e-6);
    EXPECT_NEAR(all[100], 0, 1e-6);  // The gap of one frame between the blocks.
    EXPECT_NEAR(all[101], level(3000), 1e-6);
    EXPECT_NEAR(all[150], level(3049), 1e-6);
    EXPECT_EQ(all[405], 0);  // The block file outside the data folder is left out.
    EXPECT_EQ(all[999], 0);
    EXPECT_NEAR(all[1000], level(1000), 1e-6);
    EXPECT_NEAR(all[1099], level(1099), 1e-6);

    // At 3,000 Hz sample 5 is 1 ms, so frame 3; sample 3,001 is 1,000 ms, so frame 3,000.
    const WideString rounded = project.Write(L"rounded.aup", R"(<project projname="song_data">
  <wavetrack rate="3000"><waveclip><sequence>
    <waveblock start="5"><simpleblockfile filename="e00ab004.au"/></waveblock>
    <waveblock start="3001"><simpleblockfile filename="e00ab004.au"/></waveblock>
  </sequence></waveclip></wavetrack></project>)");
    const SoundStreamRef placed = ImportAudioProject(rounded, task_);
    ASSERT_EQ(placed->GetLength(), 3004);
    const Samples frames = ReadFrames(placed, 3004);
    EXPECT_EQ(frames[2], 0);
    EXPECT_NEAR(frames[3], level(4000), 1e-6);
    EXPECT_NEAR(frames[6], level(4003), 1e-6);
    EXPECT_EQ(frames[7], 0);
    EXPECT_EQ(frames[2999], 0);
    EXPECT_NEAR(frames[3000], level(4000), 1e-6);

    // A data folder outside the project's own is not looked in.
    const WideString escaping = project.Write(L"escape.aup", R"(<project projname="..">
  <wavetrack rate="1000"><waveclip><sequence>
    <waveblock start="0"><simpleblockfile filename="e0000003.au"/></waveblock>
  </sequence></waveclip></wavetrack></project>)");
    // The blocks are then looked for in the folder of the project itself, where e0000003 starts at
    // 5,000.
    const SoundStreamRef own = ImportAudioProject(escaping, task_);
    EXPECT_NEAR(ReadFrames(own, 1)[0], 5000 / 32'767.0F, 1e-6);
}

// Each track is joined beside what came before and the pair mixed down, so every track of three sounds in the mix.
// A cancelled import gives no sound at all.
TEST_F(SoundCache, AProjectMixesEachTrackIntoTheTracksBefore) {
    TempFolder project;
    const struct {
        const wchar_t* path;
        const char* name;
        int base;
    } blocks[] = {{L"e00\\d00\\e0000001.au", "e0000001.au", 1000},
                  {L"e00\\d00\\e0000002.au", "e0000002.au", 3000},
                  {L"e00\\d00\\e0000003.au", "e0000003.au", 5000}};
    ByteString tracks;
    for (const auto& block : blocks) {
        project.Write(block.path, BlockFile(10, block.base, 1000));
        tracks += R"(<wavetrack rate="1000"><waveclip><sequence><waveblock start="0"><simpleblockfile filename=")"s +
                  block.name + R"("/></waveblock></sequence></waveclip></wavetrack>)";
    }
    // No projname is given, so the blocks are found directly under the project's own folder.
    const WideString path = project.Write(L"three.aup", "<project>" + tracks + "</project>");
    const SoundStreamRef stream = ImportAudioProject(path, task_);
    ASSERT_TRUE(stream->IsGood());
    EXPECT_EQ(stream->Channels(), 1);
    EXPECT_EQ(stream->GetLength(), 10);
    const Samples mix = ReadFrames(stream, 10);
    for (int frame = 0; frame < 10; ++frame) {
        // The tracks are added without being scaled down: frame 9 is 1,009 + 3,009 + 5,009 =
        // 9,027.
        EXPECT_NEAR(mix[static_cast<size_t>(frame)], (9000 + 3 * frame) / 32'767.0F, 1e-6) << frame;
    }
    EXPECT_EQ(task_.marqueesBegun, 1);

    RecordingTask cancelled;
    cancelled.cancelled = true;
    EXPECT_EQ(ImportAudioProject(path, cancelled), GetSilentStream());

    // A cancel at any moment, also while the last block file is taken in, gives the silent stream.
    class CancelledAtQuestion : public RecordingTask {
    public:
        explicit CancelledAtQuestion(int question) : question_(question) {}
        // Once cancelled it stays so, and the short circuit ends the counting. The first question
        // is number 1, so a task made with 0 never cancels and only counts.
        bool IsCancelled() override { return cancelled = cancelled || ++asked == question_; }
        int asked = 0;

    private:
        int question_;
    };
    // A first run counts how often the import asks, and the loop then cancels at each of those
    // questions in turn. That works because the import asks in the same order every time.
    CancelledAtQuestion never(0);
    ASSERT_TRUE(ImportAudioProject(path, never)->IsGood());
    ASSERT_GT(never.asked, 3);
    for (int question = 1; question <= never.asked; ++question) {
        CancelledAtQuestion late(question);
        EXPECT_EQ(ImportAudioProject(path, late), GetSilentStream()) << question;
    }
}

}  // namespace
}  // namespace vesk
