#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace vesk {

/// How often each command was used, carried from one run to the next in a file in the temporary folder.
class CommandUseTable {
public:
    struct Record {
        uint16_t command = 0;
        int32_t count = 0;

        bool operator==(const Record&) const = default;
    };

    /// Empty when there is no file.
    static CommandUseTable ReadUsageCountsFile();
    static void DeleteUsageCountsFile();
    [[nodiscard]] bool WriteUsageCountsFile() const;

    /// Command 0 is not counted.
    void CountCommandUse(uint16_t command);
    /// In order of first use.
    std::span<const Record> Records() const { return records_; }

private:
    std::vector<Record> records_;
};

}  // namespace vesk
