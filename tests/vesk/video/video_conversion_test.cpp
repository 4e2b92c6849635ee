#include "vesk/video/video_conversion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "tests/fixtures/vesk/audio/sound_samples.h"
#include "tests/fixtures/vesk/audio/test_components.h"
#include "vesk/audio/sound_conversion.h"
#include "vesk/core/file.h"
#include "vesk/core/file_stream.h"
#include "vesk/core/folder.h"
#include "vesk/core/path.h"
#include "vesk/core/system_info.h"
#include "vesk/image/image_conversion.h"
#include "vesk/video/acm_encoder.h"
#include "vesk/video/frame_overlays.h"
#include "vesk/video/video_output_settings.h"

namespace vesk {
namespace {

constexpr int Rate = 44'100;

/// Tiny frames at the given times.
class ListedFrames final : public FrameSource {
public:
    explicit ListedFrames(std::vector<int32_t> times, int32_t durationMs, std::vector<int32_t>* handedBack = nullptr)
        : FrameSource({}, durationMs), times_(std::move(times)), handedBack_(handedBack) {
        format_.image = ImageInfo(PixelFormat::Bgra32, 2, 2);
    }
    bool GetFrame(TaskContext&, VideoFrame& frame, int32_t) override {
        if (handedBack_) handedBack_->push_back(frame.timeMs);
        if (next_ == times_.size()) return false;
        frame.image = RasterImage(format_.image);
        frame.timeMs = times_[next_++];
        return true;
    }
    bool SeekToTime(int32_t) override { return false; }

private:
    std::vector<int32_t> times_;
    std::vector<int32_t>* handedBack_;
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
    std::vector<int32_t> handedBack;
    job.frames = FrameSourceRef(new ListedFrames({0, 40, 40, 20, 80}, 120, &handedBack));
    job.writer.sink = FrameSinkRef(new RecordingSink(record, false));
    ASSERT_EQ(RunVideoConversion(task, job), TaskResult::Done);
    EXPECT_TRUE(job.framesOutOfOrder);
    EXPECT_EQ(record.frameTimes, (std::vector<int32_t>{0, 40, 80}));
    // A written frame's record comes back with its time cleared; one left out keeps it.
    handedBack.resize(std::min<size_t>(handedBack.size(), 6));  // Then the source is asked again until it gives up.
    EXPECT_EQ(handedBack, (std::vector<int32_t>{0, 0, 0, 40, 20, 0}));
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

/// Sound that arrives while it is read, as from a recording: more of it with every few questions of its length.
class GrowingSound final : public SoundStream {
public:
    GrowingSound(int32_t startFrames, int32_t totalFrames)
        : SoundStream(Rate, 2, 1), length_(startFrames), total_(totalFrames) {}
    void Read(float* buffer, int frames) override {
        FillSilence(buffer, frames);
        position_ += frames;
    }
    int32_t GetPosition() override { return position_; }
    int32_t GetLength() override {
        if (++asked_ % 4 == 0) length_ = std::min(length_ + 2205, total_);
        return length_;
    }
    bool IsLengthUnknown() override { return length_ < total_; }

private:
    int32_t position_ = 0;
    int32_t length_;
    int32_t total_;
    int asked_ = 0;
};

/// Counts how the bar was told to show that the end is not known.
class MarqueeTask final : public PlainTaskContext {
public:
    void BeginIndeterminate() override { ++begun; }
    void EndIndeterminate() override { ++ended; }
    int begun = 0;
    int ended = 0;
};

TEST(VideoConversion, WaitsForGrowingSoundAndShowsAMarqueeWithoutAnEnd) {
    Record record;
    MarqueeTask task;
    VideoConversionJob job;
    job.frames = FrameSourceRef(new ListedFrames({0, 40, 80}, 0));  // A source that does not know its length.
    job.audio = std::make_shared<GrowingSound>(Rate / 10, Rate);
    job.writer.sound = std::make_shared<RecordingSound>(record);
    job.writer.takesSound = true;
    job.writer.sink = FrameSinkRef(new RecordingSink(record, false));
    job.trimSound = false;
    ASSERT_EQ(RunVideoConversion(task, job), TaskResult::Done);
    EXPECT_EQ(record.soundFrames, Rate) << "all of the sound, also what came after the last picture";
    EXPECT_EQ(task.begun, 1);
    EXPECT_GE(task.ended, 1);
}

TEST(VideoConversion, AFilmThatFailsBeforeItsFirstFrameStillStopsTheMarquee) {
    // The writer expects sound of another rate: nothing is written, and the bar is put back all the same.
    Record record;
    MarqueeTask task;
    VideoConversionJob job;
    job.frames = FrameSourceRef(new ListedFrames({0, 40}, 0));
    job.audio = MakeSilenceStream(1000, Rate / 2);
    job.writer.sound = std::make_shared<RecordingSound>(record);
    job.writer.takesSound = true;
    job.writer.sink = FrameSinkRef(new RecordingSink(record, false));
    EXPECT_EQ(RunVideoConversion(task, job), TaskResult::Failed);
    EXPECT_TRUE(record.frameTimes.empty());
    EXPECT_EQ(record.soundFrames, 0);
    EXPECT_EQ(std::tuple(task.begun, task.ended), std::tuple(1, 1));
}

TEST(VideoConversion, EndsAtTheFirstFrameThatReachesTheLimit) {
    Record record;
    PlainTaskContext task;
    std::vector<int32_t> times;
    for (int32_t t = 0; t < 8000; t += 30) times.push_back(t);
    VideoConversionJob job;
    job.frames = FrameSourceRef(new ListedFrames(times, 8000));
    job.audio = MakeSilenceStream(10'000, Rate);
    job.writer.sound = std::make_shared<RecordingSound>(record);
    job.writer.takesSound = true;
    job.writer.sink = FrameSinkRef(new RecordingSink(record, false));
    job.limitMs = 5000;
    ASSERT_EQ(RunVideoConversion(task, job), TaskResult::Done);
    ASSERT_FALSE(record.frameTimes.empty());
    EXPECT_EQ(record.frameTimes.back(), 5010);
    EXPECT_EQ(job.finalTimeMs, 5010);
    // The sound reaches that frame and stops within the half second it may lead by.
    EXPECT_GE(record.soundFrames, 5010 * Rate / 1000);
    EXPECT_LE(record.soundFrames, 5510 * Rate / 1000);
    EXPECT_TRUE(record.soundFinished);
}

TEST(VideoConversion, SoundThatComesWhileThePicturesRunIsWrittenBetweenThem) {
    Record record;
    PlainTaskContext task;
    std::vector<int32_t> times;
    for (int32_t t = 0; t < 2000; t += 40) times.push_back(t);
    VideoConversionJob job;
    job.frames = FrameSourceRef(new ListedFrames(times, 2040));
    job.audio = std::make_shared<GrowingSound>(0, 2 * Rate);  // Nothing yet when the film starts.
    job.writer.sound = std::make_shared<RecordingSound>(record);
    job.writer.takesSound = true;
    job.writer.sink = FrameSinkRef(new RecordingSink(record, false));
    ASSERT_EQ(RunVideoConversion(task, job), TaskResult::Done);
    ASSERT_EQ(record.frameTimes, times);
    EXPECT_GT(record.soundFramesAtFrame[times.size() / 2], 0) << "the pictures did not run on without the sound";
    EXPECT_GE(record.soundFrames, times.back() * Rate / 1000);
}

/// Has no frame for its first `late` questions, then one at 0, then none; keeps the wait time of every question.
class LateFrame final : public FrameSource {
public:
    LateFrame(int late, int32_t durationMs, std::vector<int32_t>& waits)
        : FrameSource({}, durationMs), late_(late), waits_(waits) {
        format_.image = ImageInfo(PixelFormat::Bgra32, 2, 2);
    }
    bool GetFrame(TaskContext&, VideoFrame& frame, int32_t waitMs) override {
        waits_.push_back(waitMs);
        if (int(waits_.size()) != late_ + 1) return false;
        frame.image = RasterImage(format_.image);
        frame.timeMs = 0;
        return true;
    }
    bool SeekToTime(int32_t) override { return false; }

private:
    int late_;
    std::vector<int32_t>& waits_;
};

TEST(VideoConversion, ASourceNotWaitedForIsAskedEvery100MsUntil300QuestionsInARowBringNothing) {
    const struct {
        bool waitForFrames;
        int late;
        int32_t durationMs, soundMs;
        size_t questions;
        size_t frames;
    } cases[] = {
        {true, 5, 10'000, 0, 1, 0},  // Waited for, no frame is the end.
        {false, 300, 10'000, 0, 300, 0},
        {false, 299, 10'000, 0, 299 + 1 + 300, 1},  // A frame starts the count again.
        {false, 50, 400, 2000, 1, 0},               // The sound has passed the film's end.
    };
    for (const auto& test : cases) {
        Record record;
        PlainTaskContext task;
        std::vector<int32_t> waits;
        VideoConversionJob job;
        job.frames = FrameSourceRef(new LateFrame(test.late, test.durationMs, waits));
        if (test.soundMs > 0) {
            job.audio = MakeSilenceStream(test.soundMs, Rate);
            job.writer.sound = std::make_shared<RecordingSound>(record);
            job.writer.takesSound = true;
        }
        job.waitForFrames = test.waitForFrames;
        job.writer.sink = FrameSinkRef(new RecordingSink(record, false));
        EXPECT_EQ(RunVideoConversion(task, job), TaskResult::Done) << test.late;
        EXPECT_EQ(waits.size(), test.questions) << test.late;
        EXPECT_EQ(record.frameTimes.size(), test.frames) << test.late;
        const int32_t wait = test.waitForFrames ? FrameSource::WaitWithoutLimit : 100;
        EXPECT_EQ(std::count(waits.begin(), waits.end(), wait), ptrdiff_t(waits.size())) << test.late;
    }
}

TEST(VideoConversion, ConvertsAFrameIntoTheSinksOwnPicture) {
    // A sink of another size than the frames: the conversion into its picture refuses them.
    struct LargerSink final : FrameSink {
        int written = 0;
        LargerSink() : FrameSink({.image = ImageInfo(PixelFormat::Bgr24, 4, 4)}) {}
        bool WriteFrame(const VideoFrame&) override { return ++written > 0; }
        bool Finish() override { return true; }
    };
    VideoConversionJob job;
    job.frames = FrameSourceRef(new ListedFrames({0, 40}, 80));
    auto* sink = new LargerSink;
    job.writer.sink = FrameSinkRef(sink);
    int written = -1;
    sink->AddRef();
    PlainTaskContext task;
    EXPECT_EQ(RunVideoConversion(task, job), TaskResult::Failed);
    EXPECT_TRUE(job.frameNotWritten);
    written = sink->written;
    sink->Release();
    EXPECT_EQ(written, 0);
}

TEST(VideoConversion, AFrameIsConvertedOnlyWhenItsFormatIsNotTheSinksOwn) {
    // A sink that writes Bgra32 behind its Bgr24: frames come in Bgra32, converted until the sink takes them so.
    struct WritingBgra final : FrameSink {
        std::vector<PixelFormat> received;
        WritingBgra() : FrameSink({.image = ImageInfo(PixelFormat::Bgr24, 2, 2)}) {}
        PixelFormat WrittenFormat() const override { return PixelFormat::Bgra32; }
        bool WriteFrame(const VideoFrame& frame) override {
            received.push_back(frame.image.Format());
            return true;
        }
    };
    for (const bool takesThemAsWritten : {false, true}) {
        SCOPED_TRACE(takesThemAsWritten);
        VideoConversionJob job;
        job.frames = FrameSourceRef(new ListedFrames({0, 40}, 80));
        auto* sink = new WritingBgra;
        if (takesThemAsWritten) sink->TakeFramesAsWritten();
        EXPECT_EQ(sink->Format().image.format, takesThemAsWritten ? PixelFormat::Bgra32 : PixelFormat::Bgr24);
        EXPECT_TRUE(sink->Format().image.SameSize(ImageInfo(PixelFormat::Bgr24, 2, 2)));
        sink->AddRef();
        job.writer.sink = FrameSinkRef(sink);
        PlainTaskContext task;
        EXPECT_EQ(RunVideoConversion(task, job), TaskResult::Done);
        const PixelFormat expected = takesThemAsWritten ? PixelFormat::Bgra32 : PixelFormat::Bgr24;
        EXPECT_EQ(sink->received, std::vector<PixelFormat>(2, expected));
        sink->Release();
    }
}

TEST(VideoConversion, TellsThePositionAndTheClock) {
    EXPECT_EQ(VideoPositionText(3'723'004), L"Videopositie:  01:02:03.004");
    EXPECT_EQ(VideoPositionText(0), L"Videopositie:  00:00:00.000");
    // The clock shows the end of the frame.
    EXPECT_EQ(TimeDisplayRenderer::TimeText(1, 30), L"00:00:00.03");
    EXPECT_EQ(TimeDisplayRenderer::TimeText(45, 15), L"00:00:03.00");
    EXPECT_EQ(TimeDisplayRenderer::TimeText(3600 * 30 + 61 * 30 + 15, 30), L"01:01:01.50");
}

class VideoWriters : public ComponentTest {};

std::pair<int, int> Mp4SoundFormat(const WideString& path);

TEST_F(VideoWriters, AFilmWhoseSoundEncoderCannotStartIsWrittenMute) {
    components_.Use(L"aacenc3", L"no_such_encoder.exe");
    VideoFormat frames;
    frames.image = ImageInfo(PixelFormat::Bgra32, 64, 48);
    const WideString path = folder_.Path(L"film.mp4");
    for (const int channels : {2, 0}) {
        SCOPED_TRACE(channels);
        VideoWriter writer;
        ASSERT_TRUE(OpenVideoWriter(task_, frames, channels ? Rate : 0, channels, path,
                                    VideoOutputSettings(VideoOutputType::Mp4), writer));
        EXPECT_TRUE(task_.errors.empty());
        // The sound goes to a writer that discards it, so the export's audio is not converted for it.
        EXPECT_FALSE(writer.takesSound);
        VideoFrame frame;
        frame.image = RasterImage(writer.sink->Format().image);
        frame.image.FillColour(colors::White);
        ASSERT_TRUE(writer.sink->WriteFrame(frame));
        EXPECT_TRUE(writer.Finish());
        writer = VideoWriter();
        EXPECT_TRUE(FileExists(path));
        EXPECT_EQ(Mp4SoundFormat(path), std::make_pair(-1, -1)) << "no sound track";
    }
}

// A big-endian field of the first box of that tag in an MP4 file, `at` bytes after the tag; -1 without the box.
int Mp4Field(const WideString& path, const char* tag, size_t at, int bytes) {
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Sample entries are looked for in the sample descriptions, not in the file type's brands.
    const size_t from = std::string_view(tag) == "stsz" ? 0 : data.find("stsd");
    const size_t box = from == std::string::npos ? from : data.find(tag, from);
    if (box == std::string::npos || box + at + size_t(bytes) > data.size()) return -1;
    int value = 0;
    for (int i = 0; i < bytes; ++i) value = value << 8 | int(uint8_t(data[box + at + size_t(i)]));
    return value;
}

// The sound sample entry of an MP4 file: its channels and rate, or -1s when it has none.
std::pair<int, int> Mp4SoundFormat(const WideString& path) {
    return {Mp4Field(path, "mp4a", 20, 2), Mp4Field(path, "mp4a", 28, 2)};
}

// The picture size in the video sample entry of an MP4 file.
std::pair<int, int> Mp4PictureSize(const WideString& path) {
    return {Mp4Field(path, "avc1", 28, 2), Mp4Field(path, "avc1", 30, 2)};
}

// How many pictures the film holds; its only sample size table is that of the pictures.
int Mp4PictureCount(const WideString& path) {
    return Mp4Field(path, "stsz", 12, 4);
}

/// Frames of one size and pixel format at the given times.
TEST_F(VideoWriters, SayWhyAFilmCannotBeWritten) {
    VideoFormat frames;
    frames.image = ImageInfo(PixelFormat::Bgra32, 64, 48);
    const WideString missing = folder_.Path(L"nergens");
    VideoWriter writer;
    // A session that cannot make its file has no pictures to take, with or without sound: an unknown failure.
    for (const int channels : {0, 2}) {
        task_.errors.clear();
        EXPECT_FALSE(OpenVideoWriter(task_, frames, channels ? Rate : 0, channels, JoinPath(missing, L"film.mp4"),
                                     VideoOutputSettings(VideoOutputType::Mp4), writer))
            << channels;
        EXPECT_EQ(task_.errors, StringList{L"Onbekende fout."}) << channels;
    }
    // An encoder program that cannot be had leaves a failed sink, which says no more than that after the
    // component's own message.
    components_.Remove(L"x264enc5");
    task_.errors.clear();
    EXPECT_FALSE(OpenVideoWriter(task_, frames, 0, 0, folder_.Path(L"film.mp4"),
                                 VideoOutputSettings(VideoOutputType::Mp4), writer));
    ASSERT_EQ(task_.errors.size(), 2u);
    EXPECT_EQ(task_.errors.back(), L"Onbekende fout.");
    EXPECT_FALSE(FileExists(folder_.Path(L"film.mp4")));
    // An animated GIF that cannot be made is the one writer that fails without a word.
    task_.errors.clear();
    EXPECT_FALSE(OpenVideoWriter(task_, frames, 0, 0, JoinPath(missing, L"film.gif"),
                                 VideoOutputSettings(VideoOutputType::Gif), writer));
    EXPECT_TRUE(writer.sink->IsFailed());
    EXPECT_TRUE(task_.errors.empty());
}

TEST_F(VideoWriters, PicturesThatCannotBeHadEndTheFilmOnlyWhenNoSoundStreamBeganIt) {
    // The H.264 program ends before it answers the start: the session's pictures cannot be had.
    components_.Use(L"x264enc5", L"encoder_standin.exe");
    const ScopedEnvironment mode(L"VARNELO_ENCODER_MODE", L"die");
    const WideString codecText = FrameSinkErrorText(FrameStatus::ProcessingFailed);
    EXPECT_NE(codecText.find(L"encoder_standin.exe"), WideString::npos);
    VideoFormat frames;
    frames.image = ImageInfo(PixelFormat::Bgra32, 64, 48);
    const struct {
        const wchar_t* name;
        VideoOutputType type;
        int channels;
        StringList errors;  // None: the film opens.
    } cases[] = {
        {L"film.mp4", VideoOutputType::Mp4, 0, {codecText}},
        // The sound track begins the file; the pictures' failure then fails the film.
        {L"film.mp4", VideoOutputType::Mp4, 2, {codecText}},
        {L"film.avi", VideoOutputType::Avi, 0, {L"Onbekende fout."}},
        // An AVI file without pictures cannot be begun, so the film goes on to the FFmpeg writer, which too takes
        // the sound at the rate and channels of the AVI settings.
        {L"film.avi", VideoOutputType::Avi, 1, {}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(testing::Message() << WideToUtf8(test.name) << " " << test.channels);
        task_.errors.clear();
        VideoWriter writer;
        const WideString path = folder_.Path(test.name);
        EXPECT_EQ(OpenVideoWriter(task_, frames, test.channels ? Rate : 0, test.channels, path,
                                  VideoOutputSettings(test.type), writer),
                  test.errors.empty());
        EXPECT_EQ(task_.errors, test.errors);
        EXPECT_EQ(writer.sink->IsFailed(), !test.errors.empty());
        if (test.errors.empty()) {
            EXPECT_EQ(writer.sound->SampleRate(), 44'100);
            EXPECT_EQ(writer.sound->Channels(), 2);
            VideoFrame frame;
            frame.image = RasterImage(writer.sink->Format().image);
            frame.image.FillColour(colors::White);
            EXPECT_TRUE(writer.sink->WriteFrame(frame));
            EXPECT_TRUE(writer.Finish());
        }
        writer = VideoWriter();
        EXPECT_EQ(FileExists(path), test.errors.empty());
        DeleteFileW(path.c_str());
    }
}

class SizedFrames final : public FrameSource {
public:
    SizedFrames(PixelFormat format, int32_t width, int32_t height, std::vector<int32_t> times, int32_t durationMs)
        : FrameSource({}, durationMs), times_(std::move(times)) {
        format_.image = ImageInfo(format, width, height);
    }
    bool GetFrame(TaskContext&, VideoFrame& frame, int32_t) override {
        if (next_ == times_.size()) return false;
        frame.image = RasterImage(format_.image);
        frame.image.FillColour(colors::White);
        frame.timeMs = times_[next_++];
        return true;
    }
    bool SeekToTime(int32_t) override { return false; }

private:
    std::vector<int32_t> times_;
    size_t next_ = 0;
};

TEST(TimeDisplayRenderer, TurnsTheLevelIntoDecibels) {
    for (const auto& [value, decibels] : {std::pair{1.0F, 15}, {0.001F, -44}, {0.0F, -127}, {1e6F, 127}}) {
        const std::vector<float> samples(8, value);
        EXPECT_EQ(LevelToDecibelByte(samples, 4, 2), decibels) << value;
    }
    const std::vector<float> sine{0, 1, 0, -1};
    EXPECT_EQ(LevelToDecibelByte(sine, 4, 1), 11);
    EXPECT_EQ(LevelToDecibelByte(sine, 0, 1), -127);
    EXPECT_FLOAT_EQ(TimeDisplayRenderer::MeterFill(-127), 0);
    EXPECT_FLOAT_EQ(TimeDisplayRenderer::MeterFill(-18), 0.5F);
    EXPECT_FLOAT_EQ(TimeDisplayRenderer::MeterFill(127), 1);
}

TEST(TimeDisplayRenderer, ShowsTheLevelOfEachFramesSoundBesideTheTime) {
    // A second of a loud tone in stereo, then a second of silence.
    Samples samples;
    for (int i = 0; i < 2 * Rate; ++i) {
        const float value = i < Rate ? 0.9F * float(std::sin(i * 0.0628)) : 0.0F;
        samples.insert(samples.end(), {value, value});
    }
    const SoundStreamRef audio = MakeSampleStream(samples, 2, Rate);
    // Pixels of the left half's lower quarter: green of the meter's start, and the light grey of its scale.
    const auto count = [](const RasterImage& image) {
        std::pair<int, int> found;
        for (int y = image.Height() * 3 / 4; y < image.Height(); ++y) {
            const uint8_t* row = image.Row(y);
            for (int x = 0; x < image.Width() / 2; ++x) {
                const uint8_t blue = row[4 * x], green = row[4 * x + 1], red = row[4 * x + 2];
                // The meter stands on the line of the time, at the foot.
                if (green > 150 && blue < 100 && red < 200) found.first += y >= image.Height() * 7 / 8 ? 1 : -1000;
                if (red == green && green == blue && red < 240) ++found.second;
            }
        }
        return found;
    };
    const struct {
        int32_t atMs;
        bool level, scale;
        bool green, grey;
    } cases[] = {
        {0, true, true, true, true},       {500, true, false, true, false}, {1500, true, true, false, true},
        {1500, true, false, false, false}, {0, false, true, false, false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(testing::Message() << test.atMs << " ms, level " << test.level << ", scale " << test.scale);
        TimeDisplayRenderer renderer(FrameSourceRef(new SizedFrames(PixelFormat::Bgra32, 320, 240, {0}, 2000)), audio);
        renderer.ShowTime(false);
        renderer.ShowLevel(test.level);
        renderer.ShowScale(test.scale);
        (void)renderer.SeekToTime(test.atMs);
        audio->Seek(123);
        PlainTaskContext task;
        VideoFrame frame;
        ASSERT_TRUE(renderer.GetFrame(task, frame, FrameSource::WaitWithoutLimit));
        const auto [green, grey] = count(frame.image);
        EXPECT_EQ(green > 0, test.green) << green;
        EXPECT_EQ(grey > 0, test.grey) << grey;
        EXPECT_EQ(audio->GetPosition(), 123) << "the writer's sound goes on where it was";
    }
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
    EXPECT_EQ(Mp4SoundFormat(plain), std::make_pair(-1, -1));

    // When the silent track cannot be made, the film is not opened, and nothing is said.
    components_.Use(L"aacenc3", L"no_such_encoder.exe");
    VideoOutputSettings psp(VideoOutputType::Mp4);
    psp.mp4.psp = true;
    const size_t told = task_.errors.size();
    EXPECT_FALSE(OpenVideoWriter(task_, frames, 0, 0, folder_.Path(L"broken.mp4"), psp, writer));
    EXPECT_EQ(task_.errors.size(), told);
    EXPECT_FALSE(FileExists(folder_.Path(L"broken.mp4")));
}

TEST_F(VideoWriters, ASourceIsBroughtToThePictureSettingsAndTheWritersFormat) {
    VideoOutputSettings settings(VideoOutputType::Mp4);
    settings.picture.setSize = true;
    settings.picture.width = 32;
    settings.picture.height = 32;
    // Wide frames in another pixel format.
    FrameSourceRef source(new SizedFrames(PixelFormat::Bgr24, 64, 36, {0, 10, 40, 80, 120}, 150));
    const WideString path = folder_.Path(L"fitted.mp4");
    VideoWriter writer;
    ASSERT_TRUE(PrepareFrameSourceAndWriter(task_, source, 0, 0, path, settings, false, writer));
    const ImageInfo& accepted = writer.sink->Format().image;
    EXPECT_TRUE(source->Format().image.SameSize(accepted));
    EXPECT_EQ(source->Format().image.format, accepted.format);
    VideoFrame frame;
    while (source->GetFrame(task_, frame, FrameSource::WaitWithoutLimit)) ASSERT_TRUE(writer.sink->WriteFrame(frame));
    ASSERT_TRUE(writer.Finish());
    EXPECT_EQ(Mp4PictureSize(path), std::make_pair(32, 32));
    EXPECT_EQ(Mp4PictureCount(path), 5);

    // Recorder streams are full height, as wide as their shape asks.
    for (const bool wide : {true, false}) {
        VideoOutputSettings m2ts(VideoOutputType::M2ts);
        m2ts.m2ts.wide = wide;
        FrameSourceRef frames(new SizedFrames(PixelFormat::Bgra32, 64, 48, {0}, 100));
        ASSERT_TRUE(PrepareFrameSourceAndWriter(task_, frames, 0, 0, folder_.Path(L"disc.m2ts"), m2ts, false, writer));
        EXPECT_EQ(frames->Format().image.width, wide ? 1920 : 1440);
        EXPECT_EQ(frames->Format().image.height, 1080);
        writer = VideoWriter();
    }
    EXPECT_FALSE(FileExists(folder_.Path(L"disc.m2ts"))) << "an unfinished film leaves nothing";

    // A failed source opens no writer and leaves no file.
    FrameSourceRef failed;
    EXPECT_FALSE(PrepareFrameSourceAndWriter(task_, failed, 0, 0, folder_.Path(L"none.mp4"), settings, false, writer));
    EXPECT_FALSE(FileExists(folder_.Path(L"none.mp4")));
}

TEST_F(VideoWriters, AWriterChainTakesFramesOfTheCallersFormatAndFillsGaps) {
    VideoOutputSettings settings(VideoOutputType::Mp4);
    settings.picture.setSize = true;
    settings.picture.width = 48;
    settings.picture.height = 32;
    VideoFormat frames;
    frames.image = ImageInfo(PixelFormat::Bgr24, 96, 64);
    frames.frameRate = 0;  // Stands for 30.
    const WideString path = folder_.Path(L"pushed.mp4");
    VideoWriter writer;
    ASSERT_TRUE(PrepareWriterChain(task_, frames, 0, 0, path, settings, true, writer));
    const VideoFormat& taken = writer.sink->Format();
    EXPECT_EQ(taken.image.width, 48);
    EXPECT_EQ(taken.image.height, 32);
    EXPECT_EQ(taken.image.format, PixelFormat::Bgr24);
    // Two frames a second apart: the chain repeats the first at least ten times a second in between.
    for (const int32_t time : {0, 1000}) {
        VideoFrame frame;
        frame.image = RasterImage(taken.image);
        frame.image.FillColour(colors::White);
        frame.timeMs = time;
        ASSERT_TRUE(writer.sink->WriteFrame(frame));
    }
    ASSERT_TRUE(writer.Finish());
    EXPECT_EQ(Mp4PictureSize(path), std::make_pair(48, 32));
    EXPECT_GE(Mp4PictureCount(path), 11);

    // A film that may keep a variable rate takes at most a frame per frame slot of its rate; one whose block sets
    // the rate takes what comes at that rate.
    for (const bool setRate : {false, true}) {
        VideoOutputSettings spaced(VideoOutputType::Mp4);
        spaced.picture.setRate = setRate;
        spaced.picture.frameRate = 50;
        frames.frameRate = 25;
        ASSERT_TRUE(PrepareWriterChain(task_, frames, 0, 0, path, spaced, false, writer));
        EXPECT_DOUBLE_EQ(writer.sink->Format().frameRate, setRate ? 50 : 25);
        for (const int32_t time : {0, 10, 80}) {
            VideoFrame frame;
            frame.image = RasterImage(writer.sink->Format().image);
            frame.timeMs = time;
            ASSERT_TRUE(writer.sink->WriteFrame(frame));
        }
        ASSERT_TRUE(writer.Finish());
        EXPECT_EQ(Mp4PictureCount(path), setRate ? 3 : 2) << "at 25 a second, 10 ms falls in the first frame's slot";
    }
}

TEST_F(VideoWriters, AFilmsSourceAndSoundAreBroughtToWhatItsWriterTakes) {
    // Pictures in another pixel format and sound at another rate and channel count than the AVI writer takes.
    FrameSourceRef frames(new SizedFrames(PixelFormat::Bgr24, 64, 36, {0, 40, 80}, 120));
    SoundStreamRef audio = MakeSilenceStream(1000, 48'000);
    ASSERT_EQ(audio->Channels(), 2);
    audio = ChannelConverter(1).Apply(audio);
    VideoWriter writer;
    ASSERT_TRUE(PrepareVideoOutput(task_, frames, audio, folder_.Path(L"adapted.avi"),
                                   VideoOutputSettings(VideoOutputType::Avi), writer));
    ASSERT_TRUE(writer.takesSound);
    EXPECT_EQ(frames->Format().image.format, writer.sink->Format().image.format);
    EXPECT_TRUE(frames->Format().image.SameSize(writer.sink->Format().image));
    EXPECT_EQ(audio->SampleRate(), 44'100);
    EXPECT_EQ(audio->Channels(), 2);
    EXPECT_EQ(audio->SampleRate(), writer.sound->SampleRate());
    EXPECT_EQ(audio->Channels(), writer.sound->Channels());
}

TEST_F(VideoWriters, AFilmOpenedForASourceRepeatsItsFramesOnlyWhenAskedToFillGaps) {
    // Two frames a second apart and no sound: filled, the first is repeated at least ten times a second in between.
    for (const bool fillGaps : {false, true}) {
        FrameSourceRef frames(new SizedFrames(PixelFormat::Bgr24, 32, 32, {0, 1000}, 1100));
        SoundStreamRef mute;
        const WideString path = folder_.Path(L"sparse.mp4");
        VideoWriter writer;
        ASSERT_TRUE(PrepareVideoOutput(task_, frames, mute, path, VideoOutputSettings(VideoOutputType::Mp4), writer, -1,
                                       fillGaps));
        EXPECT_FALSE(writer.takesSound);
        VideoFrame frame;
        while (frames->GetFrame(task_, frame, FrameSource::WaitWithoutLimit)) {
            ASSERT_TRUE(writer.sink->WriteFrame(frame));
        }
        ASSERT_TRUE(writer.Finish());
        if (fillGaps) {
            EXPECT_GE(Mp4PictureCount(path), 11);
        } else {
            EXPECT_EQ(Mp4PictureCount(path), 2);
        }
    }
}

TEST_F(VideoWriters, ADvPictureIsFittedIntoItsSystemsFrameWithPixelsOfItsShape) {
    const struct {
        bool pal, wide;
        int32_t height;
        AspectRatio pixel;
        int32_t pictureLeft;  // Where the 4:3 picture begins in the 720-pixel row.
    } cases[] = {
        {true, false, 576, {16, 15}, 0},
        {true, true, 576, {64, 45}, 90},
        {false, false, 480, {8, 9}, 0},
        {false, true, 480, {32, 27}, 90},
    };
    for (const auto& test : cases) {
        VideoOutputSettings dv(VideoOutputType::Dv);
        dv.dv.pal = test.pal;
        dv.dv.wide = test.wide;
        FrameSourceRef frames(new SizedFrames(PixelFormat::Bgra32, 64, 48, {0}, 40));
        VideoWriter writer;
        ASSERT_TRUE(PrepareFrameSourceAndWriter(task_, frames, 0, 0, folder_.Path(L"tape.dv"), dv, false, writer))
            << test.pal << test.wide;
        const ImageInfo& image = frames->Format().image;
        EXPECT_EQ(image.width, 720);
        EXPECT_EQ(image.height, test.height);
        EXPECT_EQ(image.aspectX, test.pixel.num) << test.pal << test.wide;
        EXPECT_EQ(image.aspectY, test.pixel.den) << test.pal << test.wide;
        VideoFrame frame;
        ASSERT_TRUE(frames->GetFrame(task_, frame, FrameSource::WaitWithoutLimit));
        RasterImage shown(ImageInfo(PixelFormat::Bgra32, frame.image.Width(), frame.image.Height()));
        ASSERT_TRUE(ConvertImage(shown, frame.image));
        const uint8_t* row = shown.Row(test.height / 2);
        EXPECT_GT(row[4 * 360], 200) << "the middle shows the picture";
        if (test.pictureLeft > 0) {
            EXPECT_LT(row[4 * (test.pictureLeft - 8)], 40) << "a narrow picture stands on black at the sides";
            EXPECT_GT(row[4 * (test.pictureLeft + 8)], 200);
        } else {
            EXPECT_GT(row[4 * 8], 200) << "a picture of the frame's own shape fills it";
        }
        writer = VideoWriter();
    }
    EXPECT_FALSE(FileExists(folder_.Path(L"tape.dv")));
}

TEST_F(VideoWriters, TypesThatNoWriterMakesFailWithoutAWord) {
    VideoFormat frames;
    frames.image = ImageInfo(PixelFormat::Bgra32, 64, 48);
    for (const wchar_t* name : {L"film.apng", L"film.dpg", L"film.xyz"}) {
        VideoWriter writer;
        EXPECT_FALSE(OpenVideoWriter(task_, frames, Rate, 2, folder_.Path(name),
                                     VideoOutputSettings(OutputTypeFromExtension(name)), writer))
            << name;
        EXPECT_TRUE(writer.sink->IsFailed());
        EXPECT_FALSE(FileExists(folder_.Path(name)));
    }
    EXPECT_TRUE(task_.errors.empty());
}

TEST_F(VideoWriters, AnAviGraphThatCannotBeBuiltSaysSoAndLeavesNothing) {
    VideoFormat frames;
    frames.image = ImageInfo(PixelFormat::Bgra32, 64, 48);
    for (const int32_t route : {1, 2, 3}) {
        VideoOutputSettings avi(VideoOutputType::Avi);
        avi.avi.route = route;
        avi.avi.compressor = L"@device:cm:{33D9A760-90C8-11D0-BD43-00A0C911CE86}\\nosuchcodec";
        // 64 x 48 is no DV frame size; the DV road forces one, yet the encoder is not there.
        const size_t told = task_.errors.size();
        VideoWriter writer;
        EXPECT_FALSE(OpenVideoWriter(task_, frames, Rate, 2, folder_.Path(L"graph.avi"), avi, writer)) << route;
        EXPECT_TRUE(writer.sink->IsFailed());
        ASSERT_EQ(task_.errors.size(), told + 1) << route;
        EXPECT_EQ(task_.errors.back(), L"Onbekende fout.");
        writer = VideoWriter();
        EXPECT_FALSE(FileExists(folder_.Path(L"graph.avi"))) << route;
    }
}

TEST(WaveFormatBlock, ReadsTheFormatAndItsCodecsIdsFromAFormatFile) {
    TempFolder folder;
    std::vector<uint8_t> bytes(1028, 0);
    WAVEFORMATEX format{0x55, 2, 22'050, 4000, 1, 0, 2};
    std::memcpy(bytes.data(), &format, sizeof format);
    bytes[18] = 0xAB;
    bytes[19] = 0xCD;
    bytes[1024] = 0x01, bytes[1025] = 0x02, bytes[1026] = 0x03, bytes[1027] = 0x04;
    const WideString path = folder.Path(L"VideoOutput_AVI.wff");
    ASSERT_TRUE(WriteWholeFile(path, bytes));
    const std::optional<WaveFormatBlock> block = WaveFormatBlock::ReadFile(path);
    ASSERT_TRUE(block);
    ASSERT_TRUE(block->Format());
    EXPECT_EQ(block->Format()->wFormatTag, 0x55);
    EXPECT_EQ(block->Format()->nSamplesPerSec, 22'050u);
    EXPECT_EQ(block->format.size(), 20u) << "the format and its two extra bytes";
    EXPECT_EQ(block->format[19], 0xCD);
    EXPECT_EQ(block->manufacturerId, 0x0201);
    EXPECT_EQ(block->productId, 0x0403);

    // A file that names no format, a short one and a missing one give nothing.
    bytes[4] = bytes[5] = bytes[6] = bytes[7] = 0;
    ASSERT_TRUE(WriteWholeFile(path, bytes));
    EXPECT_FALSE(WaveFormatBlock::ReadFile(path));
    ASSERT_TRUE(WriteWholeFile(path, std::span(bytes).first(1000)));
    EXPECT_FALSE(WaveFormatBlock::ReadFile(path));
    EXPECT_FALSE(WaveFormatBlock::ReadFile(folder.Path(L"none.wff")));
}

}  // namespace
}  // namespace vesk
