#pragma once

#include <cstdint>
#include <optional>

namespace vesk {

/// In bytes.
struct CommitFigures {
    uint64_t systemTotal = 0;
    uint64_t systemLimit = 0;
    uint64_t process = 0;
};

std::optional<CommitFigures> QueryCommitFigures();
/// In bytes. Walks the whole address space, so keep it for problem reports.
size_t LargestFreeAddressBlock();

}  // namespace vesk
