// Writes a film of a moving bar and a tone through the other encoding roads, for the tests to check with other
// players:
//   video_routes ffmpeg OUTPUT [mp3] [SECONDS] [cancel]
// The container follows from OUTPUT's extension; the video is H.264, the sound AAC or, with "mp3", MP3. "cancel"
// cancels the work half way. Exit codes: 0 the film is complete, 1 a bad command line, 2 the writer failed or was
// cancelled.
#include <windows.h>

#include <cmath>
#include <cstdio>
#include <string_view>
#include <vector>

#include "vesk/core/task_context.h"
#include "vesk/image/image_conversion.h"
#include "vesk/video/ffmpeg_library.h"
#include "vesk/video/ffmpeg_writer.h"

using namespace vesk;

namespace {

constexpr int Width = 320;
constexpr int Height = 240;
constexpr int FrameRate = 25;

class CancelAt final : public PlainTaskContext {
public:
    bool IsCancelled() override { return cancelled; }
    bool cancelled = false;
};

// A bar that crosses the picture once a second over a grey ramp.
RasterImage Picture(int index) {
    RasterImage image(PixelFormat::Bgra32, Width, Height);
    const int bar = (index * Width / FrameRate) % Width;
    for (int y = 0; y < Height; ++y) {
        uint8_t* row = image.Row(y);
        for (int x = 0; x < Width; ++x) {
            const bool inBar = x >= bar && x < bar + 24;
            row[4 * x + 0] = inBar ? 40 : static_cast<uint8_t>(x * 255 / Width);
            row[4 * x + 1] = inBar ? 200 : static_cast<uint8_t>(y * 255 / Height);
            row[4 * x + 2] = inBar ? 240 : 128;
            row[4 * x + 3] = 255;
        }
    }
    return image;
}

int WriteThroughFfmpeg(const WideString& output, bool mp3, int seconds, bool cancel) {
    CancelAt task;
    SessionCodecs codecs;
    codecs.audio = mp3 ? CodecId::Mp3 : CodecId::Aac;
    codecs.audioKbps = 128;
    const std::wstring_view name = output;
    const std::wstring_view extension = name.substr(name.find_last_of(L'.') + 1);
    if (extension == L"avi") codecs.type = VideoOutputType::Avi;
    if (extension == L"m2ts") codecs.type = VideoOutputType::M2ts;
    if (extension == L"mkv") codecs.type = VideoOutputType::Mkv;
    if (extension == L"mov") codecs.type = VideoOutputType::Mov;
    FfmpegCodecChoice choice = FfmpegCodecChoice::FromSession(codecs);
    FfmpegWriter writer(choice, &task);
    if (!writer.OpenFormat(output)) {
        std::fputs("the container was not found\n", stderr);
        return 2;
    }
    VideoFormat format;
    format.image = ImageInfo(PixelFormat::Bgra32, Width, Height);
    format.frameRate = FrameRate;
    FrameSinkRef sink = writer.AddVideoStream(format);
    SoundWriterRef sound = writer.AddAudioStream(44100, 2);
    if (sink->IsFailed() || !sound || !writer.WriteHeader()) {
        std::fputs("the streams could not be set up\n", stderr);
        return 2;
    }
    // The sink may ask for another picture format than the one given.
    const PixelFormat wanted = sink->Format().image.format;
    const int rate = sound->SampleRate();
    const int channels = sound->Channels();
    std::vector<float> block;
    int64_t sample = 0;
    for (int frame = 0; frame < seconds * FrameRate; ++frame) {
        if (cancel && frame == seconds * FrameRate / 2) task.cancelled = true;
        VideoFrame picture;
        picture.image = Picture(frame);
        if (wanted != PixelFormat::Bgra32) picture.image = ConvertedImage(picture.image, wanted);
        picture.timeMs = frame * 1000 / FrameRate;
        if (!sink->WriteFrame(picture)) return 2;
        // The sound of one frame: a 440 Hz tone.
        const int64_t end = int64_t(frame + 1) * rate / FrameRate;
        block.clear();
        for (; sample < end; ++sample) {
            const float value = 0.5f * float(std::sin(2 * 3.14159265358979 * 440 * double(sample) / rate));
            block.insert(block.end(), size_t(channels), value);
        }
        sound->Write(block.data(), int(block.size() / size_t(channels)));
        if (sound->HasFailed()) return 2;
    }
    const bool soundDone = sound->Finish();
    sound.reset();
    return soundDone && sink->Finish() ? 0 : 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3 || std::wstring_view(argv[1]) != L"ffmpeg") {
        std::fputs("usage: video_routes ffmpeg OUTPUT [mp3] [SECONDS] [cancel]\n", stderr);
        return 1;
    }
    bool mp3 = false, cancel = false;
    int seconds = 4;
    for (int i = 3; i < argc; ++i) {
        const std::wstring_view arg = argv[i];
        if (arg == L"mp3") {
            mp3 = true;
        } else if (arg == L"cancel") {
            cancel = true;
        } else {
            seconds = _wtoi(argv[i]);
        }
    }
    if (seconds <= 0) return 1;
    return WriteThroughFfmpeg(argv[2], mp3, seconds, cancel);
}
