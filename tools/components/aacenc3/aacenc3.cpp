// aacenc3: encodes 16-bit little-endian interleaved PCM from its standard input into AAC LC frames on its standard
// output, each written as a 32-bit little-endian length and the frame's bytes.
//
//   aacenc3 -C CHANNELS -R RATE -b KBPS [-r] -X -Z -o - -
//
// Every frame starts with an ADTS header unless -r asks for raw frames (for containers that keep the codec
// configuration in their own header). -X and -Z are accepted and change nothing. Exit codes: 0 done, 1 a bad command
// line, 2 the output pipe closed, 3 the encoder refused the settings or the samples.

#include <windows.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
}

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "../packet_io/packet_io.h"

namespace {

// Feeds sample blocks through FFmpeg's AAC encoder on a single thread, so reading, encoding and
// writing take turns. wmain turns the command line into Options and gives them to an Encoder,
// whose Run opens the codec and then reads one codec frame of samples at a time. Send converts a
// block to planar floats, submits it and calls Drain, which writes whatever packets are ready.
// After the last block Run flushes the codec and drains once more. The first step that fails ends
// the run and decides the exit code.
enum class Exit : int { Done = 0, Usage = 1, Output = 2, Encoder = 3 };

struct Options {
    int channels = 2;
    int sampleRate = 44100;
    int kbps = 128;
    bool raw = false;
};

// Accepts a decimal number only if it fills the whole argument and lies within low and high, both
// included. An empty text leaves end at text, and "128k" leaves end at the k, so both are refused.
// wcstol clamps a number too large for long, which the range check then rejects.
std::optional<int> ParseInt(const wchar_t* text, int low, int high) {
    wchar_t* end = nullptr;
    const long value = std::wcstol(text, &end, 10);
    if (end == text || *end != 0 || value < low || value > high) return std::nullopt;
    return static_cast<int>(value);
}

std::optional<Options> ParseCommandLine(int argc, wchar_t** argv) {
    Options options;
    int dashes = 0;
    for (int i = 1; i < argc; ++i) {
        const std::wstring_view arg = argv[i];
        const bool hasValue = i + 1 < argc;
        // Starts as a valid 0 so that options without a number pass the check at the end of the
        // loop. Only a failed ParseInt empties it.
        std::optional<int> number = 0;
        if (arg == L"-C" && hasValue) {
            number = ParseInt(argv[++i], 1, 8);
            if (number) options.channels = *number;
        } else if (arg == L"-R" && hasValue) {
            number = ParseInt(argv[++i], 7350, 96000);
            if (number) options.sampleRate = *number;
        } else if (arg == L"-b" && hasValue) {
            number = ParseInt(argv[++i], 8, 512);
            if (number) options.kbps = *number;
        } else if (arg == L"-r") {
            options.raw = true;
        } else if (arg == L"-X" || arg == L"-Z") {
        } else if (arg == L"-o" && hasValue && std::wstring_view(argv[i + 1]) == L"-") {
            // Steps over the dash that belongs to -o, so that it is not counted as the input dash
            // below.
            ++i;
        } else if (arg == L"-") {
            ++dashes;
        } else {
            return {};
        }
        if (!number) return {};
    }
    // The dash after -o is already consumed, so only the one for the input may remain. Leaving it
    // out is accepted too.
    if (dashes > 1) return {};
    return options;
}

// The 7-byte ADTS header of one frame of `size` payload bytes (AAC LC, no checksum).
void AdtsHeader(unsigned char* h, int frequencyIndex, int channelConfig, size_t size) {
    const size_t length = size + 7;
    h[0] = 0xFF;
    h[1] = 0xF1;
    // Packs the profile, the rate index and the top bit of the channel configuration. 44,100 Hz
    // (index 4) in stereo gives 0x40 | 0x10 | 0 = 0x50, and the next byte starts with the other
    // two channel bits.
    h[2] = static_cast<unsigned char>((1 << 6) | (frequencyIndex << 2) | (channelConfig >> 2));
    // The length counts the header too and is spread over 13 bits: 2 here, 8 in the next byte and
    // 3 in the one after. A payload of 365 bytes gives 372, stored as 0, 46 and 4.
    h[3] = static_cast<unsigned char>(((channelConfig & 3) << 6) | ((length >> 11) & 3));
    h[4] = static_cast<unsigned char>((length >> 3) & 0xFF);
    h[5] = static_cast<unsigned char>(((length & 7) << 5) | 0x1F);
    h[6] = 0xFC;
}

// FFmpeg's free functions take the address of a pointer and null it. Here that is the deleter's
// own parameter, which is why it is passed by value.
struct CodecDeleter {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameDeleter {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketDeleter {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};

class Encoder {
public:
    explicit Encoder(const Options& options) : options_(options) {}

    Exit Run(HANDLE in, HANDLE out) {
        av_log_set_level(AV_LOG_ERROR);
        if (!Open()) return Exit::Encoder;
        const int frameSamples = context_->frame_size > 0 ? context_->frame_size : 1024;
        std::vector<unsigned char> bytes(size_t(frameSamples) * options_.channels * 2);
        for (;;) {
            const size_t got = packet_io::ReadUpTo(in, bytes.data(), bytes.size());
            // Counts whole sample frames, so stray bytes at the end are dropped: 1,003 bytes of
            // stereo make 250 frames and leave 3 bytes unused.
            const int frames = static_cast<int>(got / (2 * size_t(options_.channels)));
            if (frames > 0) {
                const Exit sent = Send(bytes.data(), frames, out);
                if (sent != Exit::Done) return sent;
            }
            // A block that is not full is taken as the end of the input, after its samples have
            // been sent.
            if (got < bytes.size()) break;
        }
        // A null frame tells the codec that no more input follows, so that it releases the packets
        // it still holds back. No frame may be sent after it.
        if (avcodec_send_frame(context_.get(), nullptr) < 0) return Exit::Encoder;
        return Drain(out);
    }

private:
    bool Open() {
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (!codec) return false;
        context_.reset(avcodec_alloc_context3(codec));
        frame_.reset(av_frame_alloc());
        packet_.reset(av_packet_alloc());
        if (!context_ || !frame_ || !packet_) return false;
        context_->sample_fmt = AV_SAMPLE_FMT_FLTP;
        context_->sample_rate = options_.sampleRate;
        context_->bit_rate = int64_t(options_.kbps) * 1000;
        context_->profile = FF_PROFILE_AAC_LOW;
        av_channel_layout_default(&context_->ch_layout, options_.channels);
        if (avcodec_open2(context_.get(), codec, nullptr) < 0) return false;
        frequencyIndex_ = FrequencyIndex(options_.sampleRate);
        // AAC numbers the eight-channel layout 7, while counts from 1 to 6 are their own
        // configuration number.
        channelConfig_ = options_.channels == 8 ? 7 : options_.channels;
        return true;
    }

    static int FrequencyIndex(int rate) {
        // The position in this table is the code written to the header, so the order must stay as
        // it is: 44100 gives 4.
        static const int rates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000};
        for (int i = 0; i < 12; ++i)
            if (rates[i] == rate) return i;
        return 15;
    }

    Exit Send(const unsigned char* pcm, int frames, HANDLE out) {
        AVFrame* frame = frame_.get();
        // Drops our reference to the previous buffer, which the codec may still be holding, and
        // resets the fields. They must therefore be set again before av_frame_get_buffer, which
        // sizes the new planes from them.
        av_frame_unref(frame);
        frame->format = AV_SAMPLE_FMT_FLTP;
        frame->nb_samples = frames;
        frame->sample_rate = options_.sampleRate;
        if (av_channel_layout_copy(&frame->ch_layout, &context_->ch_layout) < 0 || av_frame_get_buffer(frame, 0) < 0)
            return Exit::Encoder;
        for (int c = 0; c < options_.channels; ++c) {
            auto* plane = reinterpret_cast<float*>(frame->extended_data[c]);
            for (int i = 0; i < frames; ++i) {
                const unsigned char* s = pcm + (size_t(i) * options_.channels + c) * 2;
                // The cast to int16_t restores the sign: bytes 00 80 become -32768 and then -1.0.
                // Dividing by 32768 keeps the results from -1.0 to just below 1.0.
                plane[i] = static_cast<float>(static_cast<int16_t>(s[0] | s[1] << 8)) / 32768.0f;
            }
        }
        frame->pts = samples_;
        samples_ += frames;
        if (avcodec_send_frame(context_.get(), frame) < 0) return Exit::Encoder;
        return Drain(out);
    }

    Exit Drain(HANDLE out) {
        for (;;) {
            const int got = avcodec_receive_packet(context_.get(), packet_.get());
            // EAGAIN means that the codec wants more input, and EOF that the flush is complete.
            // Both end the draining normally.
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return Exit::Done;
            if (got < 0) return Exit::Encoder;
            const size_t size = size_t(packet_->size);
            bool written;
            if (options_.raw) {
                written = packet_io::WritePacket(out, packet_->data, size);
            } else {
                std::vector<unsigned char> framed(size + 7);
                AdtsHeader(framed.data(), frequencyIndex_, channelConfig_, size);
                std::copy(packet_->data, packet_->data + size, framed.begin() + 7);
                written = packet_io::WritePacket(out, framed.data(), framed.size());
            }
            // Released before the result is checked, so that a failed write does not keep the
            // packet's data.
            av_packet_unref(packet_.get());
            if (!written) return Exit::Output;
        }
    }

    Options options_;
    std::unique_ptr<AVCodecContext, CodecDeleter> context_;
    std::unique_ptr<AVFrame, FrameDeleter> frame_;
    std::unique_ptr<AVPacket, PacketDeleter> packet_;
    int64_t samples_ = 0;
    int frequencyIndex_ = 4;
    int channelConfig_ = 2;
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
    const std::optional<Options> options = ParseCommandLine(argc, argv);
    if (!options) {
        std::fputs("usage: aacenc3 -C CHANNELS -R RATE -b KBPS [-r] -X -Z -o - -\n", stderr);
        return static_cast<int>(Exit::Usage);
    }
    Encoder encoder(*options);
    return static_cast<int>(encoder.Run(GetStdHandle(STD_INPUT_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE)));
}
