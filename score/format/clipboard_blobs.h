#pragma once

#include <optional>
#include <vector>

#include "score/format/measure_record.h"
#include "score/format/staff_clipboard_block.h"

// What copying puts on the clipboard. The bytes are made and read here; the clipboard itself is the caller's.

namespace varnelo {

// The registered names of the clipboard formats.
inline constexpr wchar_t BarsClipboardFormat[] = L"VarneloClipboardData";
inline constexpr wchar_t StaffClipboardFormat[] = L"VarneloClipboardStaffData";
inline constexpr wchar_t SelectionClipboardFormat[] = L"VarneloSelectedClipboardData";

// Each gives nothing when memory runs out.
/// Whole measures of all staves.
[[nodiscard]] std::optional<ByteBuffer> WriteBarsBlob(const Score& score, int firstMeasure, int measureCount);
/// Measures of one staff; its contents are stored as staff 0.
[[nodiscard]] std::optional<ByteBuffer> WriteStaffBlob(const Score& score, int staffIndex, int firstMeasure,
                                                       int measureCount);
/// Also nothing when there is no object to copy.
[[nodiscard]] std::optional<ByteBuffer> WriteSelectionBlob(const CopiedObjects& objects);

/// A blob of any of the three formats.
struct ClipboardContents {
    /// None for a selection. They keep the clef and key of every staff of the score they came from.
    std::vector<MeasureRecord> measures;
    /// Which of those staves a staff blob was copied from.
    int sourceStaff = 0;
    /// Without simile marks and volta brackets, which are never pasted.
    StaffClipboardBlock block;
};

/// Nothing for bytes that are no blob; of a blob that is cut off, what came before the cut.
[[nodiscard]] std::optional<ClipboardContents> ReadClipboardBlob(ByteSpan bytes);

}  // namespace varnelo
