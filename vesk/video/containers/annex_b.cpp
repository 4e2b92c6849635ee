#include "vesk/video/annex_b.h"

#include <array>

#include "vesk/video/containers/field_buffer.h"

namespace vesk {
namespace {

int H264Type(ByteSpan unit) {
    return unit.empty() ? -1 : unit[0] & 0x1F;
}

int HevcType(ByteSpan unit) {
    return unit.empty() ? -1 : (unit[0] >> 1) & 0x3F;
}

bool IsParameterSetHeader(VideoCodec codec, uint8_t header) {
    if (codec == VideoCodec::H264) {
        return header == 0x67 || header == 0x68 || header == 0x27 || header == 0x28;
    }
    return header == 0x40 || header == 0x42 || header == 0x44;
}

bool IsFourByteStartCode(ByteSpan data, size_t at) {
    return at + 4 <= data.size() && data[at] == 0 && data[at + 1] == 0 && data[at + 2] == 0 && data[at + 3] == 1;
}

// The last unit of each type asked for, in that order; empty spans for those missing.
template <size_t N>
std::array<ByteSpan, N> LastUnitsOf(ByteSpan parameterSets, const int (&types)[N], int (*typeOf)(ByteSpan)) {
    std::array<ByteSpan, N> found{};
    for (const ByteSpan unit : SplitNalUnits(parameterSets)) {
        for (size_t i = 0; i < N; ++i) {
            if (typeOf(unit) == types[i]) {
                found[i] = unit;
            }
        }
    }
    return found;
}

}  // namespace

size_t FindStartCode(ByteSpan data, size_t from) {
    for (size_t i = from; i + 3 <= data.size(); ++i) {
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) {
            return i;
        }
    }
    return data.size();
}

std::vector<ByteSpan> SplitNalUnits(ByteSpan data) {
    std::vector<ByteSpan> units;
    size_t start = FindStartCode(data, 0);
    while (start < data.size()) {
        const size_t begin = start + 3;
        const size_t next = FindStartCode(data, begin);
        size_t end = next;
        // One zero byte before the next start code belongs to it: a 4-byte start code.
        if (end > begin && next < data.size() && data[end - 1] == 0) {
            --end;
        }
        if (end > begin) {
            units.push_back(data.subspan(begin, end - begin));
        }
        start = next;
    }
    return units;
}

ByteBuffer WriteLengthPrefixedNals(ByteSpan data) {
    FieldBuffer out;
    if (data.size() < 5) {
        return {};
    }
    for (const ByteSpan unit : SplitNalUnits(data)) {
        out.Be32(static_cast<uint32_t>(unit.size()));
        out.Append(unit);
    }
    return std::move(out.Bytes());
}

bool StartsWithStartCode(ByteSpan data) {
    return IsFourByteStartCode(data, 0) || (data.size() >= 3 && data[0] == 0 && data[1] == 0 && data[2] == 1);
}

ByteBuffer CaptureParameterSets(VideoCodec codec, ByteSpan data) {
    // The first 4-byte start code before a sequence parameter set (any parameter set for HEVC).
    size_t first = data.size();
    for (size_t at = FindStartCode(data, 0); at < data.size(); at = FindStartCode(data, at + 3)) {
        const size_t code = at > 0 && data[at - 1] == 0 ? at - 1 : at;
        if (!IsFourByteStartCode(data, code) || code + 4 >= data.size()) {
            continue;
        }
        const uint8_t header = data[code + 4];
        const bool sequence =
            codec == VideoCodec::H264 ? header == 0x67 || header == 0x27 : IsParameterSetHeader(codec, header);
        if (sequence) {
            first = code;
            break;
        }
    }
    if (first == data.size()) {
        return {};
    }
    // Then as long as each further start code introduces a parameter set.
    for (size_t at = FindStartCode(data, first + 4); at < data.size(); at = FindStartCode(data, at + 3)) {
        const bool fourBytes = at > first && data[at - 1] == 0;
        if (codec == VideoCodec::Hevc && !fourBytes) {
            continue;
        }
        if (at + 3 >= data.size()) {
            break;
        }
        if (!IsParameterSetHeader(codec, data[at + 3])) {
            const size_t end = fourBytes ? at - 1 : at;
            return ByteBuffer(data.begin() + first, data.begin() + end);
        }
    }
    return {};
}

ByteBuffer BuildAvcConfiguration(ByteSpan parameterSets) {
    constexpr int Types[] = {7, 8};
    const auto [sps, pps] = LastUnitsOf(parameterSets, Types, H264Type);
    if (sps.size() < 4 || pps.empty()) {
        return {};
    }
    FieldBuffer out;
    out.Byte(1);
    out.Byte(sps[1]);
    out.Byte(sps[2]);
    out.Byte(sps[3]);
    out.Byte(0xFF);  // Lengths of 4 bytes.
    out.Byte(0xE1);  // One sequence parameter set.
    out.Be16(static_cast<uint32_t>(sps.size()));
    out.Append(sps);
    out.Byte(1);
    out.Be16(static_cast<uint32_t>(pps.size()));
    out.Append(pps);
    return std::move(out.Bytes());
}

ByteBuffer BuildHevcConfiguration(ByteSpan parameterSets) {
    constexpr int Types[] = {32, 33, 34};
    const auto units = LastUnitsOf(parameterSets, Types, HevcType);
    if (units[0].empty() || units[1].empty() || units[2].empty()) {
        return {};
    }
    FieldBuffer out;
    out.Byte(1);
    out.Byte(0);
    out.Zeros(4 + 6);
    out.Byte(0);
    out.Be16(0xF000);
    out.Byte(0xFC);
    out.Zeros(3);
    out.Be16(10000);
    out.Byte(3);
    out.Byte(3);
    for (size_t i = 0; i < units.size(); ++i) {
        out.Byte(0x20 + static_cast<uint32_t>(i));
        out.Be16(1);
        out.Be16(static_cast<uint32_t>(units[i].size()));
        out.Append(units[i]);
    }
    return std::move(out.Bytes());
}

}  // namespace vesk
