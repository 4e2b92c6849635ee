/*
 * Writes encoded video and audio into an MP4 or QuickTime file with at most one track of each.
 * Begin puts down the file type and the head of a media box. WritePacket appends packets to that
 * box and notes each one's place, size and times in memory. Finish fills in the box's size and
 * writes the movie box from those notes, so players have no index until it has run. The sample
 * lists, mediaBytes_ and mediaBoxStart_ link the two stages, and they must agree with the bytes in
 * the file.
 */
#include "vesk/video/mp4_writer.h"

#include <algorithm>

#include "vesk/core/diagnostics.h"
#include "vesk/core/format.h"
#include "vesk/core/memory.h"
#include "vesk/video/containers/field_buffer.h"

namespace vesk {
namespace {

// In bytes. AppendMp4Sample turns a larger packet away before any of it reaches the file.
constexpr uint32_t LargestPacket = 10'000'000;
constexpr uint32_t ChunkLimit = 1 << 20;
// Each letter takes five bits, counted from a = 1: 21 << 10 | 14 << 5 | 4 is 0x55C4.
constexpr uint16_t Undetermined = 0x55C4;  // "und", packed as ISO 639-2/T.

// The identity matrix. Its last element is 2.30 fixed point, so 0x40000000 is 1.0 there, while
// 0x00010000 is 1.0 in the 16.16 elements.
void WriteMatrix(FieldBuffer& out) {
    for (const uint32_t value : {0x00010000u, 0u, 0u, 0u, 0x00010000u, 0u, 0u, 0u, 0x40000000u}) {
        out.Be32(value);
    }
}

// A field of 4 bytes in version 0 and of 8 in version 1.
void WriteVersioned(FieldBuffer& out, bool wide, uint64_t value) {
    if (wide) {
        out.Be64(value);
    } else {
        out.Be32(static_cast<uint32_t>(value));
    }
}

// Without a time scale there is nothing to divide by, and the answer is 0. Durations are rounded
// up: 1024 ticks at 48000 are 21.3 ms and become 22.
int64_t ToMilliseconds(int64_t time, int32_t timeScale, Rounding rounding) {
    return timeScale > 0 ? RescaleRounded(time, 1000, timeScale, rounding) : 0;
}

// A descriptor of the elementary stream box: its tag and its length in the 4-byte form.
void WriteDescriptorHeader(FieldBuffer& out, uint32_t tag, uint32_t length) {
    // Seven bits of the length go in each byte, highest first, and the top bit says that another
    // follows. Length 300 becomes 80 80 82 2C. The header thus takes 5 bytes at any length, which
    // the sums in WriteSampleEntry count on.
    out.Byte(tag);
    out.Byte((length >> 21) | 0x80);
    out.Byte((length >> 14) | 0x80);
    out.Byte((length >> 7) | 0x80);
    out.Byte(length & 0x7F);
}

}  // namespace

Mp4Writer::Mp4Writer(OutputFileStream& file, Mp4Flavour flavour, const Mp4Codecs& codecs, const Mp4Limits& limits)
    : Muxer(file), flavour_(flavour), codecs_(codecs), limits_(limits) {}

// Answers the track's stream index for WritePacket, or -1 for a second video track, a full file or
// a codec other than H.264 and HEVC.
int Mp4Writer::AddVideoTrack(const VideoFormat& format) {
    const bool known = codecs_.video == VideoCodec::H264 || codecs_.video == VideoCodec::Hevc;
    if (videoStream_ != -1 || trackCount_ >= 2 || !known) {
        return -1;
    }
    // The track added first takes slot 0, the other slot 1. The slot is the stream index, and one
    // more than it is the track's ID in the movie box.
    videoStream_ = audioStream_ != -1 ? 1 : 0;
    ++trackCount_;
    Track& track = tracks_[videoStream_];
    track.audio = false;
    // Odd sizes are rounded up to even ones, so 853 becomes 854.
    track.width = format.image.width + format.image.width % 2;
    track.height = format.image.height + format.image.height % 2;
    frameDuration_ = FrameTimeBase(format.frameRate);
    track.timeScale = frameDuration_.den;
    // Doubling refines the ticks while a frame remains a whole number of them. A frame duration of
    // 1/25 goes from 25 up to 12800, and a frame then lasts 512 ticks.
    while (track.timeScale < 10000) {
        track.timeScale *= 2;
    }
    track.sampleDuration = static_cast<int32_t>(
        RescaleRounded(frameDuration_.num, track.timeScale, frameDuration_.den, Rounding::NearestAwayFromZero));
    track.entryType = codecs_.video == VideoCodec::H264 ? "avc1" : "hvc1";
    return videoStream_;
}

int Mp4Writer::AddAudioTrack(int32_t sampleRate) {
    if (audioStream_ != -1 || trackCount_ >= 2) {
        return -1;
    }
    audioStream_ = videoStream_ != -1 ? 1 : 0;
    ++trackCount_;
    Track& track = tracks_[audioStream_];
    track.audio = true;
    // A rate given with the codecs wins over the argument. Either way it becomes the time scale,
    // so one tick is one audio sample.
    if (codecs_.sampleRate == 0) {
        codecs_.sampleRate = sampleRate;
    }
    track.timeScale = codecs_.sampleRate;
    // Samples in one encoded frame. WritePacket advances the audio clock by this number, so it
    // must match what the encoder puts in a packet.
    track.samplesPerFrame = codecs_.audio == AudioCodec::Aac ? 1024 : codecs_.sampleRate < 32000 ? 576 : 1152;
    track.bitRate = codecs_.audioKbps * 1000;
    track.sampleDuration = track.samplesPerFrame;
    track.entryType = "mp4a";
    return audioStream_;
}

// Needed before the first video packet, if at all: a configuration that is not empty stops
// WritePacket from capturing one, and its first byte decides how AppendMp4Sample writes the
// packets. Without a video track the call does nothing.
void Mp4Writer::SetVideoCodecConfig(ByteSpan config) {
    if (videoStream_ != -1) {
        tracks_[videoStream_].config.assign(config.begin(), config.end());
    }
}

void Mp4Writer::SetAudioCodecConfig(ByteSpan config) {
    if (audioStream_ != -1) {
        tracks_[audioStream_].config.assign(config.begin(), config.end());
    }
}

void Mp4Writer::WriteFileType(FieldBuffer& out) const {
    const size_t type = out.OpenBox("ftyp");
    if (flavour_ == Mp4Flavour::Mp4) {
        out.Tag("isom");
        out.Be32(512);
        out.Tag("isom");
        out.Tag("iso2");
        out.Tag(codecs_.video == VideoCodec::H264 ? "avc1" : "hevc");
        out.Tag("mp41");
    } else {
        out.Tag("qt  ");
        out.Be32(512);
        out.Tag("qt  ");
    }
    out.CloseBox(type);
}

// Works once. The flag is set before the write, so a second call is refused even when the first
// one failed.
bool Mp4Writer::Begin() {
    if (begun_) {
        return false;
    }
    begun_ = true;
    FieldBuffer out;
    WriteFileType(out);
    // Room for the 64-bit header of a large media box.
    out.Be32(8);
    out.Tag(flavour_ == Mp4Flavour::Mp4 ? "free" : "wide");
    // Where the size field of the media box will stand, behind the 8 spare bytes. In an MP4 that
    // starts at 0 the file type takes 32 bytes, so this is 40. Finish comes back here.
    mediaBoxStart_ = file_.Tell() + out.Size();
    out.Be32(0);
    out.Tag("mdat");
    return file_.Write(out.Bytes());
}

bool Mp4Writer::WritePacket(const EncodedPacket& packet, int stream) {
    // An absent track has index -1, which a stream of -1 would match; the last test rejects it.
    if (!begun_ || (stream != videoStream_ && stream != audioStream_) || stream < 0) {
        return false;
    }
    // An empty packet counts as written but leaves no sample.
    if (packet.data.empty()) {
        return true;
    }
    Track& track = tracks_[stream];
    // Encoders that put their parameter sets in the stream give no configuration beforehand, so it
    // is taken from a key frame. This has to come before the sample is written, because
    // AppendMp4Sample looks at the configuration.
    if (!track.audio && packet.key && track.config.empty()) {
        track.config = CaptureParameterSets(codecs_.video, packet.data);
    }
    const Rational trackBase{1, track.timeScale};
    // NoTime is a marker and must not be rescaled, or the tests below would no longer recognise
    // it.
    int64_t pts = packet.pts == NoTime ? NoTime : RescaleTime(packet.pts, packet.timeBase, trackBase);
    int64_t dts = packet.dts == NoTime ? NoTime : RescaleTime(packet.dts, packet.timeBase, trackBase);
    if (track.audio) {
        // The encoders' own audio times are not used: each frame follows the last.
        pts = dts = audioClock_;
        audioClock_ += track.samplesPerFrame;
    } else if (pts == NoTime) {
        // One missing time is copied from the other. When both are missing they stay NoTime, and
        // AppendMp4Sample continues from the previous sample.
        pts = dts;
    } else if (dts == NoTime) {
        dts = pts;
    }
    return AppendMp4Sample(track, packet, pts, dts);
}

// Writes one packet and records it as a sample. The times are in the track's time scale, and
// either may be NoTime.
bool Mp4Writer::AppendMp4Sample(Track& track, const EncodedPacket& packet, int64_t pts, int64_t dts) {
    if (packet.data.size() > LargestPacket) {
        RecordCallStack(Format(L"%s: %d", L"PKT_SZ", packet.data.size()));
        return false;
    }
    Sample sample;
    // Taken before the write, since the chunk table needs the sample's first byte.
    sample.offset = file_.Tell();
    // A configuration record starts with version byte 1, and its packets are written as they come.
    // Any other configuration means start codes in the packets, which are replaced by length
    // prefixes. That can change the size, so the sample keeps the size of the converted data.
    if (!track.audio && !track.config.empty() && track.config[0] != 1) {
        const ByteBuffer prefixed = WriteLengthPrefixedNals(packet.data);
        sample.size = static_cast<uint32_t>(prefixed.size());
        if (!file_.Write(prefixed)) {
            return false;
        }
    } else {
        sample.size = static_cast<uint32_t>(packet.data.size());
        if (!file_.Write(packet.data)) {
            return false;
        }
    }
    // The bytes are in the file already; without room for their entry the film cannot be completed.
    if (track.samples.size() == track.samples.capacity() &&
        !ReserveGuarded(track.samples, 2 * uint64_t(track.samples.size()) + 2048)) {
        return false;
    }
    // Without a decode time the sample follows the previous one by a nominal frame; the first
    // starts at 0.
    if (dts == NoTime) {
        dts = track.samples.empty() ? 0 : track.samples.back().decodeTime + track.sampleDuration;
    }
    if (pts == NoTime) {
        pts = dts;
    }
    sample.decodeTime = dts;
    sample.compositionOffset = pts - dts;
    sample.sync = packet.key;
    if (track.firstDecodeTime == NoTime) {
        track.firstDecodeTime = dts;
    }
    // Runs from the first decode time to the end of this sample. Decode times 0, 512 and 1024 with
    // frames of 512 give 1536.
    track.duration = dts + track.sampleDuration - track.firstDecodeTime;
    track.hasCompositionOffsets |= pts != dts;
    track.syncSamples += packet.key ? 1 : 0;
    track.samples.push_back(sample);
    // Counts the bytes as written, after conversion. Finish derives the size of the media box from
    // it, and for MP4 the place of the movie box too.
    mediaBytes_ += sample.size;
    return true;
}

// Completes the file and closes it, also when Begin never ran, though the answer is then false.
// Results of the single writes are not looked at here; Close answers for the stream as a whole.
bool Mp4Writer::Finish() {
    if (!begun_) {
        (void)file_.Close();
        return false;
    }
    const uint64_t end = file_.Tell();
    if (mediaBytes_ + 8 <= limits_.largeMediaBox) {
        // The 8 added bytes are the box's own header.
        file_.SeekTo(mediaBoxStart_);
        file_.WriteBigEndian<uint32_t>(static_cast<uint32_t>(mediaBytes_ + 8));
    } else {
        // The room in front becomes the 64-bit header, whose size field covers the old one.
        file_.SeekTo(mediaBoxStart_ - 8);
        // Size 1 announces a 64-bit size behind the type. The new header takes 16 bytes, 8 spare
        // and 8 of the old header, so the media stays where it is and the recorded offsets still
        // hold.
        file_.WriteBigEndian<uint32_t>(1);
        file_.WriteText("mdat");
        file_.WriteBigEndian<uint64_t>(mediaBytes_ + 16);
    }
    // The movie box follows the media that the sample table counts; QuickTime's goes where the writing ended.
    file_.SeekTo(flavour_ == Mp4Flavour::Mp4 ? mediaBoxStart_ + mediaBytes_ + 8 : end);
    file_.Write(WriteMoov());
    return file_.Close();
}

// Groups samples that lie back to back in the file into chunks. The first sample of a chunk gets
// the chunk's number, from 1, and its sample count; the others get chunk 0, by which
// WriteSampleTable skips them. Starting afresh each time makes a repeated call harmless.
void Mp4Writer::AssignChunks(Track& track) const {
    track.chunks = 0;
    uint64_t chunkStart = 0, chunkSize = 0;
    Sample* first = nullptr;
    for (Sample& sample : track.samples) {
        sample.chunk = 0;
        sample.samplesInChunk = 1;
        // A packet of the other track in between breaks the run, and so does reaching the limit.
        // Adjoining samples of 600000, 400000 and 100000 bytes make two chunks, as all three
        // together would pass 1048576. A sample above the limit gets a chunk to itself.
        if (first && sample.offset == chunkStart + chunkSize && chunkSize + sample.size < ChunkLimit) {
            chunkSize += sample.size;
            ++first->samplesInChunk;
            continue;
        }
        sample.chunk = ++track.chunks;
        first = &sample;
        chunkStart = sample.offset;
        chunkSize = sample.size;
    }
}

// Builds the whole movie box in memory. Chunks are assigned in the first loop, because the sample
// tables written in the second one read them. Tracks without samples are left out.
ByteBuffer Mp4Writer::WriteMoov() {
    FieldBuffer out;
    const size_t movie = out.OpenBox("moov");
    int64_t durationMs = durationMs_;
    int lastId = 1;
    for (int i = 0; i < trackCount_; ++i) {
        Track& track = tracks_[i];
        if (!track.samples.empty()) {
            AssignChunks(track);
            lastId = i + 1;
            // Without a set duration the movie lasts as long as its longest track.
            if (!hasDuration_) {
                durationMs = std::max(durationMs, ToMilliseconds(track.duration, track.timeScale, Rounding::Up));
            }
        }
    }
    if (durationMs > 0) {
        const bool wide = durationMs >= 0xFFFFFFFF;
        const size_t header = out.OpenBox("mvhd");
        out.Byte(wide ? 1 : 0);
        out.Be24(0);
        WriteVersioned(out, wide, 0);
        WriteVersioned(out, wide, 0);
        out.Be32(1000);
        WriteVersioned(out, wide, static_cast<uint64_t>(durationMs));
        out.Be32(0x00010000);
        out.Be16(0x0100);
        out.Zeros(10);
        WriteMatrix(out);
        out.Zeros(24);
        // The next free track ID: one more than the highest in use, which is itself the slot plus
        // one.
        out.Be32(static_cast<uint32_t>(lastId + 1));
        out.CloseBox(header);
    }
    for (int i = 0; i < trackCount_; ++i) {
        const Track& track = tracks_[i];
        if (track.samples.empty()) {
            continue;
        }
        const size_t trak = out.OpenBox("trak");
        const int64_t trackMs = ToMilliseconds(track.duration, track.timeScale, Rounding::Up);
        {
            // Version 1 starts at the signed 32-bit limit here, sooner than in the movie header.
            const bool wide = trackMs >= 0x7FFFFFFF;
            const size_t header = out.OpenBox("tkhd");
            out.Byte(wide ? 1 : 0);
            out.Be24(3);
            WriteVersioned(out, wide, 0);
            WriteVersioned(out, wide, 0);
            out.Be32(static_cast<uint32_t>(i + 1));
            out.Be32(0);
            WriteVersioned(out, wide, static_cast<uint64_t>(trackMs));
            out.Zeros(8);
            out.Be16(0);
            out.Be16(track.audio ? 1 : 0);
            out.Be16(track.audio ? 0x0100 : 0);
            out.Be16(0);
            WriteMatrix(out);
            // Sizes are 16.16 fixed point, so the pixels go in the upper half.
            out.Be32(static_cast<uint32_t>(track.width) << 16);
            out.Be32(static_cast<uint32_t>(track.height) << 16);
            out.CloseBox(header);
        }
        {
            // An empty edit for a first sample presented late, then the media from its presentation.
            const Sample& first = track.samples.front();
            // The first presentation time in milliseconds. It is negative when the track starts
            // before zero.
            const int64_t delay =
                ToMilliseconds(first.decodeTime + first.compositionOffset, track.timeScale, Rounding::Down);
            const bool wide = trackMs >= 0x7FFFFFFF || delay >= 0x7FFFFFFF;
            // An entry holds a duration, a media time and a 4-byte rate: 4 + 4 + 4 bytes, or 8 + 8
            // + 4 when wide. The sizes written below are worked out from this, so they must change
            // along with the fields. Two narrow entries make 40 and 48 bytes.
            const uint32_t entrySize = wide ? 20 : 12, entries = delay > 0 ? 2 : 1;
            out.Be32(24 + entries * entrySize);
            out.Tag("edts");
            out.Be32(16 + entries * entrySize);
            out.Tag("elst");
            out.Byte(wide ? 1 : 0);
            out.Be24(0);
            out.Be32(entries);
            if (delay > 0) {
                WriteVersioned(out, wide, static_cast<uint64_t>(delay));
                // A media time of -1 marks the empty edit. With 12800 ticks a second, a first
                // frame decoded at 0 and shown at 1024 gets 80 ms of nothing, then the media from
                // tick 1024.
                WriteVersioned(out, wide, wide ? ~uint64_t{0} : 0xFFFFFFFF);
                out.Be32(0x00010000);
                WriteVersioned(out, wide, static_cast<uint64_t>(trackMs));
                WriteVersioned(out, wide, static_cast<uint64_t>(first.compositionOffset));
            } else {
                // Here the delay is zero or negative, so adding it takes the part before time zero
                // off the duration. The media time skips the same part: a first decode time of
                // -512 starts the edit at tick 512.
                WriteVersioned(out, wide, static_cast<uint64_t>(trackMs + delay));
                WriteVersioned(out, wide, static_cast<uint64_t>(first.decodeTime < 0 ? -first.decodeTime : 0));
            }
            out.Be32(0x00010000);
        }
        const size_t media = out.OpenBox("mdia");
        {
            const bool wide = track.duration >= 0x7FFFFFFF;
            const size_t header = out.OpenBox("mdhd");
            out.Byte(wide ? 1 : 0);
            out.Be24(0);
            WriteVersioned(out, wide, 0);
            WriteVersioned(out, wide, 0);
            out.Be32(static_cast<uint32_t>(track.timeScale));
            // Counted in the track's own time scale, unlike the milliseconds of the movie and
            // track headers.
            WriteVersioned(out, wide, static_cast<uint64_t>(track.duration));
            out.Be16(Undetermined);
            out.Be16(0);
            out.CloseBox(header);
        }
        {
            const size_t handler = out.OpenBox("hdlr");
            out.Be32(0);
            if (flavour_ == Mp4Flavour::Mp4) {
                out.Be32(0);
            } else {
                out.Tag("mhlr");
            }
            out.Tag(track.audio ? "soun" : "vide");
            out.Zeros(12);
            out.Text(track.audio ? "SoundHandler" : "VideoHandler");
            out.Byte(0);
            out.CloseBox(handler);
        }
        const size_t information = out.OpenBox("minf");
        if (track.audio) {
            out.Be32(16);
            out.Tag("smhd");
            out.Zeros(8);
        } else {
            out.Be32(20);
            out.Tag("vmhd");
            out.Be32(1);
            out.Zeros(8);
        }
        // These sizes are fixed: the 12-byte entry, with 16 bytes of header and count before it,
        // makes 28, and the outer header makes 36.
        out.Be32(36);
        out.Tag("dinf");
        out.Be32(28);
        out.Tag("dref");
        out.Be32(0);
        out.Be32(1);
        out.Be32(12);
        out.Tag("url ");
        // The flag says that the media is in this same file, so no address follows.
        out.Be32(1);
        WriteSampleTable(out, track);
        out.CloseBox(information);
        out.CloseBox(media);
        out.CloseBox(trak);
    }
    out.CloseBox(movie);
    return std::move(out.Bytes());
}

void Mp4Writer::WriteSampleEntry(FieldBuffer& out, const Track& track) const {
    const size_t entry = out.OpenBox(track.entryType);
    out.Zeros(6);
    out.Be16(1);  // Data reference index.
    if (track.audio) {
        out.Zeros(8);
        out.Be16(2);  // Channels: two, whatever the stream holds, as players expect of this entry.
        out.Be16(16);
        out.Be16(0);
        out.Be16(0);
        out.Be32(static_cast<uint32_t>(track.timeScale & 0xFFFF) << 16);
        uint64_t totalBytes = 0;
        for (const Sample& sample : track.samples) {
            totalBytes += sample.size;
        }
        // Bits per second over the real duration: 16000 bytes in 48000 ticks at 48000 give 128000.
        const uint64_t average =
            track.duration > 0 ? totalBytes * 8 * static_cast<uint64_t>(track.timeScale) / track.duration : 0;
        const size_t wave = flavour_ == Mp4Flavour::QuickTime ? out.OpenBox("wave") : 0;
        if (flavour_ == Mp4Flavour::QuickTime) {
            out.Be32(12);
            out.Tag("mp4a");
            out.Be32(0);
        }
        const size_t descriptors = out.OpenBox("esds");
        out.Be32(0);
        // The configuration with its own 5-byte header, or nothing. Both enclosing lengths include
        // it: 2 bytes of configuration make extra 7, and the lengths 34 and 20.
        const uint32_t extra = track.config.empty() ? 0 : static_cast<uint32_t>(track.config.size()) + 5;
        WriteDescriptorHeader(out, 3, extra + 27);
        out.Be16(static_cast<uint32_t>(audioStream_ + 1));
        out.Byte(0);
        WriteDescriptorHeader(out, 4, extra + 13);
        out.Byte(codecs_.audio == AudioCodec::Mp3 ? 0x6B : 0x40);
        out.Byte(0x15);
        out.Be24(0);
        // The maximum rate is never given below the measured average.
        out.Be32(static_cast<uint32_t>(std::max<uint64_t>(static_cast<uint64_t>(track.bitRate), average)));
        out.Be32(static_cast<uint32_t>(average));
        if (!track.config.empty()) {
            WriteDescriptorHeader(out, 5, static_cast<uint32_t>(track.config.size()));
            out.Append(track.config);
        }
        WriteDescriptorHeader(out, 6, 1);
        out.Byte(2);
        out.CloseBox(descriptors);
        if (flavour_ == Mp4Flavour::QuickTime) {
            out.Be32(8);
            out.Be32(0);
            out.CloseBox(wave);
        }
        out.CloseBox(entry);
        return;
    }
    // Both branches fill the same 16 bytes, so that width and height land in their fixed place.
    if (flavour_ == Mp4Flavour::Mp4) {
        out.Zeros(16);
    } else {
        out.Be16(0);
        out.Be16(0);
        out.Tag("FFMP");
        out.Be32(512);
        out.Be32(512);
    }
    out.Be16(static_cast<uint32_t>(track.width));
    out.Be16(static_cast<uint32_t>(track.height));
    out.Be32(0x00480000);
    out.Be32(0x00480000);
    out.Be32(0);
    out.Be16(1);
    out.Zeros(32);
    out.Be16(0x0018);
    out.Be16(0xFFFF);
    const bool avc = codecs_.video == VideoCodec::H264;
    const size_t config = out.OpenBox(avc ? "avcC" : "hvcC");
    // Anything shorter is no usable configuration, and the box stays empty. Parameter sets with
    // start codes are first built into a record; other data goes in unchanged.
    if (track.config.size() >= 7) {
        if (!StartsWithStartCode(track.config)) {
            out.Append(track.config);
        } else {
            out.Append(avc ? BuildAvcConfiguration(track.config) : BuildHevcConfiguration(track.config));
        }
    }
    out.CloseBox(config);
    out.CloseBox(entry);
}

// Writes the tables by which a player finds each sample's time, size and place. AssignChunks must
// have run on the track, or the chunk tables are wrong.
void Mp4Writer::WriteSampleTable(FieldBuffer& out, const Track& track) const {
    const auto& samples = track.samples;
    const size_t table = out.OpenBox("stbl");
    {
        const size_t descriptions = out.OpenBox("stsd");
        out.Be32(0);
        out.Be32(1);
        WriteSampleEntry(out, track);
        out.CloseBox(descriptions);
    }
    // Runs of equal values become (count, value) entries.
    const auto writeRuns = [&](std::string_view type, auto valueOf) {
        const size_t box = out.OpenBox(type);
        out.Be32(0);
        const size_t countAt = out.Size();
        out.Be32(0);
        uint32_t entries = 0;
        for (size_t i = 0; i < samples.size();) {
            const uint32_t value = valueOf(i);
            size_t j = i + 1;
            while (j < samples.size() && valueOf(j) == value) {
                ++j;
            }
            out.Be32(static_cast<uint32_t>(j - i));
            out.Be32(value);
            ++entries;
            i = j;
        }
        out.PatchBe32(countAt, entries);
        out.CloseBox(box);
    };
    // A sample lasts until the next one is decoded, and the last until the end of the track. Three
    // samples of 512 ticks make the single entry (3, 512).
    writeRuns("stts", [&](size_t i) {
        const int64_t next =
            i + 1 < samples.size() ? samples[i + 1].decodeTime : track.firstDecodeTime + track.duration;
        return static_cast<uint32_t>(next - samples[i].decodeTime);
    });
    // Lists the key frames, numbered from 1. When all frames are key frames the box is left out,
    // which by itself means just that.
    if (!track.audio && track.syncSamples > 0 && track.syncSamples < samples.size()) {
        const size_t box = out.OpenBox("stss");
        out.Be32(0);
        out.Be32(track.syncSamples);
        for (size_t i = 0; i < samples.size(); ++i) {
            if (samples[i].sync) {
                out.Be32(static_cast<uint32_t>(i + 1));
            }
        }
        out.CloseBox(box);
    }
    if (!track.audio && track.hasCompositionOffsets) {
        writeRuns("ctts", [&](size_t i) { return static_cast<uint32_t>(samples[i].compositionOffset); });
    }
    {
        const size_t box = out.OpenBox("stsc");
        out.Be32(0);
        const size_t countAt = out.Size();
        out.Be32(0);
        uint32_t entries = 0, last = 0;
        for (const Sample& sample : samples) {
            // An entry holds until the next one, so only a change in the count is written. Chunks
            // of 2, 2 and 1 samples give (1, 2) and (3, 1).
            if (sample.chunk != 0 && (entries == 0 || sample.samplesInChunk != last)) {
                out.Be32(sample.chunk);
                out.Be32(sample.samplesInChunk);
                out.Be32(1);
                last = sample.samplesInChunk;
                ++entries;
            }
        }
        out.PatchBe32(countAt, entries);
        out.CloseBox(box);
    }
    {
        const size_t box = out.OpenBox("stsz");
        out.Be32(0);
        const bool equal = !samples.empty() && std::all_of(samples.begin(), samples.end(), [&](const Sample& s) {
            return s.size == samples.front().size;
        });
        // A common size is stored once and the list dropped; 0 announces a list.
        out.Be32(equal ? samples.front().size : 0);
        out.Be32(static_cast<uint32_t>(samples.size()));
        if (!equal) {
            for (const Sample& sample : samples) {
                out.Be32(sample.size);
            }
        }
        out.CloseBox(box);
    }
    {
        // Samples are recorded in the order they are written, so the last has the highest offset
        // and decides the width for all.
        const bool wide = !samples.empty() && samples.back().offset >= limits_.wideChunkOffset;
        const size_t box = out.OpenBox(wide ? "co64" : "stco");
        out.Be32(0);
        out.Be32(track.chunks);
        for (const Sample& sample : samples) {
            if (sample.chunk != 0) {
                if (wide) {
                    out.Be64(sample.offset);
                } else {
                    out.Be32(static_cast<uint32_t>(sample.offset));
                }
            }
        }
        out.CloseBox(box);
    }
    out.CloseBox(table);
}

}  // namespace vesk
