#include "vesk/video/ffmpeg_writer.h"

#include <windows.h>
#include <mmsystem.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
#include <libavutil/samplefmt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <mutex>
#include <numeric>
#include <optional>
#include <string>

#include "ffmpeg_audio_encoder.h"
#include "ffmpeg_pixel_formats.h"
#include "vesk/audio/sample_formats.h"
#include "vesk/video/audio_encoder.h"
#include "vesk/video/ffmpeg_library.h"
#include "vesk/video/ffmpeg_muxer.h"
#include "vesk/video/output_file_stream.h"

namespace vesk {

AVPixelFormat FfmpegPixelFormatOf(PixelFormat format) {
    switch (format) {
        case PixelFormat::Bgra32:
            return AV_PIX_FMT_BGRA;
        case PixelFormat::Bgr24:
            return AV_PIX_FMT_BGR24;
        case PixelFormat::Rgb565:
            return AV_PIX_FMT_RGB565LE;
        case PixelFormat::Argb1555:
        case PixelFormat::Xrgb1555:
            return AV_PIX_FMT_RGB555LE;
        case PixelFormat::Rgba32:
            return AV_PIX_FMT_RGBA;
        case PixelFormat::Rgb24:
            return AV_PIX_FMT_RGB24;
        case PixelFormat::Yuy2:
            return AV_PIX_FMT_YUYV422;
        case PixelFormat::Yuv420:
            return AV_PIX_FMT_YUV420P;
        case PixelFormat::Yuv420Full:
            return AV_PIX_FMT_YUVJ420P;
        case PixelFormat::Nv12:
            return AV_PIX_FMT_NV12;
        default:
            return AV_PIX_FMT_NONE;
    }
}

namespace {

// The reverse: RGB555 has two of ours, so it has none.
PixelFormat PixelFormatFromFfmpeg(AVPixelFormat format) {
    for (int i = 0; i <= static_cast<int>(PixelFormat::Nv12); ++i) {
        const auto ours = static_cast<PixelFormat>(i);
        if (format != AV_PIX_FMT_RGB555LE && FfmpegPixelFormatOf(ours) == format) return ours;
    }
    return PixelFormat::None;
}

// The pixel shape that shows width x height at the display shape; square when a term would not fit a byte.
std::pair<int32_t, int32_t> PixelAspectFor(int32_t width, int32_t height, int32_t displayX, int32_t displayY) {
    int64_t x = int64_t{displayX} * height, y = int64_t{displayY} * width;
    const int64_t divisor = std::gcd(x, y);
    if (divisor > 0) {
        x /= divisor;
        y /= divisor;
    }
    if (x == y || x > 255 || y > 255) return {1, 1};
    return {int32_t(x), int32_t(y)};
}

// Muxers refuse a codec tag of another codec, so AVI gets the one that players look for.
uint32_t AviCodecTag(CodecId codec, VideoOutputType type) {
    switch (codec) {
        case CodecId::H263:
            return mmioFOURCC('H', '2', '6', '3');
        case CodecId::HuffYuv:
            return mmioFOURCC('H', 'F', 'Y', 'U');
        case CodecId::H264:
            return mmioFOURCC('H', '2', '6', '4');
        default:
            return type == VideoOutputType::Divx ? mmioFOURCC('D', 'I', 'V', 'X') : mmioFOURCC('X', 'V', 'I', 'D');
    }
}

}  // namespace

int32_t BytesPerEncoderSample(EncoderSampleFormat format) {
    switch (format) {
        case EncoderSampleFormat::Unsigned8:
            return 1;
        case EncoderSampleFormat::Signed32:
        case EncoderSampleFormat::Float:
            return 4;
        case EncoderSampleFormat::Signed16:
            break;
    }
    return 2;
}

void ConvertFloatSamples(std::span<const float> samples, EncoderSampleFormat format, uint8_t* target) {
    switch (format) {
        case EncoderSampleFormat::Unsigned8:
            FloatToUnsigned8(samples, target);
            break;
        case EncoderSampleFormat::Signed16:
            FloatToPcm16(samples, reinterpret_cast<int16_t*>(target));
            break;
        case EncoderSampleFormat::Signed32:
            for (const float sample : samples) {
                // Full scale, in double: a float cannot hold 2^31 - 1.
                const double scaled = std::round(std::clamp(double(sample), -1.0, 1.0) * 2147483647.0);
                const auto value = static_cast<int32_t>(scaled);
                std::memcpy(target, &value, sizeof value);
                target += sizeof value;
            }
            break;
        case EncoderSampleFormat::Float:
            std::memcpy(target, samples.data(), samples.size_bytes());
            break;
    }
}

struct FfmpegWriter::State {
    FfmpegCodecChoice choice;
    TaskContext* task = nullptr;
    FfmpegLibrary& library = FfmpegLibrary::Instance();
    WideString path;
    WideString temporaryPath;
    std::string container;
    bool globalHeader = false;
    OutputFileStream file;
    std::unique_ptr<FfmpegMuxer> muxer;
    std::mutex mutex;

    // The pictures.
    AVCodecContext* video = nullptr;
    AVFrame* picture = nullptr;   // Converted pictures, in the encoder's format.
    AVFrame* borrowed = nullptr;  // Describes a caller's picture that needs no conversion.
    AVPacket* packet = nullptr;
    SwsContext* scaler = nullptr;
    PixelFormat scalerFrom = PixelFormat::None;
    int32_t scalerWidth = 0, scalerHeight = 0;
    FfmpegPictureGeometry geometry;
    VideoFormat sinkFormat;
    int videoStream = -1;
    int64_t lastPts = INT64_MIN;
    int frameQuality = 0;  // Lambda of the quantiser that MPEG-4 part 2 takes from each picture; 0 for the others.
    bool firstFrameHandled = false;

    // The sound.
    std::unique_ptr<AudioEncoder> audio;
    int audioStream = -1;
    int32_t sampleRate = 0;
    int32_t channels = 0;
    int32_t audioKbps = 0;
    int32_t programFrameSamples = 0;  // Samples in a frame of the encoder program; 0 for the library's encoders.
    int64_t programSamples = 0;       // Samples handed to the encoder program.
    bool audioFlushed = false;

    bool headerWritten = false;
    bool failed = false;
    bool finished = false;
    bool succeeded = false;

    ~State() {
        Release();
        if (!succeeded && !temporaryPath.empty()) DeleteFileW(temporaryPath.c_str());
    }

    void Release() {
        audio.reset();
        muxer.reset();
        (void)library.CloseCodec(video);
        library.FreeFrame(picture);
        library.FreeFrame(borrowed);
        library.FreePacket(packet);
        library.FreeScaleContext(scaler);
        scaler = nullptr;
        (void)file.Close();
    }

    bool Cancelled() const { return task && task->IsCancelled(); }

    bool Usable() const { return library.IsLoaded() && muxer && !failed && !finished; }

    bool WritePacket(const EncodedPacket& encoded, int stream) {
        const std::scoped_lock lock(mutex);
        if (failed) return false;
        // A packet that did not reach the file fails the film: it would play with a gap, or not at all.
        failed = !muxer->WritePacket(encoded, stream);
        return !failed;
    }

    bool DrainVideo() {
        for (;;) {
            const int result = library.ReceivePacket(video, packet);
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return true;
            if (result < 0) return false;
            const std::optional<EncodedPacket> encoded = ToEncodedPacket(*packet, geometry.timeBase);
            library.UnrefPacket(packet);
            if (!encoded) return false;
            if (!encoded->data.empty() && !WritePacket(*encoded, videoStream)) return false;
        }
    }

    bool DrainAudio() {
        EncodedPacket encoded;
        while (audio->GetPacket(encoded)) {
            if (!WritePacket(encoded, audioStream)) return false;
        }
        return audio->IsWorking();
    }

    // Points `borrowed` at the caller's planes, or converts them into `picture`; the frame to encode.
    AVFrame* PictureOf(const RasterImage& image) {
        const AVPixelFormat from = FfmpegPixelFormatOf(image.Format());
        if (from == AV_PIX_FMT_NONE) return nullptr;
        const ConstPlane main = image.GetPlane(PlaneId::Main);
        const uint8_t* planes[4] = {main.Row(0), nullptr, nullptr, nullptr};
        int strides[4] = {int(main.stride), 0, 0, 0};
        if (image.Format() == PixelFormat::Yuv420 || image.Format() == PixelFormat::Yuv420Full) {
            const ConstPlane u = image.GetPlane(PlaneId::U), v = image.GetPlane(PlaneId::V);
            planes[1] = u.Row(0);
            planes[2] = v.Row(0);
            strides[1] = int(u.stride);
            strides[2] = int(v.stride);
        } else if (image.Format() == PixelFormat::Nv12) {
            const ConstPlane uv = image.GetPlane(PlaneId::U);
            planes[1] = uv.Row(0);
            strides[1] = int(uv.stride);
        }
        if (from == video->pix_fmt && image.Width() == video->width && image.Height() == video->height) {
            for (int i = 0; i < 4; ++i) {
                borrowed->data[i] = const_cast<uint8_t*>(planes[i]);
                borrowed->linesize[i] = strides[i];
            }
            borrowed->format = from;
            borrowed->width = video->width;
            borrowed->height = video->height;
            return borrowed;
        }
        if (!scaler || scalerFrom != image.Format() || scalerWidth != image.Width() || scalerHeight != image.Height()) {
            library.FreeScaleContext(scaler);
            scaler = library.ScaleContext(image.Width(), image.Height(), from, video->width, video->height,
                                          video->pix_fmt, SWS_FAST_BILINEAR);
            scalerFrom = image.Format();
            scalerWidth = image.Width();
            scalerHeight = image.Height();
            if (!scaler) return nullptr;
        }
        if (library.MakeFrameWritable(picture) < 0) return nullptr;
        if (library.Scale(scaler, planes, strides, image.Height(), picture->data, picture->linesize) != video->height)
            return nullptr;
        return picture;
    }

    // The scaler from Bgra32 pictures into the encoder's format, tried once on a blank picture.
    bool OpenConverter() {
        scaler = library.ScaleContext(video->width, video->height, AV_PIX_FMT_BGRA, video->width, video->height,
                                      video->pix_fmt, SWS_FAST_BILINEAR);
        if (!scaler) return false;
        scalerFrom = PixelFormat::Bgra32;
        scalerWidth = video->width;
        scalerHeight = video->height;
        const ImageInfo trial(PixelFormat::Bgra32, video->width, video->height);
        const std::vector<uint8_t> blank(size_t(trial.stride) * size_t(video->height), 0);
        const uint8_t* planes[4] = {blank.data(), nullptr, nullptr, nullptr};
        const int strides[4] = {int(trial.stride), 0, 0, 0};
        return library.Scale(scaler, planes, strides, video->height, picture->data, picture->linesize) == video->height;
    }

    bool EncodePicture(const RasterImage& image, int64_t timeMs) {
        const int64_t pts = RescaleTime(timeMs, {1, 1000}, geometry.timeBase);
        // Two frames in one tick of the encoder's clock: the later one waits for the next tick.
        if (pts == NoTime || pts <= lastPts) return true;
        AVFrame* frame = PictureOf(image);
        if (!frame) return false;
        frame->pts = pts;
        frame->quality = frameQuality;
        lastPts = pts;
        if (library.SendFrame(video, frame) < 0) return false;
        return DrainVideo();
    }

    bool EncodeVideoFrame(const VideoFrame& frame) {
        if (!Usable() || !headerWritten || !video || Cancelled()) return Fail();
        if (!frame.image.IsValid()) return Fail();
        // A film starts at 0: a first picture that comes later also stands at the start.
        if (!firstFrameHandled && frame.timeMs > 0 && !EncodePicture(frame.image, 0)) return Fail();
        firstFrameHandled = true;
        return EncodePicture(frame.image, frame.timeMs) || Fail();
    }

    bool EncodeAudio(std::span<const float> samples) {
        if (!Usable() || !headerWritten || !audio || audioFlushed || Cancelled()) return Fail();
        const auto frames = int32_t(samples.size() / channels);
        if (!audio->Encode(samples, frames) || !DrainAudio()) return Fail();
        programSamples += frames;
        return true;
    }

    bool FlushAudio() {
        if (!audio || audioFlushed) return !failed;
        audioFlushed = true;
        if (failed || !headerWritten) return false;
        // The encoder program's last frame is made whole with silence, as the library's encoders' are.
        if (programFrameSamples > 0) {
            const auto pad = int32_t(programFrameSamples - programSamples % programFrameSamples);
            const std::vector<float> silence(size_t(pad) * size_t(channels), 0.0f);
            if (!audio->Encode(silence, pad) || !DrainAudio()) return Fail();
        }
        return (audio->Flush() && DrainAudio()) || Fail();
    }

    bool Fail() {
        failed = true;
        return false;
    }

    bool Finish() {
        if (finished) return succeeded;
        bool ok = Usable() && headerWritten && !Cancelled();
        ok = FlushAudio() && ok;
        if (ok && video && firstFrameHandled) ok = library.SendFrame(video, nullptr) >= 0 && DrainVideo();
        ok = ok && !failed && !Cancelled();
        finished = true;
        if (ok) ok = muxer->Finish();
        muxer.reset();
        ok = file.Close() && ok;
        if (ok)
            ok = MoveFileExW(temporaryPath.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) !=
                 0;
        if (ok) temporaryPath.clear();
        succeeded = ok;
        failed = !ok;
        Release();
        if (!ok && !temporaryPath.empty()) {
            DeleteFileW(temporaryPath.c_str());
            temporaryPath.clear();
        }
        return ok;
    }
};

namespace {

class FfmpegFrameSink final : public FrameSink {
public:
    FfmpegFrameSink(std::shared_ptr<FfmpegWriter::State> state, const VideoFormat& format)
        : FrameSink(format), state_(std::move(state)) {}

    bool WriteFrame(const VideoFrame& frame) override {
        if (IsFailed()) return false;
        if (!state_->EncodeVideoFrame(frame)) {
            SetStatus(FrameStatus::Failed);
            return false;
        }
        lastTimeMs_ = frame.timeMs;
        return true;
    }
    bool Finish() override { return state_->Finish() && !IsFailed(); }

private:
    std::shared_ptr<FfmpegWriter::State> state_;
};

class FfmpegSoundWriter final : public SoundWriter {
public:
    FfmpegSoundWriter(std::shared_ptr<FfmpegWriter::State> state, int sampleRate, int channels)
        : SoundWriter(sampleRate, channels), state_(std::move(state)) {}

protected:
    bool Store(std::span<const float> samples) override { return state_->EncodeAudio(samples); }
    bool Complete() override { return state_->FlushAudio(); }

private:
    std::shared_ptr<FfmpegWriter::State> state_;
};

}  // namespace

FfmpegWriter::FfmpegWriter(const FfmpegCodecChoice& choice, TaskContext* task) : state_(std::make_shared<State>()) {
    state_->choice = choice;
    state_->task = task;
}

FfmpegWriter::~FfmpegWriter() = default;

bool FfmpegWriter::OpenFormat(const WideString& path) {
    State& s = *state_;
    if (!s.library.IsLoaded() || s.choice.video == CodecId::None || s.muxer || s.finished || path.empty() ||
        path.size() > MAX_PATH - 1)
        return false;
    const FfmpegCodecChoice& choice = s.choice;
    const bool playerProfile = choice.type == VideoOutputType::Divx || choice.type == VideoOutputType::Xvid;
    // DivX and Xvid are AVI files by another name.
    const ByteString name = playerProfile ? ByteString(".avi") : WideToAnsi(path);
    const char* shortName = choice.psp                            ? "psp"
                            : choice.ipod                         ? "ipod"
                            : choice.video == CodecId::Mpeg1Video ? "mpeg"
                            : choice.video == CodecId::Mpeg2Video ? "dvd"
                                                                  : nullptr;
    const AVOutputFormat* format = s.library.GuessFormat(shortName, name.c_str());
    if (!format || !format->name) return false;
    s.container = format->name;
    s.globalHeader = (format->flags & AVFMT_GLOBALHEADER) != 0;
    s.path = path;
    s.temporaryPath = TemporaryPathBeside(path);
    if (s.temporaryPath.empty() || !s.file.Create(s.temporaryPath)) {
        s.temporaryPath.clear();
        return false;
    }
    s.muxer = std::make_unique<FfmpegMuxer>(s.file, s.container.c_str(), s.temporaryPath);
    // Only an MPEG-4 part 2 film has its index moved to the front, where a player that streams it finds it first.
    s.muxer->SetFastStart(s.container.starts_with("mp4") && choice.video == CodecId::Mpeg4);
    // These containers' readers expect the two streams ordered by time; the others take the packets as they come.
    s.muxer->SetInterleaved(s.container == "swf" || s.container == "flv" || s.container == "avi" ||
                            choice.video == CodecId::Dv);
    // Our encoders stamp their sound themselves, one frame after the other.
    s.muxer->SetAudioTimesKept(true);
    return true;
}

namespace {

// The codec number of the first RealVideo, which has no encoder of its own here but may be named in settings.
constexpr int32_t RealVideo1 = 6;

}  // namespace

FrameSinkRef FfmpegWriter::AddVideoStream(const VideoFormat& format) {
    State& s = *state_;
    const std::optional<int> id = s.library.FfmpegCodecId(s.choice.video);
    if (!s.Usable() || s.video || s.headerWritten || !id || !format.image.IsComplete()) return FrameSinkRef();
    const AVCodec* codec = s.library.FindEncoder(*id);
    if (!codec) return FrameSinkRef();

    const FfmpegCodecChoice& choice = s.choice;
    const bool playerProfile = choice.type == VideoOutputType::Divx || choice.type == VideoOutputType::Xvid;
    // The bit rates for a quality level follow from the pictures as they come, before any size is forced on them.
    int32_t videoKbps = choice.videoKbps, maxKbps = choice.maxKbps;
    if (choice.bitRateFromQuality && int32_t(choice.video) >= 5 && int32_t(choice.video) <= 141) {
        if (const std::optional<StreamBitRate> rate =
                BitRateFromQuality(choice.video, uint32_t(format.image.width) * uint32_t(format.image.height),
                                   format.frameRate > 0 ? format.frameRate : 30.0, choice.quality)) {
            videoKbps = rate->kbps;
            maxKbps = rate->maxKbps;
        }
    }
    VideoFormat source = format;
    if (choice.frameRate > 0) source.frameRate = choice.frameRate;
    if (choice.video == CodecId::Dv) {
        // DV has two pictures: PAL and NTSC, each of its size and rate, shown at 4:3 or 16:9.
        const int32_t height = choice.pal ? 576 : 480;
        source.image = ImageInfo(format.image.format, 720, height);
        const auto [x, y] = PixelAspectFor(720, height, choice.wide ? 16 : 4, choice.wide ? 9 : 3);
        source.image.SetAspectRatio(x, y);
        source.frameRate = choice.pal ? 25.0 : 30000.0 / 1001.0;
    }
    int32_t forcedWidth = choice.video != CodecId::Dv ? choice.forcedWidth : 0;
    int32_t forcedHeight = choice.video != CodecId::Dv ? choice.forcedHeight : 0;
    if (choice.psp) {
        // The console plays one picture: 320 x 240 at 29.97, square-pixelled.
        forcedWidth = 320;
        forcedHeight = 240;
        source.frameRate = 30000.0 / 1001.0;
    }
    s.geometry = FfmpegGeometryFor(source, choice.video, s.container.c_str(), forcedWidth, forcedHeight);
    double sourceRate = FfmpegFrameRateFor(source.frameRate > 0 ? source.frameRate : 30.0, choice.video);
    if (playerProfile && choice.preset) FitToPreset(*choice.preset, s.geometry.width, s.geometry.height, sourceRate);
    std::vector<Rational> rates;
    for (const AVRational* r = codec->supported_framerates; r && (r->num || r->den); ++r)
        rates.push_back({r->num, r->den});
    s.geometry.timeBase = FfmpegTimeBaseFor(sourceRate, choice.video, rates);
    const double frameRate = double(s.geometry.timeBase.den) / s.geometry.timeBase.num;

    AVCodecContext* c = s.video = s.library.AllocCodecContext(codec);
    s.picture = s.library.AllocFrame();
    s.borrowed = s.library.AllocFrame();
    s.packet = s.library.AllocPacket();
    if (!c || !s.picture || !s.borrowed || !s.packet) return FrameSinkRef();
    c->codec_type = AVMEDIA_TYPE_VIDEO;
    c->thread_count = choice.threads == 1 ? 1 : s.library.EncoderThreadCount(choice.video);
    c->width = s.geometry.width;
    c->height = s.geometry.height;
    c->sample_aspect_ratio = {s.geometry.aspectX, s.geometry.aspectY};
    c->time_base = {s.geometry.timeBase.num, s.geometry.timeBase.den};
    c->framerate = {s.geometry.timeBase.den, s.geometry.timeBase.num};
    // RealVideo makes every picture a key picture.
    c->gop_size = choice.video == CodecId::Mpeg4                                         ? 300
                  : int32_t(choice.video) == RealVideo1 || choice.video == CodecId::Rv20 ? 1
                                                                                         : 12;
    if (choice.video == CodecId::Mpeg2Video) c->max_b_frames = 2;
    if (choice.video == CodecId::Mpeg1Video) c->mb_decision = FF_MB_DECISION_RD;
    if (playerProfile) c->profile = FF_PROFILE_MPEG4_ADVANCED_SIMPLE;

    AVDictionary* options = nullptr;
    s.frameQuality = 0;
    if (choice.qualityMode) {
        if (choice.video == CodecId::Vp8 || choice.video == CodecId::Vp9) {
            c->qmin = 0;
            c->qmax = 63;
            c->bit_rate = choice.video == CodecId::Vp8 ? int64_t{maxKbps} * 1000 : 0;
        } else {
            c->flags |= AV_CODEC_FLAG_QSCALE;
            c->global_quality = choice.quality * FF_QP2LAMBDA;
            // MPEG-4 part 2 takes its quantiser from each picture. The H.264 encoder ignores a fixed quality: it
            // takes the same value as its rate factor.
            if (choice.video == CodecId::Mpeg4) s.frameQuality = c->global_quality;
            if (choice.video == CodecId::H264)
                s.library.DictSet(&options, "crf", std::to_string(c->global_quality / FF_QP2LAMBDA).c_str());
        }
    } else {
        c->bit_rate = int64_t{videoKbps} * 1000;
        const int64_t maximum = maxKbps < videoKbps ? 2 * c->bit_rate : int64_t{maxKbps} * 1000;
        c->rc_min_rate = 0;
        c->rc_max_rate = maximum;
        if (playerProfile && choice.preset) {
            c->rc_buffer_size = choice.preset->bufferKbits * 1000;
            // No more in a second than the player's buffer takes in one tick.
            c->bit_rate = std::min<int64_t>(
                c->bit_rate, int64_t(c->rc_buffer_size) * s.geometry.timeBase.den / s.geometry.timeBase.num);
            c->rc_initial_buffer_occupancy = c->rc_buffer_size * 3 / 4;
        } else {
            // The buffer starts three quarters full of seven tenths of a second, and holds at least one picture.
            c->rc_buffer_size = int(c->bit_rate * 7 / 10);
            c->rc_initial_buffer_occupancy = c->rc_buffer_size * 3 / 4;
            c->rc_buffer_size = std::max(c->rc_buffer_size, int(c->bit_rate / frameRate));
        }
        // A player's profile holds the tolerance to its maximum; others allow at least one picture's share.
        c->bit_rate_tolerance =
            int(playerProfile ? maximum : std::max<int64_t>(maximum, int64_t(c->bit_rate / frameRate)));
        if (choice.video == CodecId::HuffYuv) c->rc_buffer_size = c->width * c->height * 4;
    }

    // The encoder's own format, or that of the pictures where it takes it.
    const AVPixelFormat wanted = FfmpegPixelFormatOf(format.image.format);
    c->pix_fmt = codec->pix_fmts ? codec->pix_fmts[0] : AV_PIX_FMT_YUV420P;
    const bool ownFormat = choice.video == CodecId::Mpeg2Video || choice.video == CodecId::Dv;
    for (const AVPixelFormat* f = codec->pix_fmts; f && *f != AV_PIX_FMT_NONE; ++f) {
        if (*f == wanted && !ownFormat) c->pix_fmt = wanted;
    }
    return OpenVideoEncoder(*codec, options, format);
}

FrameSinkRef FfmpegWriter::OpenVideoEncoder(const AVCodec& codec, AVDictionary* options, const VideoFormat& format) {
    State& s = *state_;
    const FfmpegCodecChoice& choice = s.choice;
    AVCodecContext* c = s.video;
    const double frameRate = double(s.geometry.timeBase.den) / s.geometry.timeBase.num;
    if (s.globalHeader) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (choice.video == CodecId::Vp8 || choice.video == CodecId::Vp9) {
        s.library.DictSet(&options, "quality", "good");
        s.library.DictSet(&options, "cpu-used", "1");
        // VP8 keeps its quantisers at 4 and above unless told otherwise, and refuses a level to aim at below them.
        if (choice.qualityMode || choice.video == CodecId::Vp9 || choice.quality >= 4)
            s.library.DictSet(&options, "crf", std::to_string(choice.quality).c_str());
    }
    const int opened = s.library.OpenCodec(c, &codec, &options);
    s.library.DictFree(&options);
    if (opened < 0) return FrameSinkRef();

    s.picture->format = c->pix_fmt;
    s.picture->width = c->width;
    s.picture->height = c->height;
    if (s.library.AllocFrameBuffer(s.picture) < 0) return FrameSinkRef();

    // Pictures come in the encoder's format where ours has it, else as Bgra32, which the sink converts.
    const AVPixelFormat source = FfmpegPixelFormatOf(format.image.format);
    if (source == AV_PIX_FMT_NONE) return FrameSinkRef();
    VideoFormat sinkFormat = format;
    PixelFormat pixels = source == c->pix_fmt ? format.image.format : PixelFormatFromFfmpeg(c->pix_fmt);
    if (pixels == PixelFormat::None) {
        pixels = PixelFormat::Bgra32;
        if (!s.OpenConverter()) return FrameSinkRef();
    }
    sinkFormat.image = ImageInfo(pixels, c->width, c->height);
    sinkFormat.image.SetAspectRatio(s.geometry.aspectX, s.geometry.aspectY);
    sinkFormat.frameRate = frameRate;
    s.sinkFormat = sinkFormat;

    const ByteSpan config(c->extradata, size_t(std::max(c->extradata_size, 0)));
    FfmpegVideoStreamDetails details;
    details.generateTimes = true;
    details.pixelFormat = c->pix_fmt;
    details.timeBase = s.geometry.timeBase;
    if (s.container == "avi") details.codecTag = AviCodecTag(choice.video, choice.type);
    s.videoStream = s.muxer->AddVideoStream(sinkFormat, choice.video, config, details);
    if (s.videoStream < 0) return FrameSinkRef();
    return FrameSinkRef(new FfmpegFrameSink(state_, sinkFormat));
}

SoundWriterRef FfmpegWriter::AddAudioStream(int32_t sampleRate, int32_t channels) {
    State& s = *state_;
    const FfmpegCodecChoice& choice = s.choice;
    if (!s.Usable() || s.audio || s.headerWritten || sampleRate <= 0 || channels <= 0) return nullptr;
    if (choice.audio == CodecId::Mp3 && s.container == "flv") {
        // Flash video stores MP3 at 11, 22 or 44 kHz.
        sampleRate = sampleRate <= 11025 ? 11025 : sampleRate <= 22050 ? 22050 : 44100;
    }
    int32_t kbps = choice.audioKbps;
    // MP3 at the lower rates has no frames above 160 kbit/s.
    if (choice.audio == CodecId::Mp3 && kbps > 160 && sampleRate <= 24000) kbps = 160;
    int32_t rate = choice.sampleRate > 0 ? choice.sampleRate : sampleRate;
    if (choice.audio == CodecId::Aac) rate = NearestAacSampleRate(rate);
    int32_t count = channels;
    if (choice.maxChannels > 0) count = std::min(count, choice.maxChannels);
    if (choice.channels > 0) count = choice.channels;
    int64_t bitsPerSecond = int64_t{kbps} * 1000;
    switch (choice.audio) {
        case CodecId::AmrNb:
            // Speech at one of its modes, which the settings name in bit/s.
            rate = 8000;
            count = 1;
            bitsPerSecond = kbps;
            break;
        case CodecId::Mp2:
            if (count == 1) bitsPerSecond = std::min<int64_t>(bitsPerSecond, 192000);
            break;
        case CodecId::Mp3:
            count = std::min(count, 2);
            if (s.container == "swf") {
                // Flash animations play MP3 at 22 or 44 kHz, at no less than these rates.
                const bool high = rate > 22050;
                rate = high ? 44100 : 22050;
                const int64_t least = high ? (count == 1 ? 64000 : 112000) : (count == 1 ? 32000 : 48000);
                bitsPerSecond = std::max(bitsPerSecond, least);
            }
            break;
        case CodecId::Aac:
            bitsPerSecond = std::min<int64_t>(bitsPerSecond, int64_t(double(count) * rate * 4.5));
            break;
        case CodecId::Vorbis:
            count = 2;
            break;
        default:
            break;
    }
    // The configured rate is for stereo; an AMR mode is the rate of its one channel.
    const int64_t streamBits = choice.audio == CodecId::AmrNb ? bitsPerSecond : bitsPerSecond / 2 * count;
    // AMV interleaves one block of sound with each picture: the encoder's frames are a picture's share of the sound.
    Rational audioTimeBase{1, rate};
    int32_t blockSamples = 0;
    if (choice.audio == CodecId::AdpcmImaAmv) {
        if (!s.video) return nullptr;
        const Rational& frame = s.geometry.timeBase;
        const int64_t microseconds = RescaleTime(1'000'000, {frame.num, frame.den}, {1, 1});
        blockSamples = int32_t(RescaleTime(rate, {int32_t(microseconds), 1'000'000}, {1, 1}));
        audioTimeBase = frame;
    }
    const int32_t streamKbps = int32_t(streamBits / 1000);

    int32_t frameSamples = 0;
    // An encoder program's configuration goes to a container that keeps one; its frames carry their own otherwise.
    bool program = true;
    if (choice.audio == CodecId::Aac) {
        // The encoder program first; the library's own encoder when the program cannot run.
        s.audio = MakeAacAudioEncoder(count, rate, int32_t(bitsPerSecond / 1000), s.globalHeader, s.task,
                                      PacketTiming::Frames);
        frameSamples = 1024;
        if (!s.audio->IsWorking()) s.audio.reset();
    }
    if (!s.audio) {
        const std::optional<int> id = s.library.FfmpegCodecId(choice.audio);
        const AVCodec* codec = id ? s.library.FindEncoder(*id) : nullptr;
        if (codec) {
            auto encoder =
                MakeFfmpegAudioEncoder(s.library, *codec, rate, count, streamBits, s.globalHeader, blockSamples,
                                       choice.audioQuality, choice.audio == CodecId::AdpcmImaAmv, frameSamples);
            if (!encoder->IsWorking()) return nullptr;
            s.audio = std::move(encoder);
            program = false;
        } else {
            // Speech and MP3 go to their encoder programs when the library has no encoder for them.
            s.audio = MakeProgramAudioEncoder(choice.audio, count, rate, bitsPerSecond, s.task);
            if (!s.audio || !s.audio->IsWorking()) {
                s.audio.reset();
                return nullptr;
            }
            frameSamples = AudioFrameSamples(choice.audio, rate);
        }
    }
    const ByteBuffer config = program && !s.globalHeader ? ByteBuffer() : s.audio->CodecConfig();
    // AMV's muxer checks its blocks against the pictures' clock only when it is not told their size.
    s.audioStream = s.muxer->AddAudioStream(choice.audio, rate, count, streamKbps * 1000,
                                            blockSamples ? 0 : frameSamples, config, audioTimeBase);
    if (s.audioStream < 0) {
        s.audio.reset();
        return nullptr;
    }
    s.sampleRate = rate;
    s.channels = count;
    s.audioKbps = streamKbps;
    s.programFrameSamples = program ? frameSamples : 0;
    return std::make_shared<FfmpegSoundWriter>(state_, rate, count);
}

bool FfmpegWriter::WriteHeader() {
    State& s = *state_;
    if (!s.Usable() || s.headerWritten || s.videoStream < 0) return false;
    if (!s.muxer->Begin()) return s.Fail();
    s.headerWritten = true;
    return true;
}

bool FfmpegWriter::Finish() {
    return state_->Finish();
}

const char* FfmpegWriter::ContainerName() const {
    return state_->container.c_str();
}

const FfmpegPictureGeometry& FfmpegWriter::Geometry() const {
    return state_->geometry;
}

int32_t FfmpegWriter::SampleRate() const {
    return state_->sampleRate;
}

int32_t FfmpegWriter::Channels() const {
    return state_->channels;
}

int64_t FfmpegWriter::VideoBitRate() const {
    return state_->video ? state_->video->bit_rate : 0;
}

int32_t FfmpegWriter::AudioKbps() const {
    return state_->audioKbps;
}

}  // namespace vesk
