// Writes a film of a moving bar and a tone through the other encoding roads, for the tests to check with other
// players:
//   video_routes ffmpeg OUTPUT [mp3] [SECONDS] [cancel]
// The container follows from OUTPUT's extension; the video is H.264, the sound AAC or, with "mp3", MP3. "cancel"
// cancels the work half way.
//   video_routes acm OUTPUT.wav TAG
// writes 2 s of the tone as a WAV file through the system's codec of that format tag (decimal), mono at 8 kHz.
//   video_routes dshow OUTPUT.avi [TAG]
// writes the film and the tone through a filter graph with the test compressor, which it installs for the run; the
// sound is PCM, or compressed by the system's codec of that format tag (decimal) at 22,050 Hz.
//   video_routes export OUTPUT [CHOICE...]
// writes 4 s through writer selection with the output's own settings, as an export does, changed by the choices
// "pal" and "wide" (DV), "mpeg1" (.mpg), "mpeg4" and "aac" (.3gp), "mpeg4", "huffyuv" and "graph" (.avi: through a
// filter graph with the test compressor), the video codecs "mpeg4", "flv1" and "vp8" and the sound codecs "mp3" and
// "vorbis" (the outputs of the general section) and "psp" (.mp4); the pictures come at the rate that the writer asks
// for.
// Exit codes: 0 the file is complete, 1 a bad command line, 2 the writer failed or was cancelled.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vesk/core/com.h"
#include "vesk/core/task_context.h"
#include "vesk/image/image_conversion.h"
#include "vesk/video/acm_encoder.h"
#include "vesk/video/directshow_writer.h"
#include "vesk/video/ffmpeg_library.h"
#include "vesk/video/ffmpeg_writer.h"
#include "vesk/video/video_output_settings.h"
#include "vesk/video/video_writer.h"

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

void Le32(ByteBuffer& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

int WriteThroughAcm(const WideString& output, DWORD tag) {
    const auto tags = ListAcmFormatTags();
    const auto found = std::find_if(tags.begin(), tags.end(), [&](const AcmFormatTag& t) { return t.tag == tag; });
    if (found == tags.end()) return 2;
    constexpr int32_t Rate = 8000, Frames = 2 * Rate;
    WAVEFORMATEX pcm{WAVE_FORMAT_PCM, 1, Rate, Rate * 2, 2, 16, 0};
    alignas(WAVEFORMATEX) uint8_t bytes[256] = {};
    auto* format = reinterpret_cast<WAVEFORMATEX*>(bytes);
    if (tag == WAVE_FORMAT_GSM610) {
        // 320 samples in 65 bytes.
        *format = {WAVE_FORMAT_GSM610, 1, Rate, 1625, 65, 0, 2};
        bytes[sizeof(WAVEFORMATEX)] = 320 & 0xFF;
        bytes[sizeof(WAVEFORMATEX) + 1] = 320 >> 8;
    } else {
        format->wFormatTag = WORD(tag);
        HACMDRIVER driver = nullptr;
        if (acmDriverOpen(&driver, found->driver, 0) != MMSYSERR_NOERROR) return 2;
        const MMRESULT suggested = acmFormatSuggest(driver, &pcm, format, sizeof bytes, ACM_FORMATSUGGESTF_WFORMATTAG);
        acmDriverClose(driver, 0);
        if (suggested != MMSYSERR_NOERROR) return 2;
    }
    const WaveFormatBlock block = WaveFormatBlock::FromFormat(*format, found->manufacturerId, found->productId);
    ByteBuffer data;
    AcmEncoder encoder(block, [&](ByteSpan encoded) { data.insert(data.end(), encoded.begin(), encoded.end()); });
    std::vector<float> tone(Frames);
    for (int32_t i = 0; i < Frames; ++i)
        tone[size_t(i)] = 0.5f * float(std::sin(2 * 3.14159265358979 * 440 * i / Rate));
    if (!encoder.IsOpen()) return 2;
    encoder.Encode(tone, Frames);
    // Only whole blocks are converted: the samples of a last part block are not in the file.
    const uint32_t samplesPerBlock = format->cbSize >= 2
                                         ? uint32_t(bytes[sizeof(WAVEFORMATEX)] | bytes[sizeof(WAVEFORMATEX) + 1] << 8)
                                         : uint32_t(format->nBlockAlign / std::max<WORD>(format->nChannels, 1));
    const uint32_t encodedFrames = uint32_t(data.size() / std::max<WORD>(format->nBlockAlign, 1)) * samplesPerBlock;

    const ByteSpan header(bytes, sizeof(WAVEFORMATEX) + format->cbSize);
    ByteBuffer file = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
    Le32(file, uint32_t(header.size()));
    file.insert(file.end(), header.begin(), header.end());
    if (file.size() % 2) file.push_back(0);
    file.insert(file.end(), {'f', 'a', 'c', 't'});
    Le32(file, 4);
    Le32(file, encodedFrames);
    file.insert(file.end(), {'d', 'a', 't', 'a'});
    Le32(file, uint32_t(data.size()));
    file.insert(file.end(), data.begin(), data.end());
    const uint32_t riff = uint32_t(file.size() - 8);
    for (int i = 0; i < 4; ++i) file[4 + size_t(i)] = uint8_t(riff >> (8 * i));
    FILE* out = _wfopen(output.c_str(), L"wb");
    if (!out) return 2;
    const bool written = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    return std::fclose(out) == 0 && written ? 0 : 2;
}

// The test compressor beside this program, installed as the system's video compressor "vrtc" while it lives.
class InstalledCompressor {
public:
    InstalledCompressor() {
        wchar_t path[MAX_PATH] = {};
        GetModuleFileNameW(nullptr, path, MAX_PATH);
        std::wstring dll = path;
        dll = dll.substr(0, dll.find_last_of(L'\\') + 1) + L"test_compressor.dll";
        installed_ = RegSetKeyValueW(HKEY_LOCAL_MACHINE, Drivers, L"vidc.vrtc", REG_SZ, dll.c_str(),
                                     DWORD((dll.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
    }
    ~InstalledCompressor() {
        if (installed_) RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, Drivers, L"vidc.vrtc");
    }
    bool IsInstalled() const { return installed_; }

private:
    static constexpr const wchar_t* Drivers = L"Software\\Microsoft\\Windows NT\\CurrentVersion\\Drivers32";
    bool installed_;
};

// The format of that tag that its codec suggests for 16-bit PCM, with the codec's ids.
std::optional<WaveFormatBlock> SuggestedBlock(DWORD tag, int32_t rate, int32_t channels) {
    const auto tags = ListAcmFormatTags();
    const auto found = std::find_if(tags.begin(), tags.end(), [&](const AcmFormatTag& t) { return t.tag == tag; });
    if (found == tags.end()) return std::nullopt;
    WAVEFORMATEX pcm{
        WAVE_FORMAT_PCM, WORD(channels), DWORD(rate), DWORD(rate * channels * 2), WORD(channels * 2), 16, 0};
    alignas(WAVEFORMATEX) uint8_t bytes[256] = {};
    auto* format = reinterpret_cast<WAVEFORMATEX*>(bytes);
    format->wFormatTag = WORD(tag);
    HACMDRIVER driver = nullptr;
    if (acmDriverOpen(&driver, found->driver, 0) != MMSYSERR_NOERROR) return std::nullopt;
    const MMRESULT suggested = acmFormatSuggest(driver, &pcm, format, sizeof bytes, ACM_FORMATSUGGESTF_WFORMATTAG);
    acmDriverClose(driver, 0);
    if (suggested != MMSYSERR_NOERROR) return std::nullopt;
    return WaveFormatBlock::FromFormat(*format, found->manufacturerId, found->productId);
}

// The display name under which the system lists the test compressor; empty when it is not listed.
WideString TestCompressorName() {
    WideString name;
    for (const WideString& candidate : DirectShowGraphWriter::CompressorNames()) {
        if (candidate.size() >= 5 && candidate.substr(candidate.size() - 5) == L"\\vrtc") name = candidate;
    }
    return name;
}

int WriteThroughGraph(const WideString& output, DWORD tag) {
    constexpr int seconds = 4;
    const ComScope com;
    const InstalledCompressor compressor;
    if (!compressor.IsInstalled()) return 2;
    const WideString name = TestCompressorName();
    if (name.empty()) {
        std::fputs("the test compressor is not listed\n", stderr);
        return 2;
    }
    DirectShowGraphWriter writer(output, name);
    VideoFormat format;
    format.image = ImageInfo(PixelFormat::Bgra32, Width, Height);
    format.frameRate = FrameRate;
    FrameSinkRef sink = writer.CreateFrameSink(format);
    SoundWriterRef sound = NewNullSoundWriter();
    if (tag == 0) {
        sound = writer.CreateSoundWriter(44100, 2);
    } else if (const std::optional<WaveFormatBlock> block = SuggestedBlock(tag, 22050, 2)) {
        sound = writer.CreateSoundWriter(*block);
    }
    if (sink->IsFailed() || sound->HasFailed() || !writer.Start()) {
        std::fputs("the graph could not be built\n", stderr);
        return 2;
    }
    const int rate = sound->SampleRate();
    std::vector<float> block;
    int64_t sample = 0;
    for (int frame = 0; frame < seconds * FrameRate; ++frame) {
        VideoFrame picture;
        picture.image = ConvertedImage(Picture(frame), sink->Format().image.format);
        picture.timeMs = frame * 1000 / FrameRate;
        if (!sink->WriteFrame(picture)) return 2;
        const int64_t end = int64_t(frame + 1) * rate / FrameRate;
        block.clear();
        for (; sample < end; ++sample) {
            const float value = 0.5f * float(std::sin(2 * 3.14159265358979 * 440 * double(sample) / rate));
            block.insert(block.end(), 2, value);
        }
        sound->Write(block.data(), int(block.size() / 2));
        if (sound->HasFailed()) return 2;
    }
    return sound->Finish() && sink->Finish() ? 0 : 2;
}

// Applies a command-line choice to the settings; false when the output has no such choice.
bool ApplyChoice(VideoOutputSettings& settings, std::wstring_view choice) {
    using enum VideoOutputType;
    const VideoOutputType type = settings.type;
    if (type == Dv && choice == L"pal") {
        settings.dv.pal = true;
    } else if (type == Dv && choice == L"wide") {
        settings.dv.wide = true;
    } else if (type == Mpg && choice == L"mpeg1") {
        settings.mpg.video = CodecId::Mpeg1Video;
    } else if (type == ThreeGp && choice == L"mpeg4") {
        settings.threeGp.video = CodecId::Mpeg4;
    } else if (type == ThreeGp && choice == L"aac") {
        settings.threeGp.audio = CodecId::Aac;
        settings.threeGp.audioBitRate = 96;
    } else if (type == Avi && (choice == L"mpeg4" || choice == L"huffyuv")) {
        settings.avi.pipelineCodec = choice == L"mpeg4" ? 0 : 1;
    } else if (UsesGeneralSection(type) && (choice == L"mpeg4" || choice == L"flv1" || choice == L"vp8")) {
        settings.general.video = choice == L"mpeg4"  ? CodecId::Mpeg4
                                 : choice == L"flv1" ? CodecId::FlashVideo
                                                     : CodecId::Vp8;
    } else if (UsesGeneralSection(type) && (choice == L"mp3" || choice == L"vorbis")) {
        settings.general.audio = choice == L"mp3" ? CodecId::Mp3 : CodecId::Vorbis;
    } else if (type == Mp4 && choice == L"psp") {
        settings.mp4.psp = true;
    } else {
        return false;
    }
    return true;
}

int WriteThroughSelection(const WideString& output, std::span<wchar_t*> choices) {
    constexpr int seconds = 4;
    PlainTaskContext task;
    VideoOutputSettings settings(OutputTypeFromExtension(output));
    const ComScope com;
    std::optional<InstalledCompressor> compressor;
    for (const wchar_t* choice : choices) {
        if (settings.type == VideoOutputType::Avi && std::wstring_view(choice) == L"graph") {
            // Through a filter graph with the test compressor.
            compressor.emplace();
            settings.avi.route = 1;
            settings.avi.compressor = TestCompressorName();
            if (!compressor->IsInstalled() || settings.avi.compressor.empty()) return 2;
        } else if (!ApplyChoice(settings, choice)) {
            return 1;
        }
    }
    VideoFormat format;
    format.image = ImageInfo(PixelFormat::Bgra32, Width, Height);
    format.frameRate = FrameRate;
    VideoWriter writer;
    if (!PrepareWriterChain(task, format, 44100, 2, output, settings, false, writer)) {
        std::fputs("no writer was opened\n", stderr);
        return 2;
    }
    // What a constant-rate output gets from the export's rate filter: a picture at every tick of its clock.
    const double rate = writer.sink->Format().frameRate;
    const int soundRate = writer.sound->SampleRate();
    const int channels = writer.sound->Channels();
    std::vector<float> block;
    int64_t sample = 0;
    const int frames = int(std::lround(seconds * rate));
    for (int frame = 0; frame < frames; ++frame) {
        VideoFrame picture;
        picture.image = Picture(frame);
        picture.timeMs = int64_t(std::lround(frame * 1000.0 / rate));
        if (!writer.sink->WriteFrame(picture)) return 2;
        const int64_t end = int64_t(std::lround((frame + 1) * soundRate / rate));
        block.clear();
        for (; sample < end; ++sample) {
            const float value = 0.5f * float(std::sin(2 * 3.14159265358979 * 440 * double(sample) / soundRate));
            block.insert(block.end(), size_t(channels), value);
        }
        writer.sound->Write(block.data(), int(block.size() / size_t(channels)));
        if (writer.sound->HasFailed()) return 2;
    }
    return writer.Finish() ? 0 : 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc >= 3 && std::wstring_view(argv[1]) == L"dshow")
        return WriteThroughGraph(argv[2], argc > 3 ? DWORD(_wtoi(argv[3])) : 0);
    if (argc >= 3 && std::wstring_view(argv[1]) == L"export")
        return WriteThroughSelection(argv[2], std::span<wchar_t*>(argv + 3, size_t(argc - 3)));
    if (argc == 4 && std::wstring_view(argv[1]) == L"acm") return WriteThroughAcm(argv[2], DWORD(_wtoi(argv[3])));
    if (argc < 3 || std::wstring_view(argv[1]) != L"ffmpeg") {
        std::fputs(
            "usage: video_routes ffmpeg OUTPUT [mp3] [SECONDS] [cancel] | export OUTPUT [CHOICE...] | acm OUTPUT.wav "
            "TAG "
            "| dshow OUTPUT [TAG]\n",
            stderr);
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
