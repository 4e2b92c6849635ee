/*
 * Turns pictures and sound into a finished film: frames and samples go through an encoder, its
 * packets go to a muxer, and the muxer writes a temporary file that takes the target's place only
 * when Finish succeeds. The constructor picks the muxer from the container and codecs. Streams are
 * added next, video before audio where the audio setup depends on it, and the first Begin or write
 * starts the muxer, after which no audio stream is accepted. A failure is kept in failed_ and
 * refuses later writes. Abandon, which the destructor also runs, deletes the temporary files whose
 * paths are still held.
 */
#include "vesk/video/encode_session.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <new>
#include <vector>

#include "vesk/core/settings.h"
#include "vesk/image/image_conversion.h"
#include "vesk/video/avi_writer.h"
#include "vesk/video/ffmpeg_library.h"
#include "vesk/video/ffmpeg_muxer.h"
#include "vesk/video/media_foundation.h"
#include "vesk/video/mp4_writer.h"
#include "vesk/video/ts_writer.h"
#include "vesk/video/video_stages.h"

namespace vesk {

namespace {

bool IsAacOrMp3(CodecId codec) {
    return codec == CodecId::Aac || codec == CodecId::Mp3;
}

// A dot counts as the start of an extension only after the last slash, so a dotted folder name is
// left alone: "D:\a.b\film" becomes "D:\a.b\film.clpi", and "film.m2ts" becomes "film.clpi".
WideString ClipInformationPath(const WideString& path) {
    const size_t slash = path.find_last_of(L"\\/");
    const size_t dot = path.find_last_of(L'.');
    const size_t stem = dot != WideString::npos && (slash == WideString::npos || dot > slash) ? dot : path.size();
    return path.substr(0, stem) + L".clpi";
}

int32_t Processors() {
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    return static_cast<int32_t>(std::max<DWORD>(info.dwNumberOfProcessors, 1));
}

}  // namespace

// Returns None for a combination that cannot be written, and the constructor then creates no file.
// MP4 and MOV go to the MP4 writer only with H.264 and AAC or MP3; other audio beside H.264 breaks
// out of the switch and is decided by the last line, together with the containers the switch does
// not name.
MuxerKind EncodeSession::ChooseMuxer(const SessionCodecs& codecs) {
    const bool h264 = codecs.video == CodecId::H264;
    switch (codecs.type) {
        case VideoOutputType::Avi:
            return h264 ? MuxerKind::Avi : MuxerKind::None;
        case VideoOutputType::M2ts:
            return codecs.bluray && h264 && codecs.audio == CodecId::PcmBluray ? MuxerKind::TransportStream
                                                                               : MuxerKind::None;
        case VideoOutputType::Mp4:
        case VideoOutputType::Mov:
            if (h264 && IsAacOrMp3(codecs.audio)) return MuxerKind::Mp4;
            break;
        case VideoOutputType::Wmv:
            // Windows Media through the system's encoders, in FFmpeg's ASF muxer.
            return MuxerKind::Ffmpeg;
        default:
            break;
    }
    return h264 && FfmpegFormatName(codecs) ? MuxerKind::Ffmpeg : MuxerKind::None;
}

// Must follow ChooseMuxer: a container moved to or from the MP4 or AVI writers there changes the
// answer here. AVI counts as our own when either the pipeline flag is set or the video is H.264,
// and whatever is neither our MP4 nor our AVI returns true.
bool EncodeSession::NeedsFfmpegComponent(const SessionCodecs& codecs) {
    const bool ownMp4 = (codecs.type == VideoOutputType::Mp4 || codecs.type == VideoOutputType::Mov) &&
                        ChooseMuxer(codecs) == MuxerKind::Mp4;
    const bool ownAvi =
        codecs.type == VideoOutputType::Avi && (codecs.aviPipelineH264 || codecs.video == CodecId::H264);
    return !ownMp4 && !ownAvi;
}

// A null name does double duty: it tells ChooseMuxer that FFmpeg cannot take the film, and
// MakeMuxer relies on a name being there once the kind is Ffmpeg. For MP4, psp wins over ipod when
// both are set, and these two give a name whatever the video codec.
const char* EncodeSession::FfmpegFormatName(const SessionCodecs& codecs) {
    const bool h264 = codecs.video == CodecId::H264;
    switch (codecs.type) {
        case VideoOutputType::Wmv:
            return "asf";
        case VideoOutputType::Mp4:
            return codecs.psp ? "psp" : codecs.ipod ? "ipod" : h264 ? "mp4" : nullptr;
        case VideoOutputType::M4v:
            return "ipod";
        case VideoOutputType::Mov:
            return "mov";
        case VideoOutputType::Flv:
            return h264 ? "flv" : nullptr;
        case VideoOutputType::Mkv:
            return h264 ? "matroska" : nullptr;
        default:
            return nullptr;
    }
}

int32_t EncodeSession::EncoderThreads(bool multithreading, int32_t width, int32_t height, int32_t processors) {
    if (!multithreading) return 1;
    // The product is taken in 64 bits so that large sides cannot overflow. 3840 x 2160 is
    // 8,294,400, just over the limit, so 16 processors give 8 threads; a single processor halves
    // to 0, which the last line lifts back to 1.
    if (int64_t{width} * height > 8'294'399) processors /= 2;
    return std::max(processors, 1);
}

// The setting is stated for two channels, so it is halved and multiplied: 192 kbps with 6 channels
// gives 576. The halving is a whole-number division, so a setting of 1 gives 0, which AddAudio
// refuses. AAC is held to 4.5 bits per sample and channel: 128 kbps asked for at 11,025 Hz stereo
// comes to 99, because 2 x 11,025 x 4.5 is only 99,225 bits a second.
int32_t EncodeSession::AudioBitRate(CodecId codec, int32_t stereoKbps, int32_t sampleRate, int32_t channels) {
    uint32_t kbps = uint32_t(stereoKbps) / 2 * uint32_t(channels);
    if (codec == CodecId::Aac && double(channels) * sampleRate * 4.5 < double(kbps) * 1000) {
        kbps = static_cast<uint32_t>(double(channels) * sampleRate * 0.0045);
    }
    return static_cast<int32_t>(kbps);
}

EncodeSession::EncodeSession(const SessionCodecs& codecs, WideString path, TaskContext* task)
    : codecs_(codecs), path_(std::move(path)), task_(task), kind_(ChooseMuxer(codecs)) {
    if (kind_ == MuxerKind::None) return;
    // The output is built under a temporary name, so an existing film at path_ stays whole until
    // PutInPlace. The name is cleared if the file could not be created, which keeps Abandon from
    // deleting a file that this session did not make.
    temporaryPath_ = TemporaryPathBeside(path_);
    if (temporaryPath_.empty() || !file_.Create(temporaryPath_)) {
        temporaryPath_.clear();
        return;
    }
    // A muxer that finds no room leaves the kind as chosen and no muxer, which refuses both streams.
    try {
        muxer_ = MakeMuxer();
    } catch (const std::bad_alloc&) {
        ReportAllocationFailure();
        muxer_.reset();
    }
}

// Null is a normal answer for a transport stream, whose writer AddVideo makes later; for the other
// kinds AddVideo and AddAudio take a null muxer as a refusal.
std::unique_ptr<Muxer> EncodeSession::MakeMuxer() {
    switch (kind_) {
        case MuxerKind::Avi:
            return std::make_unique<AviWriter>(file_);
        case MuxerKind::Mp4: {
            Mp4Codecs described;
            described.video = VideoCodec::H264;
            described.audio = codecs_.audio == CodecId::Mp3 ? AudioCodec::Mp3 : AudioCodec::Aac;
            // The rate stays the encoder's, which the AAC encoder may have moved to one of its own.
            described.audioKbps = codecs_.audioKbps;
            if (codecs_.type == VideoOutputType::Mov) return std::make_unique<MovWriter>(file_, described);
            return std::make_unique<Mp4Writer>(file_, described);
        }
        case MuxerKind::Ffmpeg:
            return std::make_unique<FfmpegMuxer>(file_, FfmpegFormatName(codecs_), temporaryPath_);
        case MuxerKind::TransportStream:  // Made with the video stream, whose rate it needs.
        case MuxerKind::None:
            break;
    }
    return nullptr;
}

// Returns the stream's index, or a negative code on failure. video_ is set only once everything
// has worked, so a failed call leaves no encoder behind, and a second call after a success is
// refused.
int EncodeSession::AddVideo(const VideoFormat& format) {
    if (!file_.IsOpen() || (!muxer_ && kind_ != MuxerKind::TransportStream) || video_ || format.image.width <= 0 ||
        format.image.height <= 0)
        return StreamFailed;
    // An odd side is made even below; the threads go by the size the film was asked for.
    encoderThreads_ = EncoderThreads(codecs_.multithreading, format.image.width, format.image.height, Processors());
    format_ = format;
    ImageInfo& image = format_.image;
    // Yuv420 holds one chroma sample for each 2 x 2 block of pixels, so both sides must be even:
    // 853 x 479 becomes 854 x 480. The new ImageInfo replaces the whole description, which is why
    // the aspect is copied back from the caller's format.
    image = ImageInfo(PixelFormat::Yuv420, image.width + image.width % 2, image.height + image.height % 2);
    image.aspectX = format.image.aspectX;
    image.aspectY = format.image.aspectY;

    if (codecs_.type == VideoOutputType::Wmv) return AddWindowsMediaVideo();

    H264EncoderOptions options;
    options.threads = encoderThreads_;
    EncodingQuality quality = codecs_.videoQuality;
    switch (kind_) {
        case MuxerKind::Avi:
            // AVI numbers its chunks in presentation order: no B-frames, the parameter sets in the stream.
            options.profile = 66;
            break;
        case MuxerKind::Mp4:
            options.profile = codecs_.ipod && codecs_.type == VideoOutputType::Mp4 ? 66 : 77;
            options.globalHeaders = codecs_.globalHeaders;
            WriteSettingString(L"Software", L"RunningEncoder", L"");
            break;
        case MuxerKind::Ffmpeg:
            options.profile = codecs_.ipod && codecs_.type == VideoOutputType::Mp4 ? 66 : 77;
            options.globalHeaders = codecs_.globalHeaders;
            WriteSettingString(L"Software", L"RunningEncoder", L"");
            break;
        case MuxerKind::TransportStream:
            options.profile = 77;
            options.bluray = true;
            options.delimiters = true;
            break;
        case MuxerKind::None:
            return StreamFailed;
    }
    auto encoder = std::make_unique<H264ProcessEncoder>(image, quality, options, task_);
    // A missing encoder gets a code of its own for MP4 and FFmpeg films, so that the caller can
    // tell it from other refusals; AVI and transport streams report the general failure.
    if (!encoder->IsWorking())
        return kind_ == MuxerKind::Mp4 || kind_ == MuxerKind::Ffmpeg ? EncoderMissing : StreamFailed;

    switch (kind_) {
        case MuxerKind::Avi: {
            BITMAPINFOHEADER header{};
            header.biSize = sizeof header;
            header.biWidth = image.width;
            header.biHeight = image.height;
            header.biPlanes = 1;
            // Planar 4:2:0 averages 12 bits a pixel: 8 of luma and 4 for the two quarter-size
            // chroma planes.
            header.biBitCount = 12;
            // The first letter sits in the lowest byte, so the little-endian value reads "H264" in
            // the file.
            header.biCompression = uint32_t{'H'} | uint32_t{'2'} << 8 | uint32_t{'6'} << 16 | uint32_t{'4'} << 24;
            header.biSizeImage = H264ProcessEncoder::FrameBytes(image);
            videoStream_ = static_cast<AviWriter&>(*muxer_).AddVideoStream(header, format_.frameRate);
            break;
        }
        case MuxerKind::Mp4: {
            auto& writer = static_cast<Mp4Writer&>(*muxer_);
            videoStream_ = writer.AddVideoTrack(format_);
            if (videoStream_ >= 0 && options.globalHeaders) writer.SetVideoCodecConfig(encoder->StreamHeaders());
            break;
        }
        case MuxerKind::Ffmpeg:
            // Where the container keeps no header for them, the parameter sets stay in the stream.
            videoStream_ = static_cast<FfmpegMuxer&>(*muxer_).AddVideoStream(
                format_, CodecId::H264, options.globalHeaders ? encoder->StreamHeaders() : ByteSpan());
            break;
        case MuxerKind::TransportStream:
            // The clip information, like its stream, is written under a name of its own and put in place with it.
            temporaryClipPath_ = TemporaryPathBeside(ClipInformationPath(path_));
            if (temporaryClipPath_.empty()) return StreamFailed;
            try {
                // From here on muxer_ is set, which is what lets AddAudio accept a stream; for
                // this kind, audio added before video is refused.
                muxer_ = std::make_unique<TsWriter>(file_, path_, format_.frameRate, codecs_.wide, codecs_.startMs,
                                                    temporaryClipPath_);
            } catch (const std::bad_alloc&) {
                ReportAllocationFailure();
                return StreamFailed;
            }
            videoStream_ = TsWriter::VideoStream;
            break;
        case MuxerKind::None:
            break;
    }
    if (videoStream_ < 0) return StreamFailed;
    video_ = std::move(encoder);
    CountOpenStream();
    return videoStream_;
}

// The settings win over the source's rate and channel count. With no fixed count, the source's own
// is used, capped by maxChannels: 6 channels with a cap of 2 give 2. The header may already be
// written once begun_ is set, so no stream is added after that.
int EncodeSession::AddAudio(int32_t sampleRate, int32_t channels) {
    if (!muxer_ || audio_ || begun_) return StreamFailed;
    int32_t rate = codecs_.sampleRate > 0 ? codecs_.sampleRate : sampleRate;
    int32_t count = codecs_.channels != 0 ? codecs_.channels : channels;
    if (codecs_.channels == 0 && codecs_.maxChannels != 0) count = std::min(count, codecs_.maxChannels);
    if (rate <= 0 || count <= 0) return StreamFailed;

    if (codecs_.type == VideoOutputType::Wmv) {
        audioStream_ = AddWindowsMediaAudio(rate, count);
        if (audioStream_ < 0) return StreamFailed;
    } else if (kind_ == MuxerKind::TransportStream) {
        auto lpcm = std::make_unique<LpcmAudioEncoder>();
        if (!lpcm->Configure(rate, count)) return StreamFailed;
        audio_ = std::move(lpcm);
        audioStream_ = TsWriter::AudioStream;
    } else {
        // Our encoders make MP3 or AAC; a film that asks for another codec gets AAC, and its stream says so.
        const CodecId codec = kind_ == MuxerKind::Avi || codecs_.audio == CodecId::Mp3 ? CodecId::Mp3 : CodecId::Aac;
        // Channels and rate are settled before AudioBitRate is called, since its result depends on
        // both, and before the encoder and the track are made, so that all of them agree.
        if (codec == CodecId::Aac) {
            if (count > 6) count = 6;
            rate = NearestAacSampleRate(rate);
        }
        const int32_t kbps = AudioBitRate(codec, codecs_.audioKbps, rate, count);
        if (kbps <= 0) return StreamFailed;
        // AVI and MP4 keep the AAC configuration in their header, so the frames come raw.
        std::unique_ptr<AudioEncoder> encoder = codec == CodecId::Mp3
                                                    ? MakeMp3AudioEncoder(count, rate, kbps, task_)
                                                    : MakeAacAudioEncoder(count, rate, kbps, true, task_);
        if (!encoder->IsWorking()) return StreamFailed;
        if (kind_ == MuxerKind::Avi) {
            // The sound is to start with the pictures, not after what decoding puts before it.
            const int32_t delay = encoder->DelaySamples();
            auto& writer = static_cast<AviWriter&>(*muxer_);
            audioStream_ = writer.AddAudioStream(Mp3WaveFormat(rate, count, kbps));
            // AVI has no room for a negative start: the pictures start whole frames later, and so much silence
            // comes first that the sound starts with them.
            if (delay > 0 && video_ && format_.frameRate > 0) {
                const double frameSamples = rate / format_.frameRate;
                const auto frames = static_cast<uint32_t>(std::ceil(delay / frameSamples));
                writer.SetVideoStart(frames);
                leadingSilence_ = std::max<int64_t>(std::llround(frames * frameSamples) - delay, 0);
            }
        } else if (kind_ == MuxerKind::Ffmpeg) {
            const int32_t frameSamples = AudioFrameSamples(codec, rate);
            // The stream states the rate of the settings; the encoder's own may be scaled to the channels.
            audioStream_ = static_cast<FfmpegMuxer&>(*muxer_).AddAudioStream(
                codec, rate, count, codecs_.audioKbps * 1000, frameSamples, encoder->CodecConfig());
        } else {
            auto& writer = static_cast<Mp4Writer&>(*muxer_);
            audioStream_ = writer.AddAudioTrack(rate);
            if (audioStream_ >= 0 && codec == CodecId::Aac) writer.SetAudioCodecConfig(encoder->CodecConfig());
        }
        if (audioStream_ < 0) return StreamFailed;
        audio_ = std::move(encoder);
        audioKbps_ = kbps;
    }
    // Kept as adjusted, not as asked for; WriteAudio sizes the leading silence by channels_, which
    // must match what the encoder was opened with.
    sampleRate_ = rate;
    channels_ = count;
    CountOpenStream();
    return audioStream_;
}

// Each stream's encoder counts among the open codecs while it writes, so that an encoder that the library opens
// beside the film leaves it room.
void EncodeSession::CountOpenStream() {
    // DropEncoders gives back exactly what openStreams_ has added, so each successful stream must
    // pass through here once. AddWindowsMediaVideo calls it itself, whereas for Windows Media
    // audio AddAudio does so after AddWindowsMediaAudio returns.
    FfmpegLibrary::CountOpenCodecs(1);
    ++openStreams_;
}

int EncodeSession::AddWindowsMediaVideo() {
    if (kind_ != MuxerKind::Ffmpeg || !muxer_) return StreamFailed;
    // The code and the codec below must name the same format, as the encoder is opened by the one
    // and the stream described by the other. Any codec other than Mss2 or Wmv2 falls back to WMV3
    // in both.
    const uint32_t code = codecs_.video == CodecId::Mss2   ? MakeFourCc('M', 'S', 'S', '2')
                          : codecs_.video == CodecId::Wmv2 ? MakeFourCc('W', 'M', 'V', '2')
                                                           : MakeFourCc('W', 'M', 'V', '3');
    const CodecId codec =
        codecs_.video == CodecId::Mss2 || codecs_.video == CodecId::Wmv2 ? codecs_.video : CodecId::Wmv3;
    auto encoder = std::make_unique<MfWmvEncoder>(format_, MediaSubtype(code), codecs_.videoBitRate, codecs_.quality);
    if (!encoder->IsWorking()) return StreamFailed;
    const ByteBuffer config = codecs_.globalHeaders ? encoder->CodecPrivateData() : ByteBuffer();
    // ASF names the codec by its four characters.
    FfmpegVideoStreamDetails details;
    details.codecTag = code;
    videoStream_ = static_cast<FfmpegMuxer&>(*muxer_).AddVideoStream(format_, codec, config, details);
    if (videoStream_ < 0) return StreamFailed;
    video_ = std::move(encoder);
    CountOpenStream();
    return videoStream_;
}

int EncodeSession::AddWindowsMediaAudio(int32_t rate, int32_t channels) {
    if (kind_ != MuxerKind::Ffmpeg || !muxer_) return StreamFailed;
    // The codec's format tag in the frame of media subtypes.
    const uint32_t tag = codecs_.audio == CodecId::WmaVoice ? 0x0A : codecs_.audio == CodecId::WmaV2 ? 0x161 : 0x162;
    const CodecId codec =
        codecs_.audio == CodecId::WmaVoice || codecs_.audio == CodecId::WmaV2 ? codecs_.audio : CodecId::WmaPro;
    auto encoder = std::make_unique<WmaAudioEncoder>(MediaSubtype(tag), rate, channels, codecs_.audioBitRate);
    if (!encoder->IsWorking()) return StreamFailed;
    const int stream = static_cast<FfmpegMuxer&>(*muxer_).AddAudioStream(
        codec, rate, channels, codecs_.audioBitRate, 0, encoder->CodecConfig(), {0, 0}, int32_t(encoder->BlockAlign()));
    if (stream < 0) return StreamFailed;
    audio_ = std::move(encoder);
    audioKbps_ = codecs_.audioBitRate / 1000;
    return stream;
}

// May be called again: once begun, it only reports whether the session has failed since. A refusal
// is final, because failed_ then turns down every later write. The write methods start the muxer
// themselves if this was not called.
bool EncodeSession::Begin() {
    if (begun_) return !failed_;
    if (failed_ || finished_ || !muxer_ || !muxer_->Begin()) {
        failed_ = true;
        return false;
    }
    begun_ = true;
    return true;
}

bool EncodeSession::WriteVideoFrame(const VideoFrame& frame) {
    if (failed_ || finished_ || !video_ || !muxer_) return false;
    if (!begun_) {
        if (!muxer_->Begin()) return Fail();
        begun_ = true;
    }
    const VideoFrame* source = &frame;
    const bool sameSize = frame.image.Width() == format_.image.width && frame.image.Height() == format_.image.height;
    if (frame.image.Format() != PixelFormat::Yuv420 || !sameSize) {
        // planes_ is created once and reused for later frames, so a frame that needs converting
        // overwrites the one before it.
        if (!planes_.image.IsValid() && !planes_.image.Create(format_.image)) return Fail();
        const RasterImage* picture = &frame.image;
        RasterImage resized;
        if (!sameSize) {
            // An odd side was made even: the last row or column repeats.
            resized = RasterImage(ImageInfo(frame.image.Format(), format_.image.width, format_.image.height));
            if (!resized.IsValid() ||
                CopyImageAreaQuiet(frame.image, resized, frame.image.Width(), frame.image.Height()) != TaskResult::Done)
                return Fail();
            picture = &resized;
        }
        const VideoStageTimer timer(VideoStage::Planes);
        if (!ConvertImage(planes_.image, *picture)) return Fail();
        planes_.timeMs = frame.timeMs;
        planes_.durationMs = frame.durationMs;
        source = &planes_;
    }
    // Runs only before the first picture has been encoded. If that picture is stamped 80 ms, it is
    // encoded once at 0 and again at 80, which fills the gap at the start. The copy leaves the
    // source's own time untouched for the second pass.
    if (!started_ && (kind_ == MuxerKind::Mp4 || kind_ == MuxerKind::Ffmpeg) && source->timeMs > 0) {
        // The film starts at 0: the first picture shows from then on.
        VideoFrame first;
        if (!first.CopyFrom(*source)) return Fail();
        first.timeMs = 0;
        if (!video_->EncodeFrame(first) || !Drain(*video_)) return Fail();
    }
    started_ = true;
    if (!video_->EncodeFrame(*source) || !Drain(*video_)) return Fail();
    return true;
}

// GetPacket returning false may mean that nothing is ready or that the encoder broke, so IsWorking
// decides the result.
bool EncodeSession::Drain(VideoEncoder& encoder) {
    EncodedPacket packet;
    while (encoder.GetPacket(packet)) {
        if (!muxer_->WritePacket(packet, videoStream_)) return false;
    }
    return encoder.IsWorking();
}

bool EncodeSession::Drain(AudioEncoder& encoder) {
    EncodedPacket packet;
    bool written = true;
    // A refused packet fails the call, but the encoder is emptied all the same.
    while (encoder.GetPacket(packet)) {
        // WritePacket stands first in the test so that it still runs after an earlier packet was
        // refused.
        written = muxer_->WritePacket(packet, audioStream_) && written;
    }
    return written && encoder.IsWorking();
}

bool EncodeSession::WriteAudio(std::span<const float> interleaved, int32_t frames) {
    if (failed_ || finished_ || !audio_ || !muxer_) return false;
    if (!begun_) {
        if (!muxer_->Begin()) return Fail();
        begun_ = true;
    }
    // Goes in once, ahead of the first real samples, and completes the shift that AddAudio worked
    // out. The buffer is interleaved, so it holds one value for each channel of each sample.
    if (leadingSilence_ > 0) {
        const std::vector<float> silence(size_t(leadingSilence_) * size_t(channels_), 0.0f);
        if (!audio_->Encode(silence, static_cast<int32_t>(leadingSilence_))) return Fail();
        leadingSilence_ = 0;
    }
    if (!audio_->Encode(interleaved, frames) || !Drain(*audio_)) return Fail();
    return true;
}

void EncodeSession::SetDuration(int64_t ms) {
    if (muxer_) muxer_->SetDuration(ms);
}

// Succeeds at most once, and a session that never began fails and loses its temporary file. The
// order matters: the encoders are flushed while the muxer can still take packets, the muxer then
// completes the file, and the file is closed before it is renamed.
bool EncodeSession::Finish() {
    if (finished_) return false;
    bool ok = !failed_ && muxer_ && begun_ && !(task_ && task_->IsCancelled());
    // Everything the encoders still hold goes into the file; an encoder that ended badly fails it.
    if (ok && video_) ok = video_->Flush() && Drain(*video_);
    if (ok && audio_) ok = audio_->Flush() && Drain(*audio_);
    // Asked again because flushing can take long; a film cancelled meanwhile must not replace the
    // earlier one.
    ok = ok && !(task_ && task_->IsCancelled());
    DropEncoders();
    finished_ = true;
    if (ok) ok = muxer_->Finish();
    // Close stands first so that the file is closed even when an earlier step failed.
    ok = file_.Close() && ok;
    ok = ok && PutInPlace();
    if (!ok) {
        Abandon();
        return Fail();
    }
    // The name now belongs to nothing, and clearing it tells Abandon in the destructor that there
    // is no film left to delete.
    temporaryPath_.clear();
    return true;
}

// The clip information goes in first, the earlier one set aside, so that a stream that cannot take its place leaves
// the earlier pair as it was.
bool EncodeSession::PutInPlace() {
    // Copying is not allowed by these flags, so a move to another volume fails; the temporary file
    // has to be on the target's volume.
    constexpr DWORD Replace = MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
    if (temporaryClipPath_.empty()) {
        if (MoveFileExW(temporaryPath_.c_str(), path_.c_str(), Replace)) return true;
        fileError_ = GetLastError();
        return false;
    }
    const WideString clip = ClipInformationPath(path_);
    WideString earlier;
    if (GetFileAttributesW(clip.c_str()) != INVALID_FILE_ATTRIBUTES) {
        earlier = TemporaryPathBeside(clip);
        if (earlier.empty() || !MoveFileExW(clip.c_str(), earlier.c_str(), MOVEFILE_WRITE_THROUGH)) {
            // When no free name was found, no move was tried and GetLastError would say nothing
            // about it, so an error is supplied.
            fileError_ = earlier.empty() ? ERROR_FILE_EXISTS : GetLastError();
            return false;
        }
    }
    // Needs no replace flag, since an earlier clip file has just been moved aside. If this move
    // fails, temporaryClipPath_ stays set and Abandon deletes the new file.
    bool placed = MoveFileExW(temporaryClipPath_.c_str(), clip.c_str(), MOVEFILE_WRITE_THROUGH);
    if (placed) {
        temporaryClipPath_.clear();
        placed = MoveFileExW(temporaryPath_.c_str(), path_.c_str(), Replace);
        if (!placed) {
            // Read before DeleteFileW, which may overwrite the last error.
            fileError_ = GetLastError();
            DeleteFileW(clip.c_str());
        }
    } else {
        fileError_ = GetLastError();
    }
    if (!earlier.empty()) {
        if (placed) {
            DeleteFileW(earlier.c_str());
        } else {
            MoveFileExW(earlier.c_str(), clip.c_str(), MOVEFILE_WRITE_THROUGH);
        }
    }
    return placed;
}

// Always returns false, so that callers can fail and return in one statement. The user is told at
// most once, and only of a file error in a task that was not cancelled; other failures just set
// the flag.
bool EncodeSession::Fail() {
    failed_ = true;
    if (!explained_ && task_ && !task_->IsCancelled() && FileError() != ERROR_SUCCESS) {
        explained_ = true;
        task_->ReportError(WriteFailureText(path_, FileError()));
    }
    return false;
}

void EncodeSession::DropEncoders() {
    video_.reset();
    audio_.reset();
    if (openStreams_ > 0) FfmpegLibrary::CountOpenCodecs(-openStreams_);
    // Finish, Abandon and the destructor can each lead here, and the zero keeps the count from
    // being given back twice.
    openStreams_ = 0;
}

// May run repeatedly, as each step leaves nothing for the next call. The muxer was made over
// file_, so it goes before the file is closed, and the file is closed before it is deleted, since
// Windows may refuse to delete an open one.
void EncodeSession::Abandon() {
    DropEncoders();
    muxer_.reset();
    (void)file_.Close();
    if (!temporaryPath_.empty()) {
        DeleteFileW(temporaryPath_.c_str());
        temporaryPath_.clear();
    }
    if (!temporaryClipPath_.empty()) {
        DeleteFileW(temporaryClipPath_.c_str());
        temporaryClipPath_.clear();
    }
}

EncodeSession::~EncodeSession() {
    Abandon();
}

}  // namespace vesk
