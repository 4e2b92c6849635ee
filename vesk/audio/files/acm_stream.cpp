#include <algorithm>
#include <optional>
#include <tuple>

#include "acm_converter.h"
#include "vesk/audio/sound_file.h"

namespace vesk {
namespace {

/// Places in the coded data are estimated from its average rate; the length is exact once decoding has reached it.
class AcmWavStream : public SoundSource {
public:
    AcmWavStream(SampleRegion region, const WaveFormat& format)
        : SoundSource(static_cast<int>(format.sampleRate), format.channels, FullScale, 0),
          region_(std::move(region)),
          converter_(format, AcmConverter::Direction::Decode),
          bytesPerSecond_(format.averageBytesPerSecond != 0 ? format.averageBytesPerSecond : SampleRate()),
          blockAlign_(format.blockAlign),
          coded_(converter_.InputBlockSize()) {
        if (!converter_.IsOpen()) SetStatus(StreamStatus::NoDecoder);
        if (!region_.IsOpen()) SetStatus(StreamStatus::CannotRead);
    }

    int32_t GetLength() override {
        if (end_) return *end_;
        const int64_t undecoded = static_cast<int64_t>(region_.Size()) - decodedBytes_;
        return ClampFrames(DecodedEnd() + FramesIn(undecoded - (IsLengthUnknown() ? blockAlign_ : 0)));
    }

    bool IsLengthUnknown() override { return region_.IsGrowing(); }

private:
    size_t FrameBytes() const { return SampleCount(sizeof(int16_t)); }
    int64_t FramesIn(int64_t codedBytes) const { return codedBytes * SampleRate() / bytesPerSecond_; }
    int64_t DecodedEnd() const { return decodedStart_ + static_cast<int64_t>(decoded_.size() / FrameBytes()); }

    void Render(float* buffer, int32_t position, int frames) override {
        if (end_ && position >= *end_) return;
        if (position < decodedStart_ || position > DecodedEnd() + MaxBlockFrames) RestartBefore(position);
        while (DecodedEnd() < position + frames && DecodeMore()) DropBefore(position);
        DropBefore(position);
        const size_t size = std::min(decoded_.size(), FrameBytes() * frames);
        DecodeSamples(SampleEncoding::Signed16Little, ByteSpan(decoded_).first(size), buffer);
    }

    /// Starts a little early, to let the codec settle.
    void RestartBefore(int32_t frame) {
        const int64_t runUp = std::max<int64_t>(256, 2 * blockAlign_);
        const int64_t offset = std::max<int64_t>(frame * bytesPerSecond_ / SampleRate() - runUp, 0);
        decodedBytes_ = offset - offset % blockAlign_;
        decodedStart_ = FramesIn(decodedBytes_);
        decoded_.clear();
        converter_.Reset();
    }

    bool DecodeMore() {
        const size_t got = region_.ReadAt(static_cast<uint64_t>(decodedBytes_), coded_);
        decodedBytes_ += static_cast<int64_t>(got);
        converter_.Convert(ByteSpan(coded_).first(got), decoded_);
        if (got == coded_.size()) return true;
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
    AcmConverter converter_;
    int64_t bytesPerSecond_;
    int64_t blockAlign_;
    ByteBuffer coded_;
    int64_t decodedBytes_ = 0;  // How far into the coded data the converter has been fed.
    ByteBuffer decoded_;
    int64_t decodedStart_ = 0;  // The frame with which `decoded_` begins.
    std::optional<int32_t> end_;
};

}  // namespace

SoundStreamRef OpenAcmWavStream(SampleRegion region, const WaveFormat& format) {
    const SoundStreamRef stream = std::make_shared<AcmWavStream>(std::move(region), format);
    return stream->IsGood() ? stream : MakeStatusStream(stream->Status());
}

}  // namespace vesk
