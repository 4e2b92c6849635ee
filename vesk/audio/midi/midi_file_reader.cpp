#include <algorithm>
#include <array>
#include <iterator>
#include <optional>
#include <string_view>
#include <utility>

#include "midi_file_format.h"
#include "vesk/audio/midi_file.h"
#include "vesk/core/file_stream.h"

namespace vesk {
namespace {

constexpr uint32_t TimecodeDivisionBit = 0x8000;

/// Takes values off the front of a run of bytes. Taking more than is there marks it cut, and gives nothing.
class ByteCursor {
public:
    explicit ByteCursor(ByteSpan bytes) : rest_(bytes) {}

    bool AtEnd() const { return rest_.empty(); }
    bool IsCut() const { return cut_; }

    ByteSpan Take(size_t count) {
        if (count > rest_.size()) {
            cut_ = true;
            return rest_ = {};
        }
        const ByteSpan taken = rest_.first(count);
        rest_ = rest_.subspan(count);
        return taken;
    }

    uint32_t BigEndian(size_t size) {
        uint32_t value = 0;
        for (const uint8_t byte : Take(size)) value = value << 8 | byte;
        return value;
    }

    uint8_t Byte() { return static_cast<uint8_t>(BigEndian(1)); }

    /// What follows, left in place; nothing when fewer bytes are left.
    ByteSpan Peek(size_t count) const { return count <= rest_.size() ? rest_.first(count) : ByteSpan(); }

    /// Passes over as many as the count of the bytes that follow, up to one that is no data byte.
    void SkipDataBytes(size_t count) {
        while (count-- > 0 && !rest_.empty() && rest_.front() < smf::MoreBit) rest_ = rest_.subspan(1);
    }

    bool TakeTag(std::string_view tag) { return std::ranges::equal(Take(tag.size()), tag); }

    uint32_t ReadVarLen() {
        uint64_t value = 0;
        uint8_t byte = 0;
        do {
            byte = Byte();
            value = std::min<uint64_t>(value << 7 | (byte & 0x7F), UINT32_MAX);
        } while (byte & smf::MoreBit);
        return static_cast<uint32_t>(value);
    }

private:
    ByteSpan rest_;
    bool cut_ = false;
};

/// A text is all the bytes the event states, a zero byte among them too.
WideString MetaText(ByteSpan bytes) {
    return Utf8ToWide(ByteString(bytes.begin(), bytes.end())).substr(0, MaxShortTextLength);
}

/// The tempos and signatures of every chunk, kept apart until all are read. Each chunk's own lie in order of time, but
/// a later chunk's go in among them, and put in there one by one each would move all the later ones: time that grows
/// with the square of their number.
struct TimeMaps {
    std::vector<MidiTempoEntry> tempos;
    std::vector<MidiTimeSignatureEntry> timeSignatures;
    std::vector<MidiKeySignatureEntry> keySignatures;

    /// In order of time; of one time, as the file has them, the earlier chunk first.
    void AddTo(MidiSequence& sequence) {
        const auto addAll = [](auto& entries, auto add) {
            std::ranges::stable_sort(entries, {}, [](const auto& entry) { return entry.time; });
            for (const auto& entry : entries) add(entry);
        };
        addAll(tempos, [&](const MidiTempoEntry& entry) { sequence.AddTempoChange(entry); });
        addAll(timeSignatures, [&](const MidiTimeSignatureEntry& entry) { sequence.AddTimeSignature(entry); });
        addAll(keySignatures, [&](const MidiKeySignatureEntry& entry) { sequence.AddKeySignature(entry); });
    }
};

/// A chunk read, and whether it named its track (with an empty name too).
struct TrackChunk {
    MidiTrack track;
    bool named = false;
};

/// Reads one track chunk: its channel events and name into a track, its texts into the sequence and its tempos and
/// signatures into the maps.
class TrackParser {
public:
    /// The first chunk's first name is the sequence's title too, when it has none yet.
    TrackParser(ByteSpan chunk, MidiSequence& sequence, TimeMaps& maps, bool namesTitle)
        : in_(chunk), sequence_(sequence), maps_(maps), namesTitle_(namesTitle) {}

    /// An event cut off by the chunk's end ends the track.
    TrackChunk Parse() {
        while (!in_.AtEnd()) {
            elapsed_ = std::min<int64_t>(elapsed_ + in_.ReadVarLen(), LastMidiFileTick);
            ParseMidiEvent();
        }
        // A track starts with room for thousands of events; a file of many chunks of a few events each would keep
        // gigabytes of it.
        track_.events.shrink_to_fit();
        return {std::move(track_), named_};
    }

private:
    void ParseMidiEvent() {
        const uint8_t first = in_.Byte();
        if (first < static_cast<uint8_t>(MidiMessage::NoteOff)) {
            if (runningStatus_ != 0) ParseChannelEvent(first);
        } else if (first < static_cast<uint8_t>(MidiMessage::System)) {
            runningStatus_ = first;
            ParseChannelEvent(in_.Byte());
        } else if (first == smf::SysEx || first == smf::SysExEscape) {
            in_.Take(in_.ReadVarLen());
        } else if (first == smf::MetaEvent) {
            const auto type = static_cast<smf::Meta>(in_.Byte());
            const ByteSpan data = in_.Take(in_.ReadVarLen());
            if (!in_.IsCut()) ParseMetaEvent(type, data);
        } else if (first < smf::SysEx + std::size(smf::SystemCommonDataBytes)) {
            // A time code or song position taken for one byte would make its data the next delta time.
            in_.SkipDataBytes(smf::SystemCommonDataBytes[first - smf::SysEx]);
        }
    }

    void ParseChannelEvent(uint8_t data1) {
        MidiEvent event{.status = runningStatus_, .data1 = data1};
        if (event.HasSecondDataByte()) event.data2 = in_.Byte();
        if (in_.IsCut()) return;
        event.time = Now();
        track_.AddEvent(event);
    }

    void ParseMetaEvent(smf::Meta type, ByteSpan data) {
        switch (type) {
            case smf::Meta::Copyright:
                sequence_.SetCopyright(MetaText(data));
                break;
            case smf::Meta::TrackName:
                track_.name = MetaText(data);
                named_ = true;
                if (namesTitle_ && sequence_.GetTitle().empty()) sequence_.SetTitle(track_.name);
                break;
            case smf::Meta::Tempo:
                // Any value is taken; the sequence holds a tempo of 0 at its fastest.
                if (data.size() >= smf::TempoSize) {
                    maps_.tempos.push_back({Now(), static_cast<int32_t>(ByteCursor(data).BigEndian(smf::TempoSize))});
                }
                break;
            case smf::Meta::TimeSignature:
                // As the file gives it: what cannot make a bar is the reader of the bars' to pass over.
                if (data.size() >= 4) maps_.timeSignatures.push_back({Now(), data[0], data[1], data[2], data[3]});
                break;
            case smf::Meta::KeySignature:
                if (data.size() >= 2) {
                    maps_.keySignatures.push_back({Now(), static_cast<int8_t>(data[0]), data[1]});
                }
                break;
            default:
                break;
        }
    }

    int32_t Now() const { return static_cast<int32_t>(elapsed_); }

    ByteCursor in_;
    MidiSequence& sequence_;
    TimeMaps& maps_;
    const bool namesTitle_;
    MidiTrack track_;
    bool named_ = false;
    int64_t elapsed_ = 0;
    uint8_t runningStatus_ = 0;
};

/// Chunks of other kinds are for other programs, and a reader passes over them. A tag that is no name is left for the
/// track's reader to refuse. False when such a chunk is cut off.
bool SkipAlienChunks(ByteCursor& in) {
    const auto isNameCharacter = [](uint8_t byte) { return byte >= ' ' && byte <= '~'; };
    for (ByteSpan tag = in.Peek(smf::TrackTag.size());
         !tag.empty() && !std::ranges::equal(tag, smf::TrackTag) && std::ranges::all_of(tag, isNameCharacter);
         tag = in.Peek(smf::TrackTag.size())) {
        in.Take(tag.size());
        in.Take(in.BigEndian(4));
        if (in.IsCut()) return false;
    }
    return true;
}

std::optional<TrackChunk> ReadTrackChunk(ByteCursor& in, MidiSequence& sequence, TimeMaps& maps, bool isFirst) {
    if (!in.TakeTag(smf::TrackTag)) return std::nullopt;
    const ByteSpan chunk = in.Take(in.BigEndian(4));
    if (in.IsCut()) return std::nullopt;
    return TrackParser(chunk, sequence, maps, isFirst).Parse();
}

bool ReadSingleTrack(ByteCursor& in, MidiSequence& sequence, TimeMaps& maps) {
    if (!SkipAlienChunks(in)) return false;
    const std::optional<TrackChunk> chunk = ReadTrackChunk(in, sequence, maps, true);
    if (!chunk) return false;
    const MidiTrack* const track = &chunk->track;
    // The chunk's name is the title's and the first track's.
    sequence.SetTrackCount(1);
    sequence.GetTrack(0).name = track->name;
    std::array<size_t, MidiChannelCount> perChannel{};
    for (const MidiEvent& event : track->events) ++perChannel[static_cast<size_t>(event.Channel())];
    for (const MidiEvent& event : track->events) {
        if (event.Channel() >= sequence.GetTrackCount()) {
            sequence.SetTrackCount(event.Channel() + 1);
            sequence.ReserveEvents(event.Channel(), perChannel[static_cast<size_t>(event.Channel())]);
        }
        sequence.GetTrack(event.Channel()).AddEvent(event);
    }
    return true;
}

bool ReadParallelTracks(ByteCursor& in, uint32_t chunkCount, MidiSequence& sequence, TimeMaps& maps) {
    // Each chunk fills the first track that no earlier chunk filled. A chunk without channel events leaves no track
    // behind, but its name stays on that one unless the next chunk names it itself (an empty name included).
    int filled = 0;
    // The count is of the track chunks alone.
    for (uint32_t index = 0; index < chunkCount; ++index) {
        if (!SkipAlienChunks(in)) return false;
        if (in.AtEnd()) break;
        std::optional<TrackChunk> chunk = ReadTrackChunk(in, sequence, maps, index == 0);
        if (!chunk) return false;
        MidiTrack& track = sequence.GetTrack(filled);
        if (chunk->named) track.name = chunk->track.name;
        if (chunk->track.events.empty()) continue;
        track.events = std::move(chunk->track.events);
        ++filled;
    }
    sequence.SetTrackCount(filled);
    return true;
}

}  // namespace

bool ReadMidiStream(ByteSpan bytes, MidiSequence& sequence) {
    sequence.SetTrackCount(0);
    sequence.Clear();
    ByteCursor in(bytes);
    if (!in.TakeTag(smf::HeaderTag) || in.BigEndian(4) != smf::HeaderSize) return false;
    const uint32_t format = in.BigEndian(2);
    const uint32_t chunkCount = in.BigEndian(2);
    const uint32_t division = in.BigEndian(2);
    if (in.IsCut() || format > smf::ParallelTracks || division == 0 || (division & TimecodeDivisionBit)) return false;
    // Until the chunks are read, as many tracks as the header counts.
    sequence.SetTrackCount(static_cast<int>(chunkCount));
    sequence.SetFormat(static_cast<int>(format));
    sequence.SetDivision(static_cast<int>(division));
    TimeMaps maps;
    const bool read = format == smf::ParallelTracks ? ReadParallelTracks(in, chunkCount, sequence, maps)
                                                    : ReadSingleTrack(in, sequence, maps);
    maps.AddTo(sequence);
    return read;
}

bool ReadMidiFile(const WideString& path, MidiSequence& sequence) {
    const std::optional<ByteBuffer> bytes = ReadWholeFile(path);
    return bytes && ReadMidiStream(*bytes, sequence);
}

}  // namespace vesk
