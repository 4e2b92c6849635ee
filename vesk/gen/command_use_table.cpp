#include "vesk/gen/command_use_table.h"

#include <algorithm>
#include <tuple>

#include "vesk/core/data_folders.h"
#include "vesk/core/file.h"
#include "vesk/core/file_stream.h"
#include "vesk/core/path.h"
#include "vesk/core/product.h"

// The file holds a count, then that many pairs of command and uses; all are 32 bits, little-endian.

namespace vesk {
namespace {

constexpr uint32_t MaxLoadedRecords = 256;
constexpr DWORD OpenBudget = 1000;

WideString CountsFilePath() {
    return JoinPath(UserTempFolder(), ProductName, L"Counts.txt");
}

}  // namespace

CommandUseTable CommandUseTable::ReadUsageCountsFile() {
    CommandUseTable table;
    BufferedFile file(CountsFilePath(), OpenBudget);
    for (uint32_t left = std::min(file.ReadLittleEndian<uint32_t>().value_or(0), MaxLoadedRecords); left > 0; --left) {
        const auto command = static_cast<uint16_t>(file.ReadLittleEndian<uint32_t>().value_or(0));
        const auto count = file.ReadLittleEndian<int32_t>();
        if (command == 0 || !count) {
            break;
        }
        table.records_.push_back({command, *count});
    }
    return table;
}

void CommandUseTable::DeleteUsageCountsFile() {
    // A file that stays behind is read and replaced at the next write.
    std::ignore = DeleteFileRetrying(CountsFilePath());
}

bool CommandUseTable::WriteUsageCountsFile() const {
    SafeFileWriter file(CountsFilePath());
    file.WriteLittleEndian<uint32_t>(static_cast<uint32_t>(records_.size()));
    for (const Record& record : records_) {
        file.WriteLittleEndian<uint32_t>(record.command);
        file.WriteLittleEndian<int32_t>(record.count);
    }
    return file.Commit();
}

void CommandUseTable::CountCommandUse(uint16_t command) {
    if (command == 0) {
        return;
    }
    const auto found = std::ranges::find(records_, command, &Record::command);
    if (found == records_.end()) {
        records_.push_back({command, 1});
    } else if (found->count < INT32_MAX) {
        ++found->count;
    }
}

}  // namespace vesk
