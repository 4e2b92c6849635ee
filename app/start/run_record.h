#pragma once

#include "app/frame/job.h"
#include "vesk/core/date_time.h"
#include "vesk/core/user_setting.h"
#include "vesk/gen/command_use_table.h"
#include "vesk/window/timer.h"

namespace varnelo {

namespace setting {
/// The runs that the user ended by closing the program.
inline constexpr UserSetting<int> Runs{L"Runs", 0};
}  // namespace setting

/// Counts the end of a run for the optional extras, and at the fourth (when the user has not answered them and a
/// program of the maker that can be fetched is missing) offers them in their dialog. A stored -1, the user's answer,
/// ends the counting for good.
void OfferRelatedPrograms(HWND owner);

/// Keeps the figures of use: runs, days, minutes and commands. At the end of a run it opens the maker's thank-you
/// pages at their moments, when the build names the maker's web server.
class RunRecord final : public Job {
public:
    /// Once the program has run since its installation, the reminder of the installation has no more to say. A first
    /// thank-you page that is still owed opens after 16 hours of this run, if it lasts that long.
    explicit RunRecord(MainScoreWindow& window);

    /// Asks how the user likes the program, once, after the ninth run that the user ended; only with a web server.
    /// For the run routine, after the main window has gone.
    static void AskForRatingIfDue();
    /// The question itself; the answer opens the maker's rating page with it.
    static void AskForRating();

private:
    void OnCommandStarting(Command command) override;
    void OnDestroy() override;
    void CountRun();

    MainScoreWindow& window_;
    /// Activity is counted until the first run's thank-you page has been opened.
    bool thanksDue_;
    TimeValue start_ = CurrentTime();
    TimeValue lastActivity_ = 0;
    CommandUseTable commandUse_ = CommandUseTable::ReadUsageCountsFile();
    Timer thanks_;
};

}  // namespace varnelo
