#pragma once

#include <initializer_list>

#include "score/format/staff_clipboard_block.h"
#include "vesk/core/structured_container.h"

// The sections that hold a StaffClipboardBlock; files and clipboard blobs share them.

namespace varnelo {

void WriteContentSections(StructuredWriter& writer, const StaffClipboardBlock& block,
                          std::initializer_list<SectionId> sections);

/// One record of the events section, for a writer that has opened that section itself.
void WriteEventRecord(StructuredWriter& writer, const EventRecord& event);

/// Adds to the block. An element that is not such a section is passed over.
void ReadContentSection(const Element& section, StaffClipboardBlock& block);

}  // namespace varnelo
