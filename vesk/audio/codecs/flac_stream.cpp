#include <algorithm>
#include <array>
#include <memory>
#include <new>

#include "file_window.h"
#include "flac_frame.h"
#include "vesk/audio/flac_file.h"
#include "vesk/core/diagnostics.h"
#include "vesk/core/memory.h"

namespace vesk {
namespace {

constexpr size_t StreamInfoSize = 34;
constexpr size_t HeaderSearch = 64 * 1024;
/// Beyond this many frames the index stops growing, and seeks past it decode forward from its last frame.
constexpr size_t MostIndexedFrames = size_t{1} << 22;

enum class BlockType : uint8_t { StreamInfo = 0 };

/// The factor that takes a sample of this width to full scale. Up to 16 bits the largest positive value is 1.0;
/// wider samples are first put at the top of 32 bits.
double ScaleOfWidth(int bits) {
    if (bits <= 16) return 1.0 / static_cast<double>((int64_t{1} << (bits - 1)) - 1);
    return static_cast<double>(int64_t{1} << (32 - std::min(bits, 32))) / 2'147'483'647.0;
}

uint64_t SkipId3Tags(const SoundFile& file) {
    uint64_t offset = 0;
    for (;;) {
        std::array<uint8_t, 10> header{};
        if (file.ReadAt(offset, header) != header.size() || header[0] != 'I' || header[1] != 'D' || header[2] != '3') {
            return offset;
        }
        uint64_t size = 0;
        for (size_t i = 6; i < 10; ++i) size = size << 7 | (header[i] & 0x7F);
        offset += 10 + size;
    }
}

struct IndexEntry {
    int64_t firstFrame;
    uint64_t offset;
};

class FlacStream : public SoundStream {
public:
    FlacStream(SoundFile file, const FlacStreamInfo& info, uint64_t firstFrameOffset)
        : SoundStream(info.sampleRate, info.channels, FullScale),
          window_(std::move(file)),
          info_(info),
          decoder_(info_),
          firstFrameOffset_(firstFrameOffset),
          nextOffset_(firstFrameOffset) {}

    void MarkBadFormat() { SetStatus(StreamStatus::BadFormat); }
    void FindLength();

    void Read(float* buffer, int frames) override;
    int32_t GetPosition() override { return ClampFrames(position_); }
    int32_t GetLength() override { return length_; }
    void Seek(int32_t frame) override;

private:
    bool HasSampleAt(int64_t frame) const { return blockValid_ && frame >= blockStart_ && frame < decodedEnd_; }
    /// Decodes the frame at or after nextOffset_; false at the end of the file.
    bool DecodeNext();
    std::optional<size_t> DecodeAt(uint64_t offset);
    void Deliver(float* out, int64_t from, int frames);
    void Restart(uint64_t offset, int64_t firstFrame);

    FileWindow window_;
    FlacStreamInfo info_;
    FlacFrameDecoder decoder_;
    uint64_t firstFrameOffset_;
    int32_t length_ = 0;
    int64_t position_ = 0;

    uint64_t nextOffset_;
    bool blockValid_ = false;
    int64_t blockStart_ = 0;
    int64_t decodedEnd_ = 0;
    // The frames decoded so far, in order, with no gaps: seeks start from the nearest one before the target.
    std::vector<IndexEntry> index_;
    int64_t indexEnd_ = 0;
};

std::optional<size_t> FlacStream::DecodeAt(uint64_t offset) {
    const std::span<const uint8_t> head = window_.At(offset, 32);
    const std::optional<FlacFrameHeader> header = ParseFlacFrameHeader(head, info_);
    if (!header) return std::nullopt;
    // A valid frame is never much larger than its samples stored verbatim.
    const uint64_t verbatim = uint64_t{static_cast<uint32_t>(header->blockSize)} *
                              static_cast<uint32_t>(header->channels) *
                              static_cast<uint32_t>(header->bitsPerSample + 1) / 8;
    return decoder_.Decode(window_.At(offset, static_cast<size_t>(2 * verbatim + 1024)));
}

bool FlacStream::DecodeNext() {
    uint64_t offset = nextOffset_;
    while (offset < window_.Size()) {
        if (const std::optional<size_t> size = DecodeAt(offset)) {
            nextOffset_ = offset + *size;
            blockValid_ = true;
            blockStart_ = decodedEnd_;
            decodedEnd_ = blockStart_ + decoder_.Header().blockSize;
            // The index grows by doubling, and stops growing when memory is short.
            const bool room = index_.size() < index_.capacity() || ReserveGuarded(index_, index_.capacity() * 2 + 64);
            if (blockStart_ == indexEnd_ && index_.size() < MostIndexedFrames && room) {
                index_.push_back({blockStart_, offset});
                indexEnd_ = decodedEnd_;
            }
            return true;
        }
        // A damaged frame is dropped: look for the next sync code after its start.
        const std::span<const uint8_t> bytes = window_.At(offset + 1, HeaderSearch);
        if (bytes.empty()) break;
        size_t at = 0;
        while (at + 1 < bytes.size() && !(bytes[at] == 0xFF && (bytes[at + 1] & 0xFE) == 0xF8)) ++at;
        offset += 1 + at;
        if (at + 1 >= bytes.size() && offset + 1 >= window_.Size()) break;
    }
    nextOffset_ = window_.Size();
    blockValid_ = false;
    return false;
}

void FlacStream::Deliver(float* out, int64_t from, int frames) {
    const int channels = Channels();
    const double scale = ScaleOfWidth(decoder_.Header().bitsPerSample);
    const auto offset = static_cast<size_t>(from - blockStart_);
    for (int c = 0; c < channels; ++c) {
        float* sample = out + c;
        if (decoder_.IsWide()) {
            for (const int64_t value : decoder_.Wide(c).subspan(offset, static_cast<size_t>(frames))) {
                *sample = static_cast<float>(static_cast<double>(value) * scale);
                sample += channels;
            }
        } else {
            for (const int32_t value : decoder_.Narrow(c).subspan(offset, static_cast<size_t>(frames))) {
                *sample = static_cast<float>(value * scale);
                sample += channels;
            }
        }
    }
}

void FlacStream::Read(float* buffer, int frames) {
    int done = 0;
    while (done < frames) {
        float* out = buffer + SampleCount(done);
        const int wanted = frames - done;
        int served = 0;
        if (position_ < 0 || position_ >= length_) {
            served = position_ < 0 ? static_cast<int>(std::min<int64_t>(wanted, -position_)) : wanted;
            FillSilence(out, served);
        } else if (HasSampleAt(position_)) {
            served = static_cast<int>(std::min({int64_t{wanted}, decodedEnd_ - position_, length_ - position_}));
            Deliver(out, position_, served);
        } else if (!DecodeNext()) {
            served = wanted;
            FillSilence(out, served);
        }
        done += served;
        position_ += served;
    }
}

void FlacStream::Restart(uint64_t offset, int64_t firstFrame) {
    nextOffset_ = offset;
    blockValid_ = false;
    decodedEnd_ = firstFrame;
}

void FlacStream::Seek(int32_t frame) {
    position_ = frame;
    if (frame < 0) {
        Restart(firstFrameOffset_, 0);
        return;
    }
    if (frame >= length_ || HasSampleAt(frame)) return;
    // The last indexed frame that begins at or before the target, unless reading on from here is nearer.
    const auto after =
        std::upper_bound(index_.begin(), index_.end(), int64_t{frame},
                         [](int64_t target, const IndexEntry& entry) { return target < entry.firstFrame; });
    const IndexEntry* nearest = after == index_.begin() ? nullptr : &*std::prev(after);
    const bool readOn = blockValid_ && frame >= decodedEnd_ && (!nearest || nearest->firstFrame <= decodedEnd_);
    if (!readOn) {
        if (nearest) {
            Restart(nearest->offset, nearest->firstFrame);
        } else {
            Restart(firstFrameOffset_, 0);
        }
    }
    while (!HasSampleAt(frame)) {
        if (!DecodeNext()) return;
    }
}

void FlacStream::FindLength() {
    if (info_.totalSamples != 0) {
        length_ = ClampFrames(static_cast<int64_t>(std::min<uint64_t>(info_.totalSamples, EndlessLength)));
        return;
    }
    // An encoder that could not go back to write the total leaves it 0; the last frame's number tells it.
    const uint64_t size = window_.Size();
    const uint64_t tail = std::min<uint64_t>(size - std::min(size, firstFrameOffset_), 4 * 1024 * 1024);
    const std::span<const uint8_t> tailBytes = window_.At(size - tail, static_cast<size_t>(tail));
    const std::vector<uint8_t> bytes(tailBytes.begin(), tailBytes.end());
    for (size_t at = bytes.size(); at-- > 1;) {
        if (bytes[at - 1] != 0xFF || (bytes[at] & 0xFE) != 0xF8 || !DecodeAt(size - tail + at - 1)) continue;
        const FlacFrameHeader& header = decoder_.Header();
        const uint64_t end = header.FirstSample(info_.maxBlockSize) + static_cast<uint64_t>(header.blockSize);
        length_ = ClampFrames(static_cast<int64_t>(std::min<uint64_t>(end, EndlessLength)));
        return;
    }
    // No frame near the end decodes: count them all.
    int64_t frames = 0;
    while (DecodeNext()) frames = decodedEnd_;
    length_ = ClampFrames(frames);
    index_.clear();
    Restart(firstFrameOffset_, 0);
}

SoundStreamRef OpenFlac(SoundFile file) {
    uint64_t offset = SkipId3Tags(file);
    std::array<uint8_t, 8> head{};
    if (file.ReadAt(offset, head) != head.size() || head[0] != 'f' || head[1] != 'L' || head[2] != 'a' ||
        head[3] != 'C' || (head[4] & 0x7F) != static_cast<uint8_t>(BlockType::StreamInfo)) {
        return MakeStatusStream(StreamStatus::BadFormat);
    }
    std::array<uint8_t, StreamInfoSize> infoBytes{};
    if (file.ReadAt(offset + 8, infoBytes) != infoBytes.size()) return MakeStatusStream(StreamStatus::BadFormat);
    const FlacStreamInfo info = FlacStreamInfo::Parse(infoBytes);

    // The blocks after the first are passed over; a second stream description means a damaged file.
    bool last = (head[4] & 0x80) != 0;
    bool secondInfo = false;
    offset += 8 + ((uint64_t{head[5]} << 16) | (uint64_t{head[6]} << 8) | head[7]);
    while (!last) {
        std::array<uint8_t, 4> block{};
        if (file.ReadAt(offset, block) != block.size()) break;
        if ((block[0] & 0x7F) == static_cast<uint8_t>(BlockType::StreamInfo)) {
            secondInfo = true;
            break;
        }
        last = (block[0] & 0x80) != 0;
        offset += 4 + ((uint64_t{block[1]} << 16) | (uint64_t{block[2]} << 8) | block[3]);
    }

    const auto stream = std::make_shared<FlacStream>(std::move(file), info, offset);
    if (secondInfo) stream->MarkBadFormat();
    stream->FindLength();
    return stream;
}

}  // namespace

SoundStreamRef OpenFlacFile(const WideString& path) {
    SoundFile file = SoundFile::OpenForReading(path);
    if (!file.IsOpen()) return MakeStatusStream(StreamStatus::CannotRead);
    try {
        return OpenFlac(std::move(file));
    } catch (const std::bad_alloc&) {
        ReportAllocationFailure();
        return GetSilentStream();
    }
}

}  // namespace vesk
