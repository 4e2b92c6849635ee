#include "ffmpeg_audio_encoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/frame.h>
#include <libavutil/samplefmt.h>
}

#include <algorithm>
#include <deque>
#include <string>

#include "vesk/video/ffmpeg_library.h"
#include "vesk/video/ffmpeg_writer.h"

namespace vesk {
namespace {

// The library's usual layout for the channel count; channels in no named order where it has none.
AVChannelLayout DefaultLayout(FfmpegLibrary& library, int32_t channels) {
    AVChannelLayout layout{};
    layout.nb_channels = channels;
    layout.order = AV_CHANNEL_ORDER_UNSPEC;
    if (const int64_t mask = library.DefaultChannelLayout(channels); mask > 0) {
        layout.order = AV_CHANNEL_ORDER_NATIVE;
        layout.u.mask = uint64_t(mask);
    }
    return layout;
}

// Samples in each block of a PCM codec, whose blocks have no size of their own: 64 KiB of them, or half that for the
// 16-bit codecs.
int32_t PcmFrameSamples(AVCodecID codec, int32_t channels) {
    const int32_t samples = 65536 / std::max(channels, 1);
    const bool sixteenBits = codec >= AV_CODEC_ID_PCM_S16LE && codec <= AV_CODEC_ID_PCM_U16BE;
    return sixteenBits ? samples / 2 : samples;
}

// Sound through one of the library's encoders, in whole frames of the encoder's size; packet times count samples.
class FfmpegAudioEncoder final : public AudioEncoder {
public:
    /// `blockSamples`: samples in each frame, for the encoders that let it be chosen; 0 for their default. `quality`:
    /// the fixed quality of a Vorbis stream, -1 for its bit rate. `wholeSeconds`: each second of sound ends with the
    /// last sample of a frame, the frame before it made longer to reach it.
    FfmpegAudioEncoder(FfmpegLibrary& library, const AVCodec& codec, int32_t sampleRate, int32_t channels,
                       int64_t bitRate, bool globalHeader, int32_t blockSamples, int32_t quality, bool wholeSeconds)
        : library_(library),
          codec_(codec),
          sampleRate_(sampleRate),
          channels_(channels),
          bitRate_(bitRate),
          globalHeader_(globalHeader),
          quality_(quality),
          wholeSeconds_(wholeSeconds) {
        packet_ = library_.AllocPacket();
        frame_ = library_.AllocFrame();
        if (!packet_ || !frame_) return;
        context_ = Open(blockSamples);
        if (!context_) return;
        const AVSampleFormat packed = PackedOf(context_->sample_fmt);
        if (packed < AV_SAMPLE_FMT_U8 || packed > AV_SAMPLE_FMT_FLT) return;
        format_ = static_cast<EncoderSampleFormat>(packed);
        planar_ = context_->sample_fmt != packed;
        frameSize_ = context_->frame_size > 1 ? context_->frame_size : PcmFrameSamples(context_->codec_id, channels);
        // A second of sound at most is staged.
        if (wholeSeconds_) staged_.reserve(size_t(sampleRate_) * size_t(channels_));
        if (context_->extradata_size > 0)
            config_.assign(context_->extradata, context_->extradata + context_->extradata_size);
        working_ = true;
    }
    ~FfmpegAudioEncoder() override {
        library_.CloseCodec(context_);
        for (auto& [samples, context] : longer_) library_.CloseCodec(context);
        library_.FreePacket(packet_);
        library_.FreeFrame(frame_);
    }

    int32_t FrameSamples() const { return frameSize_; }

    bool Encode(std::span<const float> interleaved, int32_t frames) override {
        if (!working_ || flushed_ || frames < 0 || size_t(frames) * channels_ > interleaved.size()) return false;
        staged_.insert(staged_.end(), interleaved.begin(), interleaved.begin() + ptrdiff_t(frames) * channels_);
        size_t used = 0;
        for (int32_t length = FrameLength(); working_ && staged_.size() - used >= size_t(length) * channels_;
             length = FrameLength()) {
            working_ = SendFrame(std::span<const float>(staged_).subspan(used, size_t(length) * channels_), length);
            used += size_t(length) * channels_;
        }
        staged_.erase(staged_.begin(), staged_.begin() + ptrdiff_t(used));
        return working_;
    }

    bool Flush() override {
        if (!working_ || flushed_) return false;
        // The last frame is made whole with silence.
        const int32_t length = FrameLength();
        staged_.resize(size_t(length) * channels_, 0.0f);
        working_ = SendFrame(staged_, length);
        staged_.clear();
        flushed_ = true;
        working_ = working_ && library_.SendFrame(context_, nullptr) >= 0 && Collect(context_);
        for (auto& [samples, context] : longer_)
            working_ = working_ && library_.SendFrame(context, nullptr) >= 0 && Collect(context);
        return working_;
    }

    bool GetPacket(EncodedPacket& packet) override {
        if (!working_ || ready_.empty()) return false;
        packet = std::move(ready_.front());
        ready_.pop_front();
        return !packet.data.empty();
    }

    bool IsWorking() const override { return working_; }
    ByteBuffer CodecConfig() const override { return config_; }

private:
    static AVSampleFormat PackedOf(AVSampleFormat format) {
        return format >= AV_SAMPLE_FMT_U8P && format <= AV_SAMPLE_FMT_DBLP
                   ? static_cast<AVSampleFormat>(format - AV_SAMPLE_FMT_U8P + AV_SAMPLE_FMT_U8)
                   : format;
    }

    // Signed 16-bit when the encoder takes it, else the first it lists.
    static AVSampleFormat ChooseSampleFormat(const AVCodec& codec) {
        if (!codec.sample_fmts) return AV_SAMPLE_FMT_S16;
        for (const AVSampleFormat* format = codec.sample_fmts; *format != AV_SAMPLE_FMT_NONE; ++format) {
            if (*format == AV_SAMPLE_FMT_S16) return *format;
        }
        return codec.sample_fmts[0];
    }

    // An encoder of this sound with frames of `blockSamples`, or its default; null when it will not open.
    AVCodecContext* Open(int32_t blockSamples) {
        AVCodecContext* context = library_.AllocCodecContext(&codec_);
        if (!context) return nullptr;
        context->codec_type = AVMEDIA_TYPE_AUDIO;
        context->sample_rate = sampleRate_;
        context->ch_layout = DefaultLayout(library_, channels_);
        // A constant rate.
        context->bit_rate = context->rc_min_rate = context->rc_max_rate = bitRate_;
        context->bit_rate_tolerance = 0;
        context->time_base = {1, sampleRate_};
        context->sample_fmt = ChooseSampleFormat(codec_);
        if (globalHeader_) context->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (codec_.id == AV_CODEC_ID_VORBIS) {
            context->strict_std_compliance = FF_COMPLIANCE_EXPERIMENTAL;
            if (quality_ >= 0) {
                context->flags |= AV_CODEC_FLAG_QSCALE;
                context->global_quality = quality_ * FF_QP2LAMBDA;
            }
        }
        AVDictionary* options = nullptr;
        if (blockSamples > 0) library_.DictSet(&options, "block_size", std::to_string(blockSamples).c_str());
        const int opened = library_.OpenCodec(context, &codec_, &options);
        library_.DictFree(&options);
        if (opened < 0) library_.CloseCodec(context);
        return context;
    }

    // Samples in the next frame. With whole seconds, w values written and e = (w + f) mod rate: the encoder's frame
    // size f, and the rest of the second added to the frame after which a whole frame would not fit in it.
    int32_t FrameLength() const {
        if (!wholeSeconds_) return frameSize_;
        const auto e = int32_t((written_ + frameSize_) % sampleRate_);
        return e != 0 && frameSize_ + e > sampleRate_ ? frameSize_ + sampleRate_ - e : frameSize_;
    }

    // The encoder for frames of that length: the one opened first for its own, another opened for a longer one.
    AVCodecContext* ContextFor(int32_t frames) {
        if (frames == frameSize_) return context_;
        for (auto& [samples, context] : longer_) {
            if (samples == frames) return context;
        }
        AVCodecContext* context = Open(frames);
        if (context) longer_.emplace_back(frames, context);
        return context;
    }

    bool SendFrame(std::span<const float> values, int32_t frames) {
        AVCodecContext* context = ContextFor(frames);
        if (!context) return false;
        if (frames > frameCapacity_) {
            // A buffer for the longest frame so far.
            library_.FreeFrame(frame_);
            frame_ = library_.AllocFrame();
            if (!frame_) return false;
            frame_->nb_samples = frames;
            frame_->format = context->sample_fmt;
            frame_->ch_layout = context->ch_layout;
            if (library_.AllocFrameBuffer(frame_) < 0) return false;
            frameCapacity_ = frames;
        }
        if (library_.MakeFrameWritable(frame_) < 0) return false;
        frame_->nb_samples = frames;
        frame_->format = context->sample_fmt;
        frame_->sample_rate = sampleRate_;
        // The layouts opened here are plain ones, which own no memory.
        frame_->ch_layout = context->ch_layout;
        const size_t count = size_t(frames) * channels_;
        if (planar_) {
            std::vector<float> channel(static_cast<size_t>(frames));
            for (int32_t c = 0; c < channels_; ++c) {
                for (int32_t i = 0; i < frames; ++i) channel[size_t(i)] = values[size_t(i) * channels_ + c];
                ConvertFloatSamples(channel, format_, frame_->extended_data[c]);
            }
        } else {
            ConvertFloatSamples(values.first(count), format_, frame_->extended_data[0]);
        }
        frame_->pts = samplesSent_;
        samplesSent_ += frames;
        written_ += int64_t(count);
        return library_.SendFrame(context, frame_) >= 0 && Collect(context);
    }

    // Takes what the encoder has ready: it holds one packet at most, and refuses further frames until that is taken.
    bool Collect(AVCodecContext* context) {
        for (;;) {
            const int result = library_.ReceivePacket(context, packet_);
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return true;
            if (result < 0) return false;
            std::optional<EncodedPacket> encoded = ToEncodedPacket(*packet_, {1, sampleRate_});
            library_.UnrefPacket(packet_);
            if (!encoded) return false;
            ready_.push_back(std::move(*encoded));
        }
    }

    FfmpegLibrary& library_;
    const AVCodec& codec_;
    AVCodecContext* context_ = nullptr;
    std::vector<std::pair<int32_t, AVCodecContext*>> longer_;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    int32_t frameCapacity_ = 0;
    int32_t sampleRate_;
    int32_t channels_;
    int64_t bitRate_;
    bool globalHeader_;
    int32_t quality_;
    bool wholeSeconds_;
    EncoderSampleFormat format_ = EncoderSampleFormat::Signed16;
    bool planar_ = false;
    int32_t frameSize_ = 0;
    std::vector<float> staged_;
    int64_t samplesSent_ = 0;
    int64_t written_ = 0;  // Values handed to the encoders.
    bool flushed_ = false;
    bool working_ = false;
    ByteBuffer config_;
    std::deque<EncodedPacket> ready_;
};

}  // namespace

std::optional<EncodedPacket> ToEncodedPacket(const AVPacket& packet, Rational timeBase) {
    EncodedPacket encoded;
    encoded.pts = packet.pts == AV_NOPTS_VALUE ? NoTime : packet.pts;
    encoded.dts = packet.dts == AV_NOPTS_VALUE ? NoTime : packet.dts;
    encoded.timeBase = timeBase;
    encoded.key = (packet.flags & AV_PKT_FLAG_KEY) != 0;
    if (!encoded.Reserve(size_t(std::max(packet.size, 0)))) return std::nullopt;
    std::copy_n(packet.data, encoded.data.size(), encoded.data.begin());
    return encoded;
}

std::unique_ptr<AudioEncoder> MakeFfmpegAudioEncoder(FfmpegLibrary& library, const AVCodec& codec, int32_t sampleRate,
                                                     int32_t channels, int64_t bitRate, bool globalHeader,
                                                     int32_t blockSamples, int32_t quality, bool wholeSeconds,
                                                     int32_t& frameSamples) {
    auto encoder = std::make_unique<FfmpegAudioEncoder>(library, codec, sampleRate, channels, bitRate, globalHeader,
                                                        blockSamples, quality, wholeSeconds);
    frameSamples = encoder->FrameSamples();
    return encoder;
}

}  // namespace vesk
