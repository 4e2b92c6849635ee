// Encodes a film of a moving bar and a tone with our encoder programs into our container writers, for the tests to
// check with other players:
//   video_encode mp4|m4v|mov|mkv|avi|m2ts OUTPUT [mp3|ac3] [SECONDS] [cancel]
// "mp3" puts MP3 into mp4, mov or mkv instead of AAC (AVI always has MP3, m2ts 24-bit PCM at 48 kHz); "ac3" asks for
// AC-3, which our writer does not take, so that FFmpeg's muxer writes the film (with AAC). "cancel" cancels the work
// half way. Exit codes: 0 the film is complete, 1 a bad command line, 2 the session failed or was cancelled.
#include <windows.h>

#include <cmath>
#include <cstdio>
#include <string_view>
#include <vector>

#include "vesk/core/task_context.h"
#include "vesk/video/encode_session.h"

#include "tests/fixtures/vesk/video/moving_bar.h"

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

RasterImage Picture(int index) {
    return MovingBarPicture(index, Width, Height, FrameRate);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 3) {
        std::fputs("usage: video_encode mp4|m4v|mov|mkv|avi|m2ts OUTPUT [mp3|ac3] [SECONDS] [cancel]\n", stderr);
        return 1;
    }
    const std::wstring_view format = argv[1];
    SessionCodecs codecs;
    int seconds = 4;
    bool cancel = false;
    for (int i = 3; i < argc; ++i) {
        const std::wstring_view arg = argv[i];
        if (arg == L"mp3") {
            codecs.audio = CodecId::Mp3;
        } else if (arg == L"ac3") {
            codecs.audio = CodecId::Ac3;
        } else if (arg == L"cancel") {
            cancel = true;
        } else {
            seconds = _wtoi(argv[i]);
        }
    }
    int sampleRate = 44100;
    if (format == L"mp4") {
        codecs.type = VideoOutputType::Mp4;
    } else if (format == L"m4v") {
        codecs.type = VideoOutputType::M4v;
    } else if (format == L"mov") {
        codecs.type = VideoOutputType::Mov;
    } else if (format == L"mkv") {
        codecs.type = VideoOutputType::Mkv;
    } else if (format == L"avi") {
        codecs.type = VideoOutputType::Avi;
        codecs.audio = CodecId::Mp3;
    } else if (format == L"m2ts") {
        codecs.type = VideoOutputType::M2ts;
        codecs.audio = CodecId::PcmBluray;
        codecs.bluray = true;
        sampleRate = 48000;
    } else {
        return 1;
    }
    codecs.audioKbps = 128;
    CancelAt task;
    EncodeSession session(codecs, argv[2], &task);
    VideoFormat film;
    film.image = ImageInfo(PixelFormat::Bgra32, Width, Height);
    film.frameRate = film.nominalRate = FrameRate;
    if (session.AddVideo(film) < 0) {
        std::fputs("video_encode: the session refused the video\n", stderr);
        return 2;
    }
    if (session.AddAudio(sampleRate, 2) < 0) {
        std::fputs("video_encode: the session refused the sound\n", stderr);
        return 2;
    }
    session.SetDuration(int64_t{seconds} * 1000);
    const int frames = seconds * FrameRate;
    const int samplesPerFrame = session.SampleRate() / FrameRate;
    std::vector<float> tone(size_t(samplesPerFrame) * 2);
    int64_t sample = 0;
    for (int i = 0; i < frames; ++i) {
        if (cancel && i == frames / 2) task.cancelled = true;
        VideoFrame frame;
        frame.image = Picture(i);
        frame.timeMs = i * 1000 / FrameRate;
        frame.durationMs = 1000 / FrameRate;
        for (int s = 0; s < samplesPerFrame; ++s, ++sample) {
            const float value =
                0.5f * static_cast<float>(std::sin(2 * 3.14159265358979 * 440 * double(sample) / session.SampleRate()));
            tone[2 * size_t(s)] = tone[2 * size_t(s) + 1] = value;
        }
        if (!session.WriteVideoFrame(frame) || !session.WriteAudio(tone, samplesPerFrame)) {
            std::fputs("video_encode: a write failed\n", stderr);
            return 2;
        }
        if (task.IsCancelled()) return 2;
    }
    if (!session.Finish()) {
        std::fputs("video_encode: the film is not complete\n", stderr);
        return 2;
    }
    return 0;
}
