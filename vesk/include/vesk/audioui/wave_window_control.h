#pragma once

#include <mutex>
#include <vector>

#include "vesk/audio/sound_stream.h"
#include "vesk/core/notify_window.h"
#include "vesk/core/worker_thread.h"
#include "vesk/graphics/gdi_objects.h"
#include "vesk/window/painted_control.h"

namespace vesk {

/// The amplitude envelope of a stretch of a sound, one bar per pixel column, with a red line at the play position.
/// A worker reads the sound, so long files never hold up the window; it reuses the columns that only moved sideways.
class WaveWindowControl final : public PaintedControl {
public:
    /// The most columns it ever shows.
    static constexpr int MostColumns = 2048;

    WaveWindowControl();
    ~WaveWindowControl() override;

    /// A sound whose status is bad is refused and leaves the control empty.
    void SetStream(const SoundStreamRef& stream);
    void SetViewRange(int32_t start, int32_t length);
    void SetCursorFrame(int32_t frame);
    /// The parent hears of the first paint after each SetStream.
    void SetReportFirstPaint(bool report) { reportFirstPaint_ = report; }
    /// The next paint counts as the first, as after SetStream.
    void AwaitFirstPaint() { firstPaintPending_ = true; }
    /// The next paint goes unreported, until the next SetStream or AwaitFirstPaint.
    void ForgetFirstPaint() { firstPaintPending_ = false; }
    void SetEmptyColor(COLORREF color) { emptyColor_ = color; }

    /// For tests: the envelope of a column, 0 to 255, as last committed.
    uint8_t Column(int column) const;
    int ColumnCount() const { return columnCount_; }
    /// True once a pass has committed a range of that start and length.
    bool HasCommitted(int32_t start, int32_t length) const;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void OnAttached() override { hasWindow_ = true; }
    void Draw(DeviceContext& dc) override;
    void OnSize() override;
    void OnLButtonDown(POINT point) override;
    void OnRButtonDown(POINT point) override;
    void OnCommand(int id, int notification) override;

private:
    struct Request {
        int32_t start = 0;
        int32_t length = 0;
        int32_t cursor = 0;
    };

    void RunPasses(TaskContext& task);
    /// Recomputes the columns from `first` to `end` into `scratch`, or stops after the column during which a stop
    /// was asked.
    void ReadColumns(TaskContext& task, std::vector<uint8_t>& scratch, std::vector<float>& block,
                     const Request& request, double scale, int first, int end) const;

    SoundStreamRef stream_;
    COLORREF emptyColor_ = RGB(128, 128, 128);
    bool reportFirstPaint_ = false;
    bool firstPaintPending_ = false;
    /// Written on the window's thread only, before the events are set.
    std::atomic<int> columnCount_ = 0;
    /// Whether the control has its window; the worker waits while it has none.
    std::atomic<bool> hasWindow_ = false;

    mutable std::mutex requestMutex_;
    Request requested_;
    UniqueKernelHandle requestEvent_;
    /// Once set, every pass recomputes every column.
    UniqueKernelHandle resizeEvent_;

    mutable std::mutex commitMutex_;
    Request committed_;
    double framesPerColumn_ = 0;
    std::vector<uint8_t> columns_;

    // Painting's own: kept between paints.
    std::vector<POINT> backPoints_;
    std::vector<POINT> wavePoints_;
    std::vector<DWORD> backCounts_;
    std::vector<DWORD> waveCounts_;
    UniquePen backPen_;
    UniquePen wavePen_;
    UniquePen cursorPen_;

    WakeupWindow repaint_;
    WorkerThread thread_;
};

}  // namespace vesk
