#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <new>

#include "file_window.h"
#include "mp3_frame.h"
#include "vesk/audio/mp3_file.h"
#include "vesk/core/diagnostics.h"
#include "vesk/core/memory.h"

namespace vesk {
namespace {

/// The filter bank's delay: the first output sample of a stream is this many samples late.
constexpr int DecoderDelay = 529;
/// Frames decoded before a seek's target, so that the reservoir and the filters are as if read through.
constexpr int32_t PreRollFrames = 23;
constexpr int32_t MostFrames = 7'456'540;
/// The piece of the file that a header search looks through at a time.
constexpr size_t SearchPiece = 64 * 1024;
/// Frames looked at when opening, to tell constant from variable bit rates.
constexpr int ScannedFrames = 50;
constexpr size_t LameTagOffset = 120;
constexpr size_t Id3HeaderSize = 10;
constexpr size_t TrailingTagSize = 128;

uint32_t BigEndian(std::span<const uint8_t> bytes, size_t at) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) value = value << 8 | (at + i < bytes.size() ? bytes[at + i] : 0);
    return value;
}

bool StartsWith(std::span<const uint8_t> bytes, size_t at, std::string_view text) {
    if (at + text.size() > bytes.size()) return false;
    return std::equal(text.begin(), text.end(), bytes.begin() + static_cast<ptrdiff_t>(at),
                      [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; });
}

/// The size of the ID3v2 tag at the start of `bytes`, header included; nothing when there is none.
std::optional<uint64_t> Id3TagSize(std::span<const uint8_t> bytes) {
    if (bytes.size() < Id3HeaderSize || !StartsWith(bytes, 0, "ID3") || bytes[3] == 0xFF || bytes[4] == 0xFF) {
        return std::nullopt;
    }
    uint64_t size = 0;
    for (size_t i = 6; i < 10; ++i) {
        if ((bytes[i] & 0x80) != 0) return std::nullopt;
        size = size << 7 | bytes[i];
    }
    return size + Id3HeaderSize;
}

/// A frame header found in the file.
struct FoundHeader {
    uint64_t offset = 0;
    Mp3Header header;
    /// Bytes passed over before it that were no tag and not all zero: damage.
    bool passedSound = false;

    uint64_t End() const { return offset + static_cast<uint64_t>(header.FrameBytes()); }
};

/// Tags that some programs put after the last frame.
bool IsTrailingTag(std::span<const uint8_t> bytes) {
    return StartsWith(bytes, 0, "APETAGEX") || StartsWith(bytes, 0, "LYRICSBEGIN") || Id3TagSize(bytes).has_value();
}

/// The first accepted frame header at or after `offset`, passing over ID3v2 tags wherever they are.
std::optional<FoundHeader> SearchHeader(FileWindow& window, uint64_t offset, uint64_t audioEnd) {
    FoundHeader found;
    std::vector<uint8_t> piece;
    while (offset + Mp3Header::Size <= audioEnd) {
        // A copy, because looking at a tag may move the window.
        const std::span<const uint8_t> bytes =
            window.At(offset, static_cast<size_t>(std::min<uint64_t>(SearchPiece, audioEnd - offset)));
        if (bytes.size() < Mp3Header::Size) return std::nullopt;
        piece.assign(bytes.begin(), bytes.end());
        size_t at = 0;
        std::optional<uint64_t> tag;
        for (; at + Mp3Header::Size <= piece.size(); ++at) {
            if (piece[at] == 'I' && (tag = Id3TagSize(window.At(offset + at, Id3HeaderSize)))) break;
            if (piece[at] == 0xFF) {
                if (const std::optional<Mp3Header> header =
                        Mp3Header::Parse(std::span<const uint8_t>(piece).subspan(at))) {
                    found.offset = offset + at;
                    found.header = *header;
                    return found;
                }
            }
            found.passedSound = found.passedSound || piece[at] != 0;
        }
        offset += at + tag.value_or(0);
    }
    return std::nullopt;
}

/// The next header of the stream `stream` belongs to: a header of another version, rate or channel count is passed
/// over, up to this many times.
constexpr int MostSearches = 10;

std::optional<FoundHeader> SearchStreamHeader(FileWindow& window, uint64_t offset, uint64_t audioEnd,
                                              const Mp3Header& stream) {
    bool passedSound = false;
    for (int search = 0; search < MostSearches; ++search) {
        std::optional<FoundHeader> found = SearchHeader(window, offset, audioEnd);
        if (!found) return std::nullopt;
        passedSound = passedSound || found->passedSound;
        if (found->header.Matches(stream)) {
            found->passedSound = passedSound || search > 0;
            return found;
        }
        offset = found->offset + 1;
    }
    return std::nullopt;
}

class Mp3Stream : public SoundStream {
public:
    Mp3Stream(FileWindow window, uint64_t audioStart, const Mp3Header& first)
        : SoundStream(first.SampleRate(), first.Channels()),
          window_(std::move(window)),
          audioStart_(audioStart),
          first_(first),
          samplesPerFrame_(first.SamplesPerFrame()),
          decoder_(first.Channels()),
          frameBuffer_(static_cast<size_t>(samplesPerFrame_ * first.Channels())) {}

    /// False when the file holds fewer than two frames.
    bool Open(uint64_t audioEnd);

    void Read(float* buffer, int frames) override;
    int32_t GetPosition() override { return ClampFrames(position_); }
    int32_t GetLength() override {
        return ClampFrames(
            std::max<int64_t>(int64_t{totalFrames_} * samplesPerFrame_ - encoderDelay_ - encoderPadding_, 0));
    }
    void Seek(int32_t frame) override { position_ = frame; }
    bool Control(StreamControl kind, int32_t& value) override {
        if (kind != StreamControl::WasDamaged) return false;
        value = damaged_ ? 1 : 0;
        return true;
    }

private:
    /// The frame that follows `found` directly, or after a tag or some damage.
    std::optional<FoundHeader> FindNext(const FoundHeader& found) {
        return SearchStreamHeader(window_, found.End(), audioEnd_, first_);
    }
    void ReadVbrHeader(const FoundHeader& first, bool& startsAfter);
    void ReadLameTag(uint64_t tagOffset);
    void ScanForRate(const FoundHeader& first);
    /// Knows the offset of file frame `index`, scanning forward; false past the last frame.
    bool FindFrame(int32_t index);
    void Refine(int32_t index);
    /// Decodes frame `index` of the stream into the frame buffer; false past the end, which then ends the stream.
    bool LoadFrame(int32_t index);
    Mp3FrameDecoder::Result DecodeFileFrame(int32_t fileIndex, int32_t* out);

    FileWindow window_;
    uint64_t audioStart_;
    uint64_t audioEnd_ = 0;
    Mp3Header first_;
    int samplesPerFrame_;
    int32_t totalFrames_ = 0;
    int32_t skipFrames_ = 0;
    int encoderDelay_ = 0;
    int encoderPadding_ = 0;
    double bytesPerFrame_ = 0;
    bool isVbr_ = false;
    bool hasVbrHeader_ = false;
    bool paddingSeen_ = false;
    int32_t nextRefine_ = 0;

    // The offsets of the file's frames found so far, from the first audio frame on.
    std::vector<FoundHeader> frames_;
    bool reachedEnd_ = false;
    bool endProbed_ = false;
    bool damaged_ = false;

    Mp3FrameDecoder decoder_;
    std::vector<int32_t> frameBuffer_;
    /// The stream frame in the buffer, or -1.
    int32_t bufferFrame_ = -1;
    /// The file frame that the decoder's state leads to.
    int32_t nextFileFrame_ = 0;
    int64_t position_ = 0;
};

void Mp3Stream::ReadLameTag(uint64_t tagOffset) {
    const std::span<const uint8_t> tag = window_.At(tagOffset, 24);
    if (!StartsWith(tag, 0, "LAME") || tag.size() < 24) return;
    const uint32_t packed = uint32_t{tag[21]} << 16 | uint32_t{tag[22]} << 8 | tag[23];
    encoderDelay_ = static_cast<int>(packed >> 12);
    encoderPadding_ = static_cast<int>(packed & 0xFFF);
}

void Mp3Stream::ReadVbrHeader(const FoundHeader& first, bool& startsAfter) {
    const auto sideStart = first.offset + Mp3Header::Size + (first.header.hasCrc ? 2 : 0);
    const auto sideSize = static_cast<size_t>(first.header.SideInfoBytes());
    const std::span<const uint8_t> frame = window_.At(first.offset, static_cast<size_t>(first.header.FrameBytes()));
    // The side information is read to where a header of the encoder's lies, 4 + its size after the frame's start,
    // so 2 bytes fewer of it with a CRC.
    const size_t side = static_cast<size_t>(sideStart - first.offset);
    const size_t tag = Mp3Header::Size + sideSize;
    bool sideZero = frame.size() >= tag;
    for (size_t i = side; sideZero && i < tag; ++i) sideZero = frame[i] == 0;
    startsAfter = sideZero;

    const uint64_t after = audioEnd_ - first.offset;
    if (StartsWith(frame, tag, "Xing")) {
        const uint32_t flags = BigEndian(frame, tag + 4);
        const auto count = static_cast<int64_t>(BigEndian(frame, tag + 8));
        const int64_t rate = SampleRate();
        // Between 1,000 and 45,000 bytes a second.
        const int64_t fewest = rate * static_cast<int64_t>(after / 45'000) / samplesPerFrame_;
        const int64_t most = rate * static_cast<int64_t>(after / 1'000) / samplesPerFrame_;
        // A count of 0, which an encoder that never came back to its header leaves, would make the stream empty.
        if ((flags & 1) != 0 && count >= fewest && count <= most && count > 0) {
            totalFrames_ = static_cast<int32_t>(std::min<int64_t>(count, MostFrames));
            hasVbrHeader_ = isVbr_ = startsAfter = true;
        }
        ReadLameTag(first.offset + tag + LameTagOffset);
    } else if (StartsWith(frame, tag, "VBRI")) {
        totalFrames_ = static_cast<int32_t>(std::min<uint32_t>(BigEndian(frame, tag + 14), MostFrames));
        hasVbrHeader_ = isVbr_ = startsAfter = true;
    } else if (StartsWith(frame, tag, "Info")) {
        // The header of a constant rate: its count is not used, the length follows from the file's size.
        ReadLameTag(first.offset + tag + LameTagOffset);
    }
}

void Mp3Stream::ScanForRate(const FoundHeader& first) {
    std::optional<FoundHeader> found = first;
    int previousRate = first.header.bitRateIndex;
    uint64_t bitRates = 0;
    int scanned = 0;
    for (; scanned < ScannedFrames; ++scanned) {
        found = FindNext(*found);
        if (!found) break;
        bitRates += static_cast<uint64_t>(found->header.BitRate());
        if (scanned >= 4 && found->header.bitRateIndex != previousRate) isVbr_ = true;
        previousRate = found->header.bitRateIndex;
        paddingSeen_ = paddingSeen_ || found->header.padding;
    }
    const double factor = first.header.IsLowRate() ? 72.0 : 144.0;
    if (isVbr_ && scanned > 0) {
        bytesPerFrame_ = factor * static_cast<double>(bitRates) / scanned / SampleRate();
    } else {
        bytesPerFrame_ = factor * first_.BitRate() / SampleRate();
        if (!paddingSeen_) bytesPerFrame_ = std::floor(bytesPerFrame_);
    }
    if (!hasVbrHeader_ && bytesPerFrame_ > 0) {
        const double frames = static_cast<double>(audioEnd_ - audioStart_) / bytesPerFrame_;
        totalFrames_ =
            static_cast<int32_t>(std::min<double>(isVbr_ ? std::floor(frames) : std::round(frames), MostFrames));
    }
}

bool Mp3Stream::Open(uint64_t audioEnd) {
    audioEnd_ = audioEnd;
    const std::optional<FoundHeader> first = SearchStreamHeader(window_, audioStart_, audioEnd_, first_);
    if (!first) return false;
    bool startsAfter = false;
    ReadVbrHeader(*first, startsAfter);
    const std::optional<FoundHeader> second = FindNext(*first);
    if (!second) return false;
    audioStart_ = startsAfter ? second->offset : first->offset;
    frames_.push_back(startsAfter ? *second : *first);
    ScanForRate(*first);
    nextRefine_ = totalFrames_ / ScannedFrames;

    // Frames at the start whose data lies in frames before them were cut off: they do not count.
    std::vector<int32_t> scratch(frameBuffer_.size());
    while (FindFrame(skipFrames_) &&
           DecodeFileFrame(skipFrames_, scratch.data()) == Mp3FrameDecoder::Result::ReservoirShort) {
        ++skipFrames_;
    }
    decoder_.Reset();
    nextFileFrame_ = 0;
    totalFrames_ = std::max(totalFrames_ - skipFrames_, 0);
    return true;
}

void Mp3Stream::Refine(int32_t index) {
    // Without a header that counts them, the frames of a variable rate are estimated from those seen so far.
    if (!isVbr_ || hasVbrHeader_ || index < nextRefine_) return;
    const uint64_t offset = frames_[static_cast<size_t>(index)].offset;
    const double average = static_cast<double>(offset - audioStart_) / (index + 1);
    if (average <= 0) return;
    const auto remaining =
        static_cast<int32_t>(std::max(std::floor(static_cast<double>(audioEnd_ - offset) / average), 1.0));
    totalFrames_ = std::min(index + 1 + remaining - skipFrames_, MostFrames);
    nextRefine_ = index + std::max(remaining / ScannedFrames, 1);
}

bool Mp3Stream::FindFrame(int32_t index) {
    while (static_cast<int32_t>(frames_.size()) <= index) {
        if (reachedEnd_ || static_cast<int32_t>(frames_.size()) >= MostFrames) return false;
        // Grows by doubling; a file whose index no longer fits in memory ends there.
        if (frames_.size() == frames_.capacity() && !ReserveGuarded(frames_, frames_.capacity() * 2 + 64)) return false;
        const FoundHeader& last = frames_.back();
        const std::optional<FoundHeader> next = FindNext(last);
        if (!next) {
            reachedEnd_ = true;
            // What follows the last frame is a tag, or a frame cut short or damaged.
            const uint64_t end = last.End();
            if (end > audioEnd_ || (end < audioEnd_ && !IsTrailingTag(window_.At(end, 11)))) damaged_ = true;
            return false;
        }
        // Damaged frames are passed over: what follows them plays on at once.
        if (next->passedSound || next->End() > audioEnd_) damaged_ = true;
        frames_.push_back(*next);
        Refine(static_cast<int32_t>(frames_.size()) - 1);
    }
    return true;
}

Mp3FrameDecoder::Result Mp3Stream::DecodeFileFrame(int32_t fileIndex, int32_t* out) {
    const FoundHeader& found = frames_[static_cast<size_t>(fileIndex)];
    nextFileFrame_ = fileIndex + 1;
    const std::span<const uint8_t> bytes = window_.At(found.offset, static_cast<size_t>(found.header.FrameBytes()));
    const Mp3FrameDecoder::Result result = decoder_.Decode(found.header, bytes, out);
    if (result == Mp3FrameDecoder::Result::Damaged) damaged_ = true;
    return result;
}

bool Mp3Stream::LoadFrame(int32_t index) {
    if (index == bufferFrame_) return true;
    const int32_t fileIndex = index + skipFrames_;
    if (fileIndex < nextFileFrame_ || fileIndex - nextFileFrame_ > PreRollFrames) {
        // A jump: start again far enough back that the frame decodes as if everything before it had been read.
        const int32_t from = index - PreRollFrames <= 0 ? 0 : fileIndex - PreRollFrames;
        decoder_.Reset();
        nextFileFrame_ = from;
    }
    bufferFrame_ = -1;
    while (nextFileFrame_ <= fileIndex) {
        if (!FindFrame(nextFileFrame_)) {
            // The data ends here, whatever the headers said.
            totalFrames_ = std::min(totalFrames_, std::max(nextFileFrame_ - skipFrames_, 0));
            return false;
        }
        DecodeFileFrame(nextFileFrame_, frameBuffer_.data());
    }
    bufferFrame_ = index;
    return true;
}

void Mp3Stream::Read(float* buffer, int frames) {
    const int channels = Channels();
    constexpr float Unit = 1.0F / (1 << Mp3FrameDecoder::OutputBits);
    int done = 0;
    while (done < frames) {
        float* out = buffer + SampleCount(done);
        const int wanted = frames - done;
        int served = wanted;
        if (position_ < 0) {
            served = static_cast<int>(std::min<int64_t>(wanted, -position_));
            FillSilence(out, served);
        } else if (position_ >= GetLength()) {
            FillSilence(out, served);
        } else {
            const int64_t decoded = position_ + encoderDelay_ + DecoderDelay;
            const auto index = static_cast<int32_t>(decoded / samplesPerFrame_);
            const auto offset = static_cast<int>(decoded % samplesPerFrame_);
            if (!LoadFrame(index)) {
                // The data ended early; the length has shrunk to what there is.
                served = std::min(wanted, samplesPerFrame_ - offset);
                FillSilence(out, served);
                done += served;
                position_ += served;
                continue;
            }
            served = static_cast<int>(
                std::min({int64_t{wanted}, int64_t{samplesPerFrame_ - offset}, GetLength() - position_}));
            const int32_t* from = frameBuffer_.data() + offset * channels;
            for (int i = 0; i < served * channels; ++i) out[i] = static_cast<float>(from[i]) * Unit;
        }
        done += served;
        position_ += served;
    }
    // A length that comes from the file's size cannot tell a file cut short: what follows the last frame can.
    if (!isVbr_ && position_ >= GetLength() && !endProbed_ &&
        frames_.size() >= static_cast<size_t>(totalFrames_ + skipFrames_)) {
        endProbed_ = true;
        static_cast<void>(FindFrame(static_cast<int32_t>(frames_.size())));
    }
}

SoundStreamRef OpenMp3(SoundFile file, bool& isLayerThree) {
    FileWindow window(std::move(file));
    // Tags at the start count only when they are smaller than the file.
    uint64_t audioStart = 0;
    for (;;) {
        const std::optional<uint64_t> tag = Id3TagSize(window.At(audioStart, Id3HeaderSize));
        if (!tag || audioStart + *tag >= window.Size()) break;
        audioStart += *tag;
    }
    const uint64_t size = window.Size();
    uint64_t audioEnd = size;
    if (size >= TrailingTagSize && StartsWith(window.At(size - TrailingTagSize, 3), 0, "TAG")) {
        audioEnd -= TrailingTagSize;
    }
    const std::optional<FoundHeader> first = SearchHeader(window, audioStart, audioEnd);
    isLayerThree = first.has_value();
    if (!first) return MakeStatusStream(StreamStatus::BadFormat);
    const auto stream = std::make_shared<Mp3Stream>(std::move(window), first->offset, first->header);
    if (!stream->Open(audioEnd)) return MakeStatusStream(StreamStatus::BadFormat);
    return stream;
}

}  // namespace

SoundStreamRef OpenMp3File(const WideString& path, bool* isLayerThree) {
    bool sawFrames = false;
    if (isLayerThree) *isLayerThree = false;
    SoundFile file = SoundFile::OpenForReading(path);
    if (!file.IsOpen()) return MakeStatusStream(StreamStatus::CannotRead);
    try {
        SoundStreamRef stream = OpenMp3(std::move(file), sawFrames);
        if (isLayerThree) *isLayerThree = sawFrames;
        return stream;
    } catch (const std::bad_alloc&) {
        ReportAllocationFailure();
        return GetSilentStream();
    }
}

}  // namespace vesk
