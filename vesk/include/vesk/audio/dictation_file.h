#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "vesk/core/date_time.h"
#include "vesk/core/strings.h"
#include "vesk/core/task_context.h"

// The header of a dictation file, and where its channels lie. Each channel is an embedded WAV file; the loader that
// plays them is OpenDctFile.

namespace vesk {

inline constexpr size_t DctTextCount = 11;
/// Texts and attachment names are kept to this many characters.
inline constexpr size_t DctTextLength = 259;

enum class DctMode : uint8_t { NotRead, Plain, Encrypted };

struct DctAttachment {
    WideString name;
    ByteBuffer data;
};

struct DctInfo {
    uint16_t version = 0;
    uint32_t fileLength = 0;
    uint32_t flags = 0;
    /// Two values that the recorder stores and nothing here interprets.
    std::array<uint32_t, 2> values{};
    /// Seconds since 1970.
    TimeValue time = CurrentTime();
    std::array<WideString, DctTextCount> texts;
    uint8_t level = 50;
    /// Lines end in CR LF, whatever the recorder wrote.
    WideString notes;
    std::vector<DctAttachment> attachments;
    DctMode mode = DctMode::NotRead;
};

/// One channel's embedded file, as a stretch of the dictation file.
struct DctChannelBlock {
    uint64_t start = 0;
    uint64_t size = 0;
};

/// Reads the header into `info` and finds the channels, in file order. An encrypted file gives its header up to the
/// level and no channels. A file that cannot be read is reported through the task and gives Failed.
[[nodiscard]] TaskResult ReadDctFile(const WideString& path, TaskContext& task, DctInfo& info,
                                     std::vector<DctChannelBlock>& channels);

}  // namespace vesk
