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
    /// the fixed quality of a Vorbis stream, -1 for its bit rate.
    FfmpegAudioEncoder(FfmpegLibrary& library, const AVCodec& codec, int32_t sampleRate, int32_t channels,
                       int64_t bitRate, bool globalHeader, int32_t blockSamples, int32_t quality)
        : library_(library), sampleRate_(sampleRate), channels_(channels) {
        context_ = library_.AllocCodecContext(&codec);
        packet_ = library_.AllocPacket();
        frame_ = library_.AllocFrame();
        if (!context_ || !packet_ || !frame_) return;
        context_->codec_type = AVMEDIA_TYPE_AUDIO;
        context_->sample_rate = sampleRate;
        context_->ch_layout = DefaultLayout(library_, channels);
        // A constant rate.
        context_->bit_rate = context_->rc_min_rate = context_->rc_max_rate = bitRate;
        context_->bit_rate_tolerance = 0;
        context_->time_base = {1, sampleRate};
        context_->sample_fmt = ChooseSampleFormat(codec);
        if (globalHeader) context_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (codec.id == AV_CODEC_ID_VORBIS) {
            context_->strict_std_compliance = FF_COMPLIANCE_EXPERIMENTAL;
            if (quality >= 0) {
                context_->flags |= AV_CODEC_FLAG_QSCALE;
                context_->global_quality = quality * FF_QP2LAMBDA;
            }
        }
        AVDictionary* options = nullptr;
        if (blockSamples > 0) library_.DictSet(&options, "block_size", std::to_string(blockSamples).c_str());
        const int opened = library_.OpenCodec(context_, &codec, &options);
        library_.DictFree(&options);
        if (opened < 0) return;
        const AVSampleFormat packed = PackedOf(context_->sample_fmt);
        if (packed < AV_SAMPLE_FMT_U8 || packed > AV_SAMPLE_FMT_FLT) return;
        format_ = static_cast<EncoderSampleFormat>(packed);
        planar_ = context_->sample_fmt != packed;
        frameSize_ = context_->frame_size > 1 ? context_->frame_size : PcmFrameSamples(context_->codec_id, channels);
        smallLast_ = (codec.capabilities & (AV_CODEC_CAP_SMALL_LAST_FRAME | AV_CODEC_CAP_VARIABLE_FRAME_SIZE)) != 0;
        if (context_->extradata_size > 0)
            config_.assign(context_->extradata, context_->extradata + context_->extradata_size);
        working_ = true;
    }
    ~FfmpegAudioEncoder() override {
        library_.CloseCodec(context_);
        library_.FreePacket(packet_);
        library_.FreeFrame(frame_);
    }

    int32_t FrameSamples() const { return frameSize_; }

    bool Encode(std::span<const float> interleaved, int32_t frames) override {
        if (!working_ || flushed_ || frames < 0 || size_t(frames) * channels_ > interleaved.size()) return false;
        staged_.insert(staged_.end(), interleaved.begin(), interleaved.begin() + ptrdiff_t(frames) * channels_);
        const size_t frameValues = size_t(frameSize_) * channels_;
        size_t used = 0;
        while (working_ && staged_.size() - used >= frameValues) {
            working_ = SendFrame(std::span<const float>(staged_).subspan(used, frameValues), frameSize_);
            used += frameValues;
        }
        staged_.erase(staged_.begin(), staged_.begin() + ptrdiff_t(used));
        return working_;
    }

    bool Flush() override {
        if (!working_ || flushed_) return false;
        if (!staged_.empty()) {
            // The last block: short where the encoder takes that, else made whole with silence.
            const int32_t frames = int32_t(staged_.size() / channels_);
            if (!smallLast_) staged_.resize(size_t(frameSize_) * channels_, 0.0f);
            working_ = SendFrame(staged_, smallLast_ ? frames : frameSize_);
            staged_.clear();
        }
        flushed_ = true;
        working_ = working_ && library_.SendFrame(context_, nullptr) >= 0;
        return working_;
    }

    bool GetPacket(EncodedPacket& packet) override {
        if (!working_) return false;
        if (ready_.empty() && !Collect()) {
            working_ = false;
            return false;
        }
        if (ready_.empty()) return false;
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

    bool SendFrame(std::span<const float> values, int32_t frames) {
        frame_->nb_samples = frames;
        frame_->format = context_->sample_fmt;
        frame_->sample_rate = sampleRate_;
        // The layouts opened here are plain ones, which own no memory.
        frame_->ch_layout = context_->ch_layout;
        if (!frame_->buf[0] && library_.AllocFrameBuffer(frame_) < 0) return false;
        if (library_.MakeFrameWritable(frame_) < 0) return false;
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
        return library_.SendFrame(context_, frame_) >= 0 && Collect();
    }

    // Takes what the encoder has ready: it holds one packet at most, and refuses further frames until that is taken.
    bool Collect() {
        for (;;) {
            const int result = library_.ReceivePacket(context_, packet_);
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return true;
            if (result < 0) return false;
            std::optional<EncodedPacket> encoded = ToEncodedPacket(*packet_, {1, sampleRate_});
            library_.UnrefPacket(packet_);
            if (!encoded) return false;
            ready_.push_back(std::move(*encoded));
        }
    }

    FfmpegLibrary& library_;
    AVCodecContext* context_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    int32_t sampleRate_;
    int32_t channels_;
    EncoderSampleFormat format_ = EncoderSampleFormat::Signed16;
    bool planar_ = false;
    bool smallLast_ = false;
    int32_t frameSize_ = 0;
    std::vector<float> staged_;
    int64_t samplesSent_ = 0;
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
                                                     int32_t blockSamples, int32_t quality, int32_t& frameSamples) {
    auto encoder = std::make_unique<FfmpegAudioEncoder>(library, codec, sampleRate, channels, bitRate, globalHeader,
                                                        blockSamples, quality);
    frameSamples = encoder->FrameSamples();
    return encoder;
}

}  // namespace vesk
