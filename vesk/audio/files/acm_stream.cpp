#include <algorithm>
#include <optional>
#include <tuple>

#include "acm_converter.h"
#include "vesk/audio/sound_file.h"
#include "wave_layout.h"

namespace vesk {
namespace {

/// Places in the coded data are estimated from its average rate; the length is exact where the container knows it,
/// and otherwise once decoding has reached it. It is not left to an estimate from the header's average rate where a
/// count is there: a render takes the length once at its start, and a variable-rate file whose nominal rate is above
/// its real one would be cut short.
class AcmWavStream : public SoundSource {
public:
    AcmWavStream(SampleRegion region, const WaveFormat& format, std::optional<int64_t> frames)
        : SoundSource(static_cast<int>(format.sampleRate), format.channels, FullScale, 0),
          region_(std::move(region)),
          format_(format),
          converter_(format, AcmConverter::Direction::Decode),
          bytesPerSecond_(AverageBytesPerSecond(format)),
          blockAlign_(std::max<int64_t>(format.blockAlign, 1)),
          perBlock_(CodedFrames(format, format.blockAlign)),
          frames_(region_.IsGrowing() ? std::nullopt : frames),
          coded_(WholeBlocks(converter_.InputBlockSize())) {
        if (!converter_.IsOpen()) SetStatus(StreamStatus::NoDecoder);
        if (!region_.IsOpen()) SetStatus(StreamStatus::CannotRead);
        if (region_.IsTruncated()) MarkDamaged();
        if (frames_) *frames_ = std::min<int64_t>(*frames_, *CodedFrames(format, region_.Size()));
    }

    int32_t GetLength() override {
        if (frames_) return ClampFrames(*frames_);
        if (end_) return *end_;
        // Below zero after a seek beyond the end, which brings the estimate back to the whole data.
        int64_t undecoded = static_cast<int64_t>(region_.Size()) - decodedBytes_;
        // A growing file's last block may still be incomplete, but what was decoded is there.
        if (IsLengthUnknown()) undecoded = std::min(undecoded, std::max<int64_t>(undecoded - blockAlign_, 0));
        return ClampFrames(DecodedEnd() + FramesIn(undecoded));
    }

    bool IsLengthUnknown() override { return region_.IsGrowing(); }

private:
    /// Blocks of the formats that the program knows give a fixed number of frames, so their rate is exact. The
    /// header's own field is a whole number: 22,050 Hz IMA ADPCM moves 11,100.88 bytes a second and stores 11,100,
    /// which would put a seek an hour in a quarter of a second away from the place it reports.
    static int64_t AverageBytesPerSecond(const WaveFormat& format) {
        if (const std::optional<int64_t> perBlock = CodedFrames(format, format.blockAlign); perBlock && *perBlock > 0) {
            return std::max<int64_t>(int64_t{format.sampleRate} * format.blockAlign / *perBlock, 1);
        }
        return format.averageBytesPerSecond != 0 ? format.averageBytesPerSecond : format.sampleRate;
    }

    size_t WholeBlocks(size_t bytes) const {
        const auto block = static_cast<size_t>(blockAlign_);
        return std::max(bytes - bytes % block, block);
    }

    size_t FrameBytes() const { return SampleCount(sizeof(int16_t)); }
    int64_t FramesIn(int64_t codedBytes) const {
        return perBlock_ ? codedBytes / blockAlign_ * *perBlock_ : codedBytes * SampleRate() / bytesPerSecond_;
    }
    int64_t DecodedEnd() const { return decodedStart_ + static_cast<int64_t>(decoded_.size() / FrameBytes()); }

    void Render(float* buffer, int32_t position, int frames) override {
        if (frames_) frames = static_cast<int>(std::clamp<int64_t>(*frames_ - position, 0, frames));
        if ((end_ && position >= *end_) || frames == 0) return;
        if (position < decodedStart_ || position > DecodedEnd() + MaxBlockFrames) RestartBefore(position);
        while (DecodedEnd() < position + frames && DecodeMore()) DropBefore(position);
        DropBefore(position);
        const size_t size = std::min(decoded_.size(), FrameBytes() * frames);
        DecodeSamples(SampleEncoding::Signed16Little, ByteSpan(decoded_).first(size), buffer);
    }

    /// Starts at least 256 bytes and two blocks early, on a block's start, to let the codec settle.
    void RestartBefore(int32_t frame) {
        const int64_t runUp = std::max<int64_t>(256, 2 * blockAlign_);
        decodedBytes_ = std::max<int64_t>(int64_t{frame} * bytesPerSecond_ / SampleRate() - runUp, 0);
        decodedBytes_ -= decodedBytes_ % blockAlign_;
        decodedStart_ = FramesIn(decodedBytes_);
        decoded_.clear();
        converter_.Reset();
    }

    /// A block whose header no encoder writes becomes a block of silence of the same length.
    void SilenceDamagedBlocks(std::span<uint8_t> coded) {
        const auto block = static_cast<size_t>(blockAlign_);
        for (size_t offset = 0; offset < coded.size(); offset += block) {
            const std::span<uint8_t> part = coded.subspan(offset, std::min(block, coded.size() - offset));
            if (IsSoundBlock(format_, part)) continue;
            std::ranges::fill(part, uint8_t{0});
            MarkDamaged();
        }
    }

    bool DecodeMore() {
        size_t got = region_.ReadAt(static_cast<uint64_t>(decodedBytes_), coded_);
        decodedBytes_ += static_cast<int64_t>(got);
        const bool more = got == coded_.size();
        // A last block that was cut short decodes as far as it goes; the length ends the rest.
        if (!more && frames_ && got % blockAlign_ != 0) {
            const size_t padded = got + static_cast<size_t>(blockAlign_) - got % blockAlign_;
            std::fill(coded_.begin() + static_cast<ptrdiff_t>(got), coded_.begin() + static_cast<ptrdiff_t>(padded),
                      uint8_t{0});
            got = padded;
        }
        SilenceDamagedBlocks(std::span(coded_).first(got));
        converter_.Convert(ByteSpan(coded_).first(got), decoded_);
        if (more) return true;
        if (!IsLengthUnknown()) {
            // What the converter still held is lost, and the end is taken from what was decoded.
            std::ignore = converter_.Flush(decoded_);
            if (got != 0 || decodedBytes_ == static_cast<int64_t>(region_.Size())) end_ = ClampFrames(DecodedEnd());
        }
        return false;
    }

    void DropBefore(int32_t frame) {
        const int64_t count = std::min<int64_t>(frame, DecodedEnd()) - decodedStart_;
        decoded_.erase(decoded_.begin(), decoded_.begin() + static_cast<ptrdiff_t>(count * FrameBytes()));
        decodedStart_ += count;
    }

    SampleRegion region_;
    WaveFormat format_;
    AcmConverter converter_;
    int64_t bytesPerSecond_;
    int64_t blockAlign_;
    std::optional<int64_t> perBlock_;  // Frames of a block, in the formats that the program knows.
    std::optional<int64_t> frames_;
    ByteBuffer coded_;
    int64_t decodedBytes_ = 0;  // How far into the coded data the converter has been fed.
    ByteBuffer decoded_;
    int64_t decodedStart_ = 0;  // The frame with which `decoded_` begins.
    std::optional<int32_t> end_;
};

}  // namespace

SoundStreamRef OpenAcmWavStream(SampleRegion region, const WaveFormat& format, std::optional<int64_t> frames) {
    // The decoded block, and about as much again for the coded data and the codec's own.
    const uint64_t bytes = 2 * uint64_t{MaxBlockFrames} * format.channels * sizeof(int16_t);
    std::shared_ptr<AcmWavStream> stream;
    const SoundStreamRef made = MakeOrSilence(bytes, [&] {
        stream = std::make_shared<AcmWavStream>(std::move(region), format, frames);
        return stream;
    });
    if (!stream) return made;
    if (!stream->IsGood()) return MakeStatusStream(stream->Status());
    return stream;
}

}  // namespace vesk
