#include "vesk/audio/headerless_audio.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "vesk/audio/sound_file.h"

namespace vesk {
namespace {

/// The predictor carries the sample in its top bits; this makes it full scale.
constexpr double VoxLevel = 0.25118864 / 131'072.0;
constexpr float VoxScale = 2'097'152.0F;
/// How often the decoder's state is kept, in samples, so that a seek need not decode from the start.
constexpr int32_t VoxCheckpointInterval = 1 << 15;
constexpr size_t VoxChunkBytes = 4096;

constexpr std::array<int, 49> VoxSteps = {
    16,  17,  19,  21,  23,  25,  28,  31,  34,  37,  41,   45,   50,   55,   60,   66,  73,
    80,  88,  97,  107, 118, 130, 143, 157, 173, 190, 209,  230,  253,  279,  307,  337, 371,
    408, 449, 494, 544, 598, 658, 724, 796, 876, 963, 1060, 1166, 1282, 1411, 1552,
};
constexpr std::array<int, 8> VoxIndexChanges = {-1, -1, -1, -1, 2, 4, 6, 8};

struct VoxState {
    int32_t predictor = 0;
    int stepIndex = 0;

    /// The predictor leaks toward zero by a sixty-fourth of itself each sample.
    void Decode(int nibble) {
        stepIndex = std::clamp(stepIndex, 0, static_cast<int>(VoxSteps.size()) - 1);
        const int multiplier = 16 + 32 * (nibble & 7);
        const int change = VoxSteps[static_cast<size_t>(stepIndex)] * (nibble & 8 ? -multiplier : multiplier);
        predictor = predictor + change - predictor / 64;
        stepIndex += VoxIndexChanges[static_cast<size_t>(nibble & 7)];
    }
};

class VoxStream final : public SoundSource {
public:
    VoxStream(SoundFile file, int sampleRate)
        : SoundSource(sampleRate, 1, VoxScale, 0), file_(std::move(file)), checkpoints_{VoxState()} {
        if (!file_.IsOpen()) SetStatus(StreamStatus::CannotRead);
    }

    /// Two samples a byte, of a file that may still be growing.
    int32_t GetLength() override { return ClampFrames(static_cast<int64_t>(file_.Size()) * 2); }

private:
    void Render(float* buffer, int32_t position, int frames) override {
        const int32_t end = std::min(ClampFrames(int64_t{position} + frames), GetLength());
        if (position < end) MoveTo(position);
        for (int32_t at = position; at < end; ++at) *buffer++ = static_cast<float>(DecodeNext() * VoxLevel);
    }

    /// Decoding goes on from the last kept state at or before the position.
    void MoveTo(int32_t position) {
        if (position < sample_ || position - sample_ > VoxCheckpointInterval) {
            const size_t index =
                std::min<size_t>(static_cast<size_t>(position / VoxCheckpointInterval), checkpoints_.size() - 1);
            state_ = checkpoints_[index];
            sample_ = static_cast<int32_t>(index) * VoxCheckpointInterval;
        }
        while (sample_ < position) DecodeNext();
    }

    int32_t DecodeNext() {
        if (sample_ % VoxCheckpointInterval == 0 &&
            static_cast<size_t>(sample_ / VoxCheckpointInterval) == checkpoints_.size()) {
            checkpoints_.push_back(state_);
        }
        const uint64_t byte = static_cast<uint32_t>(sample_) / 2;
        if (byte < chunkStart_ || byte >= chunkStart_ + chunk_.size()) {
            chunk_.resize(VoxChunkBytes);
            chunkStart_ = byte;
            chunk_.resize(file_.ReadAt(byte, chunk_));
        }
        const uint8_t value = byte < chunkStart_ + chunk_.size() ? chunk_[byte - chunkStart_] : 0;
        state_.Decode(sample_ % 2 == 0 ? value >> 4 : value & 0x0F);
        ++sample_;
        return state_.predictor;
    }

    SoundFile file_;
    VoxState state_;
    int32_t sample_ = 0;                 // The one that state_ decodes next.
    std::vector<VoxState> checkpoints_;  // At each multiple of the interval.
    ByteBuffer chunk_;
    uint64_t chunkStart_ = 0;
};

std::optional<SampleEncoding> EncodingOf(HeaderlessCodec codec) {
    switch (codec) {
        case HeaderlessCodec::MuLaw:
            return SampleEncoding::MuLaw;
        case HeaderlessCodec::ALaw:
            return SampleEncoding::ALaw;
        case HeaderlessCodec::Pcm16Little:
            return SampleEncoding::Signed16Little;
        case HeaderlessCodec::Unsigned8:
            return SampleEncoding::Unsigned8;
        case HeaderlessCodec::Signed8:
            return SampleEncoding::Signed8;
        case HeaderlessCodec::Pcm16Big:
            return SampleEncoding::Signed16Big;
        case HeaderlessCodec::Float32Little:
            return SampleEncoding::Float32Little;
        case HeaderlessCodec::Float32Big:
            return SampleEncoding::Float32Big;
        default:
            return std::nullopt;
    }
}

}  // namespace

SoundStreamRef OpenVoxFile(const WideString& path, int sampleRate) {
    return MakeOrSilence(sizeof(VoxStream) + VoxChunkBytes,
                         [&] { return std::make_shared<VoxStream>(SoundFile::OpenForReading(path), sampleRate); });
}

SoundStreamRef OpenHeaderlessAudio(const WideString& path, const AudioFormatSettings& settings) {
    const auto codec = static_cast<HeaderlessCodec>(settings.codec);
    if (codec == HeaderlessCodec::DialogicAdpcm) return OpenVoxFile(path, settings.sampleRate);
    const std::optional<SampleEncoding> encoding = EncodingOf(codec);
    if (!encoding) return GetSilentStream();
    SoundFile file = SoundFile::OpenForReading(path);
    if (!file.IsOpen()) return MakeStatusStream(StreamStatus::CannotRead);
    const auto size = static_cast<uint32_t>(std::min<uint64_t>(file.Size(), SampleRegion::OpenEndedSize - 1));
    return OpenRawSampleStream(SampleRegion(std::move(file), 0, size), *encoding, settings.sampleRate,
                               settings.channels);
}

int RawCodecSizeItem(int32_t codec) {
    switch (static_cast<HeaderlessCodec>(codec)) {
        case HeaderlessCodec::DialogicAdpcm:
            return 1;
        case HeaderlessCodec::Signed8:
            return 3;
        case HeaderlessCodec::Float32Little:
            return 4;
        default:
            return 2;
    }
}

}  // namespace vesk
