#include "vesk/video/ts_packet.h"

#include "vesk/video/containers/field_buffer.h"
#include "vesk/video/frame_timing.h"

namespace vesk {
namespace {

constexpr size_t PayloadRoom = 184;

// A section of a table: what follows the pointer field, its length patched, its CRC added, the rest stuffed.
ByteBuffer FinishSection(FieldBuffer& section) {
    const auto length = static_cast<uint32_t>(section.Size() - 3 + 4);
    section.Bytes()[1] = static_cast<uint8_t>(0xB0 | (length >> 8));
    section.Bytes()[2] = static_cast<uint8_t>(length);
    section.Be32(Crc32Mpeg2(section.Bytes()));
    ByteBuffer payload = {0};  // The pointer field.
    payload.insert(payload.end(), section.Bytes().begin(), section.Bytes().end());
    payload.resize(PayloadRoom, 0xFF);
    return payload;
}

// A table's section up to its entries: identifier 1, version 0, current, one section. The length is patched later.
FieldBuffer StartSection(uint8_t tableId) {
    FieldBuffer section;
    section.Byte(tableId);
    section.Be16(0xB000);
    section.Be16(1);
    section.Byte(0xC1);
    section.Be16(0);
    return section;
}

void WritePesTimestamp(FieldBuffer& out, uint32_t prefix, int64_t time) {
    const auto t = static_cast<uint64_t>(time);
    out.Byte(prefix << 4 | ((t >> 30) & 7) << 1 | 1);
    out.Be16(((t >> 15) & 0x7FFF) << 1 | 1);
    out.Be16((t & 0x7FFF) << 1 | 1);
}

}  // namespace

uint32_t Crc32Mpeg2(ByteSpan bytes, uint32_t crc) {
    for (const uint8_t byte : bytes) {
        crc ^= uint32_t{byte} << 24;
        for (int bit = 0; bit < 8; ++bit) {
            crc = crc & 0x80000000 ? crc << 1 ^ 0x04C11DB7 : crc << 1;
        }
    }
    return crc;
}

void TsPacket::AddStream(uint8_t type, uint16_t streamPid, ByteBuffer descriptors) {
    streams.insert(streams.begin(), Stream{type, streamPid, std::move(descriptors)});
}

void TsPacket::MakePcrPacket(uint64_t time) {
    pid = 0x1001;
    hasAdaptation = true;
    const uint64_t base = time / 300, extension = time % 300;
    FieldBuffer field;
    field.Byte(0x10);  // Carries a clock reference.
    field.Be32(static_cast<uint32_t>(base >> 1));
    field.Byte(static_cast<uint32_t>((base & 1) << 7 | 0x7E | extension >> 8));
    field.Byte(static_cast<uint32_t>(extension & 0xFF));
    adaptation = field.Bytes();
    adaptation.resize(183, 0xFF);
    payload.clear();
}

void TsPacket::AddStuffing(size_t count) {
    if (count == 0) {
        return;
    }
    if (!hasAdaptation) {
        hasAdaptation = true;
        adaptation.clear();
        if (count == 1) {
            return;
        }
        adaptation.push_back(0);
        count -= 2;
    } else if (adaptation.empty()) {
        // The first byte of a field is its flags: stuffing behind an empty field starts with them, cleared.
        adaptation.push_back(0);
        --count;
    }
    count = std::min(count, 183 - adaptation.size());
    adaptation.insert(adaptation.end(), count, 0xFF);
}

void TsPacket::MakePat() {
    pid = 0;
    unitStart = true;
    FieldBuffer section = StartSection(0x00);
    for (const Program& program : programs) {
        if (section.Size() - 3 + 4 > 176) {
            break;
        }
        section.Be16(program.number);
        section.Be16(program.pmtPid | 0xE000);
    }
    payload = FinishSection(section);
}

void TsPacket::MakePmt() {
    pid = 0x0100;
    unitStart = true;
    FieldBuffer section = StartSection(0x02);
    section.Be16(0xE000 | 0x1001);  // The clock reference's PID.
    section.Byte(0xF0);
    section.Byte(static_cast<uint32_t>(programDescriptors.size()));
    section.Append(programDescriptors);
    for (const Stream& stream : streams) {
        // The section's length so far is the place its CRC would take in the payload; this keeps it in the packet.
        if (1 + section.Size() + stream.descriptors.size() > 175) {
            break;
        }
        section.Byte(stream.type);
        section.Be16(stream.pid | 0xE000);
        section.Byte(0xF0);
        section.Byte(static_cast<uint32_t>(stream.descriptors.size()));
        section.Append(stream.descriptors);
    }
    payload = FinishSection(section);
}

void TsPacket::MakeSit() {
    pid = 0x001F;
    unitStart = true;
    payload = {0x00, 0x7F, 0xF0, 0x19, 0xFF, 0xFF, 0xC1, 0x00, 0x00, 0xF0, 0x0A, 0x63, 0x08, 0xC1, 0x5A,
               0xAE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x01, 0x80, 0x00, 0x34, 0x1E, 0xE7, 0x4E};
    payload.resize(PayloadRoom, 0xFF);
}

ByteBuffer TsPacket::Serialize() const {
    FieldBuffer out;
    if (sourcePacket) {
        out.Be32(arrivalTime);
    }
    out.Byte(0x47);
    out.Be16((pid & 0x1FFF) | (transportError ? 0x8000 : 0) | (unitStart ? 0x4000 : 0) | (priority ? 0x2000 : 0));
    const bool carriesPayload = !hasAdaptation || adaptation.size() < 183;
    out.Byte((scrambling & 3) << 6 | (continuity & 0x0F) | (hasAdaptation ? 0x20 : 0) | (carriesPayload ? 0x10 : 0));
    if (hasAdaptation) {
        out.Byte(static_cast<uint32_t>(adaptation.size()));
        out.Append(adaptation);
    }
    out.Append(payload);
    return std::move(out.Bytes());
}

ByteBuffer PesPacket(ByteSpan payload, uint8_t streamId, int64_t pts, int64_t dts) {
    // All ones (-1) marks a time as absent too, as NoTime does.
    const auto isSet = [](int64_t time) { return time != NoTime && time != -1; };
    // A decode time alone has no header form: a header without a presentation time carries none.
    const bool hasPts = isSet(pts), hasDts = isSet(dts) && hasPts;
    const uint32_t timeBytes = (hasPts ? 5 : 0) + (hasDts ? 5 : 0);
    const size_t total = 9 + timeBytes + payload.size();
    FieldBuffer out;
    out.Be24(1);
    out.Byte(streamId);
    out.Be16(total - 6 > 65535 && streamId == 0xE0 ? 0 : static_cast<uint32_t>((total - 6) & 0xFFFF));
    out.Byte(0x84);  // Data aligned.
    out.Byte(hasDts ? 0xC0 : hasPts ? 0x80 : 0x00);
    out.Byte(timeBytes);
    if (hasDts) {
        WritePesTimestamp(out, 3, pts);
        WritePesTimestamp(out, 1, dts);
    } else if (hasPts) {
        WritePesTimestamp(out, 2, pts);
    }
    out.Append(payload);
    return std::move(out.Bytes());
}

}  // namespace vesk
