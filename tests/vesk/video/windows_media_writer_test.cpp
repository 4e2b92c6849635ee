/*
 * Runs WindowsMediaWriter against a DLL that logs each call made to it in place of the Windows
 * Media runtime, and compares the log, the samples and the files on disk with what is expected.
 * StandInRuntime loads that DLL and calls its exports, while the writer is given the DLL's path,
 * so both work on one loaded module and one log. A typical test empties the log, makes a writer,
 * creates its streams, calls Start, writes, and reads the log back. An older film under the same
 * name may give way only to one that was written without failure. A writer made without that path
 * looks for the system's own runtime, which counts as missing under Wine.
 */
#include "vesk/video/windows_media_writer.h"

#include <wmsdkidl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>

#include "tests/fixtures/vesk/core/recording_task.h"
#include "tests/fixtures/vesk/core/temp_folder.h"
#include "vesk/core/data_folders.h"
#include "vesk/core/path.h"
#include "vesk/video/video_writer.h"

namespace vesk {
namespace {

// The recording stand-in for the runtime, kept loaded so that its log outlives each writer.
class StandInRuntime {
public:
    // Windows counts the loads of a module. This one keeps the count above zero after a writer has
    // freed its own, so the log can still be read once the writer is gone. A failed load leaves a
    // null handle, which is why tests assert IsLoaded() before they use anything else.
    StandInRuntime() : module_(LoadLibraryW(Path().c_str())) {}
    ~StandInRuntime() {
        if (module_) FreeLibrary(module_);
    }
    static WideString Path() { return JoinPath(ExecutableFolder(), L"wm_standin.dll"); }
    bool IsLoaded() const { return module_ != nullptr; }
    // Splits the DLL's log into one string per call, in the order the calls came. The tests rely
    // on a read emptying the log: a call whose result is thrown away marks the point from which
    // the next read counts. An empty log gives an empty list.
    std::vector<std::string> Calls() const {
        // The cast by way of void* keeps compilers from warning about a conversion between
        // unrelated function pointer types.
        const auto calls =
            reinterpret_cast<const char* (*)()>(reinterpret_cast<void*>(GetProcAddress(module_, "StandInCalls")));
        std::vector<std::string> lines;
        std::istringstream text(calls ? calls() : "");
        for (std::string line; std::getline(text, line);) lines.push_back(line);
        return lines;
    }
    // Counts successful writes first: with 1 the next sample is still taken and the one after it
    // fails.
    void FailWritesAfter(int count) const {
        const auto fail =
            reinterpret_cast<void (*)(int)>(reinterpret_cast<void*>(GetProcAddress(module_, "StandInFailWritesAfter")));
        if (fail) fail(count);
    }
    // Sets the HRESULT that the DLL gives for samples from now on. It stays in force until it is
    // set again, so a test that wants normal writes afterwards must put S_OK back.
    void AnswerWrites(HRESULT answer) const {
        const auto set = reinterpret_cast<void (*)(HRESULT)>(
            reinterpret_cast<void*>(GetProcAddress(module_, "StandInAnswerWrites")));
        if (set) set(answer);
    }
    // Lets the DLL send a status to the writer's callback, as the real runtime does on its own
    // account while a file is being written.
    void ReportStatus(WMT_STATUS status, HRESULT result) const {
        const auto report = reinterpret_cast<void (*)(WMT_STATUS, HRESULT)>(
            reinterpret_cast<void*>(GetProcAddress(module_, "StandInReportStatus")));
        if (report) report(status, result);
    }
    // Copies the bytes of the latest sample, so that the result stays valid when a later write
    // replaces them in the DLL. Without a sample the result is empty, and the size check that
    // follows in the tests fails before any byte is indexed.
    std::vector<uint8_t> LastSample() const {
        const auto last = reinterpret_cast<const uint8_t* (*)(size_t*)>(
            reinterpret_cast<void*>(GetProcAddress(module_, "StandInLastSample")));
        size_t size = 0;
        const uint8_t* bytes = last ? last(&size) : nullptr;
        return bytes ? std::vector<uint8_t>(bytes, bytes + size) : std::vector<uint8_t>();
    }

private:
    HMODULE module_;
};

// The lowest byte is the first character: 0x57, 0x4D, 0x56, 0x33 read WMV3, which is how the log
// shows the stream type.
constexpr uint32_t Wmv3 = 0x33564D57;

TEST(WindowsMediaWriter, CountsWinesRuntimeAsMissing) {
    TempFolder folder;
    WindowsMediaWriter writer(folder.Path(L"film.wmv"), false);
    EXPECT_FALSE(writer.IsOpen());
    VideoFormat format;
    format.image = ImageInfo(PixelFormat::Bgra32, 64, 48);
    // Even a writer that is not open returns a sink that can be asked for its status, so callers
    // test the status and not the pointer.
    EXPECT_EQ(writer.CreateFrameSink(format, Wmv3, 500000, 80)->Status(), FrameStatus::Failed);
    EXPECT_FALSE(writer.Start());
    EXPECT_FALSE(writer.Finish());
    // Neither the film nor a temporary file may be left behind when nothing could be opened.
    EXPECT_TRUE(folder.Names().empty());
}

TEST(WindowsMediaWriter, MakesTheRuntimesCallsInOrder) {
    const StandInRuntime runtime;
    ASSERT_TRUE(runtime.IsLoaded());
    (void)runtime.Calls();
    TempFolder folder;
    const WideString path = folder.Write(L"film.wmv", "older");
    {
        WindowsMediaWriter writer(path, false, StandInRuntime::Path());
        ASSERT_TRUE(writer.IsOpen());
        VideoFormat format;
        format.image = ImageInfo(PixelFormat::Bgra32, 641, 481);
        format.frameRate = 25;
        // After the codec come the bit rate and the quality. The uneven 999999 shows in the log
        // that the rate is passed on without rounding.
        FrameSinkRef sink = writer.CreateFrameSink(format, Wmv3, 999999, 80);
        ASSERT_FALSE(sink->IsFailed());
        // Odd sizes become even.
        EXPECT_EQ(sink->Format().image.width, 642);
        EXPECT_EQ(sink->Format().image.height, 482);
        SoundWriterRef sound = writer.CreateSoundWriter(44100, 2, 1, 1);
        ASSERT_TRUE(writer.Start());
        VideoFrame frame;
        // The picture keeps its odd 641 x 481 although the stream is 642 x 482. The samples must
        // still have the stream's size, so the sink has to fit each picture to it.
        frame.image = RasterImage(PixelFormat::Bgra32, 641, 481);
        // Write counts sample frames, not values: 1024 frames of two channels need these 2048
        // floats.
        const std::vector<float> block(2 * 1024, 0.25f);
        ASSERT_TRUE(sink->WriteFrame(frame));
        sound->Write(block.data(), 1024);
        // Picture times are in milliseconds and sample times in units of 100 ns, so 40 becomes
        // 400000.
        frame.timeMs = 40;
        ASSERT_TRUE(sink->WriteFrame(frame));
        sound->Write(block.data(), 1024);
        sound->Write(block.data(), 1024);
        EXPECT_TRUE(sound->Finish());
        EXPECT_TRUE(sink->Finish());
    }
    // Four bytes for each pixel of the evened size: 642 * 482 * 4 = 1,237,776.
    const std::string picture = std::to_string(642 * 482 * 4);
    // Streams are numbered from 1 and inputs from 0, so stream 1 is input 0. The negative height
    // tells the runtime that rows run from the top down. A sound block is 1024 * 2 channels * 2
    // bytes = 4096. Sound times come from the running total, not from adding rounded steps: 1024 /
    // 44100 s gives 232200 and 2048 / 44100 s gives 464399, not 464400. Samples go out in the
    // order they were written: the picture at 400000 precedes the sound at 232200.
    const std::vector<std::string> expected = {
        "WMCreateWriterFileSink",
        "Advise",
        "Open",
        "WMCreateWriter",
        "AddSink",
        "SetSyncTolerance 3000",
        "CreateEmptyProfile 589824",
        "CreateNewStream video",
        "SetBufferWindow 3000",
        "SetBitrate 999999",
        "SetQuality 80",
        "SetMaxKeyFrameSpacing 50000000",
        "SetStreamType video WMV3 642x482 32 400000",
        "SetStreamNumber video 1",
        "AddStream video",
        "SetStreamNumber audio 2",
        "AddStream audio 1 1",
        "SetProfile",
        "SetInputType video RGB 642x-482 32 400000",
        "SetInputProps 0",
        "SetInputType audio 44100 2",
        "SetInputProps 1",
        "BeginWriting",
        "WriteSample 0 0 " + picture,
        "WriteSample 1 0 4096",
        "WriteSample 0 400000 " + picture,
        "WriteSample 1 232200 4096",
        "WriteSample 1 464399 4096",
        "EndWriting",
        "Unadvise",
    };
    // Read only after the block has destroyed the sink, the sound writer and the writer, so that
    // the closing calls are in the log as well.
    EXPECT_EQ(runtime.Calls(), expected);
    // The runtime's file took the older one's place.
    EXPECT_EQ(folder.Names(), StringList{L"film.wmv"});
    EXPECT_NE(folder.Read(L"film.wmv"), "older");
}

TEST(WindowsMediaWriter, KeepsTheOlderFileAfterAFailedWrite) {
    const StandInRuntime runtime;
    ASSERT_TRUE(runtime.IsLoaded());
    TempFolder folder;
    const WideString path = folder.Write(L"film.wmv", "older");
    {
        // The second argument marks a live source. It makes the writer call SetLiveSource and
        // shortens the buffer window from the 3000 of the test above to 1000.
        WindowsMediaWriter writer(path, true, StandInRuntime::Path());
        VideoFormat format;
        format.image = ImageInfo(PixelFormat::Bgra32, 64, 48);
        FrameSinkRef sink = writer.CreateFrameSink(format, Wmv3, 1'000'000, 80);
        ASSERT_TRUE(writer.Start());
        runtime.FailWritesAfter(1);
        VideoFrame frame;
        frame.image = RasterImage(PixelFormat::Bgra32, 64, 48);
        EXPECT_TRUE(sink->WriteFrame(frame));
        frame.timeMs = 40;
        EXPECT_FALSE(sink->WriteFrame(frame));
        // A failed write sticks: Finish reports it too, and the writer then leaves the older file
        // in place.
        EXPECT_FALSE(sink->Finish());
        runtime.FailWritesAfter(-1);
    }
    const std::vector<std::string> calls = runtime.Calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "SetLiveSource 1"), calls.end());
    EXPECT_NE(std::find(calls.begin(), calls.end(), "SetBufferWindow 1000"), calls.end());
    EXPECT_EQ(folder.Read(L"film.wmv"), "older");
    // One name in the folder also proves that the unfinished new file was removed.
    EXPECT_EQ(folder.Names(), StringList{L"film.wmv"});
}

TEST(WindowsMediaWriter, TakesPicturesOfEachFormatWithTheBitsOfTheirPixels) {
    const StandInRuntime runtime;
    ASSERT_TRUE(runtime.IsLoaded());
    constexpr uint32_t Mss2 = 0x3253534D;
    // A format can be turned down at two points. Rgb24 fails when the sink is made, so no stream
    // is added and Start has nothing to refuse. The indexed formats do get a stream, but Start
    // fails when it looks for an input type. Durations are rounded to the nearest unit: 10,000,000
    // * 1001 / 30000 = 333666.67 becomes 333667, and 10,000,000 * 1001 / 24000 = 417083.33 becomes
    // 417083.
    const struct {
        PixelFormat pixels;
        uint32_t fourCc;
        double frameRate;
        const char* header;  // Empty when the format cannot be written; ends with the frame's 100-ns duration.
        bool starts;         // False when no input type describes the pictures.
    } cases[] = {
        {PixelFormat::Bgra32, Wmv3, 25, "SetStreamType video WMV3 64x48 32 400000", true},
        {PixelFormat::Yuv420Full, Wmv3, 30000.0 / 1001, "SetStreamType video WMV3 64x48 24 333667", true},
        {PixelFormat::Rgb565, Wmv3, 24000.0 / 1001, "SetStreamType video WMV3 64x48 16 417083", true},
        {PixelFormat::Rgb565, Mss2, 25, "SetStreamType video MSS2 64x48 32 400000", true},
        {PixelFormat::Indexed4, Wmv3, 25, "SetStreamType video WMV3 64x48 4 400000", false},
        {PixelFormat::Indexed8, Wmv3, 25, "SetStreamType video WMV3 64x48 8 400000", false},
        {PixelFormat::Rgb24, Wmv3, 25, "", true},
    };
    for (const auto& test : cases) {
        TempFolder folder;
        // The folder is declared before the writer and therefore destroyed after it, when the
        // writer has let go of its file.
        WindowsMediaWriter writer(folder.Path(L"film.wmv"), false, StandInRuntime::Path());
        (void)runtime.Calls();
        VideoFormat format;
        format.image = ImageInfo(test.pixels, 64, 48);
        format.frameRate = test.frameRate;
        const FrameSinkRef sink = writer.CreateFrameSink(format, test.fourCc, 500'000, 80);
        const std::vector<std::string> calls = runtime.Calls();
        EXPECT_EQ(sink->IsFailed(), *test.header == 0) << int(test.pixels);
        if (*test.header) {
            EXPECT_NE(std::find(calls.begin(), calls.end(), test.header), calls.end()) << test.header;
        }
        EXPECT_EQ(writer.Start(), test.starts) << int(test.pixels);
    }
    // A second sound writer is the first.
    TempFolder folder;
    WindowsMediaWriter writer(folder.Path(L"film.wmv"), false, StandInRuntime::Path());
    const SoundWriterRef first = writer.CreateSoundWriter(44100, 2, 0, 0);
    ASSERT_FALSE(first->HasFailed());
    // The different rate and channel count are ignored, because a film has a single sound stream.
    EXPECT_EQ(writer.CreateSoundWriter(22050, 1, 0, 0), first);
}

// Picks the calls that begin with the given text and keeps their order. Comparing the whole result
// with a list therefore also shows that no further call of that kind was made.
std::vector<std::string> Matching(const std::vector<std::string>& calls, const std::string& start) {
    std::vector<std::string> found;
    for (const std::string& call : calls) {
        if (call.starts_with(start)) found.push_back(call);
    }
    return found;
}

/// A writer of a 64 x 48 film at 25 frames a second with one picture stream of the codec, started, its calls so far
/// taken from the runtime.
struct StartedPictureStream {
    // The log is emptied before the sink is made, so the next Calls() holds the set-up of this
    // stream and nothing of an earlier one. Whether Start succeeded is kept for the test to
    // assert, since a fatal assertion cannot be used in a constructor.
    StartedPictureStream(const StandInRuntime& runtime, PixelFormat given, uint32_t codec) {
        VideoFormat format;
        format.image = ImageInfo(given, 64, 48);
        format.frameRate = 25;
        (void)runtime.Calls();
        sink = writer.CreateFrameSink(format, codec, 500'000, 80);
        started = writer.Start();
    }

    // The order of these members matters. The writer's initializer uses the folder, and
    // destruction runs the other way: first the sink, then the writer, and the folder last.
    TempFolder folder;
    WindowsMediaWriter writer{folder.Path(L"film.wmv"), false, StandInRuntime::Path()};
    FrameSinkRef sink;
    bool started = false;
};

TEST(WindowsMediaWriter, GivesTheRuntimePicturesInTheirOwnLayout) {
    const StandInRuntime runtime;
    ASSERT_TRUE(runtime.IsLoaded());
    constexpr uint32_t Mss2 = 0x3253534D;
    {
        // Planar pictures go as they are, each plane after the other.
        const StartedPictureStream stream(runtime, PixelFormat::Yuv420Full, Wmv3);
        const FrameSinkRef& sink = stream.sink;
        EXPECT_EQ(sink->Format().image.format, PixelFormat::Yuv420);
        ASSERT_TRUE(stream.started);
        VideoFrame frame;
        ASSERT_TRUE(frame.image.Create(sink->Format().image));
        const Plane y = frame.image.GetPlane(PlaneId::Main), u = frame.image.GetPlane(PlaneId::U),
                    v = frame.image.GetPlane(PlaneId::V);
        // Each plane gets its own value, so the sample shows where one plane ends and the next
        // begins. The U and V planes have half the width and half the height: 32 x 24.
        for (int row = 0; row < 48; ++row) std::memset(y.Row(row), 10, 64);
        for (int row = 0; row < 24; ++row) std::memset(u.Row(row), 20, 32), std::memset(v.Row(row), 30, 32);
        ASSERT_TRUE(sink->WriteFrame(frame));
        EXPECT_EQ(Matching(runtime.Calls(), "SetInputType video"),
                  std::vector<std::string>{"SetInputType video IYUV 64x48 12 400000"});
        const std::vector<uint8_t> sample = runtime.LastSample();
        // Y takes 64 * 48 = 3072 bytes and U and V take 32 * 24 = 768 each, 4608 in all. So byte
        // 3071 is the last of Y, 3072 the first of U and 3840 the first of V.
        ASSERT_EQ(sample.size(), 64u * 48 * 3 / 2);
        EXPECT_EQ(sample[64 * 48 - 1], 10);
        EXPECT_EQ(sample[64 * 48], 20);
        EXPECT_EQ(sample[64 * 48 + 32 * 24], 30);
        EXPECT_EQ(sample.back(), 30);
    }
    {
        // An MSS2 stream of 16-bit pictures takes 32-bit ones, and stores their rows from the bottom up.
        const StartedPictureStream stream(runtime, PixelFormat::Rgb565, Mss2);
        const FrameSinkRef& sink = stream.sink;
        EXPECT_EQ(sink->Format().image.format, PixelFormat::Bgra32);
        ASSERT_TRUE(stream.started);
        VideoFrame frame;
        frame.image = RasterImage(PixelFormat::Bgra32, 64, 48);
        frame.image.FillColour(colors::Black);
        // Only the top row is white, so its place in the sample tells which way the rows run.
        std::memset(frame.image.Row(0), 0xFF, 64 * 4);
        ASSERT_TRUE(sink->WriteFrame(frame));
        EXPECT_EQ(Matching(runtime.Calls(), "SetInputType video"),
                  std::vector<std::string>{"SetInputType video RGB 64x48 32 400000"});
        const std::vector<uint8_t> sample = runtime.LastSample();
        ASSERT_EQ(sample.size(), 64u * 48 * 4);
        // The sample starts with the black bottom row. The white top row is the last of the 48 and
        // starts at byte 47 * 256 = 12032. The positive height in the input type above says the
        // same.
        EXPECT_EQ(sample[0], 0);
        EXPECT_EQ(sample[47 * 64 * 4], 0xFF);
    }
}

TEST(WindowsMediaWriter, AStreamThatFailsAsItIsMadeKeepsItsNumber) {
    const StandInRuntime runtime;
    ASSERT_TRUE(runtime.IsLoaded());
    {
        TempFolder folder;
        WindowsMediaWriter writer(folder.Path(L"film.wmv"), false, StandInRuntime::Path());
        VideoFormat format;
        format.image = ImageInfo(PixelFormat::Rgb24, 64, 48);
        (void)runtime.Calls();
        EXPECT_EQ(writer.CreateFrameSink(format, Wmv3, 500'000, 80)->Status(), FrameStatus::Failed);
        format.image = ImageInfo(PixelFormat::Bgra32, 64, 48);
        // This format could be written, but the picture stream has already failed and is not tried
        // again.
        EXPECT_EQ(writer.CreateFrameSink(format, Wmv3, 500'000, 80)->Status(), FrameStatus::Failed);
        EXPECT_FALSE(writer.CreateSoundWriter(44100, 2, 0, 0)->HasFailed());
        ASSERT_TRUE(writer.Start());
        const std::vector<std::string> calls = runtime.Calls();
        // The failed picture stream keeps number 1, so the sound becomes 2 and not 1. Start still
        // succeeds with the sound alone.
        EXPECT_EQ(Matching(calls, "SetStreamNumber"), std::vector<std::string>{"SetStreamNumber audio 2"});
        // Only the sound is given an input.
        EXPECT_EQ(Matching(calls, "SetInputType"), std::vector<std::string>{"SetInputType audio 44100 2"});
    }
    {
        TempFolder folder;
        WindowsMediaWriter writer(folder.Path(L"film.wmv"), false, StandInRuntime::Path());
        (void)runtime.Calls();
        const SoundWriterRef sound = writer.CreateSoundWriter(44100, 0, 0, 0);
        EXPECT_TRUE(sound->HasFailed());
        // A sound writer asked for no channels fails, yet reports one channel, so code that
        // divides by the count does not divide by zero.
        EXPECT_EQ(sound->Channels(), 1);
        EXPECT_EQ(writer.CreateSoundWriter(44100, 2, 0, 0), sound);
        VideoFormat format;
        format.image = ImageInfo(PixelFormat::Bgra32, 64, 48);
        EXPECT_FALSE(writer.CreateFrameSink(format, Wmv3, 500'000, 80)->IsFailed());
        // The same rule the other way round: the failed sound holds number 1 and the pictures get
        // 2.
        EXPECT_EQ(Matching(runtime.Calls(), "SetStreamNumber"), std::vector<std::string>{"SetStreamNumber video 2"});
    }
}

TEST(WindowsMediaWriter, ALateSampleCountsAsWrittenAndTheRuntimesEndStopsThePictures) {
    const StandInRuntime runtime;
    ASSERT_TRUE(runtime.IsLoaded());
    TempFolder folder;
    WindowsMediaWriter writer(folder.Path(L"film.wmv"), false, StandInRuntime::Path());
    VideoFormat format;
    format.image = ImageInfo(PixelFormat::Bgra32, 64, 48);
    const FrameSinkRef sink = writer.CreateFrameSink(format, Wmv3, 500'000, 80);
    ASSERT_TRUE(writer.Start());
    VideoFrame frame;
    frame.image = RasterImage(PixelFormat::Bgra32, 64, 48);
    frame.timeMs = 40;
    ASSERT_TRUE(sink->WriteFrame(frame));
    runtime.ReportStatus(WMT_ERROR, S_OK);
    // The top bit makes this a failure code, yet WriteFrame counts the picture as written.
    // LastTimeMs stays at 40, since the sample at 80 was not taken.
    runtime.AnswerWrites(HRESULT(0xC00D002E));
    frame.timeMs = 80;
    EXPECT_TRUE(sink->WriteFrame(frame));
    EXPECT_EQ(sink->LastTimeMs(), 40);
    runtime.AnswerWrites(S_OK);
    frame.timeMs = 120;
    // The runtime answers S_OK again, so this refusal comes from the status reported earlier.
    // Finish then fails as well.
    EXPECT_FALSE(sink->WriteFrame(frame));
    EXPECT_EQ(sink->LastTimeMs(), 40);
    EXPECT_FALSE(writer.Finish());
}

TEST(WindowsMediaWriter, FitsWma9ToTheSoundsChannels) {
    const StandInRuntime runtime;
    ASSERT_TRUE(runtime.IsLoaded());
    const WmaCodecList list(StandInRuntime::Path());
    ASSERT_TRUE(list.IsOpen());
    EXPECT_EQ(list.FindCodec(GUID{0x161, 0, 0x10, {0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71}}), 1u);
    // The match allows a small difference: 192010 finds format 2, while 192030 below finds none.
    EXPECT_EQ(list.FindFormat(0, 48000, 2, 192010).index, 2u);
    EXPECT_TRUE(list.FindFormat(0, 48000, 2, 192010).found);
    // Without a match: the codec's last format.
    for (const uint32_t codec : {0u, 1u}) {
        // The index alone does not tell a match from the fallback. Codec 0 gives 2 in both cases,
        // so callers must look at found.
        const WmaCodecList::FormatMatch none = list.FindFormat(codec, 48000, 2, 192030);
        EXPECT_FALSE(none.found);
        EXPECT_EQ(none.index, codec == 0 ? 2u : 1u);
    }
    const WmaCodecList::Choice choice = list.DefaultChoice();
    EXPECT_EQ(choice.codec, 0u);
    EXPECT_EQ(choice.format, 0u);
    // Each case gives the sound, the format asked for, the codec and format that must be added,
    // and the rate and channels the writer then reports.
    const struct {
        int32_t rate, channels;
        uint32_t format;
        const char* added;
        int32_t askedRate, askedChannels;
    } cases[] = {
        // Mono sound takes the mono format at half the stereo rate.
        {44100, 1, 0, "AddStream audio 0 1", 44100, 1},
        // None at 22,050 Hz: the default, whose rate and channels the sound must then have.
        {22050, 1, 2, "AddStream audio 0 0", 44100, 2},
        // Enough channels: the format as chosen.
        {48000, 2, 2, "AddStream audio 0 2", 48000, 2},
    };
    for (const auto& test : cases) {
        TempFolder folder;
        WindowsMediaWriter writer(folder.Path(L"film.wmv"), false, StandInRuntime::Path());
        (void)runtime.Calls();
        const SoundWriterRef sound = writer.CreateSoundWriter(test.rate, test.channels, 0, test.format);
        const std::vector<std::string> calls = runtime.Calls();
        EXPECT_NE(std::find(calls.begin(), calls.end(), test.added), calls.end()) << test.added;
        // The caller must deliver sound in the form reported here, not in the one it asked for:
        // the 22,050 Hz mono case has to be supplied as 44,100 Hz stereo.
        EXPECT_EQ(sound->SampleRate(), test.askedRate);
        EXPECT_EQ(sound->Channels(), test.askedChannels);
    }
}

TEST(WindowsMediaWriter, IsTheWriterThatAWmvExportOpens) {
    TempFolder folder;
    const WideString path = folder.Write(L"film.wmv", "older");
    VideoFormat frames;
    frames.image = ImageInfo(PixelFormat::Bgra32, 64, 48);
    {
        // Wine's runtime counts as missing: the user is told, and the older film stays.
        RecordingTask task;
        VideoWriter writer;
        // The settings name no runtime here, so the system's own is tried. The failure reaches the
        // user as one message, and false tells the caller not to use the writer.
        EXPECT_FALSE(OpenVideoWriter(task, frames, 44100, 2, path, VideoOutputSettings(VideoOutputType::Wmv), writer));
        EXPECT_EQ(task.errors, StringList{L"Onbekende fout."});
    }
    EXPECT_EQ(folder.Names(), StringList{L"film.wmv"});
    EXPECT_EQ(folder.Read(L"film.wmv"), "older");

    const StandInRuntime runtime;
    ASSERT_TRUE(runtime.IsLoaded());
    (void)runtime.Calls();
    VideoOutputSettings settings(VideoOutputType::Wmv);
    settings.wmv.runtime = StandInRuntime::Path();
    {
        RecordingTask task;
        VideoWriter writer;
        ASSERT_TRUE(OpenVideoWriter(task, frames, 44100, 2, path, settings, writer));
        EXPECT_TRUE(writer.takesSound);
        VideoFrame frame;
        // The picture is made in the sink's own format, which may differ from the format that was
        // asked for.
        frame.image = RasterImage(writer.sink->Format().image);
        ASSERT_TRUE(writer.sink->WriteFrame(frame));
        const std::vector<float> block(2 * 1024, 0.25f);
        writer.sound->Write(block.data(), 1024);
        // Finishes the film as a whole, so that the runtime's closing calls and the replacement of
        // the older file follow from it.
        EXPECT_TRUE(writer.Finish());
        EXPECT_TRUE(task.errors.empty());
    }
    const std::vector<std::string> calls = runtime.Calls();
    // The section's defaults: WMV2 where the runtime makes no version 9, at 8,192,000 bit/s and quality 90.
    for (const char* call :
         {"SetBitrate 8192000", "SetQuality 90", "AddStream audio 0 0", "BeginWriting", "EndWriting"})
        EXPECT_NE(std::find(calls.begin(), calls.end(), call), calls.end()) << call;
    EXPECT_NE(folder.Read(L"film.wmv"), "older");

    // A sound stream the runtime will not take leaves the film mute: its pictures are still written.
    settings.wmv.audioCodec = 99;
    RecordingTask task;
    VideoWriter writer;
    ASSERT_TRUE(OpenVideoWriter(task, frames, 44100, 2, path, settings, writer));
    EXPECT_TRUE(task.errors.empty());
    // takesSound is the sign that no sound may be written. No error is reported, because the film
    // can still be made.
    EXPECT_FALSE(writer.takesSound);
    VideoFrame frame;
    frame.image = RasterImage(writer.sink->Format().image);
    EXPECT_TRUE(writer.sink->WriteFrame(frame));
    EXPECT_TRUE(writer.Finish());
}

}  // namespace
}  // namespace vesk
