#include "vesk/audio/codecs/decoder_workers.h"

#include <gtest/gtest.h>

#include "tests/fixtures/vesk/audio/sound_samples.h"
#include "tests/fixtures/vesk/core/recording_task.h"
#include "tests/fixtures/vesk/core/temp_folder.h"
#include "vesk/audio/adapting_writers.h"
#include "vesk/audio/audio_open.h"
#include "vesk/audio/cd_audio.h"
#include "vesk/audio/simulated_cd_drive.h"
#include "vesk/audio/wav_file.h"
#include "vesk/core/format.h"

namespace vesk {
namespace {

constexpr float SampleScale = 32'769.0F / 1'073'741'824.0F;

/// Keeps what it is given, and fails once it holds `room` frames, as a full disk does.
class MemoryWriter final : public SoundWriter {
public:
    MemoryWriter(int rate, int channels, size_t room = SIZE_MAX) : SoundWriter(rate, channels), room_(room) {}
    Samples samples;

private:
    bool Store(std::span<const float> block) override {
        if (samples.size() / static_cast<size_t>(Channels()) >= room_) return false;
        samples.insert(samples.end(), block.begin(), block.end());
        return true;
    }
    size_t room_;
};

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
    size_t wrong = 0;
    for (size_t at = 0; at < samples.size(); ++at) {
        const auto frame = static_cast<uint32_t>(firstSector * FramesPerAudioSector + at / 2);
        const auto value = static_cast<float>(SimulatedCdSample(frame, static_cast<int>(at % 2)));
        if (samples[at] != (fileDivisor > 0 ? value / fileDivisor : value * SampleScale)) ++wrong;
    }
    return wrong;
}

class CdAudio : public testing::Test {
protected:
    explicit CdAudio(SimulatedCdDisc disc = Disc({900, 5, 13, 27, 40, 83})) : drives_(std::move(disc)) {}

    TaskResult Rip(uint8_t track, const SoundWriterRef& writer) {
        CdTrackRequest request;
        request.trackIndex = track;
        request.writer = writer;
        return RipTrack(task_, request);
    }

    SimulatedCdDrives drives_;
    ScopedService<OpticalDrives> service_{drives_};
    ScopedOpticalDriveLimits limits_{OpticalDriveLimits{1500, 800, 2000}};
    RecordingTask task_;
};

TEST_F(CdAudio, EveryTrackIsRippedWhole) {
    // Shorter than the first block, exactly one, a later block's size, and lengths that end between blocks.
    uint32_t first = 0;
    for (uint8_t track = 0; track < drives_.Disc().audioTracks.size(); ++track) {
        const uint32_t sectors = drives_.Disc().audioTracks[track];
        const auto writer = std::make_shared<MemoryWriter>(44'100, 2);
        EXPECT_EQ(Rip(track, writer), TaskResult::Done) << int{track};
        EXPECT_EQ(writer->samples.size(), size_t{sectors} * FramesPerAudioSector * 2) << int{track};
        EXPECT_EQ(Mismatches(writer->samples, first), 0u) << int{track};
        first += sectors;
    }
    EXPECT_EQ(drives_.Record().misuses, 0);
    EXPECT_TRUE(task_.errors.empty());
    EXPECT_EQ(task_.statusTexts.back(), L"Digitale Audio Rippen...");
    EXPECT_EQ(Rip(6, std::make_shared<MemoryWriter>(44'100, 2)), TaskResult::Failed);
}

TEST_F(CdAudio, TheTrackListNamesTracksByNumberAndLength) {
    CdTrackList list;
    list.useLookup = false;
    ASSERT_EQ(LoadTrackList(task_, list), TaskResult::Done);
    ASSERT_EQ(list.trackCount, 6);
    EXPECT_EQ(list.tracks[0].title, L"Nummer 01");
    EXPECT_EQ(list.tracks[0].seconds, 12);
    EXPECT_EQ(list.tracks[1].firstSector, 900);
    EXPECT_EQ(list.tracks[1].lastSector, 904);
    EXPECT_TRUE(list.tracks[5].isAudio);
}

TEST_F(CdAudio, TheAdaptersMixDownAndResampleAndPassOnAFullDisk) {
    // Full-scale left and silent right is half scale in mono, at half the rate half as many frames.
    const auto mono = std::make_shared<MemoryWriter>(22'050, 1);
    {
        const SoundWriterRef adapted = AdaptWriterChannels(2, AdaptWriterRate(44'100, mono));
        Samples frames(2 * 4410);
        for (size_t at = 0; at < frames.size(); at += 2) frames[at] = 1;
        adapted->Write(frames.data(), 4410);
        EXPECT_TRUE(adapted->Finish());
    }
    ASSERT_NEAR(static_cast<double>(mono->samples.size()), 2205, 8);
    EXPECT_NEAR(mono->samples[1000], 0.5, 0.01);
    const auto stereo = std::make_shared<MemoryWriter>(44'100, 2);
    EXPECT_EQ(AdaptWriterRate(44'100, stereo), stereo);
    EXPECT_EQ(AdaptWriterChannels(2, stereo), stereo);

    // The rip learns of the failure behind both adapters, and says so.
    EXPECT_EQ(Rip(0, std::make_shared<MemoryWriter>(22'050, 1, 3000)), TaskResult::Failed);
    ASSERT_EQ(task_.errors.size(), 1u);
    EXPECT_NE(task_.errors[0].find(L"Is de schijf vol?"), WideString::npos);
    EXPECT_EQ(Rip(0, std::make_shared<MemoryWriter>(44'100, 3)), TaskResult::Failed);
    EXPECT_EQ(task_.errors.back(), L"Ondersteunt alleen conversie van CD-tracks naar mono of stereo.");
}

TEST_F(CdAudio, ACancelledRipKeepsWhatItRead) {
    const auto writer = std::make_shared<MemoryWriter>(44'100, 2);
    task_.cancelAtProgress = 0.2;
    EXPECT_EQ(Rip(0, writer), TaskResult::Cancelled);
    EXPECT_GT(writer->samples.size(), 0u);
    EXPECT_LT(writer->samples.size(), size_t{900} * FramesPerAudioSector);
    EXPECT_EQ(Mismatches(writer->samples, 0), 0u);
    EXPECT_EQ(drives_.Record().misuses, 0);
}

TEST_F(CdAudio, ACdTrackFileLoadsItsTrackIntoAWavFile) {
    TempFolder folder;
    const WideString output = folder.Path(L"track.wav");
    EXPECT_EQ(LoadCdTrack(task_, L"v:\\Track02.cda", output), TaskResult::Done);
    const SoundStreamRef wav = OpenWavFile(output);
    ASSERT_TRUE(wav->IsGood());
    EXPECT_EQ(Mismatches(ReadFrames(wav, 5 * FramesPerAudioSector), 900, 32'767), 0u);
    EXPECT_EQ(wav->GetLength(), 5 * FramesPerAudioSector);
    EXPECT_EQ(LoadCdTrack(task_, L"C:\\Track01.cda", output), TaskResult::Failed);
}

TEST_F(CdAudio, TheScanNamesTheDiscOfADriveThatOnlyReads) {
    DriveScanResult scan;
    ASSERT_EQ(ScanOpticalDrives(task_, scan), TaskResult::Done);
    ASSERT_EQ(scan.driveCount, 1);
    EXPECT_EQ(DiscTypeName(scan.drives[0].discType), L"CD-ROM of gebrande CD-R");
    EXPECT_EQ(scan.drives[0].vendor, L"");
    EXPECT_EQ(GetOpticalDriveRoot(0), L"V:\\");
    EXPECT_EQ(FindOpticalDriveIndex(L"v:\\Track01.cda"), 0);
    EXPECT_EQ(FindOpticalDriveIndex(L"C:\\"), 255);
}

struct FaultCase {
    SimulatedCdFault fault;
    uint32_t sector;
    std::wstring_view message;
};

TEST(CdAudioFaults, ADriveThatFailsOrHangsSaysSoAndNeverSucceeds) {
    const FaultCase cases[] = {
        {SimulatedCdFault::ReadFails, 100, L"kon sector 94 van de cd niet lezen (fout 3/11/05)"},
        {SimulatedCdFault::ReadHangs, 100, L"reageert niet meer: het lezen van sector 94"},
        {SimulatedCdFault::OpenFails, 0, L"kon niet worden geopend"},
        {SimulatedCdFault::OpenHangs, 0, L"kon niet worden geopend"},
        {SimulatedCdFault::NoDisc, 0, L"inhoudsopgave van de cd kon niet worden gelezen"},
    };
    for (const FaultCase& fault : cases) {
        SimulatedCdDrives drives(Disc({300}, fault.fault, fault.sector));
        const ScopedService<OpticalDrives> service(drives);
        const ScopedOpticalDriveLimits limits(OpticalDriveLimits{1500, 800, 2000});
        RecordingTask task;
        const auto writer = std::make_shared<MemoryWriter>(44'100, 2);
        CdTrackRequest request;
        request.writer = writer;
        const int which = static_cast<int>(fault.fault);
        EXPECT_EQ(RipTrack(task, request), TaskResult::Failed) << which;
        ASSERT_EQ(task.errors.size(), 1u) << which;
        EXPECT_NE(task.errors[0].find(fault.message), WideString::npos) << WideToUtf8(task.errors[0]);
        // What came before the bad block stays, and is right.
        EXPECT_EQ(Mismatches(writer->samples, 0), 0u) << which;
        EXPECT_EQ(drives.Record().misuses, 0) << which;
        DriveScanResult scan;
        EXPECT_EQ(ScanOpticalDrives(task, scan), TaskResult::Done) << which;
    }
}

}  // namespace
}  // namespace vesk
