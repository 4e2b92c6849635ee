/*
 * Checks the usage counters, failure records and memory figures kept for diagnostics. Counting and
 * failure reports go through a Diagnostics service, which is in effect while an object such as
 * RegistryDiagnostics lives, and the results are read back from the settings. The command table is
 * checked by writing it to its file and reading it again.
 */
#include <gtest/gtest.h>

#include "tests/fixtures/vesk/core/scratch_settings.h"
#include "vesk/core/worker_thread.h"
#include "vesk/gen/command_use_table.h"
#include "vesk/gen/memory_status.h"
#include "vesk/gen/registry_diagnostics.h"

namespace vesk {
namespace {

WideString LastReason() {
    return ReadSettingString(sections::UsageStats, L"LastFailedReason");
}

TEST(Diagnostics, CountsUsesOnlyWhileInstalled) {
    // Comes before the service exists, so it leaves no trace in the count of 2 below.
    IncrementUsageCounter(L"Dots");
    const RegistryDiagnostics diagnostics;
    IncrementUsageCounter(L"Dots");
    IncrementUsageCounter(L"Dots");
    EXPECT_EQ(ReadSettingInt(sections::UsageStats, L"Dots", 0), 2);
    DeleteUsageStatistics();
    EXPECT_FALSE(UserSettingExists(sections::UsageStats, L"Dots"));
}

TEST(Diagnostics, BlamesAFailureOnARecentAllocation) {
    ScopedClock clock({1'700'000'000});
    const RegistryDiagnostics diagnostics;
    EXPECT_EQ(BuildRdfQuery(), L"");
    // The temporary thread object is gone at the end of this statement, and the next line already
    // expects its failure to be recorded.
    ASSERT_TRUE(WorkerThread("Greedy", [](TaskContext&) { throw std::bad_alloc(); }).Start());
    // Percent-encoded form of id=LMallocFail&th=Gree&cs=, with the thread name Greedy cut to four
    // characters.
    EXPECT_TRUE(BuildRdfQuery().starts_with(L"id%3DLMallocFail%26th%3DGree%26cs%3D"));
    EXPECT_EQ(Split(ReadSettingString(L"RDF", L"CallStack"), L' ').size(), 4u);
    RecordFailure(L"Save", L"NoRoom");
    EXPECT_EQ(LastReason(), L"MALLOC NoRoom");
    // Moves the clock on until the allocation failure is no longer recent, so the same call loses
    // its MALLOC prefix.
    clock->Advance(5000);
    RecordFailure(L"Save", L"NoRoom");
    EXPECT_EQ(LastReason(), L"NoRoom");
}

TEST(Diagnostics, AnAllocationReportSurvivesItsOwnFailure) {
    struct Starved : Diagnostics {
        int reports = 0;

        void IncrementUsageCounter(std::wstring_view) override {}
        void RecordFailure(std::wstring_view, std::wstring_view) override {}
        void RecordCallStack(std::wstring_view) override {}
        void ReportAllocationFailure() override {
            ++reports;
            // Reports again from inside a report. The nested call must not come back here, or the
            // recursion would have no end.
            vesk::ReportAllocationFailure();
            throw std::bad_alloc();
        }
    } starved;
    const ScopedService<Diagnostics> service(starved);
    ReportAllocationFailure();
    ReportAllocationFailure();
    // One report for each outer call: the nested ones are dropped, the exception stays inside, and
    // the first failure does not block the second report.
    EXPECT_EQ(starved.reports, 2);
}

TEST(CommandUseTable, CarriesItsFirstRecordsToTheNextRun) {
    const ScratchDataFolders folders;
    CommandUseTable table = CommandUseTable::ReadUsageCountsFile();
    for (uint16_t command = 0; command < 300; ++command) {
        table.CountCommandUse(command);
    }
    // Command 1 now has two uses and all others at most one, and it must head the table read back,
    // ahead of command 0, which was counted earlier.
    table.CountCommandUse(1);
    ASSERT_TRUE(table.WriteUsageCountsFile());
    table = CommandUseTable::ReadUsageCountsFile();
    ASSERT_EQ(table.Records().size(), 256u);
    EXPECT_EQ(table.Records().front(), (CommandUseTable::Record{1, 2}));
}

TEST(MemoryStatus, GivesPlausibleFigures) {
    EXPECT_GT(LargestFreeAddressBlock(), 1'000'000u);
    EXPECT_GT(QueryCommitFigures().value().systemLimit, 1'000'000u);
}

}  // namespace
}  // namespace vesk
