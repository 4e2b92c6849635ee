/*
 * Reads and writes files at stated offsets and plays raw samples from a part of one. The region
 * turns its own offsets into places in the file and knows whether its size is fixed or still
 * growing. The stream asks it for the bytes of whole frames and decodes what arrives.
 */
#include "vesk/audio/sound_file.h"

#include <algorithm>
#include <array>
#include <bit>

namespace vesk {
namespace {

constexpr DWORD ShareEverything = FILE_SHARE_READ | FILE_SHARE_WRITE;

// Windows takes the offset in two 32-bit halves. On these handles, opened without the overlapped
// flag, a call still waits until it is done.
OVERLAPPED PlaceAt(uint64_t offset) {
    OVERLAPPED place{};
    place.Offset = static_cast<DWORD>(offset);
    place.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return place;
}

class RawFileStream : public SoundSource {
public:
    RawFileStream(SampleRegion region, SampleEncoding encoding, int sampleRate, int channels)
        : SoundSource(sampleRate, channels, ScaleOf(encoding), 0),
          region_(std::move(region)),
          encoding_(encoding),
          frameBytes_(SampleCount(BytesPerSample(encoding))),
          bytes_(frameBytes_ * MaxBlockFrames) {
        if (!region_.IsOpen()) SetStatus(StreamStatus::CannotRead);
        if (region_.IsTruncated()) MarkDamaged();
    }

    // The division drops a last frame that is incomplete: 10 bytes at 4 a frame make 2 frames.
    int32_t GetLength() override { return ClampFrames(static_cast<int64_t>(region_.Size() / frameBytes_)); }
    bool IsLengthUnknown() override { return region_.IsGrowing(); }

private:
    /// A frame that a growing file holds only in part still gives the samples that it has.
    void Render(float* buffer, int32_t position, int frames) override {
        // A fixed region ends at its last whole frame. A growing one is limited by what the read
        // returns.
        if (!region_.IsGrowing()) frames = std::clamp(GetLength() - position, 0, frames);
        const auto wanted = std::span(bytes_).first(frameBytes_ * frames);
        DecodeSamples(encoding_, wanted.first(region_.ReadAt(uint64_t{frameBytes_} * position, wanted)), buffer);
    }

    SampleRegion region_;
    SampleEncoding encoding_;
    // Declared before `bytes_`, whose size is computed from it.
    size_t frameBytes_;
    ByteBuffer bytes_;
};

}  // namespace

// Sharing for writing lets a file be opened while another handle is still writing it.
SoundFile SoundFile::OpenForReading(const WideString& path) {
    return SoundFile(CreateFileW(path.c_str(), GENERIC_READ, ShareEverything, nullptr, OPEN_EXISTING, 0, nullptr));
}

SoundFile SoundFile::Create(const WideString& path) {
    return SoundFile(CreateFileW(path.c_str(), GENERIC_WRITE, ShareEverything, nullptr, CREATE_ALWAYS, 0, nullptr));
}

SoundFile SoundFile::CreateReadableByOthers(const WideString& path) {
    return SoundFile(
        CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr));
}

uint64_t SoundFile::Size() const {
    LARGE_INTEGER size{};
    return GetFileSizeEx(handle_.get(), &size) ? static_cast<uint64_t>(size.QuadPart) : 0;
}

size_t SoundFile::ReadAt(uint64_t offset, std::span<uint8_t> bytes) const {
    OVERLAPPED place = PlaceAt(offset);
    DWORD count = 0;
    // A failed read and the end of the file both give 0, and a short read gives the bytes that
    // came.
    return ReadFile(handle_.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &count, &place) ? count : 0;
}

std::optional<uint32_t> SoundFile::ReadWordAt(uint64_t offset) const {
    std::array<uint8_t, 4> bytes{};
    return ReadAt(offset, bytes) == bytes.size() ? std::optional(std::bit_cast<uint32_t>(bytes)) : std::nullopt;
}

bool SoundFile::WriteAt(uint64_t offset, ByteSpan bytes) {
    OVERLAPPED place = PlaceAt(offset);
    DWORD count = 0;
    // Nothing to write counts as success without a call, and a partial write counts as failure.
    return bytes.empty() || (WriteFile(handle_.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &count, &place) &&
                             count == bytes.size());
}

bool SoundFile::CutAt(uint64_t size) {
    LARGE_INTEGER end{};
    end.QuadPart = static_cast<LONGLONG>(size);
    // This moves the file pointer, which later reads and writes do not use, as they name their own
    // offset.
    return SetFilePointerEx(handle_.get(), end, nullptr, FILE_BEGIN) && SetEndOfFile(handle_.get());
}

SampleRegion::SampleRegion(SoundFile file, uint64_t start, uint32_t statedSize)
    : file_(std::move(file)), start_(start) {
    AdoptSize(statedSize);
}

uint64_t SampleRegion::BytesInFile() const {
    // A file shorter than the start gives 0 where a plain subtraction would wrap.
    return std::max(file_.Size(), start_) - start_;
}

void SampleRegion::AdoptSize(uint32_t statedSize) {
    // Leaves the size unset, which is what marks the region as growing.
    if (statedSize >= OpenEndedSize) return;
    const uint64_t present = BytesInFile();
    // 1000 stated and 600 present give a size of 600 and the truncated mark.
    size_ = std::min<uint64_t>(statedSize, present);
    truncated_ = statedSize > present;
}

uint64_t SampleRegion::Size() {
    // While the size is unset, each call reads again the four bytes just before the samples. Once
    // a real size stands there, the region is fixed; if they cannot be read, it stays open.
    if (!size_) AdoptSize(file_.ReadWordAt(start_ - sizeof(uint32_t)).value_or(OpenEndedSize));
    return size_ ? *size_ : BytesInFile();
}

size_t SampleRegion::ReadAt(uint64_t offset, std::span<uint8_t> bytes) const {
    // With a size of 1000, offset 990 leaves 10 bytes and offset 1200 leaves none. A growing
    // region has no limit here but the end of the file.
    const uint64_t left = std::max(size_.value_or(UINT64_MAX), offset) - offset;
    return file_.ReadAt(start_ + offset, bytes.first(static_cast<size_t>(std::min<uint64_t>(bytes.size(), left))));
}

SoundStreamRef OpenRawSampleStream(SampleRegion region, SampleEncoding encoding, int sampleRate, int channels) {
    const uint64_t bytes = uint64_t{MaxBlockFrames} * static_cast<uint32_t>(BytesPerSample(encoding) * channels);
    return MakeOrSilence(
        bytes, [&] { return std::make_shared<RawFileStream>(std::move(region), encoding, sampleRate, channels); });
}

}  // namespace vesk
