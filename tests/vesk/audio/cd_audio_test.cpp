/*
 * Runs the CD code against fakes: a simulated disc whose samples follow a formula, a drive that
 * answers single commands from a script, and a lookup network that replays one HTTP answer. A fake
 * is installed through ScopedService, where the code under test finds it without being handed it,
 * so the fake has to be built before its ScopedService and the service has to be in place before a
 * drive is opened or a lookup started. Where scopes nest, the innermost service is the one in use.
 * Ripped samples land in a MemoryWriter and are compared with the formula, while messages, status
 * texts and cancelling go through a RecordingTask. Comparisons of samples are mostly exact, so a
 * change in the order of arithmetic in the code under test can fail them.
 */
#include "vesk/audio/codecs/decoder_workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>

#include "tests/fixtures/vesk/audio/sound_samples.h"
#include "tests/fixtures/vesk/core/recording_task.h"
#include "tests/fixtures/vesk/core/temp_folder.h"
#include "vesk/audio/adapting_writers.h"
#include "vesk/audio/audio_open.h"
#include "vesk/audio/cd_audio.h"
#include "vesk/audio/disc_lookup.h"
#include "vesk/audio/simulated_cd_drive.h"
#include "vesk/audio/streams/resampling_filter.h"
#include "vesk/audio/wav_file.h"
#include "vesk/core/file.h"
#include "vesk/core/format.h"

namespace vesk {
namespace {

// The factor is 32769 / 2^30, a hair more than 1 / 32768. The largest sample, 32767, becomes (2^30
// - 1) / 2^30, just under 1, and -32768 becomes -32769 / 32768, just past -1.
constexpr float SampleScale = 32'769.0F / 1'073'741'824.0F;

/// Keeps what it is given, and fails once it holds `room` frames, as a full disk does.
class MemoryWriter final : public SoundWriter {
public:
    // The default room is never reached, so a writer fails only when a test gives it a size.
    MemoryWriter(int rate, int channels, size_t room = SIZE_MAX) : SoundWriter(rate, channels), room_(room) {}
    Samples samples;

private:
    bool Store(std::span<const float> block) override {
        // The room is tested before the block is added, so the block that crosses the limit is
        // still stored whole and the next one fails. The channel count is the divisor, so a writer
        // with no channels must never get this far.
        if (samples.size() / static_cast<size_t>(Channels()) >= room_) return false;
        samples.insert(samples.end(), block.begin(), block.end());
        return true;
    }
    bool CutTo(int32_t frames) override {
        // Frames are converted to samples, as the vector holds the channels interleaved. A count
        // above what is held would add silence instead of cutting.
        samples.resize(static_cast<size_t>(frames) * static_cast<size_t>(Channels()));
        return true;
    }
    size_t room_;
};

// The track lengths are in sectors. The fault sector matters only to the faults that strike while
// reading, and stays 0 for the others.
SimulatedCdDisc Disc(std::vector<uint32_t> tracks, SimulatedCdFault fault = SimulatedCdFault::None,
                     uint32_t faultSector = 0) {
    SimulatedCdDisc disc;
    disc.audioTracks = std::move(tracks);
    disc.fault = fault;
    disc.faultSector = faultSector;
    return disc;
}

/// How many samples of the track differ from the disc's, from its first sector on: at the rip's scale, or as a
/// 16-bit file reads back when that has the divisor.
size_t Mismatches(const Samples& samples, uint32_t firstSector, float fileDivisor = 0) {
    // An empty vector has no mismatches, so a caller that expects data has to check the size as
    // well.
    size_t wrong = 0;
    for (size_t at = 0; at < samples.size(); ++at) {
        // The samples are taken as interleaved stereo, whatever the writer's channel count: sample
        // 5 of a track starting at sector 900 is the right channel of frame 900 *
        // FramesPerAudioSector + 2.
        const auto frame = static_cast<uint32_t>(firstSector * FramesPerAudioSector + at / 2);
        const auto value = static_cast<float>(SimulatedCdSample(frame, static_cast<int>(at % 2)));
        // The comparison is exact, so the expected value has to be computed in the same float
        // steps as the code under test uses.
        if (samples[at] != (fileDivisor > 0 ? value / fileDivisor : value * SampleScale)) ++wrong;
    }
    return wrong;
}

class CdAudio : public testing::Test {
protected:
    // The six tracks start at sectors 0, 900, 905, 918, 945 and 985, and the disc ends at 1068.
    // Tests below rely on the first two lengths.
    explicit CdAudio(SimulatedCdDisc disc = Disc({900, 5, 13, 27, 40, 83})) : drives_(std::move(disc)) {}

    // The track is a zero-based index, so track 1 on the disc is index 0.
    TaskResult Rip(uint8_t track, const SoundWriterRef& writer) {
        CdTrackRequest request;
        request.trackIndex = track;
        request.writer = writer;
        return RipTrack(task_, request);
    }

    // Members are built in this order and destroyed in reverse, so the service never refers to
    // drives that are already gone.
    SimulatedCdDrives drives_;
    ScopedService<OpticalDrives> service_{drives_};
    ScopedOpticalDriveLimits limits_{OpticalDriveLimits{1500, 800, 2000}};
    RecordingTask task_;
};

TEST_F(CdAudio, EveryTrackIsRippedWhole) {
    // Shorter than the first block, exactly one, a later block's size, and lengths that end between blocks.
    uint32_t first = 0;
    // The running start sector is what ties a track to its place in the disc's formula. A rip that
    // began one sector early or late would give the right length but wrong samples.
    for (uint8_t track = 0; track < drives_.Disc().audioTracks.size(); ++track) {
        const uint32_t sectors = drives_.Disc().audioTracks[track];
        const auto writer = std::make_shared<MemoryWriter>(44'100, 2);
        // The index is widened to int because a uint8_t would be printed as a character in the
        // failure message.
        EXPECT_EQ(Rip(track, writer), TaskResult::Done) << int{track};
        EXPECT_EQ(writer->samples.size(), size_t{sectors} * FramesPerAudioSector * 2) << int{track};
        EXPECT_EQ(Mismatches(writer->samples, first), 0u) << int{track};
        first += sectors;
    }
    // The record counts misuses over all six rips, so it is read once, after the loop.
    EXPECT_EQ(drives_.Record().misuses, 0);
    EXPECT_TRUE(task_.errors.empty());
    EXPECT_EQ(task_.statusTexts.back(), L"Digitale Audio Rippen...");
    // Six tracks have indices 0 to 5, so index 6 is the first one past the end. It comes after the
    // checks on errors and status text, which therefore cover only the good rips.
    EXPECT_EQ(Rip(6, std::make_shared<MemoryWriter>(44'100, 2)), TaskResult::Failed);
}

TEST_F(CdAudio, TheTrackListNamesTracksByNumberAndLength) {
    CdTrackList list;
    // Without the lookup the titles stay the numbered defaults, and no network service has to be
    // installed.
    list.useLookup = false;
    ASSERT_EQ(LoadTrackList(task_, list), TaskResult::Done);
    ASSERT_EQ(list.trackCount, 6);
    EXPECT_EQ(list.tracks[0].title, L"Nummer 01");
    // At 75 sectors a second, 900 sectors last 12 seconds.
    EXPECT_EQ(list.tracks[0].seconds, 12);
    EXPECT_EQ(list.tracks[1].firstSector, 900);
    // The last sector is inclusive: 900 + 5 - 1 is 904.
    EXPECT_EQ(list.tracks[1].lastSector, 904);
    EXPECT_TRUE(list.tracks[5].isAudio);
}

TEST_F(CdAudio, TheAdaptersMixDownAndResampleAndPassOnAFullDisk) {
    // Full-scale left and silent right is half scale in mono, at half the rate half as many frames.
    const auto mono = std::make_shared<MemoryWriter>(22'050, 1);
    {
        // The adapters nest from the target outwards. Frames enter as stereo at 44,100, are mixed
        // to mono first, and the rate adapter then filters a single channel down to 22,050.
        const SoundWriterRef adapted = AdaptWriterChannels(2, AdaptWriterRate(44'100, mono));
        Samples frames(2 * 4410);
        for (size_t at = 0; at < frames.size(); at += 2) frames[at] = 1;
        // Write counts frames, not samples: the 8820 floats are 4410 stereo frames.
        adapted->Write(frames.data(), 4410);
        // Finish has to come before the count below, since the rate adapter holds back frames
        // until its filter is flushed.
        EXPECT_TRUE(adapted->Finish());
    }
    // Half of 4410 is 2205, with a few frames of slack. As an ASSERT it also guards the index 1000
    // used next.
    ASSERT_NEAR(static_cast<double>(mono->samples.size()), 2205, 8);
    // Frame 1000 lies far from both ends, where the filter sees nothing but the constant level.
    EXPECT_NEAR(mono->samples[1000], 0.5, 0.01);
    // A writer in front of one that holds frames has written as many at its own rate.
    EXPECT_NEAR(AdaptWriterRate(44'100, mono)->FramesWritten(), 2 * mono->FramesWritten(), 2);
    const auto stereo = std::make_shared<MemoryWriter>(44'100, 2);
    // When there is nothing to convert, the same writer comes back, not a wrapper around it.
    // Pointer equality proves that no extra layer is added.
    EXPECT_EQ(AdaptWriterRate(44'100, stereo), stereo);
    EXPECT_EQ(AdaptWriterChannels(2, stereo), stereo);

    // The rip learns of the failure behind both adapters and stops; the caller tells the user.
    const auto full = std::make_shared<MemoryWriter>(22'050, 1, 3000);
    // The first track would need 900 * 588 / 2 = 264,600 mono frames, far above the 3000 the
    // writer has room for, so the failure must strike in the middle of the rip.
    EXPECT_EQ(Rip(0, full), TaskResult::Failed);
    EXPECT_TRUE(task_.errors.empty());
    // The one message of its own is the channel-count refusal.
    EXPECT_EQ(Rip(0, std::make_shared<MemoryWriter>(44'100, 3)), TaskResult::Failed);
    // The ASSERT keeps back() from being called on an empty list. Exactly one error also shows
    // that the full-disk rip before it added none.
    ASSERT_EQ(task_.errors.size(), 1u);
    EXPECT_EQ(task_.errors.back(), L"Ondersteunt alleen conversie van CD-tracks naar mono of stereo.");
}

TEST(AdaptingWriters, ConvertEveryChannelLayoutTheyServe) {
    struct Case {
        int inputChannels;
        int targetChannels;
        Samples written;
        Samples received;
    };
    // Stereo to mono averages, so 0.25 and -0.75 give -0.25. Mono to stereo doubles each sample.
    // Going to six channels, the pair is kept and the other four carry the left value, 0.5, while
    // four channels get the pair twice. The values are exact in binary, so the results can be
    // compared with plain equality.
    const Case cases[] = {
        {2, 1, {1.0F, 0.0F, 0.25F, -0.75F}, {0.5F, -0.25F}},
        {1, 2, {0.5F, -1.0F}, {0.5F, 0.5F, -1.0F, -1.0F}},
        {2, 6, {0.5F, -0.25F}, {0.5F, -0.25F, 0.5F, 0.5F, 0.5F, 0.5F}},
        {2, 4, {0.5F, -0.25F}, {0.5F, -0.25F, 0.5F, -0.25F}},
    };
    for (const Case& c : cases) {
        const auto target = std::make_shared<MemoryWriter>(44'100, c.targetChannels);
        const SoundWriterRef adapter = AdaptWriterChannels(c.inputChannels, target);
        // An adapter shows the channel count of its input side. Callers lay out their frames by
        // it, not by the target's count.
        ASSERT_EQ(adapter->Channels(), c.inputChannels);
        const auto frames = static_cast<int>(c.written.size()) / c.inputChannels;
        adapter->Write(c.written.data(), frames);
        // The count is in frames, which a change of channels leaves as it was, although the target
        // then holds a different number of samples.
        EXPECT_EQ(adapter->FramesWritten(), frames);
        EXPECT_EQ(target->samples, c.received) << c.inputChannels << " to " << c.targetChannels;
    }
    // The first element spells out std::pair so that the braces after it can be read as pairs too.
    for (const auto& [input, target] : {std::pair{2, 3}, {1, 6}, {6, 2}}) {
        // A layout that is not served gives a writer that has already failed, not a null pointer.
        // It still reports the input's channel count, so a caller may treat it like any other
        // writer until it looks for the failure.
        const SoundWriterRef discarding = AdaptWriterChannels(input, std::make_shared<MemoryWriter>(44'100, target));
        EXPECT_TRUE(discarding->HasFailed()) << input << " to " << target;
        EXPECT_EQ(discarding->Channels(), input);
    }
}

TEST(AdaptingWriters, TheRateAdapterCentresItsFilterAndFlushesItsTail) {
    // Half the rate: every output frame is centred on every second input frame.
    const std::vector<float> taps = DesignResamplingFilter(44'100, 22'050, 1, 15);
    const auto mono = std::make_shared<MemoryWriter>(22'050, 1);
    {
        const SoundWriterRef adapter = AdaptWriterRate(44'100, mono);
        // One full-scale frame in silence makes the output a copy of the filter's taps, which
        // shows where the filter sits.
        Samples impulse(4410, 0.0F);
        impulse[100] = 1.0F;
        adapter->Write(impulse.data(), 4410);
    }
    // Dropped without Finish: the eight silent frames still carried the filter past the last input frame.
    ASSERT_EQ(mono->samples.size(), 2205u);
    // Output frame n is centred on input frame 2n, so the impulse at 100 meets tap 7 + 100 - 2n.
    // Frame 50 gives the middle tap 7, frame 49 tap 9 and frame 53 tap 1. Frame 54 would need tap
    // -1, which lies outside the filter, and is exactly zero.
    EXPECT_EQ(mono->samples[50], taps[7]);
    EXPECT_EQ(mono->samples[49], taps[9]);
    EXPECT_EQ(mono->samples[53], taps[1]);
    EXPECT_EQ(mono->samples[54], 0.0F);

    // Each output is the sum of its products in extended precision.
    const auto level = std::make_shared<MemoryWriter>(22'050, 1);
    // With a constant input the result is the value times the sum of the taps, so only rounding
    // can tell implementations apart. Adding up in float could miss the expected value in its last
    // bit.
    for (const float value : {0.014052026F, 0.0145022515F, 0.0167533755F, 1.0F / 3}) {
        // The vector is shared by the rounds, and the adapter of the round before has flushed its
        // tail into it. Clearing comes before the new adapter is made, because an adapter in front
        // of a writer that holds frames starts its count from them.
        level->samples.clear();
        const SoundWriterRef adapter = AdaptWriterRate(44'100, level);
        const Samples constant(64, value);
        adapter->Write(constant.data(), 64);
        long double sum = 0;
        // The product is widened before it is added, and the one rounding to float happens in the
        // comparison below.
        for (const float tap : taps) sum += static_cast<long double>(tap) * value;
        // Guards the index that follows. Output 16 is centred on input 32 and reaches from 25 to
        // 39, well inside the 64 constant frames, so no silence takes part.
        ASSERT_GT(level->samples.size(), 16u);
        EXPECT_EQ(level->samples[16], static_cast<float>(sum)) << value;
    }

    // Cutting back flushes the tail, cuts the target at its own rate and starts again with the filter centred.
    const auto cut = std::make_shared<MemoryWriter>(22'050, 1);
    const SoundWriterRef adapter = AdaptWriterRate(44'100, cut);
    const Samples ones(3001, 1.0F);
    // An odd number of frames, cut back to another odd one, so that neither falls on a whole
    // output frame.
    adapter->Write(ones.data(), 3001);
    adapter->Truncate(2001);
    // The adapter reports the exact 2001 it was cut to. Twice the target's 1000 frames would give
    // 2000, so its count cannot simply be derived from the target after a cut.
    EXPECT_EQ(adapter->FramesWritten(), 2001);
    // 2001 input frames are 1000.5 at half the rate, rounded down to 1000.
    EXPECT_EQ(cut->samples.size(), 1000u);
    Samples impulse(100, 0.0F);
    impulse[0] = 1.0F;
    adapter->Write(impulse.data(), 100);
    ASSERT_GT(cut->samples.size(), 1001u);
    // The first frame after the cut meets the middle tap in output frame 1000. Had old input
    // stayed in the filter, the ones written earlier would show up here.
    EXPECT_EQ(cut->samples[1000], taps[7]);

    // A writer with no channels cannot be served.
    const auto none = std::make_shared<MemoryWriter>(22'050, 0);
    const SoundWriterRef refused = AdaptWriterRate(44'100, none);
    // The refusal is again a failed writer and not a null pointer. It reports one channel instead
    // of the target's zero, so a caller that divides by the count does not divide by zero.
    EXPECT_TRUE(refused->HasFailed());
    EXPECT_EQ(refused->Channels(), 1);
}

TEST_F(CdAudio, ACancelledRipKeepsWhatItRead) {
    const auto writer = std::make_shared<MemoryWriter>(44'100, 2);
    // The cancel comes from the task once progress reaches this fraction, so the rip is stopped in
    // the middle of its work and not before it starts.
    task_.cancelAtProgress = 0.2;
    EXPECT_EQ(Rip(0, writer), TaskResult::Cancelled);
    EXPECT_GT(writer->samples.size(), 0u);
    // The left side counts samples and the right side frames. The whole track is 1,058,400 samples
    // and the bound 529,200, so less than half of the track may have been written.
    EXPECT_LT(writer->samples.size(), size_t{900} * FramesPerAudioSector);
    EXPECT_EQ(Mismatches(writer->samples, 0), 0u);
    EXPECT_EQ(drives_.Record().misuses, 0);
}

TEST_F(CdAudio, ACdTrackFileLoadsItsTrackIntoAWavFile) {
    TempFolder folder;
    const WideString output = folder.Path(L"track.wav");
    // The drive letter is matched without regard to case, and the number in the name is one-based:
    // Track02 is index 1, the five sectors that start at 900.
    EXPECT_EQ(LoadCdTrack(task_, L"v:\\Track02.cda", output), TaskResult::Done);
    {
        // The stream lives in its own block, so it has let go of the file before the failing loads
        // below, which must be able to remove it.
        const SoundStreamRef wav = OpenWavFile(output);
        ASSERT_TRUE(wav->IsGood());
        // A 16-bit file reads back as value / 32767, so the divisor is passed here in place of the
        // rip's scale.
        EXPECT_EQ(Mismatches(ReadFrames(wav, 5 * FramesPerAudioSector), 900, 32'767), 0u);
        EXPECT_EQ(wav->GetLength(), 5 * FramesPerAudioSector);
    }
    // A track that cannot be read leaves no file.
    EXPECT_EQ(LoadCdTrack(task_, L"C:\\Track01.cda", output), TaskResult::Failed);
    // The file from the successful load is still there when the failing loads start, so the check
    // below shows that a failure removes old output as well. C: is no optical drive, and track 9
    // lies past the six on the disc.
    EXPECT_EQ(LoadCdTrack(task_, L"V:\\Track09.cda", output), TaskResult::Failed);
    EXPECT_FALSE(FileExists(output));
}

TEST_F(CdAudio, TheDriveListFindsDrivesByLetter) {
    EXPECT_EQ(GetOpticalDriveRoot(0), L"V:\\");
    // An index past the last drive gives an empty root, while a letter that belongs to no optical
    // drive gives index 255, a value callers must test for before they use it.
    EXPECT_EQ(GetOpticalDriveRoot(1), L"");
    EXPECT_EQ(FindOpticalDriveIndex(L"v:\\Track01.cda"), 0);
    EXPECT_EQ(FindOpticalDriveIndex(L"C:\\"), 255);
}

TEST(CdDriveScan, NamesTheDiscAndWhatAWriterCanDo) {
    struct Case {
        bool writer;
        bool blank;
        std::wstring_view vendor;
        std::wstring_view discType;
    };
    // A drive that only reads has no write parameters page, so its disc goes unnamed. The vendor text is the
    // drive's, padding and all.
    const Case cases[] = {
        {false, false, L"", L"Geen Schijf"},
        {true, false, L"VARNELO ", L"CD-ROM of gebrande CD-R"},
        {true, true, L"VARNELO ", L"CD-R"},
    };
    for (const Case& drive : cases) {
        SimulatedCdDisc disc = Disc({300});
        disc.writer = drive.writer;
        disc.blank = drive.blank;
        // A fresh set of drives and a fresh service for each row, so nothing learned about one
        // disc can leak into the next.
        SimulatedCdDrives drives(disc);
        const ScopedService<OpticalDrives> service(drives);
        RecordingTask task;
        DriveScanResult scan;
        scan.speedUnit = 2;
        // The scan succeeds even for the drive that only reads. What it cannot find out stays
        // empty or zero in the result.
        ASSERT_EQ(ScanOpticalDrives(task, scan), TaskResult::Done);
        ASSERT_EQ(scan.driveCount, 1);
        const DriveInfo& info = scan.drives[0];
        EXPECT_EQ(info.vendor, drive.vendor);
        // The product text and the revision arrive as one string with the padding between them, so
        // the spaces are part of the expected value.
        EXPECT_EQ(info.product, drive.writer ? L"Simulated CD-ROM        1.00" : L"");
        EXPECT_EQ(DiscTypeName(info.discType), drive.discType);
        EXPECT_EQ(info.blank, drive.blank);
        EXPECT_EQ(info.capabilities.writesCd, drive.writer);
        EXPECT_EQ(info.capabilities.maxWriteSpeed, drive.writer ? 3528 : 0);
        // The arithmetic is in integers and runs from left to right: 3528 + 30 is 3558, halved is
        // 1779, times ten is 17,790.
        EXPECT_EQ(info.capabilities.writeSpeeds[1], drive.writer ? (3528 + 30) / 2 * 10 : 0);
        EXPECT_EQ(info.capabilities.baseSpeed, drive.writer ? 177 : 0);
    }
    SimulatedCdDrives empty(Disc({300}, SimulatedCdFault::NoDisc));
    const ScopedService<OpticalDrives> service(empty);
    RecordingTask task;
    DriveScanResult scan;
    ASSERT_EQ(ScanOpticalDrives(task, scan), TaskResult::Done);
    // An empty drive is counted and listed like any other. Only its disc type says that there is
    // no disc.
    EXPECT_EQ(DiscTypeName(scan.drives[0].discType), L"Geen Schijf");
}

TEST(CdDriveScan, NamesEveryProfileByItsDiscType) {
    // The names are the exact texts shown to the user, irregular underscores included. Several
    // profiles share a name, so the profile cannot be recovered from it, and unknown profiles fall
    // back to the no-disc name.
    const std::pair<uint16_t, std::wstring_view> profiles[] = {
        {0x0008, L"CD-ROM of gebrande CD-R"},
        {0x0009, L"CD-R"},
        {0x000A, L"CD-RW"},
        {0x0010, L"DVD-ROM"},
        {0x0040, L"DVD-ROM"},  // BD-ROM discs too
        {0x0011, L"DVD-R"},
        {0x0012, L"DVD-RAM"},
        {0x0013, L"DVD-RW"},
        {0x0014, L"DVD-RW"},
        {0x0015, L"DVD_R DL"},
        {0x0016, L"DVD_R DL"},
        {0x001A, L"DVD+RW"},
        {0x001B, L"DVD+R"},
        {0x002A, L"DVD_RW DL"},
        {0x002B, L"DVD+R DL"},
        {0x0041, L"BD-R"},
        {0x0042, L"BD-R"},
        {0x0043, L"BD-RE"},
        {0x0050, L"HD-DVD-ROM"},
        {0x0051, L"HD-DVD-R"},
        {0x0052, L"HD-DVD-RAM"},
        {0x0000, L"Geen Schijf"},
        {0x0002, L"Geen Schijf"},
        {0xFFFF, L"Geen Schijf"},
    };
    for (const auto& [profile, name] : profiles) EXPECT_EQ(DiscTypeName(DiscTypeOfProfile(profile)), name) << profile;
    // Two names the scan never gives, and none beyond the table.
    EXPECT_EQ(DiscTypeName(DiscType::BdRom), L"BD-ROM");
    // ImageFile belongs to no profile in the table above, so only a direct call reaches its name.
    EXPECT_EQ(DiscTypeName(DiscType::ImageFile), L"Imagebestand");
    // The casts force values on both sides of the name table. An index outside it must give an
    // empty text and not read past the array.
    EXPECT_EQ(DiscTypeName(static_cast<DiscType>(20)), L"");
    EXPECT_EQ(DiscTypeName(static_cast<DiscType>(-1)), L"");
}

TEST(CdDriveScan, FallsBackOnTheHeadersProfileOrTheDiscInformationAndRefusesOddSpeedLists) {
    struct Case {
        SimulatedCdProfiles profiles;
        uint16_t profile;
        bool erasable;
        std::wstring_view discType;
    };
    const Case cases[] = {
        {SimulatedCdProfiles::Listed, 0x0040, false, L"DVD-ROM"},  // a BD-ROM disc
        {SimulatedCdProfiles::Listed, 0x0043, false, L"BD-RE"},
        {SimulatedCdProfiles::HeaderOnly, 0x000A, false, L"CD-RW"},
        {SimulatedCdProfiles::HeaderOnly, 0x0011, false, L"DVD-R"},
        {SimulatedCdProfiles::Refused, 0, true, L"CD-RW"},
        {SimulatedCdProfiles::Refused, 0, false, L"CD-R"},
    };
    for (const Case& c : cases) {
        SimulatedCdDisc disc = Disc({300});
        disc.writer = true;
        disc.profiles = c.profiles;
        // The profile is set for the refused rows too, but there it is 0 and the name has to come
        // from the erasable flag: set gives CD-RW, clear gives CD-R.
        disc.profile = c.profile;
        disc.erasable = c.erasable;
        SimulatedCdDrives drives(disc);
        const ScopedService<OpticalDrives> service(drives);
        RecordingTask task;
        DriveScanResult scan;
        ASSERT_EQ(ScanOpticalDrives(task, scan), TaskResult::Done);
        EXPECT_EQ(DiscTypeName(scan.drives[0].discType), c.discType) << c.profile << ", " << c.erasable;
    }

    // One to twenty write speeds are read; none or more than twenty fail the speed list, not the scan.
    for (const auto& [speeds, fastest] : {std::pair{1u, 1764}, {20u, 20 * 1764}, {0u, 0}, {21u, 0}}) {
        SimulatedCdDisc disc = Disc({300});
        disc.writer = true;
        disc.writeSpeeds = speeds;
        SimulatedCdDrives drives(disc);
        const ScopedService<OpticalDrives> service(drives);
        RecordingTask task;
        DriveScanResult scan;
        scan.speedUnit = 1;
        ASSERT_EQ(ScanOpticalDrives(task, scan), TaskResult::Done);
        const DriveCapabilities& capabilities = scan.drives[0].capabilities;
        EXPECT_EQ(capabilities.maxWriteSpeed, fastest) << speeds;
        // The first raw entry is the slowest speed, 1764 for a list of one or of twenty. A refused
        // list leaves it at zero and is not partly copied.
        EXPECT_EQ(capabilities.rawWriteSpeeds[0], speeds == 0 || speeds > 20 ? 0 : 1764) << speeds;
        // That the drive can write is learned apart from the speed list, so refusing the list must
        // not take it away.
        EXPECT_TRUE(capabilities.writesCd) << speeds;
    }
}

struct FaultCase {
    SimulatedCdFault fault;
    uint32_t sector;
};

TEST(CdAudioFaults, ADriveThatFailsOrHangsNeverSucceedsAndLeavesTheMessageToTheCaller) {
    const FaultCase cases[] = {
        {SimulatedCdFault::ReadFails, 100}, {SimulatedCdFault::ReadHangs, 100}, {SimulatedCdFault::OpenFails, 0},
        {SimulatedCdFault::OpenHangs, 0},   {SimulatedCdFault::NoDisc, 0},
    };
    for (const FaultCase& fault : cases) {
        SimulatedCdDrives drives(Disc({300}, fault.fault, fault.sector));
        const ScopedService<OpticalDrives> service(drives);
        const ScopedOpticalDriveLimits limits(OpticalDriveLimits{1500, 800, 2000});
        RecordingTask task;
        const auto writer = std::make_shared<MemoryWriter>(44'100, 2);
        CdTrackRequest request;
        // The track index keeps its default, and the samples are compared from sector 0 on.
        request.writer = writer;
        // An enum class cannot be printed, so its number labels the failures.
        const int which = static_cast<int>(fault.fault);
        EXPECT_EQ(RipTrack(task, request), TaskResult::Failed) << which;
        EXPECT_TRUE(task.errors.empty()) << which;
        // What came before the bad block stays, and is right.
        EXPECT_EQ(Mismatches(writer->samples, 0), 0u) << which;
        EXPECT_EQ(drives.Record().misuses, 0) << which;
        DriveScanResult scan;
        // The scan runs on the same faulty drive right after the failed rip. It has to come back
        // with Done, so a drive that hangs or cannot be opened does not make the whole scan fail.
        EXPECT_EQ(ScanOpticalDrives(task, scan), TaskResult::Done) << which;
    }
}

/// A drive whose TOC is whatever the test gives, read raw or formatted, and whose driver may report failures.
class ScriptedDrives final : public OpticalDrives {
public:
    // Holds the descriptors only. Start puts the four-byte header in front and fills in its
    // length, so tests may append or clear freely.
    std::vector<uint8_t> toc;
    // When set, GET CONFIGURATION is answered with a feature, and ReadToc then asks for the raw
    // form. When clear, that answer is empty and the formatted form is used. The descriptors added
    // must match: AddRaw with true, AddFormatted with false.
    bool raw = true;
    // Makes Finish report failure for every command, although the sense data and answer are filled
    // in as usual.
    bool driverFails = false;
    /// What the driver answers at the start of every command; 0 lets the commands run.
    DWORD startError = 0;
    /// TEST UNIT READY answers that the drive is becoming ready this many times, then that it is ready.
    int notReadyAnswers = 0;
    // Counts the TEST UNIT READY commands that get past startError, including those answered with
    // ready.
    int unitReadyTests = 0;
    /// The answer to READ DISC INFORMATION.
    std::vector<uint8_t> discInformation;
    StringList roots = {L"E:\\"};
    // Atomic, so that no open is lost should drives be opened from several threads.
    std::atomic<int> opens = 0;
    /// Has the last word on a command's answer and sense.
    std::function<void(PassThroughBlock& block, std::vector<uint8_t>& answer)> respond;

    StringList Roots() override { return roots; }
    std::unique_ptr<OpticalDevice> Open(const WideString&, TaskContext&) override {
        ++opens;
        // The device refers back to this object and copies nothing, so a change to the script
        // takes effect at the next command on a handle that is already open.
        return std::make_unique<Device>(*this);
    }

    /// Raw descriptors: session, ADR and control, point, and the address as MSF with the lead-in.
    void AddRaw(uint8_t session, uint8_t adrControl, uint8_t point, uint32_t lba) {
        // The lead-in is added before the split into minutes, seconds and frames, at 4500 sectors
        // a minute and 75 a second. With the usual 150, sector 1000 becomes 1150, which is 0
        // minutes, 15 seconds and 25 frames.
        const uint32_t address = lba + LeadInSectors;
        const uint8_t descriptor[11] = {session,
                                        adrControl,
                                        0,
                                        point,
                                        0,
                                        0,
                                        0,
                                        0,
                                        static_cast<uint8_t>(address / 4500),
                                        static_cast<uint8_t>(address / 75 % 60),
                                        static_cast<uint8_t>(address % 75)};
        toc.insert(toc.end(), std::begin(descriptor), std::end(descriptor));
    }
    void AddFormatted(uint8_t adrControl, uint8_t number, uint32_t lba) {
        // The formatted form has 8-byte descriptors with a plain big-endian sector address,
        // without session or lead-in, where the raw form has 11 bytes.
        uint8_t descriptor[8] = {0, adrControl, number};
        WriteBig32(descriptor + 4, lba);
        toc.insert(toc.end(), std::begin(descriptor), std::end(descriptor));
    }

private:
    class Device final : public OpticalDevice {
    public:
        explicit Device(ScriptedDrives& drives) : drives_(drives) {}
        bool Start(PassThroughBlock& block, OVERLAPPED& overlapped, DWORD& error) override {
            // With a start error nothing else happens: no answer, no sense, no event signalled and
            // no test counted.
            if (drives_.startError != 0) {
                error = drives_.startError;
                return false;
            }
            const auto data = static_cast<uint8_t*>(block.header.DataBuffer);
            std::vector<uint8_t> answer;
            if (block.header.Cdb[0] == static_cast<uint8_t>(MmcCommand::ReadToc)) {
                answer = {0, 0, 1, 1};
                answer.insert(answer.end(), drives_.toc.begin(), drives_.toc.end());
                // The length field does not count its own two bytes. With 400 formatted
                // descriptors the answer is 3204 bytes and the field says 3202. The cap keeps a
                // longer answer from wrapping around in 16 bits.
                WriteBig16(answer.data(), static_cast<uint16_t>(std::min<size_t>(answer.size() - 2, 0xFFFF)));
            } else if (block.header.Cdb[0] == static_cast<uint8_t>(MmcCommand::ReadDiscInformation)) {
                answer = drives_.discInformation;
            } else if (block.header.Cdb[0] == static_cast<uint8_t>(MmcCommand::GetConfiguration) && drives_.raw) {
                answer = {0, 0, 0, 12, 0, 0, 0, 8, 0, 0x1E, 0x0B, 4, 0, 0, 0, 0};
            }
            // The count goes up only when the command matches, because && stops before it
            // otherwise. With three not-ready answers, tests 1 to 3 are refused and the fourth
            // passes.
            if (block.header.Cdb[0] == static_cast<uint8_t>(MmcCommand::TestUnitReady) &&
                ++drives_.unitReadyTests <= drives_.notReadyAnswers) {
                block.SetSense(sense::NotReady, sense::LogicalUnitNotReady, 0x01);
            }
            // Runs after the standard answer and sense are made and before the copy, so a script
            // can change or replace either.
            if (drives_.respond) drives_.respond(block, answer);
            // No more than the caller's buffer is copied. When the answer is shorter, the rest of
            // the buffer keeps what it held.
            std::copy_n(answer.begin(), std::min<size_t>(answer.size(), block.header.DataTransferLength), data);
            // The event is set before Start returns and the result is reported as pending, the way
            // an overlapped call does, so the caller goes through its normal wait and finds it
            // over at once.
            SetEvent(overlapped.hEvent);
            error = ERROR_IO_PENDING;
            return false;
        }
        bool Finish(OVERLAPPED&, bool, DWORD& error) override {
            // The error is filled in either way, but it counts only when the result is false.
            error = ERROR_CRC;
            return !drives_.driverFails;
        }
        // Nothing is ever outstanding, since Start completes the command itself.
        void Cancel() override {}

    private:
        ScriptedDrives& drives_;
    };
};

TEST(CdToc, AudioIsWhatLacksTheDataBitAndEachSessionEndsAtItsLeadOut) {
    ScriptedDrives drives;
    const ScopedService<OpticalDrives> service(drives);
    RecordingTask task;
    DriveHandle drive;
    ASSERT_EQ(OpenOpticalDrive(drive, task, 0), TaskResult::Done);
    uint8_t count = 0;
    TocEntries entries;

    // An enhanced CD: the second track is audio with pre-emphasis, the third data in a session of its own.
    drives.AddRaw(1, 0x10, 0xA2, 3000);
    // The high half of the second argument is the ADR, 1 for a position, and the low half the
    // control. Point 0xA2 gives a session's lead-out and low numbers are tracks, in whatever order
    // they come.
    drives.AddRaw(1, 0x10, 1, 0);
    drives.AddRaw(1, 0x11, 2, 1000);
    drives.AddRaw(1, 0x50, 0xB0, 9999);  // Another ADR: not a position.
    drives.AddRaw(1, 0x18, 4, 500);      // Four-channel audio, which is not read: no fourth track.
    drives.AddRaw(1, 0x13, 5, 600);      // Nor a control outside the five known.
    drives.AddRaw(2, 0x14, 0xA2, 20'000);
    drives.AddRaw(2, 0x16, 3, 15'000);
    ASSERT_EQ(ReadToc(task, drive, count, entries), TaskResult::Done);
    // Of the eight descriptors two are lead-outs and three are passed over, which leaves three
    // tracks.
    ASSERT_EQ(count, 3);
    EXPECT_TRUE(entries[1].isAudio);
    // The track runs from 1000 to the lead-out of its own session at 3000. Measured to the next
    // track at 15,000 it would take in the gap between the sessions.
    EXPECT_EQ(entries[1].sectorCount, 2000u);
    EXPECT_FALSE(entries[2].isAudio);
    EXPECT_EQ(entries[2].sectorCount, 5000u);
    // The entry after the last track holds the last lead-out, so the table needs one place more
    // than there are tracks.
    EXPECT_EQ(entries[3].startSector, 20'000u);

    drives.toc.clear();
    // One track in session 0 and no lead-out: nothing says where the track ends, and the read is
    // refused.
    drives.AddRaw(0, 0x10, 1, 0);
    EXPECT_EQ(ReadToc(task, drive, count, entries), TaskResult::Failed);

    // Formatted: a track with the data bit is data whatever else its control says.
    drives.raw = false;
    drives.toc.clear();
    drives.AddFormatted(0x10, 1, 0);
    drives.AddFormatted(0x16, 2, 400);
    drives.AddFormatted(0x13, 3, 1000);
    drives.AddFormatted(0x10, 0xAA, 1600);
    ASSERT_EQ(ReadToc(task, drive, count, entries), TaskResult::Done);
    ASSERT_EQ(count, 3);
    // Control 3 counts as audio here, while the raw form above drops the same control altogether.
    // Control 6 has the data bit and is data.
    EXPECT_EQ(std::vector({entries[0].isAudio, entries[1].isAudio, entries[2].isAudio}),
              std::vector({true, false, true}));
    EXPECT_EQ(entries[1].sectorCount, 600u);
    EXPECT_EQ(entries[3].startSector, 1600u);

    // More descriptors than the buffer and the table hold.
    drives.toc.clear();
    for (uint32_t track = 0; track < 400; ++track) drives.AddFormatted(0x10, 1, track * 10);
    ASSERT_EQ(ReadToc(task, drive, count, entries), TaskResult::Done);
    // The track count is a uint8_t and stops at 255. The 256th descriptor, at 255 * 10 = 2550,
    // then takes the place of the lead-out. The descriptors all bear number 1, so they are counted
    // by position and not by number.
    EXPECT_EQ(count, 255);
    EXPECT_EQ(entries[255].startSector, 2550u);

    // A driver that reports a failure fails the command, even with a good SCSI status.
    drives.driverFails = true;
    EXPECT_EQ(ReadToc(task, drive, count, entries), TaskResult::Failed);
}

TEST(CdAudioFaults, AReadyTestAfterABlockFailsTheRipOnItsWholeSenseByteTwo) {
    struct Case {
        uint8_t byte2;
        TaskResult result;
    };
    // 0x20 is no sense with the incorrect-length bit: the key alone would pass it.
    const Case cases[] = {
        {0x00, TaskResult::Done}, {0x01, TaskResult::Done}, {0x02, TaskResult::Failed}, {0x20, TaskResult::Failed}};
    for (const Case& test : cases) {
        ScriptedDrives drives;
        drives.raw = false;
        drives.AddFormatted(0x10, 1, 0);
        drives.AddFormatted(0x10, 0xAA, 60);
        bool reading = false;
        drives.respond = [&](PassThroughBlock& block, std::vector<uint8_t>&) {
            // Only tests after the first READ CD are altered. Answering this way from the start
            // would make the drive look unready before the rip had begun.
            if (block.header.Cdb[0] == static_cast<uint8_t>(MmcCommand::ReadCd)) reading = true;
            if (!reading || block.header.Cdb[0] != static_cast<uint8_t>(MmcCommand::TestUnitReady)) return;
            // Fills in the sense as a whole first, then overwrites byte 2, so that this byte is
            // the only thing that differs between the rows.
            block.SetSense(0, 0, 0);
            block.sense[2] = test.byte2;
        };
        const ScopedService<OpticalDrives> service(drives);
        const ScopedOpticalDriveLimits limits(OpticalDriveLimits{1500, 800, 2000});
        RecordingTask task;
        CdTrackRequest request;
        request.writer = std::make_shared<MemoryWriter>(44'100, 2);
        EXPECT_EQ(RipTrack(task, request), test.result) << int{test.byte2};
        // Shows that a block was really asked for. Otherwise the failing rows could pass because
        // the rip never started.
        EXPECT_TRUE(reading) << int{test.byte2};
    }
}

TEST(CdDriveScan, ScansTheFirstSixteenDrivesAndKeepsTheDiscInformationRecord) {
    ScriptedDrives drives;
    drives.roots.clear();
    // Seventeen roots, D: to T:, one more than the scan takes.
    for (wchar_t letter = L'D'; letter < L'D' + 17; ++letter) drives.roots.push_back(WideString(1, letter) + L":\\");
    const ScopedService<OpticalDrives> service(drives);
    RecordingTask task;
    DriveScanResult scan;
    ASSERT_EQ(ScanOpticalDrives(task, scan), TaskResult::Done);
    EXPECT_EQ(scan.driveCount, 16);
    EXPECT_EQ(drives.opens, 16);
    EXPECT_EQ(task.statusTexts, (StringList{L"Beschikbare Stationnen Scannen", L"Een ogenblik geduld......"}));

    // A finished rewritable disc: its length, status byte, background format, identification and addresses.
    std::vector<uint8_t> record(40, 0);
    // The length is 38, although the test buffer holds 40 bytes, so the bytes asked for come from
    // the drive's figure.
    WriteBig16(record.data(), 38);
    // 0x1E is 1 11 10 in binary: the low two bits give disc status 2, the next two session state
    // 3, and bit 4 marks the disc as erasable.
    record[2] = 0x1E;
    record[7] = 0x03;
    WriteBig32(record.data() + 12, 0x12345678);
    WriteBig32(record.data() + 16, 0x00023A4B);
    WriteBig32(record.data() + 20, 0x00045F00);
    record[33] = 0x77;
    record[34] = 0x88;  // Beyond the record.
    drives.discInformation = record;
    std::vector<uint16_t> asked;
    drives.respond = [&](PassThroughBlock& block, std::vector<uint8_t>&) {
        if (block.header.Cdb[0] == static_cast<uint8_t>(MmcCommand::ReadDiscInformation)) {
            // Bytes 7 and 8 of the command hold the allocation length, which tells the header
            // request from the full one.
            asked.push_back(ReadBig16(block.header.Cdb + 7));
        }
    };
    DriveHandle drive;
    ASSERT_EQ(OpenOpticalDrive(drive, task, 0), TaskResult::Done);
    DiscInformation info;
    ASSERT_TRUE(ReadDiscInformation(drive, task, info).IsDone());
    // The header first, then as many bytes as the drive reported.
    EXPECT_EQ(asked, (std::vector<uint16_t>{4, 38}));
    // The kept record is 34 bytes long, so the comparison takes in the 0x77 at index 33 and stops
    // before the 0x88 at index 34.
    EXPECT_TRUE(std::equal(info.record.begin(), info.record.end(), record.begin()));
    EXPECT_EQ(info.length, 38);
    EXPECT_EQ(info.discStatus, 2);
    EXPECT_EQ(info.lastSessionState, 3);
    EXPECT_TRUE(info.erasable);
    EXPECT_EQ(info.backgroundFormat, 3);
    EXPECT_EQ(info.discIdentification, 0x12345678u);
    EXPECT_EQ(info.lastSessionLeadIn, 0x00023A4Bu);
    EXPECT_EQ(info.lastPossibleLeadOut, 0x00045F00u);

    // A drive that reports no length: all zero but the erasable flag.
    drives.discInformation.assign(4, 0);
    ASSERT_TRUE(ReadDiscInformation(drive, task, info).IsDone());
    EXPECT_TRUE(info.erasable);
    EXPECT_EQ(info.record[2], 0x10);
    // 33 zeros and the one 0x10 make up the 34 bytes. That nothing else is left shows that the
    // record of the earlier read was wiped.
    EXPECT_EQ(std::count(info.record.begin(), info.record.end(), 0), 33);
    EXPECT_EQ(info.discStatus + info.lastSessionState + info.backgroundFormat, 0);
}

// The used size of a disc: its ISO 9660 volume, or the partitions of the sixteen sectors after the UDF volume
// sequence's primary descriptor, read past one that cannot be read; without either, what the drive reports.
TEST(CdDriveScan, MeasuresTheUsedSizeFromTheVolumeAndEveryPartitionItCanRead) {
    constexpr uint32_t Sequence = 32;
    using Sectors = std::map<uint32_t, std::vector<uint8_t>>;
    const auto tagged = [](uint16_t tag) {
        // The tag is stored low byte first, and sectors are built full size, so a reader that
        // looks at any offset stays inside them.
        std::vector<uint8_t> sector(DataSectorBytes, 0);
        sector[0] = static_cast<uint8_t>(tag);
        sector[1] = static_cast<uint8_t>(tag >> 8);
        return sector;
    };
    const auto little32 = [](std::vector<uint8_t>& sector, size_t at, uint32_t value) {
        for (int byte = 0; byte < 4; ++byte) sector[at + byte] = static_cast<uint8_t>(value >> (8 * byte));
    };
    const auto partition = [&](uint32_t start, uint32_t length) {
        std::vector<uint8_t> sector = tagged(5);
        little32(sector, 188, start);
        little32(sector, 192, length);
        return sector;
    };
    std::vector<uint8_t> iso(DataSectorBytes, 0);
    // A volume is known by a leading 1 and the text CD001. Its size is stored at offset 84 with
    // the high byte first, unlike the low-first numbers of the UDF sectors.
    iso[0] = 1;
    std::copy_n("CD001", 5, iso.begin() + 1);
    WriteBig32(iso.data() + 84, 1000);
    std::vector<uint8_t> anchor = tagged(2);
    // The anchor at sector 256 points to where the sequence starts, so moving Sequence moves the
    // whole layout with it.
    little32(anchor, 20, Sequence);
    // The sixteen sectors after the primary descriptor are 33 to 48. Neither the unreadable 33 nor
    // the other tag at 40 may end the search, since the largest partition, 9000, sits in the very
    // last one. An empty vector stands for a sector that cannot be read.
    const Sectors udf = {
        {256, anchor},
        {Sequence, tagged(1)},
        {Sequence + 1, {}},  // cannot be read
        {Sequence + 2, partition(1000, 5000)},
        {Sequence + 8, tagged(8)},
        {Sequence + 9, partition(0, 7000)},
        {Sequence + 16, partition(0, 9000)},
        {Sequence + 17, partition(0, 90000)},  // beyond the sixteen
    };
    Sectors isoAndUdf = udf;
    isoAndUdf[16] = iso;
    // The ISO size is raised above the partitions' so that the case shows which of the two wins.
    WriteBig32(isoAndUdf[16].data() + 84, 20000);

    const struct {
        const char* what;
        Sectors sectors;
        DiscType discType;
        uint32_t size;
    } cases[] = {
        {"an ISO volume", {{16, iso}}, DiscType::CdR, 1024},
        {"UDF partitions", udf, DiscType::DvdPlusRw, 9024},
        {"a larger ISO volume", isoAndUdf, DiscType::DvdPlusRw, 20000},
        {"a rewritable DVD without either", {}, DiscType::DvdPlusRw, 0},
        {"a CD-R without either", {}, DiscType::CdR, 359'999},
    };
    // The expected sizes are multiples of 32: 1000 becomes 1024 and 9000 becomes 9024, while
    // 20,000 is already 625 * 32. Without a volume or partition, the rewritable DVD counts as
    // empty although the drive reports a capacity, and the CD-R takes the 359,999 the drive
    // reports.
    for (const auto& disc : cases) {
        SCOPED_TRACE(disc.what);
        ScriptedDrives drives;
        std::vector<uint32_t> read;
        drives.respond = [&](PassThroughBlock& block, std::vector<uint8_t>& answer) {
            const uint8_t command = block.header.Cdb[0];
            if (command == static_cast<uint8_t>(MmcCommand::ReadCapacity)) {
                answer.assign(8, 0);
                WriteBig32(answer.data(), 359'999);
            }
            if (command != static_cast<uint8_t>(MmcCommand::Read10)) return;
            // READ (10) carries its sector address in bytes 2 to 5, high byte first.
            const uint32_t lba = ReadBig32(block.header.Cdb + 2);
            read.push_back(lba);
            const auto found = disc.sectors.find(lba);
            // A sector that is not in the map reads as zeros, which match neither a volume nor a
            // tag. Only an entry that is present and empty becomes a read error.
            answer = found != disc.sectors.end() ? found->second : std::vector<uint8_t>(DataSectorBytes, 0);
            if (answer.empty()) block.SetSense(sense::MediumError, sense::UnrecoveredReadError, 0);
        };
        const ScopedService<OpticalDrives> service(drives);
        RecordingTask task;
        DriveHandle drive;
        ASSERT_EQ(OpenOpticalDrive(drive, task, 0), TaskResult::Done);
        EXPECT_EQ(UsedDiscSize(drive, task, disc.discType), disc.size);
        // A size of 9024 alone would not show that sector 49 was left alone, so the reads
        // themselves are searched for it.
        EXPECT_EQ(std::ranges::count(read, Sequence + 17), 0);
    }
}

TEST(SimulatedCd, TheSwitchDescribesTheDiscAndItsFaults) {
    struct Case {
        std::wstring_view text;
        std::vector<uint32_t> tracks;
        SimulatedCdFault fault;
        uint32_t faultSector;
        uint32_t dataSectors;
    };
    // Lengths are in seconds at 75 sectors each: 2 gives 150, and 0.5 gives 37.5, rounded to 38.
    // The data length converts the same way, 4 to 300, but the number after hang is a sector and
    // stays as written.
    const Case cases[] = {
        {L"2,0.5", {150, 38}, SimulatedCdFault::None, 0, 0},
        {L"10; data=4; hang=300", {750}, SimulatedCdFault::ReadHangs, 300, 300},
        {L"10;open=fail", {750}, SimulatedCdFault::OpenFails, 0, 0},
        {L"10;empty", {750}, SimulatedCdFault::NoDisc, 0, 0},
    };
    for (const Case& each : cases) {
        const std::optional<SimulatedCdDisc> disc = SimulatedCdDrives::Parse(each.text);
        ASSERT_TRUE(disc) << WideToUtf8(each.text);
        EXPECT_EQ(disc->audioTracks, each.tracks);
        EXPECT_EQ(disc->fault, each.fault);
        EXPECT_EQ(disc->faultSector, each.faultSector);
        EXPECT_EQ(disc->dataTrackSectors, each.dataSectors);
    }
    // In turn: no tracks, a track of no length, a negative length, an unknown word and a folder
    // without files to use. One bad part refuses the whole text, so 10;fast does not fall back to
    // a plain disc.
    for (const std::wstring_view refused : {L"", L"0", L"-3", L"10;fast", L"wav=C:\\none"}) {
        EXPECT_FALSE(SimulatedCdDrives::Parse(refused)) << WideToUtf8(refused);
    }

    // A folder of WAV files: each is a track, at the disc's format, padded to whole sectors.
    TempFolder folder;
    {
        // b.wav is written before a.wav, so the order of the tracks below must come from the names
        // and not from the time of writing.
        const SoundWriterRef writer = CreateWavWriter(16, folder.Path(L"b.wav"), 1, 22'050);
        const Samples ramp = {0.5F, -0.25F};
        for (int frame = 0; frame < 1000; ++frame) writer->Write(&ramp[frame % 2], 1);
        ASSERT_TRUE(writer->Finish());
        const SoundWriterRef silent = CreateWavWriter(16, folder.Path(L"a.wav"), 2, 44'100);
        // The temporary vector lives to the end of the statement, long enough for the call that
        // reads it. Its 588 frames are exactly one sector.
        silent->Write(Samples(2 * 588, 0).data(), 588);
        ASSERT_TRUE(silent->Finish());
    }
    const std::optional<SimulatedCdDisc> disc = SimulatedCdDrives::Parse(L"wav=" + folder.Path());
    ASSERT_TRUE(disc);
    // a.wav fills one sector. The 1000 frames of b.wav at 22,050 become about 2000 at 44,100,
    // which is 3.4 sectors, padded to 4.
    EXPECT_EQ(disc->audioTracks, (std::vector<uint32_t>{1, 4}));
    ASSERT_EQ(disc->pcm.size(), size_t{5} * 2 * FramesPerAudioSector);
    EXPECT_EQ(disc->pcm[0], 0);
    // The second track begins after one stereo sector. Its source was mono, so left and right have
    // to be equal.
    EXPECT_EQ(disc->pcm[2 * FramesPerAudioSector], disc->pcm[2 * FramesPerAudioSector + 1]);
}

TEST(CdDrive, ADriveThatIsNotReadyOrEmptyReadsAsSuch) {
    ScriptedDrives drives;
    drives.startError = ERROR_NOT_READY;
    const ScopedService<OpticalDrives> service(drives);
    RecordingTask task;
    DriveHandle drive;
    // The drive opens although its commands fail to start. Not being ready is found out only by
    // the test that follows.
    ASSERT_EQ(OpenOpticalDrive(drive, task, 0), TaskResult::Done);
    EXPECT_EQ(TestUnitReady(drive, task, 1000), TaskResult::Failed);
    // The driver's error has been turned into sense data, so callers can look in one place whether
    // the drive or its driver refused.
    EXPECT_TRUE(SenseIs(drive, sense::NotReady, sense::LogicalUnitNotReady));
    drive.Block().sense[2] |= 0x20;  // An incorrect-length bit beside the key leaves the drive becoming ready.
    EXPECT_TRUE(SenseIs(drive, sense::NotReady, sense::LogicalUnitNotReady));
    // There is one root, so index 1 has no drive.
    EXPECT_EQ(OpenOpticalDrive(drive, task, 1), TaskResult::Failed);

    // A cancelled wait still polls the drive until it is ready, and says what it waits for.
    ScriptedDrives slow;
    // Three refusals and then a ready answer make the four tests counted below.
    slow.notReadyAnswers = 3;
    const ScopedService<OpticalDrives> slowService(slow);
    ASSERT_EQ(OpenOpticalDrive(drive, task, 0), TaskResult::Done);
    // The cancel is set before the wait starts, so the count shows that polling goes on to the end
    // and only the result reports the cancel.
    task.cancelled = true;
    EXPECT_EQ(WaitUntilReady(drive, task).code, DriveCode::Cancelled);
    EXPECT_EQ(slow.unitReadyTests, 4);
    EXPECT_EQ(task.statusTexts.back(), L"Wachten op het voltooien van de bewerking...");
    // Cleared again, as the same task serves the empty drive next and a cancel still set would
    // change that result.
    task.cancelled = false;

    // An empty drive ends the wait at once.
    SimulatedCdDrives empty(Disc({300}, SimulatedCdFault::NoDisc));
    const ScopedService<OpticalDrives> emptyService(empty);
    ASSERT_EQ(OpenOpticalDrive(drive, task, 0), TaskResult::Done);
    // No medium is a state that waiting cannot change, so it has a code of its own and does not
    // run into a time-out.
    EXPECT_EQ(WaitUntilReady(drive, task).code, DriveCode::NoMedium);
    EXPECT_TRUE(SenseIs(drive, sense::NotReady, sense::MediumNotPresent));
}

TEST(CdDrive, TheDrivesAnswersAreReadByTheirSense) {
    // Without optical drives there is nothing to open.
    ScriptedDrives none;
    none.roots = {};
    const ScopedService<OpticalDrives> noneService(none);
    RecordingTask task;
    DriveHandle drive;
    // No drives gives a count of zero and a failed open, which shows that index 0 is checked as
    // well.
    EXPECT_EQ(CountOpticalDrives(), 0);
    EXPECT_EQ(OpenOpticalDrive(drive, task, 0), TaskResult::Failed);

    ScriptedDrives drives;
    drives.raw = false;
    const ScopedService<OpticalDrives> service(drives);
    task.cancelled = true;
    // The drive itself would open, so Cancelled must come from the task and must not be folded
    // into Failed.
    EXPECT_EQ(OpenOpticalDrive(drive, task, 0), TaskResult::Cancelled);
    task.cancelled = false;
    ASSERT_EQ(OpenOpticalDrive(drive, task, 0), TaskResult::Done);

    // A recovered error is a success; any other sense a failure.
    for (const auto& [key, expected] : {std::pair{sense::RecoveredError, TaskResult::Done},
                                        {sense::NoSense, TaskResult::Done},
                                        {sense::MediumError, TaskResult::Failed}}) {
        // The key is captured by value, so the script does not depend on the loop variable. It
        // answers every command this way until it is replaced below.
        drives.respond = [key](PassThroughBlock& block, std::vector<uint8_t>&) { block.SetSense(key, 0x11, 0); };
        EXPECT_EQ(TestUnitReady(drive, task, 1000), expected) << int{key};
    }

    // A configuration header without a feature descriptor names no feature.
    drives.respond = [](PassThroughBlock& block, std::vector<uint8_t>& answer) {
        // Eight bytes are the header alone. The script overrides the standard answer only for this
        // command.
        if (block.header.Cdb[0] == static_cast<uint8_t>(MmcCommand::GetConfiguration))
            answer = {0, 0, 0, 4, 0, 0, 0, 8};
    };
    EXPECT_FALSE(HasFeature(drive, task, feature::RemovableMedium));

    // A mode page other than the one asked for gives no bytes, and the time-outs stay as they were.
    drives.respond = [](PassThroughBlock& block, std::vector<uint8_t>& answer) {
        if (block.header.Cdb[0] != static_cast<uint8_t>(MmcCommand::ModeSense10)) return;
        // The length says 18, the 20 bytes less its first two, and page 0x2A starts at offset 8
        // where 0x1D was asked for. The non-zero byte in the page body would change a time-out if
        // the page were accepted by mistake.
        answer.assign(20, 0);
        answer[1] = 18;
        answer[8] = 0x2A;
        answer[14] = 1;
    };
    uint8_t page[12] = {};
    // Zero means that no bytes of the page were given, so the caller's buffer is not to be read.
    EXPECT_EQ(ModeSense(drive, task, page, sizeof page, 0x1D), 0);
    const DriveStatus timeouts = ReadTimeoutPage(drive, task);
    EXPECT_EQ(timeouts.code, DriveCode::CommandFailed);
    EXPECT_EQ(timeouts.message, L"Leesmodus pagina 5 mislukt");
    // The value is the one the handle had before the failed read. A failure must leave usable
    // time-outs, since later commands depend on them.
    EXPECT_EQ(drive.group1TimeoutSeconds, 10);
}

/// The service as a script: a connection or none, and one answer with its body; the task can be cancelled as soon as
/// the body has been read.
class ScriptedLookup final : public DiscLookupNetwork {
public:
    bool connects = true;
    ByteString body;
    // Not owned. It has to point to a task that is still alive when the body is read, so it is set
    // anew for each task.
    RecordingTask* cancelAfterBody = nullptr;
    int connections = 0;

    TaskResult Connect(std::wstring_view, TaskContext&, std::unique_ptr<DiscLookupConnection>& connection) override {
        ++connections;
        // Without a connection the call still returns Done and leaves the pointer null, so the
        // caller has to look at the pointer and not only at the result.
        if (connects) connection = std::make_unique<Connection>(*this);
        return TaskResult::Done;
    }

private:
    class Connection final : public DiscLookupConnection {
    public:
        explicit Connection(ScriptedLookup& script) : script_(script) {}
        // The request is dropped unread, so these tests check what is made of the answer and not
        // what was asked.
        TaskResult Send(std::string_view, TaskContext&, DWORD) override { return TaskResult::Done; }
        TaskResult ReadLine(ByteString& line, TaskContext&, DWORD) override {
            const ByteString lines[] = {"HTTP/1.0 200 OK", "", script_.body};
            // The status line, the empty line that ends the headers, then the body. Reading on
            // repeats the body, because the index stops at the last line.
            line = lines[std::min<size_t>(read_++, std::size(lines) - 1)];
            // True only right after the third line is handed out, so the cancel falls between
            // receiving the body and using it.
            if (read_ == std::size(lines) && script_.cancelAfterBody) script_.cancelAfterBody->cancelled = true;
            return TaskResult::Done;
        }

    private:
        ScriptedLookup& script_;
        size_t read_ = 0;
    };
};

TEST(DiscLookup, ConnectsBeforeItCountsTheAudioAndOnlyTheTocLookupStopsForACancelAfterTheBody) {
    ScriptedLookup network;
    const ScopedService<DiscLookupNetwork> service{network};
    // A disc of one track from 0 to 1000. The entry after it holds the lead-out, which the
    // look-ups need for the length.
    const auto disc = [](bool audio) {
        std::pair<CdTrackList, TocEntries> made{CdTrackList{.trackCount = 1, .tracks = {{.isAudio = audio}}}, {}};
        made.second[0] = {0, 1000, audio};
        made.second[1].startSector = 1000;
        return made;
    };
    using LookUp = TaskResult (*)(TaskContext&, CdTrackList&, const TocEntries&);
    for (const LookUp lookUp : {LookUp{LookUpByDiscId}, LookUp{LookUpByToc}}) {
        // A data disc: the connection comes first, and without one the look-up ends having named nothing.
        for (const bool connects : {false, true}) {
            network.connects = connects;
            // Reset for each round, so that a count of 1 proves this round connected even though
            // the disc has no audio to look up.
            network.connections = 0;
            auto [list, toc] = disc(false);
            RecordingTask task;
            // With a connection the data disc fails the look-up for want of audio. Without one the
            // result is Done, so only titlesAreDefaults tells a caller that nothing was named.
            EXPECT_EQ(lookUp(task, list, toc), connects ? TaskResult::Failed : TaskResult::Done);
            EXPECT_EQ(network.connections, 1);
            EXPECT_TRUE(list.titlesAreDefaults);
        }
    }
    // A cancel seen once the body is in: the look-up by id still takes the release's title before it stops.
    network.connects = true;
    network.body = R"({"releases": [{"title": "Etudes", "artist-credit": [{"name": "Anna"}],
      "media": [{"discs": [], "tracks": [{"title": "Zee"}]}]}]})";
    for (const auto& [lookUp, title] : {std::pair{LookUp{LookUpByDiscId}, L"Etudes"}, {LookUp{LookUpByToc}, L""}}) {
        auto [list, toc] = disc(true);
        RecordingTask task;
        // Points to the task of this round, which is declared just above and lives until the round
        // ends.
        network.cancelAfterBody = &task;
        EXPECT_EQ(lookUp(task, list, toc), TaskResult::Cancelled);
        // The look-up by id has stored the album title before it notices the cancel, and the
        // look-up by TOC has not. In both the tracks keep their default titles.
        EXPECT_EQ(list.albumTitle, title);
        EXPECT_TRUE(list.titlesAreDefaults);
    }
}

TEST(DiscLookup, TheLookupByIdTakesTheFirstOfFiveMediaThatHoldsTheDiscInItsFirstTenDiscs) {
    ScriptedLookup network;
    const ScopedService<DiscLookupNetwork> service{network};
    CdTrackList list{.trackCount = 1, .tracks = {{.isAudio = true}}};
    TocEntries toc{};
    toc[0] = {0, 1000, true};
    toc[1].startSector = 1000;
    // The service may spell the id in other letters.
    const ByteString id = WideToUtf8(ToLower(ComputeDiscId(toc, 1, LookupLeadOut(toc, 1))));
    const auto medium = [&](size_t otherDiscs, bool holdsDisc) {
        ByteString discs;
        // Every entry ends in a comma, and the last one is taken off below, as JSON allows none
        // before the closing bracket.
        for (size_t at = 0; at < otherDiscs; ++at) discs += R"({"id": "other"},)";
        if (holdsDisc) discs += Format(R"({"id": "%s"},)", id);
        if (!discs.empty()) discs.pop_back();
        return Format(R"({"discs": [%s], "tracks": [{"title": "Zee"}]})", discs);
    };
    // Has no discs member at all, which is not the same as an empty list: the empty list matches
    // nothing, while a medium without the member is accepted in the last case.
    const ByteString withoutDiscs = R"({"tracks": [{"title": "Zee"}]})";
    struct Case {
        std::vector<ByteString> media;
        TaskResult result;
    };
    // The limits are tried from both sides. The id is found as the tenth disc of the fifth medium,
    // but not on a sixth medium and not as the eleventh disc of the first.
    const Case cases[] = {
        {{medium(1, false), medium(0, false), medium(2, false), medium(0, false), medium(9, true)}, TaskResult::Done},
        {{medium(1, false), medium(0, false), medium(2, false), medium(0, false), medium(1, false), medium(0, true)},
         TaskResult::Failed},
        {{medium(10, true)}, TaskResult::Failed},
        {{medium(3, false), withoutDiscs}, TaskResult::Done},
    };
    for (const Case& test : cases) {
        ByteString media;
        for (const ByteString& one : test.media) media += one + ",";
        media.pop_back();
        network.body = Format(R"({"releases": [{"title": "Etudes", "artist-credit": [{"name": "Anna"}],
          "media": [%s]}]})",
                              media);
        SCOPED_TRACE(network.body);
        // A copy for each case, so titles set by one case cannot make the next one pass.
        CdTrackList named = list;
        RecordingTask task;
        EXPECT_EQ(LookUpByDiscId(task, named, toc), test.result);
        // A failed look-up must leave the track title empty, although the media in the answer
        // carry a title that could have been taken.
        EXPECT_EQ(named.tracks[0].title, test.result == TaskResult::Done ? L"Zee" : L"");
    }
}

TEST(DiscLookup, TheLookupByTocMatchesOffsetsWhateverNumbersTheServiceSends) {
    ScriptedLookup network;
    const ScopedService<DiscLookupNetwork> service{network};
    TocEntries toc{};
    // The track starts at sector 0, which the service counts as 150 with the lead-in. The 150.9 in
    // the answer is cut to 150 and matches.
    toc[0] = {0, 1000, true};
    toc[1].startSector = 1000;
    // Offsets far beyond any address, and a real that truncates to the disc's offset.
    network.body = R"({"releases": [{"title": "Etudes", "artist-credit": [],
      "media": [{"discs": [{"offsets": [1e300]}], "tracks": [{"title": "Te groot"}]},
                {"discs": [{"offsets": [-1e300]}], "tracks": [{"title": "Te klein"}]},
                {"discs": [{"offsets": [150.9]}], "tracks": [{"title": "Zee"}]}]}]})";
    CdTrackList list{.trackCount = 1, .tracks = {{.isAudio = true}}};
    RecordingTask task;
    // The huge values must be turned away before they are made into integers, since C++ leaves
    // such a conversion undefined and it might come out as a match. The media before the right one
    // have titles of their own, so a wrong match would show in the next check.
    ASSERT_EQ(LookUpByToc(task, list, toc), TaskResult::Done);
    EXPECT_EQ(list.tracks[0].title, L"Zee");
}

}  // namespace
}  // namespace vesk
