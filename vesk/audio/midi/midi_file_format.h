#pragma once

#include <cstdint>
#include <string_view>

/// The numbers of the Standard MIDI File format.
namespace vesk::smf {

constexpr std::string_view HeaderTag = "MThd";
constexpr std::string_view TrackTag = "MTrk";
constexpr uint32_t HeaderSize = 6;
constexpr uint32_t ParallelTracks = 1;  // Format 1; format 0 is a single track.
constexpr size_t TempoSize = 3;

constexpr uint8_t MoreBit = 0x80;  // Set in every byte of a variable-length number but the last.
constexpr uint8_t SysEx = 0xF0;
constexpr uint8_t SysExEscape = 0xF7;
constexpr uint8_t MetaEvent = 0xFF;

/// The data bytes that follow a system common message, from 0xF0 on; none has a place in a file, but some are found.
constexpr uint8_t SystemCommonDataBytes[] = {0, 1, 2, 1, 0, 0, 0, 0};

enum class Meta : uint8_t {
    Copyright = 0x02,
    TrackName = 0x03,
    EndOfTrack = 0x2F,
    Tempo = 0x51,
    TimeSignature = 0x58,
    KeySignature = 0x59,
};

}  // namespace vesk::smf
