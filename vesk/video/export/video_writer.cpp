#include "vesk/video/video_writer.h"

#include <memory>
#include <optional>
#include <vector>

#include "vesk/audio/gain.h"
#include "vesk/audio/sound_conversion.h"
#include "vesk/core/components.h"
#include "vesk/core/format.h"
#include "vesk/core/system_info.h"
#include "vesk/video/animated_gif_writer.h"
#include "vesk/video/channel_layout_filter.h"
#include "vesk/video/directshow_writer.h"
#include "vesk/video/encode_session.h"
#include "vesk/video/ffmpeg_library.h"
#include "vesk/video/ffmpeg_writer.h"
#include "vesk/video/frame_filters.h"
#include "vesk/video/output_file_stream.h"
#include "vesk/video/parallel_frames.h"
#include "vesk/video/windows_media_writer.h"

namespace vesk {
namespace {

constexpr wchar_t VideoEncoderComponent[] = L"x264enc5";

/// The sound track that a silent film for a handheld player gets.
constexpr int SilentTrackRate = 24'000;
constexpr int SilentTrackFrames = 8192;

/// The pictures of a session's film. Finishing the sink finishes the film.
class EncodeSessionSink final : public FrameSink {
public:
    EncodeSessionSink(std::shared_ptr<EncodeSession> session, const VideoFormat& format)
        : FrameSink(format), session_(std::move(session)) {}

    PixelFormat WrittenFormat() const override { return session_->Format().image.format; }

    bool WriteFrame(const VideoFrame& frame) override {
        if (IsFailed()) return false;
        if (!session_->WriteVideoFrame(frame)) {
            SetStatus(FrameStatus::Failed);
            return false;
        }
        lastTimeMs_ = frame.timeMs;
        return true;
    }

    void SetDuration(int32_t ms) override { session_->SetDuration(ms); }

    bool Finish() override {
        if (IsFailed()) return false;
        // Without a length given, the container measures the film by its longest track.
        if (session_->Finish()) return true;
        SetStatus(FrameStatus::Failed);
        return false;
    }

private:
    std::shared_ptr<EncodeSession> session_;
};

/// The sound of a session's film, which the session drains when its pictures are finished.
class EncodeSessionSoundWriter final : public SoundWriter {
public:
    explicit EncodeSessionSoundWriter(std::shared_ptr<EncodeSession> session)
        : SoundWriter(session->SampleRate(), session->Channels()), session_(std::move(session)) {}

private:
    bool Store(std::span<const float> samples) override {
        return session_->WriteAudio(samples, static_cast<int32_t>(samples.size() / size_t(Channels())));
    }

    std::shared_ptr<EncodeSession> session_;
};

/// An animated GIF written beside its target, which takes the target's place once complete.
class GifFileSink final : public FrameSinkFilter {
public:
    GifFileSink(FrameSinkRef gif, WideString temporary, WideString target)
        : FrameSinkFilter(std::move(gif)), temporary_(std::move(temporary)), target_(std::move(target)) {
        status_ = inner_->Status();
    }
    GifFileSink(const GifFileSink&) = delete;
    GifFileSink& operator=(const GifFileSink&) = delete;
    ~GifFileSink() override { Discard(); }

    bool WriteFrame(const VideoFrame& frame) override {
        if (IsFailed()) return false;
        if (Pass(frame)) return true;
        SetStatus(inner_->Status() == FrameStatus::Working ? FrameStatus::Failed : inner_->Status());
        return false;
    }

    bool Finish() override {
        const bool written = !IsFailed() && inner_->Finish();
        inner_ = FrameSinkRef();  // Closes the file.
        if (written &&
            MoveFileExW(temporary_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            temporary_.clear();
            return true;
        }
        SetStatus(FrameStatus::Failed);
        Discard();
        return false;
    }

private:
    void Discard() {
        inner_ = FrameSinkRef();
        if (!temporary_.empty()) DeleteFileW(temporary_.c_str());
        temporary_.clear();
    }

    WideString temporary_;
    WideString target_;
};

bool Fail(TaskContext& task, const WideString& text) {
    if (!task.IsCancelled()) task.ReportError(text);
    return false;
}

/// An animated GIF that cannot be made fails without a word: the caller decides what to tell.
bool OpenGif(const VideoFormat& frames, const WideString& path, VideoWriter& writer) {
    const WideString temporary = TemporaryPathBeside(path);
    if (temporary.empty()) return false;
    FrameSinkRef gif(new AnimatedGifWriter(frames, temporary));
    if (gif->IsFailed()) {
        gif = FrameSinkRef();
        DeleteFileW(temporary.c_str());
        return false;
    }
    writer.sink = FrameSinkRef(new GifFileSink(gif, temporary, path));
    return true;
}

/// A .wmv or .asf film through the system's runtime. A missing runtime fails the pictures' sink, and a film that
/// should sound fails when its sound stream cannot be added.
bool OpenWindowsMedia(TaskContext& task, const VideoFormat& format, int sampleRate, int channels,
                      const WideString& path, const VideoOutputSettings::Wmv& settings, VideoWriter& writer) {
    WindowsMediaWriter media(path, settings.liveSource, settings.runtime);
    FrameSinkRef sink =
        media.CreateFrameSink(format, WindowsMediaVideoSubtype(settings).Data1, settings.bitRate, settings.quality);
    if (sink->IsFailed()) return Fail(task, FrameSinkErrorText(sink->Status()));
    const bool withSound = sampleRate != 0 && channels != 0;
    // A sound stream the runtime will not take leaves the film mute, its sound discarded.
    SoundWriterRef sound =
        withSound ? media.CreateSoundWriter(sampleRate, channels, settings.audioCodec, settings.audioFormat) : nullptr;
    const bool sounds = sound && !sound->HasFailed();
    if (!media.Start()) return Fail(task, FrameSinkErrorText(FrameStatus::Failed));
    writer.sink = sink;
    writer.sound = sounds ? sound : NewNullSoundWriter();
    writer.takesSound = sounds;
    return true;
}

constexpr wchar_t CompressorCategory[] = L"@device:cm:{33D9A760-90C8-11D0-BD43-00A0C911CE86}\\";

/// The pictures as a DirectShow compressor takes them: a width of fours, an even height, square pixels; the two
/// planar YUV compressors of the system take 24-bit pictures, and one of them a width of eights.
VideoFormat CompressorFrameFormat(const VideoFormat& frames, const WideString& compressor) {
    VideoFormat format = frames;
    int32_t width = frames.image.width & ~3;
    const int32_t height = frames.image.height & ~1;
    PixelFormat pixels = frames.image.format;
    if (compressor == WideString(CompressorCategory) + L"iyuv" ||
        compressor == WideString(CompressorCategory) + L"i420")
        pixels = PixelFormat::Bgr24;
    if (compressor == WideString(CompressorCategory) + L"i420") width &= ~7;
    format.image = ImageInfo(pixels, width, height);
    return format;
}

/// Rows from the bottom up for the compressors that read them so: the planar YUV ones of the system, and one
/// maker's for RGB.
uint32_t CompressorSourceFlags(const VideoFormat& format, const WideString& compressor) {
    const WideString planar = WideString(CompressorCategory);
    if (compressor == planar + L"iyuv" || compressor == planar + L"i420") return DirectShowVideoFlags::BottomUpRows;
    const bool rgb = format.image.format >= PixelFormat::Bgra32 && format.image.format <= PixelFormat::Rgb24;
    if (rgb && compressor == L"@device:sw:{33D9A760-90C8-11D0-BD43-00A0C911CE86}\\ffdshow video encoder")
        return DirectShowVideoFlags::BottomUpRows;
    return 0;
}

/// The sound of a compressor's film: the format kept in the settings' format file, else 16-bit stereo PCM at 48 kHz.
WaveFormatBlock CompressorSoundFormat(const VideoOutputSettings::Avi& settings) {
    if (std::optional<WaveFormatBlock> stored = WaveFormatBlock::ReadFile(settings.waveFormatFile)) return *stored;
    WAVEFORMATEX pcm{};
    pcm.wFormatTag = WAVE_FORMAT_PCM;
    pcm.nChannels = 2;
    pcm.nSamplesPerSec = 48'000;
    pcm.wBitsPerSample = 16;
    pcm.nBlockAlign = 4;
    pcm.nAvgBytesPerSec = 192'000;
    return WaveFormatBlock::FromFormat(pcm, 0, 0);
}

/// The pictures that the DV encoder takes in the settings' television system; other systems keep the caller's.
VideoFormat DvFrameFormat(const VideoFormat& frames, int32_t system) {
    VideoFormat format = frames;
    if (system == 0) {
        format.image = ImageInfo(frames.image.format, 720, 576);
        format.frameRate = 25.0;
    } else if (system == 1) {
        format.image = ImageInfo(frames.image.format, 640, 480);
        format.frameRate = 30'000.0 / 1001;
    }
    return format;
}

/// An AVI film whose pictures a DirectShow compressor of the system, or its DV encoder, encodes through a filter
/// graph. A film that should sound but whose sound does not connect goes on without it.
bool OpenAviGraph(TaskContext& task, const VideoFormat& frames, bool withSound, const WideString& path,
                  const VideoOutputSettings::Avi& settings, VideoWriter& writer) {
    const bool dv = settings.route == 2;
    std::unique_ptr<DirectShowGraphWriter> graph =
        dv ? DirectShowGraphWriter::ForDv(path) : std::make_unique<DirectShowGraphWriter>(path, settings.compressor);
    const VideoFormat format =
        dv ? DvFrameFormat(frames, settings.dvSystem) : CompressorFrameFormat(frames, settings.compressor);
    FrameSinkRef sink = graph->CreateFrameSink(format, dv ? 0 : CompressorSourceFlags(format, settings.compressor));
    SoundWriterRef sound = NewNullSoundWriter();
    if (withSound) {
        sound = dv ? graph->CreateSoundWriter(settings.dvSampleRate, settings.dvChannels)
                   : graph->CreateSoundWriter(CompressorSoundFormat(settings));
    }
    if (sink->IsFailed() || !graph->Start()) return Fail(task, FrameSinkErrorText(sink->Status()));
    writer.sink = sink;
    writer.sound = sound;
    writer.takesSound = !sound->HasFailed();
    return true;
}

/// The components of the encoder pipeline: the encoder programs, and FFmpeg where a film with sound might need it
/// or the session's muxer is its.
bool EnsureEncoders(TaskContext& task, const VideoOutputSettings& settings, bool withSound) {
    const uint32_t needs =
        withSound ? EncoderNeeds::Video | EncoderNeeds::Audio | EncoderNeeds::Ffmpeg : EncoderNeeds::Video;
    return EnsureEncoderComponents(task, settings, needs) == ComponentsReady::Ready;
}

/// The types that no writer makes: two that no extension names, the handheld console's, animated PNG and what is
/// not a film.
bool IsWithoutWriter(VideoOutputType type) {
    const int32_t code = static_cast<int32_t>(type);
    return code < 0 || type == VideoOutputType::Reserved || type == VideoOutputType::Dpg ||
           type == VideoOutputType::Unlisted || code > 21;
}

}  // namespace

bool TriesEncoderPipelineFirst(const VideoOutputSettings& settings, const VideoFormat& frames) {
    constexpr int64_t UltraHdPixels = 3840 * 2160;
    return settings.type == VideoOutputType::Wmv && IsVistaOrLater() &&
           int64_t{frames.image.width} * frames.image.height >= UltraHdPixels;
}

bool HasVideoWriter(const VideoOutputSettings& settings) {
    return !IsWithoutWriter(settings.type);
}

WideString NoVideoWriterText(const WideString& path) {
    const size_t dot = path.find_last_of(L'.');
    return Format(L"Video in het formaat %s is niet beschikbaar in deze versie.",
                  dot == WideString::npos ? WideString() : path.substr(dot + 1));
}

bool VideoWriter::Finish() {
    const bool soundStored = !takesSound || (sound->Finish() && !sound->HasFailed());
    const bool picturesStored = sink->Finish();
    sound = NewNullSoundWriter();
    sink = FrameSinkRef();
    return soundStored && picturesStored;
}

namespace {

constexpr double GapFillingRate = 10.0;

/// DV's frames are 720 pixels wide in both systems.
constexpr int32_t DvFrameWidth = 720;

/// A DV picture: the square-pixelled box that it is fitted into, whose height is also the frame's.
struct DvFit {
    int32_t boxWidth;
    int32_t height;
};

/// The size at which a DV picture is shown: its height, and its width in square pixels.
struct DvDisplay {
    int32_t width;
    int32_t height;
};

DvDisplay DvDisplayFor(const VideoOutputSettings::Dv& dv) {
    if (dv.pal) return dv.wide ? DvDisplay{1024, 576} : DvDisplay{768, 576};
    return dv.wide ? DvDisplay{853, 480} : DvDisplay{640, 480};
}

const DvFit& DvFitFor(const VideoOutputSettings::Dv& dv) {
    static constexpr DvFit PalNarrow{768, 576}, PalWide{1024, 576}, NtscNarrow{640, 480}, NtscWide{854, 480};
    if (dv.pal) return dv.wide ? PalWide : PalNarrow;
    return dv.wide ? NtscWide : NtscNarrow;
}

/// The format the frames are to reach the sink in: its own, or the one it writes when frames drawn on several threads
/// can be converted there, as they are, into that. Only frames that need no reshaping on the way are converted so.
VideoFormat FramesDrawnAsWritten(const FrameSourceRef& chain, const FrameSink& sink, bool opaque) {
    VideoFormat target = sink.Format();
    const ImageInfo& drawn = chain->Format().image;
    auto* parallel = dynamic_cast<ParallelFrameSource*>(chain.get());
    if (!parallel || sink.WrittenFormat() == target.image.format || !drawn.SameSize(target.image) ||
        drawn.aspectX != drawn.aspectY || target.image.aspectX != target.image.aspectY)
        return target;
    if (parallel->DeliverIn(sink.WrittenFormat(), opaque)) target.image.format = sink.WrittenFormat();
    return target;
}

bool WantsConstantRate(const VideoOutputSettings& settings) {
    return settings.picture.constantRate || ForcesConstantRate(settings);
}

}  // namespace

bool PrepareFrameSourceAndWriter(TaskContext& task, FrameSourceRef& source, int sampleRate, int channels,
                                 const WideString& path, const VideoOutputSettings& settings, bool fillGaps,
                                 VideoWriter& writer) {
    writer = VideoWriter();
    if (source->IsFailed()) return false;
    FrameSourceRef chain = AdaptToPictureSettings(source, settings.picture);
    if (chain->IsFailed()) return false;
    if (settings.type == VideoOutputType::M2ts) {
        // Recorders take full-height frames only: square pixels, fitted on black.
        const int32_t width = settings.m2ts.wide ? 1920 : 1440;
        chain = MakeAspectCorrector(chain, 0, 0);
        chain = MakeFitFilter(chain, width, 1080);
        chain = MakeResizeFilter(chain, width, 1080);
    } else if (settings.type == VideoOutputType::Dv) {
        // The picture is fitted into the square-pixelled box of its display shape, then squeezed or stretched into
        // DV's one frame size, whose pixels then have the shape that shows it so.
        const DvFit& fit = DvFitFor(settings.dv);
        const AspectRatio display = settings.dv.wide ? AspectRatio{16, 9} : AspectRatio{4, 3};
        chain = MakeAspectCorrector(chain, 0, 0);
        chain = MakeFitFilter(chain, fit.boxWidth, fit.height);
        chain = MakeResizeFilter(chain, DvFrameWidth, fit.height,
                                 PixelAspectForDisplayAspect(display, DvFrameWidth, fit.height));
    }
    if (fillGaps && !WantsConstantRate(settings) && settings.type != VideoOutputType::Gif)
        chain = MakeGapFiller(chain, chain->DurationMs(), GapFillingRate);
    if (chain->IsFailed()) return false;
    if (!OpenVideoWriter(task, chain->Format(), sampleRate, channels, path, settings, writer)) return false;
    const VideoFormat target = writer.sink->Format();
    const bool transparent = settings.type == VideoOutputType::Gif || settings.type == VideoOutputType::Apng;
    const VideoFormat delivered = FramesDrawnAsWritten(chain, *writer.sink, !transparent);
    // Frames that their drawing threads turn into the written format meet a sink that takes them so.
    if (delivered.image.format != target.image.format) writer.sink->TakeFramesAsWritten();
    chain = AdaptToSinkFormat(chain, delivered, !transparent, settings.type == VideoOutputType::Dv);
    if (WantsConstantRate(settings)) {
        chain = CreateFrameRateFilter(chain, target.frameRate);
    } else if (!settings.picture.setRate && MayKeepVariableRate(settings)) {
        chain = MakeSpacingFilter(chain, target.frameRate);
    }
    if (chain->IsFailed()) {
        writer = VideoWriter();  // Leaves nothing of the film.
        return Fail(task, FrameSinkErrorText(FrameStatus::OutOfMemory));
    }
    source = chain;
    return true;
}

bool PrepareWriterChain(TaskContext& task, const VideoFormat& frames, int sampleRate, int channels,
                        const WideString& path, const VideoOutputSettings& settings, bool fillGaps,
                        VideoWriter& writer) {
    const PictureSettings& picture = settings.picture;
    VideoFormat format = frames;
    if (picture.setRate) format.frameRate = picture.frameRate;
    if (picture.setSize && (picture.width != format.image.width || picture.height != format.image.height)) {
        format.image = ImageInfo(format.image.format, picture.width, picture.height);
    }
    if (!OpenVideoWriter(task, format, sampleRate, channels, path, settings, writer)) return false;
    FrameSinkRef chain;
    if (settings.type == VideoOutputType::Dv) {
        // DV's frames as they are shown, square-pixelled where the caller's shape is that of the system; the
        // caller's frames are fitted into them.
        const DvDisplay display = DvDisplayFor(settings.dv);
        chain = MakeResizeSink(writer.sink, display.width, display.height,
                               PixelAspectForDisplayAspect(DisplayAspect(format), display.width, display.height));
    } else if (picture.setSize) {
        // The block's size is in square pixels, whatever shape the writer's own pixels have.
        chain = MakeResizeSink(writer.sink, format.image.width, format.image.height, AspectRatio{1, 1});
    } else {
        chain = AdaptSinkToPictureSettings(writer.sink, picture);
    }
    chain = AdaptSinkToFrameFormat(chain, format);
    if (!chain->IsFailed()) {
        if (!picture.setRate && MayKeepVariableRate(settings))
            chain = MakeSpacingSink(chain, chain->Format().frameRate);
        if (fillGaps && settings.type != VideoOutputType::Gif) chain = MakeGapFillingSink(chain, GapFillingRate);
    }
    if (chain->IsFailed()) {
        writer = VideoWriter();
        return Fail(task, FrameSinkErrorText(FrameStatus::OutOfMemory));
    }
    writer.sink = chain;
    return true;
}

WideString FrameSinkErrorText(FrameStatus status) {
    switch (status) {
        case FrameStatus::OutOfMemory:
            return L"Onvoldoende geheugen. Sluit enkele andere apps en probeer het opnieuw.";
        case FrameStatus::ProcessingFailed:
            return Format(
                L"Codec-onderdeel is beschadigd, ontbreekt of is niet toegankelijk. Verwijder het onderdeel "
                L"%s en probeer het opnieuw.",
                GetComponentPath(VideoEncoderComponent).value_or(VideoEncoderComponent));
        default:
            return L"Onbekende fout.";
    }
}

namespace {

/// Opens our encoders and a session on the path. Empty on success, else what the user is to be told; `refused`, when
/// given, is set instead when everything opened but the session's muxer refused to begin the file.
std::optional<WideString> OpenEncoderPipeline(TaskContext& task, const VideoFormat& format, int sampleRate,
                                              int channels, const WideString& path, const VideoOutputSettings& settings,
                                              VideoWriter& writer, bool* refused = nullptr) {
    SessionCodecs codecs;
    const bool withSound = sampleRate != 0 && channels != 0;
    if (!DescribeOutputCodecs(settings, codecs) || !EncodeSession::SupportsOutput(codecs))
        return NoVideoWriterText(path);
    // The export's session encodes on one thread, leaving the others to the drawing of its frames.
    codecs.multithreading = false;
    if (!EnsureEncoders(task, settings, withSound) ||
        (EncodeSession::NeedsFfmpegComponent(codecs) && !EnsureFfmpegComponent(task)))
        return FrameSinkErrorText(FrameStatus::Failed);
    // A session without its file refuses the video, which is then an unknown failure like any other.
    auto session = std::make_shared<EncodeSession>(codecs, path, &task);
    const int video = session->AddVideo(format);
    const WideString videoFailure = FrameSinkErrorText(
        video == EncodeSession::EncoderMissing ? FrameStatus::ProcessingFailed : FrameStatus::Failed);
    if (video < 0 && !withSound) return videoFailure;
    // A sound encoder that does not start leaves the film without its sound track: the pictures are still written,
    // and the sound goes to a writer that discards it.
    const bool sounds = withSound && session->AddAudio(sampleRate, channels) >= 0;
    if (video < 0 && !sounds) return videoFailure;
    // The start of the file is written now, while another writer can still take the film.
    if (!session->Begin()) {
        if (refused) *refused = true;
        return FrameSinkErrorText(FrameStatus::Failed);
    }
    // Sound beside pictures that could not be had: the session's pair stands, and its failed pictures fail the film.
    if (video < 0) return videoFailure;
    VideoFormat accepted = format;
    accepted.image = ImageInfo(PixelFormat::Bgra32, session->Format().image.width, session->Format().image.height);
    if (sounds) {
        writer.sound = std::make_shared<EncodeSessionSoundWriter>(session);
        writer.takesSound = true;
    }
    writer.sink = FrameSinkRef(new EncodeSessionSink(session, accepted));
    return std::nullopt;
}

/// Opens FFmpeg's encoders and muxer on the path, for the outputs that only they write. Empty on success, else what
/// the user is to be told.
std::optional<WideString> OpenFfmpegWriter(TaskContext& task, const VideoFormat& format, int sampleRate, int channels,
                                           const WideString& path, const VideoOutputSettings& settings,
                                           VideoWriter& writer) {
    const bool withSound = sampleRate != 0 && channels != 0;
    const FfmpegCodecChoice choice = FfmpegCodecChoice::FromSettings(settings);
    if (!EnsureEncoders(task, settings, withSound) || !EnsureFfmpegComponent(task))
        return FrameSinkErrorText(FrameStatus::Failed);
    FfmpegWriter ffmpeg(choice, &task);
    if (!ffmpeg.OpenFormat(path)) return FrameSinkErrorText(FrameStatus::Failed);
    FrameSinkRef sink = ffmpeg.AddVideoStream(format);
    if (sink->IsFailed()) return FrameSinkErrorText(sink->Status());
    // A sound stream that cannot be added leaves the film mute, its sound discarded.
    SoundWriterRef sound = withSound ? ffmpeg.AddAudioStream(sampleRate, channels) : nullptr;
    const bool sounds = sound != nullptr;
    if (!ffmpeg.WriteHeader()) return FrameSinkErrorText(FrameStatus::Failed);
    writer.sink = sink;
    writer.sound = sounds ? sound : NewNullSoundWriter();
    writer.takesSound = sounds;
    return std::nullopt;
}

/// Our encoders and container writers where they write the output's codecs, else FFmpeg's. Empty on success, else
/// what the user is to be told.
std::optional<WideString> OpenPipeline(TaskContext& task, const VideoFormat& format, int sampleRate, int channels,
                                       const WideString& path, const VideoOutputSettings& settings,
                                       VideoWriter& writer) {
    if (!IsFfmpegWriterOutput(settings)) {
        bool refused = false;
        auto error = OpenEncoderPipeline(task, format, sampleRate, channels, path, settings, writer, &refused);
        // A session whose muxer would not begin the file leaves the film to FFmpeg's writer, but for pictures
        // alone in Windows Media, which that writer does not write.
        if (!refused || (settings.type == VideoOutputType::Wmv && (sampleRate == 0 || channels == 0))) return error;
        writer = VideoWriter();
    }
    return OpenFfmpegWriter(task, format, sampleRate, channels, path, settings, writer);
}

bool WantsSilentTrack(const VideoOutputSettings& settings) {
    return (settings.type == VideoOutputType::Mp4 && settings.mp4.psp) ||
           (settings.type == VideoOutputType::M4v && settings.m4v.psp);
}

}  // namespace

bool OpenVideoWriter(TaskContext& task, const VideoFormat& frames, int sampleRate, int channels, const WideString& path,
                     const VideoOutputSettings& settings, VideoWriter& writer) {
    writer = VideoWriter();
    VideoFormat format = frames;
    if (format.frameRate <= 0) format.frameRate = 30;
    // Types that no writer makes fail without a word.
    if (IsWithoutWriter(settings.type)) return false;
    if (settings.type == VideoOutputType::Gif) return OpenGif(format, path, writer);
    const bool withSound = sampleRate != 0 && channels != 0;
    if (settings.type == VideoOutputType::Wmv) {
        // Pictures beyond what the runtime encodes go to our own session first; when that cannot be had, silently,
        // to the runtime.
        if (TriesEncoderPipelineFirst(settings, format) &&
            !OpenPipeline(task, format, sampleRate, channels, path, settings, writer))
            return true;
        writer = VideoWriter();
        return OpenWindowsMedia(task, format, sampleRate, channels, path, settings.wmv, writer);
    }
    if (settings.type == VideoOutputType::Avi && settings.avi.route != 0) {
        if (settings.avi.route != 1 && settings.avi.route != 2)
            return Fail(task, FrameSinkErrorText(FrameStatus::Failed));
        return OpenAviGraph(task, format, withSound, path, settings.avi, writer);
    }
    if (settings.type == VideoOutputType::Avi && withSound && settings.avi.sampleRate > 0 &&
        settings.avi.channels > 0) {
        // Our encoders write an AVI film's sound at the rate and channel count of its own settings.
        sampleRate = settings.avi.sampleRate;
        channels = settings.avi.channels;
    }
    if (!withSound && WantsSilentTrack(settings)) {
        // Players of this kind refuse a film without a sound track, so a silent film gets a third of a second of
        // silence. When that cannot be made, the film is not opened, and nothing is said.
        if (OpenPipeline(task, format, SilentTrackRate, 2, path, settings, writer) || writer.sink->IsFailed() ||
            !writer.takesSound) {
            writer = VideoWriter();
            return false;
        }
        const std::vector<float> silence(size_t(SilentTrackFrames) * 2, 0.0f);
        writer.sound->Write(silence.data(), SilentTrackFrames);
        const bool stored = !writer.sound->HasFailed() && writer.sound->Finish();
        writer.sound = NewNullSoundWriter();
        writer.takesSound = false;
        if (!stored) {
            writer = VideoWriter();
            return false;
        }
        return true;
    }
    if (const auto error = OpenPipeline(task, format, sampleRate, channels, path, settings, writer)) {
        writer = VideoWriter();
        return Fail(task, *error);
    }
    return true;
}

void ConvertForSoundWriter(SoundStreamRef& audio, int sampleRate, int channels, int layoutIndex,
                           const ChannelRemixerFactory& remixers) {
    if (audio->SampleRate() != sampleRate) audio = RateConverter(sampleRate).Apply(audio);
    if (remixers) {
        const int from = layoutIndex != -1 ? layoutIndex : DefaultChannelLayoutIndex(audio->Channels());
        const int to = DefaultChannelLayoutIndex(channels);
        if (audio->Channels() != channels && to != from) audio = MakeChannelLayoutFilter(audio, from, to, remixers);
    } else if (audio->Channels() != channels) {
        audio = ChannelConverter(channels).Apply(audio);
    }
    if (audio->Scale() > FullScale) audio = LimiterTransform(FullScale).Apply(audio);
}

bool PrepareVideoOutput(TaskContext& task, FrameSourceRef& frames, SoundStreamRef& audio, const WideString& path,
                        const VideoOutputSettings& settings, VideoWriter& writer, int layoutIndex, bool fillGaps) {
    const bool sounds = audio->IsGood();
    if (!PrepareFrameSourceAndWriter(task, frames, sounds ? audio->SampleRate() : 0, sounds ? audio->Channels() : 0,
                                     path, settings, fillGaps, writer))
        return false;
    if (!writer.takesSound) return true;
    const SoundWriter& sound = *writer.sound;
    const bool library = GetComponentPath(FfmpegLibrary::ComponentId).has_value();
    ConvertForSoundWriter(audio, sound.SampleRate(), sound.Channels(), layoutIndex,
                          library ? FfmpegChannelRemixers() : ChannelRemixerFactory());
    return true;
}

}  // namespace vesk
