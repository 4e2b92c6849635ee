#pragma once

#include <cstdint>

namespace vesk {

/// The first byte of a message from a tool to its parent.
enum class ToolMessage : uint8_t {
    Failed = 0,  // The block follows.
    Done = 1,    // The block follows.
    Cancelled = 2,
    Progress = 16,  // A double follows.
    BeginIndeterminate = 17,
    EndIndeterminate = 18,
    Heartbeat = 19,
    // From here on a text follows: a 16-bit count and that many UTF-16 units.
    Error = 0x80,
    FirstStatusLine = 0x81,
    LastStatusLine = 0x83,
};

/// The parent's request to stop. The tool takes any byte after its block as one.
inline constexpr uint8_t ToolStopRequest = 0xFF;

}  // namespace vesk
