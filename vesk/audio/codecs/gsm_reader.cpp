#include <algorithm>
#include <array>

#include "vesk/audio/audio_file_readers.h"
#include "vesk/audio/sound_file.h"

namespace vesk {
namespace {

constexpr int FrameBytes = 33;
constexpr int FrameSamples = 160;
constexpr int SubframeSamples = 40;
constexpr int HistorySamples = 120;
constexpr int GsmRate = 8000;
/// What the de-emphasis can reach: twice the 16-bit range.
constexpr float GsmScale = 32'767.0F / 16'384.0F;

constexpr std::array<int, 8> Mic = {-32, -32, -16, -16, -8, -8, -4, -4};
constexpr std::array<int, 8> B = {0, 0, 2'048, -2'560, 94, -1'792, -341, -1'144};
constexpr std::array<int, 8> A = {20'480, 20'480, 20'480, 20'480, 13'964, 15'360, 8'534, 9'036};
constexpr std::array<int, 8> LarBits = {6, 6, 5, 5, 4, 4, 3, 3};
constexpr std::array<int, 4> Qlb = {3'277, 11'469, 21'299, 32'767};

int Saturate(int value) {
    return std::clamp(value, -32'768, 32'767);
}

/// A product of two values in 1/32,768, rounded.
int MultiplyRounded(int a, int b) {
    return static_cast<int>((int64_t{a} * b + 16'384) >> 15);
}

/// The de-emphasis filter's feedback, in 1/1,024.
constexpr int DeEmphasis = 880;

/// Reads a frame's fields, most significant bit first.
class FrameBits {
public:
    explicit FrameBits(const std::array<uint8_t, FrameBytes>& bytes) : bytes_(bytes) {}

    int Take(int count) {
        int value = 0;
        for (int bit = 0; bit < count; ++bit, ++position_) {
            value = value << 1 | (bytes_[static_cast<size_t>(position_ / 8)] >> (7 - position_ % 8) & 1);
        }
        return value;
    }

private:
    const std::array<uint8_t, FrameBytes>& bytes_;
    int position_ = 0;
};

/// The full-rate speech decoder: long-term prediction over regular pulses, then the short-term lattice.
class GsmDecoder {
public:
    void Reset() { *this = GsmDecoder(); }

    void Decode(const std::array<uint8_t, FrameBytes>& bytes, std::array<float, FrameSamples>& output) {
        FrameBits bits(bytes);
        bits.Take(4);  // The signature, which is not checked.
        std::array<int, 8> lar{};
        for (size_t i = 0; i < lar.size(); ++i) {
            const int code = bits.Take(LarBits[i]);
            // Exact division by the scale factor (truncating), where the format's reference multiplies by a rounded
            // reciprocal.
            lar[i] = ((code + Mic[i]) * 512 - B[i]) * 32'768 / A[i];
        }
        std::array<int, FrameSamples> residual{};
        for (int subframe = 0; subframe < 4; ++subframe) {
            DecodeSubframe(bits, std::span(residual).subspan(static_cast<size_t>(subframe * SubframeSamples), 40));
        }
        Synthesise(lar, residual, output);
        previousLar_ = lar;
    }

private:
    void DecodeSubframe(FrameBits& bits, std::span<int> residual) {
        const int lag = bits.Take(7);
        const int gain = Qlb[static_cast<size_t>(bits.Take(2))];
        const int grid = bits.Take(2);
        const PulseScale scale = PulseScaleOf(bits.Take(6));
        std::array<int, SubframeSamples> pulses{};
        for (int pulse = 0; pulse < 13; ++pulse) {
            const int code = bits.Take(3);
            pulses[static_cast<size_t>(grid + 3 * pulse)] = scale.Apply(code);
        }
        if (lag >= 40 && lag <= 120) lag_ = lag;
        for (int k = 0; k < SubframeSamples; ++k) {
            const int predicted = MultiplyRounded(gain, history_[static_cast<size_t>(HistorySamples + k - lag_)]);
            history_[static_cast<size_t>(HistorySamples + k)] = Saturate(pulses[static_cast<size_t>(k)] + predicted);
            residual[static_cast<size_t>(k)] = history_[static_cast<size_t>(HistorySamples + k)];
        }
        std::copy(history_.begin() + SubframeSamples, history_.end(), history_.begin());
    }

    /// The block amplitude, from a mantissa of 8 to 15 over a power of two; it is cut to whole units once, before
    /// the pulses are scaled by it.
    struct PulseScale {
        int amplitude;

        /// A pulse code of 0 to 7 stands for -7/8 to 7/8 of the amplitude, in odd eighths.
        int Apply(int code) const { return MultiplyRounded((2 * code - 7) * 4'096, amplitude); }
    };

    static PulseScale PulseScaleOf(int code) {
        int exponent = code < 16 ? 0 : code / 8 - 1;
        int mantissa = code - 8 * exponent;
        if (mantissa == 0) {
            mantissa = 15;
            exponent = -4;
        } else {
            for (int step = 0; step < 3 && mantissa <= 7; ++step) {
                mantissa = 2 * mantissa + 1;
                --exponent;
            }
        }
        return {((mantissa + 1) * 2'048 >> (6 - exponent)) - 1};
    }

    static int ReflectionOf(int lar) {
        const int magnitude = std::min(std::abs(lar), 32'767);
        const int value = magnitude < 11'059   ? magnitude * 2
                          : magnitude < 20'070 ? magnitude + 11'059
                                               : (magnitude >> 2) + 26'112;
        return lar < 0 ? -value : value;
    }

    void Synthesise(const std::array<int, 8>& lar, const std::array<int, FrameSamples>& residual,
                    std::array<float, FrameSamples>& output) {
        struct Segment {
            int end;
            int (*blend)(int old, int fresh);
        };
        static constexpr std::array<Segment, 4> Segments = {{
            {13, [](int old, int fresh) { return (old >> 2) + (fresh >> 2) + (old >> 1); }},
            {27, [](int old, int fresh) { return (old >> 1) + (fresh >> 1); }},
            {40, [](int old, int fresh) { return (old >> 2) + (fresh >> 2) + (fresh >> 1); }},
            {FrameSamples, [](int /*old*/, int fresh) { return fresh; }},
        }};
        int sample = 0;
        for (const Segment& segment : Segments) {
            std::array<int, 8> reflection{};
            for (size_t i = 0; i < reflection.size(); ++i)
                reflection[i] = ReflectionOf(segment.blend(previousLar_[i], lar[i]));
            for (; sample < segment.end; ++sample) {
                int value = residual[static_cast<size_t>(sample)];
                for (size_t i = reflection.size(); i-- > 0;) {
                    value = Saturate(value - MultiplyRounded(reflection[i], lattice_[i]));
                    lattice_[i + 1] = Saturate(lattice_[i] + MultiplyRounded(reflection[i], value));
                }
                lattice_[0] = value;
                // De-emphasis, with 32 times the sample so that its memory keeps five more bits.
                emphasis_ = 32 * int64_t{value} + ((emphasis_ * DeEmphasis + 512) >> 10);
                output[static_cast<size_t>(sample)] = static_cast<float>(static_cast<double>(emphasis_) / 524'288.0);
            }
        }
    }

    std::array<int, 8> previousLar_{};
    std::array<int, 9> lattice_{};
    std::array<int, HistorySamples + SubframeSamples> history_{};
    int lag_ = 40;
    int64_t emphasis_ = 0;
};

class GsmStream final : public SoundSource {
public:
    explicit GsmStream(SoundFile file)
        : SoundSource(GsmRate, 1, GsmScale, ClampFrames(static_cast<int64_t>(file.Size() / FrameBytes) * FrameSamples)),
          file_(std::move(file)) {}

    /// Decoding starts afresh at the frame of the new position, even when it is where reading left off.
    void Seek(int32_t frame) override {
        SoundSource::Seek(frame);
        next_ = -1;
    }

private:
    void Render(float* buffer, int32_t position, int frames) override {
        const int32_t end = std::min<int32_t>(ClampFrames(int64_t{position} + frames), GetLength());
        // Elsewhere than where reading left off, decoding starts afresh with the frame there.
        if (position != next_) {
            decoder_.Reset();
            frame_ = position / FrameSamples;
            taken_ = FrameSamples;
        }
        for (int32_t at = position; at < end;) {
            if (taken_ == FrameSamples) DecodeFrame(at);
            const int count = std::min(FrameSamples - taken_, end - at);
            std::copy_n(samples_.begin() + taken_, count, buffer + (at - position));
            taken_ += count;
            at += count;
        }
        next_ = std::max(end, position);
    }

    void DecodeFrame(int32_t at) {
        std::array<uint8_t, FrameBytes> bytes{};
        file_.ReadAt(uint64_t{static_cast<uint32_t>(frame_)} * FrameBytes, bytes);
        decoder_.Decode(bytes, samples_);
        taken_ = at - frame_ * FrameSamples;
        ++frame_;
    }

    SoundFile file_;
    GsmDecoder decoder_;
    std::array<float, FrameSamples> samples_{};
    int taken_ = FrameSamples;  // Of samples_.
    int32_t frame_ = 0;         // The next to decode.
    int32_t next_ = 0;          // The position at which reading goes on without a new start.
};

}  // namespace

SoundStreamRef OpenGsmFile(const WideString& path) {
    SoundFile file = SoundFile::OpenForReading(path);
    if (!file.IsOpen()) return MakeStatusStream(StreamStatus::CannotRead);
    return MakeOrSilence(sizeof(GsmStream), [&] { return std::make_shared<GsmStream>(std::move(file)); });
}

}  // namespace vesk
