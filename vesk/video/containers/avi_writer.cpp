#include "vesk/video/avi_writer.h"

#include "vesk/video/containers/field_buffer.h"

namespace vesk {
namespace {

constexpr uint32_t SuperIndexEntries = 1000;
constexpr uint32_t SuperIndexChunkSize = 24 + SuperIndexEntries * 16;
constexpr uint32_t KeyFrameFlag = 0x10;
constexpr uint32_t NotKeyFrameBit = 0x80000000;

constexpr uint32_t FourCc(const char (&tag)[5]) {
    return uint32_t(uint8_t(tag[0])) | uint32_t(uint8_t(tag[1])) << 8 | uint32_t(uint8_t(tag[2])) << 16 |
           uint32_t(uint8_t(tag[3])) << 24;
}

uint16_t ReadLe16(ByteSpan bytes, size_t at) {
    return static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

uint32_t ReadLe32(ByteSpan bytes, size_t at) {
    return uint32_t{ReadLe16(bytes, at)} | uint32_t{ReadLe16(bytes, at + 2)} << 16;
}

}  // namespace

ByteBuffer Mp3WaveFormat(int32_t sampleRate, int32_t channels, int32_t kbps) {
    FieldBuffer out;
    out.Le16(0x55);
    out.Le16(static_cast<uint32_t>(channels));
    out.Le32(static_cast<uint32_t>(sampleRate));
    out.Le32(static_cast<uint32_t>(kbps * 1000 / 8));
    out.Le16(1);   // Block alignment.
    out.Le16(0);   // Bits per sample.
    out.Le16(12);  // The extra bytes below.
    out.Le16(1);   // MPEG layer 3.
    out.Le32(4);   // Flags.
    out.Le16(static_cast<uint32_t>(144'000 * kbps / sampleRate));
    out.Le16(1);  // Frames per block.
    out.Le16(0);  // No codec delay: the pictures start later instead, by as much as decoding puts before the sound.
    return std::move(out.Bytes());
}

AviWriter::AviWriter(OutputFileStream& file, const AviLimits& limits) : Muxer(file), limits_(limits) {}

AviWriter::~AviWriter() {
    (void)Finish();
}

int AviWriter::AddVideoStream(const BITMAPINFOHEADER& format, double frameRate, ByteSpan extra) {
    if (hasVideo_ || frameRate < 0.01) {
        return -1;
    }
    frameDuration_ = FrameTimeBase(frameRate);
    frameDuration100ns_ = FrameDuration100ns(frameRate);
    if (frameDuration100ns_ == 0) {
        return -1;
    }
    videoFormat_ = format;
    videoExtra_.assign(extra.begin(), extra.end());
    videoFormat_.biSize = static_cast<DWORD>(sizeof(BITMAPINFOHEADER) + videoExtra_.size());
    hasVideo_ = true;
    return 0;
}

int AviWriter::AddAudioStream(ByteSpan format) {
    if (hasAudio_ || format.size() < 18 || format.size() < 18u + ReadLe16(format, 16)) {
        return -1;
    }
    audioFormat_.assign(format.begin(), format.begin() + 18 + ReadLe16(format, 16));
    sampleRate_ = static_cast<int32_t>(ReadLe32(format, 4));
    bytesPerSecond_ = ReadLe32(format, 8);
    blockAlign_ = ReadLe16(format, 12);
    if (ReadLe16(format, 0) == 0x55 && audioFormat_.size() >= 26) {
        blockSize_ = ReadLe16(audioFormat_, 24);
        pendingAudio_.reserve(blockSize_);
        audio_.largestChunk = std::max<uint32_t>(audio_.largestChunk, blockSize_ + 8u);
    }
    hasAudio_ = true;
    return 1;
}

uint32_t AviWriter::HeaderSize() const {
    const uint32_t video = videoFormat_.biSize + 16216;
    return hasAudio_ ? video + static_cast<uint32_t>(audioFormat_.size()) - 18 + 32350 - 16216 : video;
}

bool AviWriter::Begin() {
    if (begun_ || !hasVideo_) {
        return false;
    }
    begun_ = true;
    const ByteBuffer zeros(HeaderSize(), 0);
    return file_.Write(zeros);
}

bool AviWriter::WritePacket(const EncodedPacket& packet, int stream) {
    // A compressor may hand packets on from a thread of its own, even for a film without sound, while the file is
    // being finished: its state is read under the lock too.
    const std::scoped_lock guard(lock_);
    if (!begun_ || stream < 0 || stream > 1 || (stream == 1 && !hasAudio_) || !file_.IsOpen() || full_) {
        return false;
    }
    if (packet.data.empty()) {
        return true;
    }
    if (!StartSegmentIfDue()) {
        return false;
    }
    if (stream == 1) {
        if (packet.pts != NoTime) {
            audioTime_ = RescaleTime(packet.pts, packet.timeBase, {1, sampleRate_}, Rounding::TowardZero);
        }
        return WriteAudio(packet.data);
    }
    int64_t frame = packet.pts == NoTime ? video_.chunks : packet.pts;
    if (packet.pts != NoTime && packet.timeBase != frameDuration_) {
        frame = RescaleTime(packet.pts, packet.timeBase, frameDuration_);
    }
    while (video_.chunks < frame) {
        if (!WriteChunk(false, {}, false)) {
            return false;
        }
    }
    return WriteChunk(false, packet.data, packet.key);
}

bool AviWriter::WriteAudio(ByteSpan data) {
    if (blockSize_ == 0) {
        return WriteChunk(true, data, true);
    }
    if (!pendingAudio_.empty()) {
        const size_t taken = std::min<size_t>(data.size(), blockSize_ - pendingAudio_.size());
        pendingAudio_.insert(pendingAudio_.end(), data.begin(), data.begin() + taken);
        data = data.subspan(taken);
        if (pendingAudio_.size() == blockSize_) {
            if (!WriteChunk(true, pendingAudio_, true)) {
                return false;
            }
            pendingAudio_.clear();
        }
    }
    while (data.size() >= blockSize_) {
        if (!WriteChunk(true, data.first(blockSize_), true)) {
            return false;
        }
        data = data.subspan(blockSize_);
    }
    pendingAudio_.insert(pendingAudio_.end(), data.begin(), data.end());
    return true;
}

bool AviWriter::StartSegmentIfDue() {
    if (legacyIndex_) {
        if (file_.Tell() + 16 * legacyEntries_.size() + 8 <= limits_.legacyIndexEnd) {
            return true;
        }
        if (!WriteLegacyIndex()) {
            return false;
        }
        legacyIndex_ = false;
    } else if (file_.Tell() - segmentStart_ <= limits_.segmentSize) {
        return true;
    }
    segments_.push_back({segmentStart_, file_.Tell() - segmentStart_ - 8});
    segmentStart_ = file_.Tell();
    FieldBuffer out;
    out.Tag("RIFF");
    out.Le32(0);
    out.Tag("AVIX");
    out.Tag("LIST");
    out.Le32(0);
    out.Tag("movi");
    return file_.Write(out.Bytes());
}

bool AviWriter::WriteChunk(bool audio, ByteSpan data, bool key) {
    const auto size = static_cast<uint32_t>(data.size());
    if (!AddIndexEntry(audio, size, key)) {
        return false;
    }
    FieldBuffer out;
    out.Tag(audio ? "01wb" : "00dc");
    out.Le32(size);
    out.Append(data);
    out.Zeros(size % 2);
    // The players' read buffer: a picture with its pad byte; sound cut into blocks has the block's size from the
    // start.
    if (!audio) {
        video_.largestChunk = std::max(video_.largestChunk, size + size % 2 + 8);
    } else if (blockSize_ == 0) {
        audio_.largestChunk = std::max(audio_.largestChunk, size + 8);
    }
    return file_.Write(out.Bytes());
}

bool AviWriter::AddIndexEntry(bool audio, uint32_t size, bool key) {
    StreamIndex& index = audio ? audio_ : video_;
    const uint64_t position = file_.Tell();
    if (index.entries.size() >= limits_.standardIndexEntries && !FlushStandardIndexes()) {
        return false;
    }
    if (index.entries.empty()) {
        index.base = position;
    }
    if (position - index.base + 8 > 0xFFFFFFFF) {
        if (!FlushStandardIndexes()) {
            return false;
        }
        index.base = position;
    }
    // The index chunks just written moved the chunk on.
    const uint64_t chunk = file_.Tell();
    if (index.entries.empty()) {
        index.base = chunk;
    }
    index.entries.push_back(
        {static_cast<uint32_t>(chunk - index.base + 8), audio || key ? size : size | NotKeyFrameBit});
    if (legacyIndex_) {
        legacyEntries_.push_back(
            {FourCc(audio ? "01wb" : "00dc"), audio || key ? KeyFrameFlag : 0, static_cast<uint32_t>(chunk), size});
    }
    ++index.chunks;
    return true;
}

bool AviWriter::FlushStandardIndexes() {
    if (full_) {
        return false;
    }
    if (!FlushIndex(false) || (hasAudio_ && !FlushIndex(true))) {
        return false;
    }
    return !full_;
}

bool AviWriter::FlushIndex(bool audio) {
    StreamIndex& index = audio ? audio_ : video_;
    const auto count = static_cast<uint32_t>(index.entries.size());
    FieldBuffer out;
    out.Tag(audio ? "ix01" : "ix00");
    out.Le32(24 + 8 * count);
    out.Le16(2);
    out.Byte(0);
    out.Byte(1);
    out.Le32(count);
    out.Tag(audio ? "01wb" : "00dc");
    out.Le64(index.base);
    out.Le32(0);
    uint64_t bytes = 0;
    for (const IndexEntry& entry : index.entries) {
        out.Le32(entry.offset);
        out.Le32(entry.size);
        bytes += entry.size & ~NotKeyFrameBit;
    }
    uint32_t duration = count;
    if (audio) {
        audioBytes_ += bytes;
    }
    if (audio && blockAlign_ != 0) {
        duration = static_cast<uint32_t>(bytes / blockAlign_);
    } else if (audio) {
        // Without a block size the sound's time stands in, once; a time past 32 bits counts from there on.
        duration = static_cast<uint32_t>(std::min<int64_t>(audioTime_, 0xFFFFFFFF));
        if (audioTime_ > 0xFFFFFFFF) {
            audioTime_ = 0;
        }
    }
    const uint64_t offset = file_.Tell();
    standardIndexChunks_.push_back(offset);
    index.super.push_back({offset, 32 + 8 * count, duration});
    index.entries.clear();
    if (index.super.size() >= SuperIndexEntries) {
        full_ = true;
    }
    return file_.Write(out.Bytes());
}

bool AviWriter::WriteLegacyIndex() {
    FieldBuffer out;
    out.Tag("idx1");
    out.Le32(static_cast<uint32_t>(16 * legacyEntries_.size()));
    for (const LegacyEntry& entry : legacyEntries_) {
        out.Le32(entry.chunkId);
        out.Le32(entry.flags);
        out.Le32(entry.offset);
        out.Le32(entry.size);
    }
    legacyIndexSize_ = static_cast<uint32_t>(out.Size());
    return file_.Write(out.Bytes());
}

bool AviWriter::Finish() {
    const std::scoped_lock guard(lock_);
    // Finished already, or never given a file: nothing is left to do.
    if (!file_.IsOpen()) {
        return true;
    }
    // Without the header area there is nothing to finish; the file stays with its owner.
    if (!begun_) {
        return false;
    }
    // The last, shorter block of audio.
    if (!pendingAudio_.empty()) {
        (void)WriteChunk(true, pendingAudio_, true);
        pendingAudio_.clear();
    }
    (void)FlushStandardIndexes();
    if (legacyIndex_) {
        (void)WriteLegacyIndex();
    }
    segments_.push_back({segmentStart_, file_.Tell() - segmentStart_ - 8});
    if (legacyIndex_) {
        // One segment: the old index serves, and the index chunks become filler.
        for (const uint64_t offset : standardIndexChunks_) {
            file_.SeekTo(offset);
            file_.WriteText("JUNK");
        }
    }
    WriteHeaders();
    for (size_t i = 1; i < segments_.size(); ++i) {
        file_.SeekTo(segments_[i].start + 4);
        file_.WriteLittleEndian<uint32_t>(static_cast<uint32_t>(segments_[i].size));
        file_.SeekTo(segments_[i].start + 16);
        file_.WriteLittleEndian<uint32_t>(static_cast<uint32_t>(segments_[i].size - 12));
    }
    return file_.Close() && !full_;
}

void AviWriter::WriteHeaders() {
    const uint32_t headerSize = HeaderSize();
    FieldBuffer out;
    out.Tag("RIFF");
    out.Le32(static_cast<uint32_t>(segments_.front().size));
    out.Tag("AVI ");
    out.Tag("LIST");
    out.Le32(headerSize - 32);
    out.Tag("hdrl");
    out.Tag("avih");
    out.Le32(56);
    out.Le32(static_cast<uint32_t>(frameDuration100ns_ / 10));
    out.Le32(0);
    out.Le32(2);
    out.Le32(0x10810);  // Has an index, trust the chunk type, was captured.
    out.Le32(0);
    out.Le32(0);
    out.Le32(hasAudio_ ? 2 : 1);
    out.Le32(0x100000);
    out.Le32(static_cast<uint32_t>(std::max<LONG>(videoFormat_.biWidth, 0)));
    out.Le32(static_cast<uint32_t>(std::abs(videoFormat_.biHeight)));
    out.Zeros(16);

    const auto writeSuperIndex = [&](const StreamIndex& index, const char(&chunkId)[5]) {
        out.Tag(legacyIndex_ ? "JUNK" : "indx");
        out.Le32(SuperIndexChunkSize);
        out.Le16(4);
        out.Byte(0);
        out.Byte(0);
        out.Le32(static_cast<uint32_t>(index.super.size()));
        out.Tag(chunkId);
        out.Zeros(12);
        for (uint32_t i = 0; i < SuperIndexEntries; ++i) {
            const SuperEntry entry = i < index.super.size() ? index.super[i] : SuperEntry{0, 0, 0};
            out.Le64(entry.offset);
            out.Le32(entry.size);
            out.Le32(entry.duration);
        }
    };

    out.Tag("LIST");
    out.Le32(videoFormat_.biSize + 16108);
    out.Tag("strl");
    out.Tag("strh");
    out.Le32(56);
    out.Tag("vids");
    out.Le32(videoFormat_.biCompression);
    out.Le32(0);
    out.Le16(0);
    out.Le16(0);
    out.Le32(0);
    out.Le32(static_cast<uint32_t>(frameDuration_.num));
    out.Le32(static_cast<uint32_t>(frameDuration_.den));
    out.Le32(videoStart_);
    out.Le32(static_cast<uint32_t>(std::min<int64_t>(video_.chunks, 0xFFFFFFFF)));
    out.Le32(video_.largestChunk);
    out.Le32(0);
    out.Le32(0);
    out.Zeros(8);
    out.Tag("strf");
    out.Le32(videoFormat_.biSize);
    out.Le32(videoFormat_.biSize);
    out.Le32(static_cast<uint32_t>(videoFormat_.biWidth));
    out.Le32(static_cast<uint32_t>(videoFormat_.biHeight));
    out.Le16(videoFormat_.biPlanes);
    out.Le16(videoFormat_.biBitCount);
    out.Le32(videoFormat_.biCompression);
    out.Le32(videoFormat_.biSizeImage);
    out.Le32(static_cast<uint32_t>(videoFormat_.biXPelsPerMeter));
    out.Le32(static_cast<uint32_t>(videoFormat_.biYPelsPerMeter));
    out.Le32(videoFormat_.biClrUsed);
    out.Le32(videoFormat_.biClrImportant);
    out.Append(videoExtra_);
    writeSuperIndex(video_, "00dc");

    if (hasAudio_) {
        const uint32_t extra = static_cast<uint32_t>(audioFormat_.size()) - 18;
        const bool rated = blockAlign_ != 0 && bytesPerSecond_ != 0;
        out.Tag("LIST");
        out.Le32(extra + 16126);
        out.Tag("strl");
        out.Tag("strh");
        out.Le32(56);
        out.Tag("auds");
        out.Le32(0);
        out.Le32(0);
        out.Le16(0);
        out.Le16(0);
        out.Le32(0);
        out.Le32(rated ? blockAlign_ : 1);
        out.Le32(rated ? bytesPerSecond_ : 15);
        out.Le32(0);
        out.Le32(static_cast<uint32_t>(blockAlign_ ? std::min<uint64_t>(audioBytes_ / blockAlign_, 0xFFFFFFFF)
                                                   : 0xFFFFFFFF));
        out.Le32(audio_.largestChunk);
        out.Le32(0);
        out.Le32(blockAlign_);
        out.Zeros(8);
        out.Tag("strf");
        out.Le32(static_cast<uint32_t>(audioFormat_.size()));
        out.Append(audioFormat_);
        writeSuperIndex(audio_, "01wb");
    }
    out.Tag("LIST");
    out.Le32(static_cast<uint32_t>(segments_.front().size - headerSize + 12 - legacyIndexSize_));
    out.Tag("movi");
    file_.SeekTo(0);
    file_.Write(out.Bytes());
}

}  // namespace vesk
