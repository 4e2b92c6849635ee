#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "vesk/audio/sample_formats.h"
#include "vesk/audio/sound_stream.h"
#include "vesk/audio/wave_format.h"
#include "vesk/core/unique_handle.h"

namespace vesk {

/// An unbuffered file that one party may read while another is still writing it.
class SoundFile {
public:
    static SoundFile OpenForReading(const WideString& path);
    /// Empties an existing file.
    static SoundFile Create(const WideString& path);
    /// Empties an existing file, which others may read but neither write nor delete while it is open.
    static SoundFile CreateReadableByOthers(const WideString& path);

    bool IsOpen() const { return static_cast<bool>(handle_); }
    void Close() { handle_.reset(); }
    uint64_t Size() const;
    /// Answers how many bytes came.
    size_t ReadAt(uint64_t offset, std::span<uint8_t> bytes) const;
    /// A little-endian number.
    std::optional<uint32_t> ReadWordAt(uint64_t offset) const;
    [[nodiscard]] bool WriteAt(uint64_t offset, ByteSpan bytes);
    [[nodiscard]] bool CutAt(uint64_t size);

private:
    explicit SoundFile(HANDLE handle) : handle_(handle) {}

    UniqueKernelHandle handle_;
};

/// The stretch of a file that holds its samples.
class SampleRegion {
public:
    /// A stated size from here on means that the file is still being written.
    static constexpr uint32_t OpenEndedSize = 0xFFFFFF01;

    /// An open-ended size is watched in the four bytes before `start`, where its writer will put the real one.
    SampleRegion(SoundFile file, uint64_t start, uint32_t statedSize);

    bool IsOpen() const { return file_.IsOpen(); }
    bool IsGrowing() const { return !size_; }
    /// The file ends before the size that its header stated.
    bool IsTruncated() const { return truncated_; }
    /// What is really there, which in a truncated file is less than was stated.
    uint64_t Size();
    size_t ReadAt(uint64_t offset, std::span<uint8_t> bytes) const;

private:
    uint64_t BytesInFile() const;
    void AdoptSize(uint32_t statedSize);

    SoundFile file_;
    uint64_t start_;
    std::optional<uint64_t> size_;
    bool truncated_ = false;
};

/// Reads samples of one fixed size.
SoundStreamRef OpenRawSampleStream(SampleRegion region, SampleEncoding encoding, int sampleRate, int channels);
/// Decodes through the system's Audio Compression Manager; the status NoDecoder when that cannot, BadFormat when
/// the data decodes to nothing. `frames` is the length where the container knows it exactly.
SoundStreamRef OpenAcmWavStream(SampleRegion region, const WaveFormat& format,
                                std::optional<int64_t> frames = std::nullopt);

}  // namespace vesk
