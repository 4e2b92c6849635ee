/*
 * Times the stages of a video export and prints the sums to stderr, if an environment variable
 * asks for it. A timer reads the performance counter when built and adds the elapsed ticks to
 * shared atomic totals when destroyed. The report converts them to milliseconds and zeroes them
 * for the next one.
 */
#include "vesk/video/video_stages.h"

#include <windows.h>

#include <array>
#include <atomic>
#include <cstdio>

namespace vesk {
namespace {

/// Stages such as the overlays run on the threads that draw the frames, all at once.
struct Totals {
    std::array<std::atomic<int64_t>, size_t(VideoStage::Count)> ticks{};
    std::array<std::atomic<int64_t>, size_t(VideoStage::Count)> runs{};
};

Totals& StageTotals() {
    static Totals totals;
    return totals;
}

// Indexed by VideoStage, so the order must match the enum; the assert checks only the count.
constexpr const char* StageNames[] = {"pictures", "overlays", "planes", "to encoder", "encoder wait", "sound"};
static_assert(std::size(StageNames) == size_t(VideoStage::Count));

int64_t Now() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

}  // namespace

bool VideoStagesTimed() {
    // Looked up once per process; any value turns timing on, even "0".
    static const bool timed = GetEnvironmentVariableW(L"VARNELO_VIDEO_STAGES", nullptr, 0) > 0;
    return timed;
}

VideoStageTimer::VideoStageTimer(VideoStage stage) : stage_(stage) {
    if (VideoStagesTimed()) start_ = Now();
}

VideoStageTimer::~VideoStageTimer() {
    if (!VideoStagesTimed()) return;
    Totals& totals = StageTotals();
    totals.ticks[size_t(stage_)] += Now() - start_;
    ++totals.runs[size_t(stage_)];
}

void ReportVideoStages() {
    if (!VideoStagesTimed()) return;
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    Totals& totals = StageTotals();
    for (size_t i = 0; i < size_t(VideoStage::Count); ++i) {
        const int64_t runs = totals.runs[i].exchange(0);
        // Overlapping runs add up, so this can exceed the elapsed time: two threads at 5 ms each
        // give 10 ms.
        const double ms = double(totals.ticks[i].exchange(0)) * 1000 / double(frequency.QuadPart);
        std::fprintf(stderr, "%-12s %10.1f ms in %lld, %.3f ms each\n", StageNames[i], ms, (long long)runs,
                     runs ? ms / double(runs) : 0.0);
    }
}

}  // namespace vesk
