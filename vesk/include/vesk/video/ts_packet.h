#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "vesk/core/strings.h"

namespace vesk {

/// The CRC of MPEG-2 sections: polynomial 0x04C11DB7, not reflected, started at all ones, no final XOR.
uint32_t Crc32Mpeg2(ByteSpan bytes, uint32_t crc = 0xFFFFFFFF);

/// One transport stream packet of 188 bytes, optionally behind a 4-byte arrival time (a 192-byte source packet).
struct TsPacket {
    struct Program {
        uint16_t number;
        uint16_t pmtPid;
    };
    struct Stream {
        uint8_t type;
        uint16_t pid;
        ByteBuffer descriptors;
    };

    explicit TsPacket(bool sourcePacket = true) : sourcePacket(sourcePacket) {}

    bool sourcePacket;
    uint32_t arrivalTime = 0;  ///< Low 30 bits of the 27 MHz arrival clock.
    bool transportError = false;
    bool unitStart = false;
    bool priority = false;
    uint16_t pid = 0;
    uint8_t scrambling = 0;  ///< The two scrambling-control bits; 0: not scrambled.
    uint8_t continuity = 0;
    bool hasAdaptation = false;
    std::vector<uint8_t> adaptation;  ///< After the length byte: the flags byte and what follows.
    ByteBuffer payload;
    std::vector<Program> programs;  ///< For the program association table.
    std::vector<Stream> streams;    ///< For the program map table, in the order listed.
    ByteBuffer programDescriptors;

    /// Lists the stream first, so that the table lists streams in the reverse order of their addition.
    void AddStream(uint8_t type, uint16_t pid, ByteBuffer descriptors);
    /// An adaptation field that carries the clock reference (27 MHz ticks) and fills the whole packet.
    void MakePcrPacket(uint64_t time);
    /// Grows the packet by `count` bytes of adaptation-field stuffing (an empty adaptation field for 1).
    void AddStuffing(size_t count);
    void MakePat();
    void MakePmt();
    /// The selection information of a partial transport stream, as recorders write it.
    void MakeSit();

    /// The 188 or 192 bytes.
    ByteBuffer Serialize() const;
};

/// A PES packet: header with its presentation and decode time (90 kHz; NoTime or -1 for none), then the payload. A
/// video packet too long for the length field gets the length 0.
ByteBuffer PesPacket(ByteSpan payload, uint8_t streamId, int64_t pts, int64_t dts);

}  // namespace vesk
