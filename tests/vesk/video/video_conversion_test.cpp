#include "vesk/video/video_conversion.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/fixtures/vesk/audio/test_components.h"
#include "vesk/core/file.h"
#include "vesk/core/folder.h"
#include "vesk/video/frame_overlays.h"
#include "vesk/video/video_output_settings.h"

namespace vesk {
namespace {

constexpr int Rate = 44'100;

/// Tiny frames at the given times.
class ListedFrames final : public FrameSource {
public:
    explicit ListedFrames(std::vector<int32_t> times, int32_t durationMs)
        : FrameSource({}, durationMs), times_(std::move(times)) {
        format_.image = ImageInfo(PixelFormat::Bgra32, 2, 2);
    }
    bool GetFrame(TaskContext&, VideoFrame& frame) override {
        if (next_ == times_.size()) return false;
        frame.image = RasterImage(format_.image);
        frame.timeMs = times_[next_++];
        return true;
    }
    bool SeekToTime(int32_t) override { return false; }

private:
    std::vector<int32_t> times_;
    size_t next_ = 0;
};

struct Record {
    std::vector<int32_t> frameTimes;
    /// The sound that had been written when each frame came.
    std::vector<int32_t> soundFramesAtFrame;
    std::vector<int> soundBlocks;
    int32_t soundFrames = 0;
    bool picturesFinished = false;
    bool soundFinished = false;
};

class RecordingSound final : public SoundWriter {
public:
    explicit RecordingSound(Record& record) : SoundWriter(Rate, 2), record_(record) {}

private:
    bool Store(std::span<const float> samples) override {
        record_.soundBlocks.push_back(int(samples.size() / 2));
        record_.soundFrames += int32_t(samples.size() / 2);
        return true;
    }
    bool Complete() override { return record_.soundFinished = true; }

    Record& record_;
};

class RecordingSink final : public FrameSink {
public:
    RecordingSink(Record& record, bool failAtSecond)
        : FrameSink({.image = ImageInfo(PixelFormat::Bgr24, 2, 2)}), record_(record), failAtSecond_(failAtSecond) {}
    bool WriteFrame(const VideoFrame& frame) override {
        EXPECT_EQ(frame.image.Format(), PixelFormat::Bgr24);  // Converted to what the sink takes.
        if (failAtSecond_ && record_.frameTimes.size() == 1) return false;
        record_.frameTimes.push_back(frame.timeMs);
        record_.soundFramesAtFrame.push_back(record_.soundFrames);
        lastTimeMs_ = frame.timeMs;
        return true;
    }
    bool Finish() override { return record_.picturesFinished = true; }

private:
    Record& record_;
    bool failAtSecond_;
};

class CancelAfter final : public PlainTaskContext {
public:
    explicit CancelAfter(int calls) : calls_(calls) {}
    bool IsCancelled() override { return calls_-- <= 0; }

private:
    int calls_;
};

TaskResult Convert(Record& record, std::vector<int32_t> times, int32_t soundMs, TaskContext& task,
                   bool failAtSecond = false) {
    VideoConversionJob job;
    const int32_t duration = times.empty() ? 0 : times.back() + 40;
    job.frames = FrameSourceRef(new ListedFrames(std::move(times), duration));
    if (soundMs > 0) {
        job.audio = MakeSilenceStream(soundMs, Rate);
        job.writer.sound = std::make_shared<RecordingSound>(record);
        job.writer.takesSound = true;
    }
    job.writer.sink = FrameSinkRef(new RecordingSink(record, failAtSecond));
    const TaskResult result = RunVideoConversion(task, job);
    EXPECT_TRUE(job.frames->IsFailed()) << "the job keeps no reference to its frames";
    return result;
}

TEST(VideoConversion, KeepsTheSoundAtMostHalfASecondAheadAndTrimsItToTheLastFrame) {
    Record record;
    PlainTaskContext task;
    std::vector<int32_t> times;
    for (int32_t t = 0; t < 3000; t += 40) times.push_back(t);
    ASSERT_EQ(Convert(record, times, 5000, task), TaskResult::Done);

    // The first step is half a second of sound, in blocks that the writers can take.
    ASSERT_GE(record.soundBlocks.size(), 3u);
    EXPECT_EQ(record.soundBlocks[0], 8192);
    EXPECT_EQ(record.soundBlocks[1], 8192);
    EXPECT_EQ(record.soundBlocks[2], 5666);
    ASSERT_EQ(record.frameTimes, times);
    for (size_t i = 0; i < times.size(); ++i) {
        // A frame may be one frame ahead of the sound, never more; the sound never more than half a second.
        const int32_t aheadMs = record.soundFramesAtFrame[i] * 1000 / Rate - times[i];
        EXPECT_GE(aheadMs, -40) << times[i];
        EXPECT_LE(aheadMs, 500) << times[i];
    }
    // Of the five seconds only what reached the last frame.
    EXPECT_GE(record.soundFrames, times.back() * Rate / 1000);
    EXPECT_LE(record.soundFrames, (times.back() + 500) * Rate / 1000);
    EXPECT_TRUE(record.soundFinished);
    EXPECT_TRUE(record.picturesFinished);
}

TEST(VideoConversion, LeavesOutFramesThatAreNotLater) {
    Record record;
    PlainTaskContext task;
    VideoConversionJob job;
    job.frames = FrameSourceRef(new ListedFrames({0, 40, 40, 20, 80}, 120));
    job.writer.sink = FrameSinkRef(new RecordingSink(record, false));
    ASSERT_EQ(RunVideoConversion(task, job), TaskResult::Done);
    EXPECT_TRUE(job.framesOutOfOrder);
    EXPECT_EQ(record.frameTimes, (std::vector<int32_t>{0, 40, 80}));
    EXPECT_EQ(job.finalTimeMs, 80);
    EXPECT_EQ(record.soundFrames, 0) << "without sound only frames are written";
}

TEST(VideoConversion, NeverFinishesAFilmThatWasCancelledOrNotWritten) {
    {
        Record record;
        CancelAfter task(8);
        EXPECT_EQ(Convert(record, {0, 40, 80, 120, 160, 200, 240, 280, 320}, 2000, task), TaskResult::Cancelled);
        EXPECT_FALSE(record.picturesFinished);
        EXPECT_FALSE(record.soundFinished);
    }
    {
        Record record;
        PlainTaskContext task;
        EXPECT_EQ(Convert(record, {0, 40, 80}, 2000, task, true), TaskResult::Failed);
        EXPECT_FALSE(record.picturesFinished);
    }
}

TEST(VideoConversion, TellsThePositionAndTheClock) {
    EXPECT_EQ(VideoPositionText(3'723'004), L"Videopositie: 01:02:03.004");
    EXPECT_EQ(VideoPositionText(0), L"Videopositie: 00:00:00.000");
    // The clock shows the end of the frame.
    EXPECT_EQ(TimeDisplayRenderer::TimeText(1, 30), L"00:00:00.03");
    EXPECT_EQ(TimeDisplayRenderer::TimeText(45, 15), L"00:00:03.00");
    EXPECT_EQ(TimeDisplayRenderer::TimeText(3600 * 30 + 61 * 30 + 15, 30), L"01:01:01.50");
}

TEST(VideoOutputSettings, TakesTheTypeFromTheExtensionAsWritten) {
    const struct {
        const wchar_t* path;
        VideoOutputType type;
    } cases[] = {
        {L"C:\\films\\a.mp4", VideoOutputType::Mp4},
        {L"a.mkv", VideoOutputType::Mkv},
        {L"a.m2ts", VideoOutputType::M2ts},
        {L"a.asf", VideoOutputType::Wmv},
        {L"a.gif", VideoOutputType::Gif},
        {L"a.webm", VideoOutputType::Webm},
        {L"a.MP4", VideoOutputType::Unknown},
        {L"C:\\v.mp4\\film", VideoOutputType::Unknown},
        {L"a.mp44", VideoOutputType::Unknown},
        {L"film", VideoOutputType::Unknown},
    };
    for (const auto& test : cases) EXPECT_EQ(OutputTypeFromExtension(test.path), test.type) << test.path;
}

TEST(VideoOutputSettings, DescribesWhatOurWritersMake) {
    const struct {
        VideoOutputType type;
        CodecId audio;
        int32_t sampleRate;
        MuxerKind muxer;
    } cases[] = {
        {VideoOutputType::Mp4, CodecId::Aac, 0, MuxerKind::Mp4},
        {VideoOutputType::Mov, CodecId::Aac, 0, MuxerKind::Mp4},
        {VideoOutputType::Mkv, CodecId::Aac, 0, MuxerKind::Ffmpeg},
        {VideoOutputType::Avi, CodecId::Mp3, 44'100, MuxerKind::Avi},
        {VideoOutputType::M2ts, CodecId::PcmBluray, 48'000, MuxerKind::TransportStream},
        {VideoOutputType::Wmv, CodecId::None, 0, MuxerKind::None},
    };
    for (const auto& test : cases) {
        const SessionCodecs codecs = DescribeOutputCodecs(VideoOutputSettings(test.type));
        EXPECT_EQ(codecs.audio, test.audio) << int(test.type);
        EXPECT_EQ(codecs.sampleRate, test.sampleRate) << int(test.type);
        EXPECT_EQ(EncodeSession::ChooseMuxer(codecs), test.muxer) << int(test.type);
        if (test.muxer != MuxerKind::None) {
            EXPECT_EQ(codecs.audioKbps, 192) << int(test.type);
        }
    }
}

TEST(VideoOutputSettings, TheResolutionChoiceSetsOnlyTheQuality) {
    for (const VideoOutputType type : {VideoOutputType::Mp4, VideoOutputType::Avi, VideoOutputType::Mkv}) {
        for (const auto& [choice, level, top] : {std::tuple{0, 4, 1}, {1, 3, 0}, {2, 1, 0}, {3, 3, 0}}) {
            VideoOutputSettings settings(type);
            ApplyResolutionChoice(settings, choice);
            const EncodingQuality quality = DescribeOutputCodecs(settings).videoQuality;
            EXPECT_EQ(quality.level, level) << int(type) << " " << choice;
            EXPECT_EQ(quality.topQuality, top) << int(type) << " " << choice;
        }
    }
    VideoOutputSettings m2ts(VideoOutputType::M2ts);
    ApplyResolutionChoice(m2ts, 2);
    EXPECT_EQ(m2ts.m2ts.h264.level, 3);
}

class VideoWriters : public ComponentTest {};

TEST_F(VideoWriters, AFilmThatShouldSoundFailsWhenItsSoundEncoderCannotStart) {
    components_.Use(L"aacenc3", L"no_such_encoder.exe");
    VideoFormat frames;
    frames.image = ImageInfo(PixelFormat::Bgra32, 64, 48);
    const WideString path = folder_.Path(L"film.mp4");
    VideoWriter writer;
    EXPECT_FALSE(OpenVideoWriter(task_, frames, Rate, 2, path, VideoOutputSettings(VideoOutputType::Mp4), writer));
    EXPECT_TRUE(writer.sink->IsFailed());
    EXPECT_FALSE(task_.errors.empty()) << "the user is told why";
    writer = VideoWriter();
    EXPECT_FALSE(FileExists(path));
    EXPECT_TRUE(ListFolder(folder_.Path(), L"*.tmp").empty());

    // Pictures alone need no sound encoder.
    ASSERT_TRUE(OpenVideoWriter(task_, frames, 0, 0, path, VideoOutputSettings(VideoOutputType::Mp4), writer));
    EXPECT_FALSE(writer.takesSound);
    VideoFrame frame;
    frame.image = RasterImage(writer.sink->Format().image);
    frame.image.FillColour(colors::White);
    ASSERT_TRUE(writer.sink->WriteFrame(frame));
    EXPECT_TRUE(writer.Finish());
    EXPECT_TRUE(FileExists(path));
}

// The sound sample entry of an MP4 file: its channels and rate, or zeros when it has none.
std::pair<int, int> Mp4SoundFormat(const WideString& path) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t entry = bytes.find("mp4a");
    if (entry == std::string::npos || entry + 32 > bytes.size()) return {0, 0};
    const auto byte = [&](size_t at) { return int(uint8_t(bytes[entry + at])); };
    return {byte(20) << 8 | byte(21), byte(28) << 8 | byte(29)};
}

TEST_F(VideoWriters, ASilentFilmForAHandheldPlayerGetsAShortSilentTrack) {
    VideoFormat frames;
    frames.image = ImageInfo(PixelFormat::Bgra32, 64, 48);
    {
        VideoOutputSettings settings(VideoOutputType::Mp4);
        settings.mp4.psp = true;
        const WideString path = folder_.Path(L"psp.mp4");
        VideoWriter writer;
        ASSERT_TRUE(OpenVideoWriter(task_, frames, 0, 0, path, settings, writer));
        EXPECT_FALSE(writer.takesSound) << "the caller has no sound to give";
        VideoFrame frame;
        frame.image = RasterImage(writer.sink->Format().image);
        frame.image.FillColour(colors::White);
        ASSERT_TRUE(writer.sink->WriteFrame(frame));
        ASSERT_TRUE(writer.Finish());
        EXPECT_EQ(Mp4SoundFormat(path), std::make_pair(2, 24'000));
    }
    // Without the flag the film stays silent.
    const WideString plain = folder_.Path(L"plain.mp4");
    VideoWriter writer;
    ASSERT_TRUE(OpenVideoWriter(task_, frames, 0, 0, plain, VideoOutputSettings(VideoOutputType::Mp4), writer));
    VideoFrame frame;
    frame.image = RasterImage(writer.sink->Format().image);
    ASSERT_TRUE(writer.sink->WriteFrame(frame));
    ASSERT_TRUE(writer.Finish());
    EXPECT_EQ(Mp4SoundFormat(plain), std::make_pair(0, 0));

    // When the silent track cannot be made, the film is not opened, and nothing is said.
    components_.Use(L"aacenc3", L"no_such_encoder.exe");
    VideoOutputSettings psp(VideoOutputType::Mp4);
    psp.mp4.psp = true;
    const size_t told = task_.errors.size();
    EXPECT_FALSE(OpenVideoWriter(task_, frames, 0, 0, folder_.Path(L"broken.mp4"), psp, writer));
    EXPECT_EQ(task_.errors.size(), told);
    EXPECT_FALSE(FileExists(folder_.Path(L"broken.mp4")));
}

}  // namespace
}  // namespace vesk
