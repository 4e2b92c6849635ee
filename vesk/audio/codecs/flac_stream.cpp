#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <tuple>

#include "file_window.h"
#include "flac_frame.h"
#include "vesk/audio/flac_file.h"
#include "vesk/core/diagnostics.h"
#include "vesk/core/memory.h"

namespace vesk {
namespace {

constexpr size_t StreamInfoSize = 34;
constexpr uint64_t TrailingTagSize = 128;
constexpr size_t HeaderSearch = 64 * 1024;
/// Beyond this many frames the index stops growing, and seeks past it decode forward from its last frame.
constexpr size_t MostIndexedFrames = size_t{1} << 22;
/// A frame that fails costs its whole length to find out, so false frame starts a few bytes apart would take a minute
/// a megabyte. Failed decodes may read this many bytes for each byte the reader moves through the file, beyond a
/// reserve; past that, frame starts are passed over until reading on has earned more. Sound and damaged files stay far
/// below it.
constexpr int64_t FailedDecodeBytesPerByte = 8;
constexpr int64_t FailedDecodeReserve = 16 * 1024 * 1024;

enum class BlockType : uint8_t { StreamInfo = 0 };

/// The factor that takes a sample of this width to full scale. Up to 16 bits the largest positive value is 1.0;
/// wider samples are first put at the top of 32 bits.
double ScaleOfWidth(int bits) {
    if (bits <= 16) return 1.0 / static_cast<double>((int64_t{1} << (bits - 1)) - 1);
    return static_cast<double>(int64_t{1} << (32 - std::min(bits, 32))) / 2'147'483'647.0;
}

bool StartsWithTag(std::span<const uint8_t> bytes) {
    return bytes.size() >= 3 && bytes[0] == 'T' && bytes[1] == 'A' && bytes[2] == 'G';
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
    /// Finds the first frame and the length. A stream of which no frame decodes is silence of the length it gives.
    void FindLength();

    void Read(float* buffer, int frames) override;
    int32_t GetPosition() override { return ClampFrames(position_); }
    int32_t GetLength() override { return length_; }
    void Seek(int32_t frame) override;
    bool Control(StreamControl kind, int32_t& value) override {
        if (kind != StreamControl::WasDamaged) return false;
        value = damaged_ ? 1 : 0;
        return true;
    }

private:
    bool HasSampleAt(int64_t frame) const { return blockValid_ && frame >= blockStart_ && frame < blockEnd_; }
    /// Between the frame before the decoded one and the decoded one: frames that were lost to damage.
    bool IsLostAt(int64_t frame) const { return blockValid_ && frame >= lostFrom_ && frame < blockStart_; }
    /// Decodes the frame at or after nextOffset_. At the end of the file the stretch up to the length counts as lost,
    /// and the answer is false.
    bool DecodeNext();
    std::optional<size_t> DecodeAt(uint64_t offset);
    /// Where the decoded frame stands by the number it carries.
    int64_t FirstSampleOfFrame() const { return static_cast<int64_t>(decoder_.Header().FirstSample(nominalBlock_)); }
    void Deliver(float* out, int64_t from, int frames);
    /// Makes the next decode start from the nearest indexed frame before `frame`, unless reading on is nearer.
    void Reposition(int64_t frame);
    void Restart(uint64_t offset, int64_t firstFrame);
    /// The end of the last frame in the file, by its number; nothing when no frame near the end decodes.
    std::optional<int64_t> FindLastFrameEnd();

    FileWindow window_;
    FlacStreamInfo info_;
    FlacFrameDecoder decoder_;
    uint64_t firstFrameOffset_;
    int32_t length_ = 0;
    int64_t position_ = 0;
    /// Of a stream of fixed blocks, the size of every block but the last; learned from the first frame.
    int nominalBlock_ = 0;
    bool damaged_ = false;

    uint64_t nextOffset_;
    bool blockValid_ = false;
    int64_t lostFrom_ = 0;
    int64_t blockStart_ = 0;
    int64_t blockEnd_ = 0;
    // The frames decoded so far, in order: seeks start from the nearest one before the target.
    std::vector<IndexEntry> index_;
    int64_t indexEnd_ = 0;
    /// Bytes that failed decodes may still read.
    int64_t failedDecodeBudget_ = FailedDecodeReserve;
};

std::optional<size_t> FlacStream::DecodeAt(uint64_t offset) {
    const std::span<const uint8_t> head = window_.At(offset, 32);
    const std::optional<FlacFrameHeader> header = ParseFlacFrameHeader(head, info_);
    if (!header) return std::nullopt;
    // A valid frame is never much larger than its samples stored verbatim.
    const uint64_t verbatim = uint64_t{static_cast<uint32_t>(header->blockSize)} *
                              static_cast<uint32_t>(header->channels) *
                              static_cast<uint32_t>(header->bitsPerSample + 1) / 8;
    if (failedDecodeBudget_ <= 0) return std::nullopt;
    const std::optional<size_t> size = decoder_.Decode(window_.At(offset, static_cast<size_t>(2 * verbatim + 1024)));
    if (size) {
        failedDecodeBudget_ += FailedDecodeBytesPerByte * static_cast<int64_t>(*size);
    } else {
        failedDecodeBudget_ -= static_cast<int64_t>(verbatim);
    }
    return size;
}

bool FlacStream::DecodeNext() {
    uint64_t offset = nextOffset_;
    lostFrom_ = blockEnd_;
    while (offset < window_.Size()) {
        if (const std::optional<size_t> size = DecodeAt(offset)) {
            if (offset != nextOffset_) damaged_ = true;
            nextOffset_ = offset + *size;
            if (nominalBlock_ == 0) {
                const bool fixed = info_.minBlockSize == info_.maxBlockSize;
                nominalBlock_ = std::max(decoder_.Header().blockSize, fixed ? info_.maxBlockSize : 0);
            }
            // The frames that decode follow each other: a damaged one is dropped, not made up for.
            blockValid_ = true;
            blockStart_ = lostFrom_;
            blockEnd_ = blockStart_ + decoder_.Header().blockSize;
            // The index grows by doubling, and stops growing when memory is short.
            const bool room = index_.size() < index_.capacity() || ReserveGuarded(index_, index_.capacity() * 2 + 64);
            if (blockStart_ >= indexEnd_ && index_.size() < MostIndexedFrames && room) {
                index_.push_back({blockStart_, offset});
                indexEnd_ = blockEnd_;
            }
            return true;
        }
        // A damaged frame is dropped: look for the next sync code after its start.
        const std::span<const uint8_t> bytes = window_.At(offset + 1, HeaderSearch);
        if (bytes.empty()) break;
        size_t at = 0;
        while (at + 1 < bytes.size() && !(bytes[at] == 0xFF && (bytes[at + 1] & 0xFE) == 0xF8)) ++at;
        offset += 1 + at;
        failedDecodeBudget_ += FailedDecodeBytesPerByte * static_cast<int64_t>(1 + at);
        if (at + 1 >= bytes.size() && offset + 1 >= window_.Size()) break;
    }
    nextOffset_ = window_.Size();
    blockValid_ = true;
    blockStart_ = blockEnd_ = std::max<int64_t>(length_, lostFrom_);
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
            served = static_cast<int>(std::min({int64_t{wanted}, blockEnd_ - position_, length_ - position_}));
            Deliver(out, position_, served);
        } else if (IsLostAt(position_)) {
            // Silence of the lost frames' length, so that what follows keeps its time.
            served = static_cast<int>(std::min({int64_t{wanted}, blockStart_ - position_, length_ - position_}));
            FillSilence(out, served);
            damaged_ = true;
        } else if (position_ >= blockEnd_) {
            std::ignore = DecodeNext();
        } else {
            Reposition(position_);
        }
        done += served;
        position_ += served;
    }
}

void FlacStream::Restart(uint64_t offset, int64_t firstFrame) {
    nextOffset_ = offset;
    blockValid_ = false;
    lostFrom_ = blockStart_ = blockEnd_ = firstFrame;
}

void FlacStream::Reposition(int64_t frame) {
    // The last indexed frame that begins at or before the target, unless reading on from here is nearer.
    const auto after =
        std::upper_bound(index_.begin(), index_.end(), frame,
                         [](int64_t target, const IndexEntry& entry) { return target < entry.firstFrame; });
    const IndexEntry* nearest = after == index_.begin() ? nullptr : &*std::prev(after);
    const bool readOn = frame >= blockEnd_ && (!nearest || nearest->firstFrame <= blockEnd_);
    if (readOn) return;
    if (nearest) {
        Restart(nearest->offset, nearest->firstFrame);
    } else {
        Restart(firstFrameOffset_, 0);
    }
}

void FlacStream::Seek(int32_t frame) {
    position_ = frame;
    if (frame >= 0 && frame < length_ && !HasSampleAt(frame) && !IsLostAt(frame)) Reposition(frame);
}

std::optional<int64_t> FlacStream::FindLastFrameEnd() {
    const uint64_t size = window_.Size();
    const uint64_t tail = std::min<uint64_t>(size - std::min(size, firstFrameOffset_), 4 * 1024 * 1024);
    const std::span<const uint8_t> tailBytes = window_.At(size - tail, static_cast<size_t>(tail));
    const std::vector<uint8_t> bytes(tailBytes.begin(), tailBytes.end());
    failedDecodeBudget_ += FailedDecodeBytesPerByte * static_cast<int64_t>(tail);
    for (size_t at = bytes.size(); at-- > 1;) {
        if (bytes[at - 1] != 0xFF || (bytes[at] & 0xFE) != 0xF8) continue;
        const uint64_t offset = size - tail + at - 1;
        const std::optional<size_t> frameSize = DecodeAt(offset);
        if (!frameSize) continue;
        // After the last frame there is nothing, or an old-style tag; anything else is a frame cut short or damaged.
        const uint64_t left = size - offset - *frameSize;
        const bool tagged = left == TrailingTagSize && StartsWithTag(window_.At(size - left, 3));
        if (left != 0 && !tagged) damaged_ = true;
        return FirstSampleOfFrame() + decoder_.Header().blockSize;
    }
    return std::nullopt;
}

void FlacStream::FindLength() {
    const auto described = static_cast<int32_t>(std::min<uint64_t>(info_.totalSamples, EndlessLength));
    // Nothing is known of the length yet: the first decode must not take the stream for ended.
    length_ = EndlessLength;
    const bool decodes = DecodeNext();
    if (!decodes || info_.totalSamples != 0) {
        // The stream description's total is the length; frames it promises and does not hold play as silence.
        length_ = described;
        Restart(firstFrameOffset_, 0);
        return;
    }
    // An encoder that could not go back to the header leaves the total at 0: the frames tell.
    std::optional<int64_t> end = FindLastFrameEnd();
    if (!end) {
        // No frame near the end decodes: count them all.
        int64_t frames = blockEnd_;
        while (DecodeNext()) frames = blockEnd_;
        end = frames;
    }
    length_ = ClampFrames(std::min<int64_t>(*end, EndlessLength));
    Restart(firstFrameOffset_, 0);
}

SoundStreamRef OpenFlac(SoundFile file, bool& isFlac) {
    uint64_t offset = SkipId3Tags(file);
    std::array<uint8_t, 8> head{};
    const size_t got = file.ReadAt(offset, head);
    isFlac = got >= 4 && head[0] == 'f' && head[1] == 'L' && head[2] == 'a' && head[3] == 'C';
    if (!isFlac || got != head.size() || (head[4] & 0x7F) != static_cast<uint8_t>(BlockType::StreamInfo)) {
        return MakeStatusStream(StreamStatus::BadFormat);
    }
    std::array<uint8_t, StreamInfoSize> infoBytes{};
    if (file.ReadAt(offset + 8, infoBytes) != infoBytes.size()) return MakeStatusStream(StreamStatus::BadFormat);
    const FlacStreamInfo info = FlacStreamInfo::Parse(infoBytes);

    // The stream description is always 34 bytes, whatever its length field says. The blocks after it are passed over;
    // a second stream description means a damaged file.
    bool last = (head[4] & 0x80) != 0;
    bool secondInfo = false;
    offset += 8 + StreamInfoSize;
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
    stream->FindLength();
    if (secondInfo) stream->MarkBadFormat();
    return stream;
}

}  // namespace

SoundStreamRef OpenFlacFile(const WideString& path, bool* isFlac) {
    bool marked = false;
    if (isFlac) *isFlac = false;
    SoundFile file = SoundFile::OpenForReading(path);
    if (!file.IsOpen()) return MakeStatusStream(StreamStatus::CannotRead);
    try {
        SoundStreamRef stream = OpenFlac(std::move(file), marked);
        if (isFlac) *isFlac = marked;
        return stream;
    } catch (const std::bad_alloc&) {
        ReportAllocationFailure();
        return GetSilentStream();
    }
}

}  // namespace vesk
