#include "app/start/termination_marker.h"

#include <gtest/gtest.h>

#include <optional>

#include "vesk/core/date_time.h"
#include "vesk/core/file.h"

namespace varnelo {
namespace {

/// What a run leaves when it ends without deleting its marker: the time in seconds and the uptime in milliseconds.
void LeaveMarker(uint32_t secondsAgo, int32_t uptimeError) {
    const uint32_t stamp[] = {static_cast<uint32_t>(CurrentTime()) - secondsAgo,
                              GetTickCount() - secondsAgo * 1000 + uptimeError};
    const UniqueKernelHandle file(CreateFileW(TerminationMarker::Path().c_str(), GENERIC_WRITE, 0, nullptr,
                                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(file);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file.get(), stamp, sizeof stamp, &written, nullptr));
}

/// One abnormal end is asked about once: the run after it goes without a marker, so that a second one in a row
/// passes unnoticed, and a marker from before a restart of the computer is only cleared away.
TEST(TerminationMarker, AMarkerLeftBehindIsAskedAboutOnceAndOnlyWhenTheComputerRanAllAlong) {
    const struct {
        const char* left;
        std::optional<uint32_t> secondsAgo;
        int32_t uptimeError;
        bool cutShort;
    } cases[] = {
        {"nothing", std::nullopt, 0, false},
        {"a run of a minute ago", 60, 0, true},
        {"clocks that agree within two seconds", 60, 1500, true},
        {"a restart in between", 60, 5000, false},
        {"a run of before the restart", 60, -90000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.left);
        DeleteFileW(TerminationMarker::Path().c_str());
        if (c.secondsAgo) LeaveMarker(*c.secondsAgo, c.uptimeError);
        {
            const TerminationMarker marker;
            EXPECT_EQ(marker.PreviousRunWasCutShort(), c.cutShort);
            EXPECT_EQ(FileExists(TerminationMarker::Path()), !c.secondsAgo.has_value());
        }
        // Ended normally, this run leaves nothing; the next one starts its marker afresh.
        EXPECT_FALSE(FileExists(TerminationMarker::Path()));
        const TerminationMarker next;
        EXPECT_FALSE(next.PreviousRunWasCutShort());
        EXPECT_TRUE(FileExists(TerminationMarker::Path()));
    }
}

/// Another copy of the program that holds its marker open is running, not cut short.
TEST(TerminationMarker, TheMarkerOfARunningCopyIsLeftAlone) {
    DeleteFileW(TerminationMarker::Path().c_str());
    const TerminationMarker running;
    ASSERT_TRUE(FileExists(TerminationMarker::Path()));
    {
        const TerminationMarker second;
        EXPECT_FALSE(second.PreviousRunWasCutShort());
    }
    EXPECT_TRUE(FileExists(TerminationMarker::Path()));
}

}  // namespace
}  // namespace varnelo
