/*
 * Writes already encoded video and audio packets into a container file through the FFmpeg format
 * library, which sends its bytes back through callbacks to the caller's file stream. Streams are
 * added first, then Begin writes the header and fixes the time bases, WritePacket rescales and
 * hands over packets, and Finish writes the trailer and releases the library's objects. The
 * context pointer and the begun flag guard this order: adding streams or codec data is refused
 * once the header is out, and packets are refused before it. A file that is closed or no longer Ok
 * is how a failed write inside a callback becomes known to later calls.
 */
#include "vesk/video/ffmpeg_muxer.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <cstring>
#include <string>

#include "vesk/core/diagnostics.h"
#include "vesk/core/strings.h"
#include "vesk/video/ffmpeg_library.h"
#include "vesk/video/frame_timing.h"
#include "vesk/video/output_file_stream.h"

namespace vesk {

namespace {

// The library's output reaches the file in writes of up to this size.
constexpr int IoBufferSize = 32768;
constexpr int VideoStreamId = 0;
constexpr int AudioStreamId = 1;

// Two channels are stereo; any other count is left without a layout.
AVChannelLayout Layout(int32_t channels) {
    AVChannelLayout layout{};
    layout.nb_channels = channels;
    if (channels == 2) {
        layout.order = AV_CHANNEL_ORDER_NATIVE;
        layout.u.mask = AV_CH_LAYOUT_STEREO;
    } else {
        // Only the count carries meaning in this order: six channels are recorded as 6, with no
        // speaker positions.
        layout.order = AV_CHANNEL_ORDER_UNSPEC;
    }
    return layout;
}

}  // namespace

// A constructor has no result to return, so a null or unknown format name leaves context_ null,
// and adding a stream or calling Begin then fails.
FfmpegMuxer::FfmpegMuxer(OutputFileStream& file, const char* formatName, const WideString& path) : Muxer(file) {
    if (!formatName) return;
    FfmpegLibrary& library = FfmpegLibrary::Instance();
    context_ = library.AllocOutputContext(formatName);
    if (!context_) return;
    const std::string_view name(formatName);
    // The index goes in front of the pictures, where a player reading from the network finds it first.
    fastStart_ = name.starts_with("mp4");
    interleaved_ = name == "flv" || name == "asf";
    audioTimesKept_ = name == "asf";
    const ByteString url = WideToUtf8(path);
    if (url.empty()) return;
    // The context frees its url with the library's own allocator, so the copy must come from there
    // too. The extra byte holds the terminating zero.
    auto* copy = static_cast<char*>(library.Malloc(url.size() + 1));
    if (!copy) return;
    std::memcpy(copy, url.c_str(), url.size() + 1);
    library.Free(context_->url);
    context_->url = copy;
}

// No trailer is written here; only Finish does that.
FfmpegMuxer::~FfmpegMuxer() {
    CloseContext();
}

// Afterwards context_ is null, so no stream can be added and Begin refuses: one muxer makes at
// most one film.
void FfmpegMuxer::CloseContext() {
    FfmpegLibrary& library = FfmpegLibrary::Instance();
    if (io_) {
        // The library may have replaced the buffer it was given, so the current one is taken from
        // io_, and before io_ itself is freed.
        library.Free(io_->buffer);
        library.FreeIoContext(io_);
    }
    if (context_) context_->pb = nullptr;
    library.FreeContext(context_);
    context_ = nullptr;
}

// Replaces the stream's codec data, and an empty config just clears it. The old bytes go first, so
// after a failed allocation the stream has none, with a size of 0 to match.
bool FfmpegMuxer::SetExtraData(bool video, ByteSpan config) {
    AVStream* stream = StreamOf(video);
    if (!stream || begun_) return false;
    AVCodecParameters& parameters = *stream->codecpar;
    FfmpegLibrary& library = FfmpegLibrary::Instance();
    library.Freep(&parameters.extradata);
    parameters.extradata_size = 0;
    if (config.empty()) return true;
    // FFmpeg's readers may run a little past the end of codec data, so zeroed padding follows it.
    // The recorded size leaves the padding out.
    auto* bytes = static_cast<uint8_t*>(library.Malloc(config.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!bytes) return false;
    std::memcpy(bytes, config.data(), config.size());
    std::memset(bytes + config.size(), 0, AV_INPUT_BUFFER_PADDING_SIZE);
    parameters.extradata = bytes;
    parameters.extradata_size = static_cast<int>(config.size());
    return true;
}

bool FfmpegMuxer::SetVideoExtraData(ByteSpan config) {
    return SetExtraData(true, config);
}

bool FfmpegMuxer::SetAudioExtraData(ByteSpan config) {
    return SetExtraData(false, config);
}

// Returns the index that WritePacket expects, or -1. A second video stream is refused, as is a
// codec without an FFmpeg id, before anything is added to the context.
int FfmpegMuxer::AddVideoStream(const VideoFormat& format, CodecId codec, ByteSpan config,
                                const FfmpegVideoStreamDetails& details) {
    const std::optional<int> id = FfmpegLibrary::Instance().FfmpegCodecId(codec);
    if (!context_ || begun_ || StreamOf(true) || !id) return -1;
    // The pictures are stream id 0 and the sound id 1, whichever came first.
    AVStream* stream = FfmpegLibrary::Instance().NewStream(context_, VideoStreamId);
    if (!stream) return -1;
    if (details.generateTimes) context_->flags |= AVFMT_FLAG_GENPTS | AVFMT_FLAG_NONBLOCK;
    ConfigureVideoCodec(*stream, format, *id, details);
    // Keep has to come first, because SetVideoExtraData finds the stream through StreamOf.
    const int index = Keep(stream, true);
    return SetVideoExtraData(config) ? index : -1;
}

void FfmpegMuxer::ConfigureVideoCodec(AVStream& stream, const VideoFormat& format, int codecId,
                                      const FfmpegVideoStreamDetails& details) {
    AVCodecParameters& parameters = *stream.codecpar;
    parameters.codec_type = AVMEDIA_TYPE_VIDEO;
    parameters.codec_id = static_cast<AVCodecID>(codecId);
    // Odd sizes are rounded up to even ones: 1279 becomes 1280, while 720 stays.
    parameters.width = format.image.width + format.image.width % 2;
    parameters.height = format.image.height + format.image.height % 2;
    parameters.format = details.pixelFormat;
    parameters.codec_tag = details.codecTag;
    // Missing or negative aspect values become 1, so 0:0 is stored as square pixels, 1:1.
    parameters.sample_aspect_ratio = {std::max(format.image.aspectX, 1), std::max(format.image.aspectY, 1)};
    stream.sample_aspect_ratio = parameters.sample_aspect_ratio;
    const double rate = format.frameRate > 0 ? format.frameRate : 30.0;
    const Rational frameRate = ApproximateRational(rate, 1'001'000);
    stream.avg_frame_rate = {frameRate.num, frameRate.den};
    // A caller's time base counts only if both parts are positive. Otherwise it is derived from
    // the rate, which by now has its fallback of 30.
    const Rational timeBase =
        details.timeBase.num > 0 && details.timeBase.den > 0 ? details.timeBase : FrameTimeBase(rate);
    stream.time_base = {timeBase.num, timeBase.den};
}

int FfmpegMuxer::AddAudioStream(CodecId codec, int32_t sampleRate, int32_t channels, int32_t bitRate,
                                int32_t frameSamples, ByteSpan config, Rational timeBase, int32_t blockAlign) {
    const std::optional<int> id = FfmpegLibrary::Instance().FfmpegCodecId(codec);
    if (!context_ || begun_ || StreamOf(false) || !id || sampleRate <= 0 || channels <= 0) return -1;
    AVStream* stream = FfmpegLibrary::Instance().NewStream(context_, AudioStreamId);
    if (!stream) return -1;
    ConfigureAudioCodec(*stream, *id, sampleRate, channels, bitRate, frameSamples, timeBase, blockAlign);
    const int index = Keep(stream, false);
    return SetAudioExtraData(config) ? index : -1;
}

void FfmpegMuxer::ConfigureAudioCodec(AVStream& stream, int codecId, int32_t sampleRate, int32_t channels,
                                      int32_t bitRate, int32_t frameSamples, Rational timeBase, int32_t blockAlign) {
    AVCodecParameters& parameters = *stream.codecpar;
    parameters.codec_type = AVMEDIA_TYPE_AUDIO;
    parameters.codec_id = static_cast<AVCodecID>(codecId);
    parameters.sample_rate = sampleRate;
    parameters.ch_layout = Layout(channels);
    parameters.bit_rate = bitRate;
    parameters.frame_size = frameSamples;
    parameters.block_align = blockAlign;
    // Without a usable time base one tick is one sample, 1/48000 s at 48000 Hz. The sample rate
    // was checked to be positive before this call.
    stream.time_base =
        timeBase.num > 0 && timeBase.den > 0 ? AVRational{timeBase.num, timeBase.den} : AVRational{1, sampleRate};
}

// Also serves as the duplicate check when adding, which limits the muxer to one stream of each
// kind.
AVStream* FfmpegMuxer::StreamOf(bool video) const {
    for (int i = 0; i < streamCount_; ++i) {
        if (isVideo_[i] == video) return streams_[i];
    }
    return nullptr;
}

// Streams are numbered in the order they were added, as the library numbers them, so the result
// can be used as a packet's stream_index. Sound added first gets index 0 even though its stream id
// is 1.
int FfmpegMuxer::Keep(AVStream* stream, bool video) {
    streams_[streamCount_] = stream;
    isVideo_[streamCount_] = video;
    return streamCount_++;
}

int FfmpegMuxer::IoWrite(void* opaque, const uint8_t* data, int size) {
    if (!opaque) return -1;
    auto& file = *static_cast<OutputFileStream*>(opaque);
    // Straight to the disk: the library may open the file again to read back what it wrote.
    const bool written =
        SurvivingAllocationFailure([&] { return size >= 0 && file.Write(data, size_t(size)) && file.Flush(); }, false);
    if (written) return size;
    // A short write ends the file: every later write fails, and so does the film.
    (void)file.Close();
    return -1;
}

// Takes absolute positions only and returns the new one. Relative seeks and the library's size
// query get -1.
int64_t FfmpegMuxer::IoSeek(void* opaque, int64_t offset, int whence) {
    if (!opaque || whence != SEEK_SET || offset < 0) return -1;
    auto& file = *static_cast<OutputFileStream*>(opaque);
    // Past the end too, as where the index moves to the front of a short film: the system fills the gap that a later
    // write leaves.
    return SurvivingAllocationFailure(
        [&] { return file.SeekAnywhere(uint64_t(offset)) ? offset : int64_t{AVERROR(EIO)}; }, int64_t{AVERROR(ENOMEM)});
}

bool FfmpegMuxer::OpenOutputIo() {
    FfmpegLibrary& library = FfmpegLibrary::Instance();
    auto* buffer = static_cast<unsigned char*>(library.Malloc(IoBufferSize));
    if (!buffer) return false;
    // On success the buffer belongs to io_. The callbacks receive the address of file_, so the
    // file must outlive io_.
    io_ = library.AllocIoContext(buffer, IoBufferSize, &file_, &IoWrite, &IoSeek);
    if (!io_) {
        library.Free(buffer);
        return false;
    }
    context_->pb = io_;
    return true;
}

bool FfmpegMuxer::Begin() {
    FfmpegLibrary& library = FfmpegLibrary::Instance();
    if (!context_ || begun_ || streamCount_ == 0 || !OpenOutputIo()) return false;
    AVDictionary* options = nullptr;
    if (fastStart_ && library.DictSet(&options, "movflags", "faststart") < 0) {
        CloseContext();
        return false;
    }
    const int written = library.WriteHeader(context_, &options);
    // The library leaves options it did not use in the dictionary, so it is freed whether or not
    // the header was written.
    library.DictFree(&options);
    if (written < 0) {
        CloseContext();
        return false;
    }
    // The muxer may have chosen other time bases.
    for (int i = 0; i < streamCount_; ++i) timeBases_[i] = {streams_[i]->time_base.num, streams_[i]->time_base.den};
    begun_ = true;
    return file_.Ok();
}

// An empty packet counts as success and writes nothing.
bool FfmpegMuxer::WritePacket(const EncodedPacket& packet, int stream) {
    if (!begun_ || failed_ || stream < 0 || stream >= streamCount_ || !file_.IsOpen() || !file_.Ok()) return false;
    if (packet.data.empty()) return true;
    FfmpegLibrary& library = FfmpegLibrary::Instance();
    AVPacket* out = library.AllocPacket();
    if (!out) return false;
    // The library copies data that it does not own before it keeps it.
    out->data = const_cast<uint8_t*>(packet.data.data());
    out->size = static_cast<int>(packet.data.size());
    out->stream_index = stream;
    out->flags = packet.key ? AV_PKT_FLAG_KEY : 0;
    out->pos = -1;
    // A missing time is mapped first, or the marker would be scaled like a real time. Otherwise,
    // if packets count in 1/30 s and the stream in 1/15360 s, time 2 becomes 1024.
    const auto rescale = [&](int64_t time) {
        return time == NoTime ? AV_NOPTS_VALUE : RescaleTime(time, packet.timeBase, timeBases_[stream]);
    };
    if (!isVideo_[stream] && !audioTimesKept_) {
        // Presented at 0 and never decoded before: the library gives the packet the time of the samples before it.
        out->pts = 0;
        out->dts = AV_NOPTS_VALUE;
    } else {
        out->pts = rescale(packet.pts);
        out->dts = rescale(packet.dts);
    }
    // A packet refused for its times or contents is dropped; only a failed write ends the film.
    (void)(interleaved_ ? library.InterleavedWriteFrame(context_, out) : library.WriteFrame(context_, out));
    // Frees only the packet structure; the bytes were borrowed and stay with the caller.
    library.FreePacket(out);
    // The file is checked instead of the library's result. When interleaving, the library may hold
    // packets back, so a write error can surface in a later call. Once set, failed_ refuses all
    // further packets.
    failed_ = !file_.IsOpen() || !file_.Ok();
    return !failed_;
}

bool FfmpegMuxer::Finish() {
    if (!begun_) return false;
    // The trailer call stands first so that it runs even after a failure, letting the library
    // flush and release what it holds.
    const bool written = FfmpegLibrary::Instance().WriteTrailer(context_) >= 0 && !failed_;
    begun_ = false;
    CloseContext();
    return written && file_.Ok();
}

}  // namespace vesk
