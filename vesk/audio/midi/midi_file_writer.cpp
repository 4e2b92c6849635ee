/*
 * Turns a sequence into the bytes of a format 1 file: a header, one chunk for titles, tempos and
 * time signatures, then one chunk per track. Each chunk's body is built whole in a buffer first,
 * because the size in front of it must be known. A TrackWriter keeps the time of its last event
 * and stores each new one as a distance from it, so calls must come in time order, with Finish
 * last.
 */
#include <algorithm>
#include <ranges>
#include <string_view>

#include "midi_file_format.h"
#include "vesk/audio/midi_file.h"
#include "vesk/core/file_stream.h"

namespace vesk {
namespace {

// Only the low `size` bytes are kept, highest first: 500000 in 3 bytes gives 07 A1 20.
void AppendBigEndian(ByteBuffer& out, size_t value, size_t size) {
    while (size-- > 0) out.push_back(static_cast<uint8_t>(value >> (8 * size)));
}

void AppendChunk(ByteBuffer& out, std::string_view tag, const ByteBuffer& body) {
    out.insert(out.end(), tag.begin(), tag.end());
    AppendBigEndian(out, body.size(), 4);
    out.insert(out.end(), body.begin(), body.end());
}

/// Builds the body of one track chunk from events given in order of time.
class TrackWriter {
public:
    // The limit counts wide characters before conversion, so the UTF-8 data can be longer. An
    // empty text still writes its event.
    void Text(smf::Meta type, std::wstring_view text) {
        const ByteString utf8 = WideToUtf8(text.substr(0, MaxShortTextLength));
        Meta(now_, type, ByteBuffer(utf8.begin(), utf8.end()));
    }

    void Tempo(const MidiTempoEntry& entry) {
        ByteBuffer data;
        AppendBigEndian(data, static_cast<size_t>(entry.microsecondsPerQuarter), smf::TempoSize);
        Meta(entry.time, smf::Meta::Tempo, data);
    }

    void TimeSignature(const MidiTimeSignatureEntry& entry) {
        Meta(entry.time, smf::Meta::TimeSignature,
             {entry.numerator, entry.denominatorPower, entry.clocksPerClick, entry.thirtySecondsPerQuarter});
    }

    // The status byte is repeated for every event, so no event relies on running status.
    void Event(const MidiEvent& event) {
        Delta(event.time);
        body_.push_back(event.status);
        body_.push_back(event.ClampedKey());
        if (event.HasSecondDataByte()) body_.push_back(event.ClampedVelocity());
    }

    void Finish(ByteBuffer& file) {
        Meta(now_, smf::Meta::EndOfTrack, {});
        AppendChunk(file, smf::TrackTag, body_);
    }

private:
    // The recursion puts the high groups of 7 bits first, all but the last with the more bit: 200
    // becomes 81 48.
    void WriteVarLen(size_t value, uint8_t moreBit = 0) {
        if (value > 0x7F) WriteVarLen(value >> 7, smf::MoreBit);
        body_.push_back(static_cast<uint8_t>((value & 0x7F) | moreBit));
    }

    void Delta(int32_t time) {
        // A time before the last one written is moved up to it; a negative difference would turn
        // into a huge unsigned number.
        time = std::max(time, now_);
        WriteVarLen(static_cast<size_t>(time - now_));
        now_ = time;
    }

    void Meta(int32_t time, smf::Meta type, const ByteBuffer& data) {
        Delta(time);
        body_.push_back(smf::MetaEvent);
        body_.push_back(static_cast<uint8_t>(type));
        WriteVarLen(data.size());
        body_.insert(body_.end(), data.begin(), data.end());
    }

    ByteBuffer body_;
    int32_t now_ = 0;
};

void WriteHeader(ByteBuffer& file, const MidiSequence& sequence) {
    ByteBuffer body;
    AppendBigEndian(body, smf::ParallelTracks, 2);
    // The extra one is the conductor chunk.
    AppendBigEndian(body, sequence.Tracks().size() + 1, 2);
    AppendBigEndian(body, static_cast<size_t>(sequence.GetDivision()), 2);
    AppendChunk(file, smf::HeaderTag, body);
}

void WriteConductorTrack(ByteBuffer& file, const MidiSequence& sequence) {
    TrackWriter out;
    out.Text(smf::Meta::Copyright, sequence.GetCopyright());
    out.Text(smf::Meta::TrackName, sequence.GetTitle());
    auto tempo = sequence.TempoMap().begin();
    const auto end = sequence.TempoMap().end();
    // Both lists are merged by time, since a tempo written late would be moved to the signature's
    // time. At equal times the signature goes first.
    for (const MidiTimeSignatureEntry& signature : sequence.TimeSignatures()) {
        while (tempo != end && tempo->time < signature.time) out.Tempo(*tempo++);
        out.TimeSignature(signature);
    }
    while (tempo != end) out.Tempo(*tempo++);
    out.Finish(file);
}

void WriteTrack(ByteBuffer& file, const MidiTrack& track) {
    TrackWriter out;
    // Written even when empty: otherwise ReadParallelTracks would leave the conductor chunk's
    // title as the first track's name.
    out.Text(smf::Meta::TrackName, track.name);
    for (const MidiEvent& event : track.events) {
        // A skipped event does not advance the time, so the next delta spans the gap.
        if (!event.silent) out.Event(event);
    }
    out.Finish(file);
}

}  // namespace

ByteBuffer WriteMidiStream(const MidiSequence& sequence) {
    ByteBuffer file;
    WriteHeader(file, sequence);
    WriteConductorTrack(file, sequence);
    // Head of the list first: a performance's staves in score order.
    for (const MidiTrack& track : std::views::reverse(sequence.Tracks())) WriteTrack(file, track);
    return file;
}

bool WriteMidiFile(const WideString& path, const MidiSequence& sequence) {
    return WriteWholeFile(path, WriteMidiStream(sequence));
}

}  // namespace vesk
