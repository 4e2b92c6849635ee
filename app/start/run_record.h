#pragma once

#include "app/frame/job.h"
#include "vesk/core/date_time.h"
#include "vesk/core/user_setting.h"
#include "vesk/gen/command_use_table.h"

namespace varnelo {

namespace setting {
/// The runs that the user ended by closing the program.
inline constexpr UserSetting<int> Runs{L"Runs", 0};
}  // namespace setting

/// Keeps the figures of use: runs, days, minutes and commands.
class RunRecord final : public Job {
public:
    explicit RunRecord(MainScoreWindow& window) : window_(window) {}

private:
    void OnCommandStarting(Command command) override;
    void OnDestroy() override;

    MainScoreWindow& window_;
    TimeValue start_ = CurrentTime();
    bool firstRun_ = setting::Runs.Read() == 0;
    TimeValue lastActivity_ = 0;
    CommandUseTable commandUse_ = CommandUseTable::ReadUsageCountsFile();
};

}  // namespace varnelo
