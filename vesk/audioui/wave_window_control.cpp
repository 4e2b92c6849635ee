#include "vesk/audioui/wave_window_control.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "vesk/audio/levels.h"
#include "vesk/graphics/gdi_objects.h"
#include "vesk/window/menu.h"
#include "vesk/window/window.h"

namespace vesk {
namespace {

constexpr COLORREF BackgroundInk = RGB(224, 224, 224);
constexpr COLORREF EnvelopeInk = RGB(58, 81, 88);
constexpr COLORREF CursorInk = RGB(255, 0, 0);
/// What the control tells its parent, as NotificationMessage codes.
enum : int { ClickedCode = 1, HideCode = 216, FirstPaintCode = 222 };
/// The only item of the context menu.
constexpr int HideItem = 4010;

}  // namespace

WaveWindowControl::WaveWindowControl()
    : stream_(GetSilentStream()),
      requestEvent_(MakeEvent(EventReset::Manual)),
      resizeEvent_(MakeEvent(EventReset::Manual)),
      columns_(MostColumns, 0),
      backPen_(CreateGdiPen(0, BackgroundInk)),
      wavePen_(CreateGdiPen(0, EnvelopeInk)),
      cursorPen_(CreateGdiPen(0, CursorInk)),
      repaint_([this] {
          if (Handle()) InvalidateAll();
      }),
      thread_("LWaveControl", [this](TaskContext& task) { RunPasses(task); }) {}

WaveWindowControl::~WaveWindowControl() {
    thread_.Stop();
}

void WaveWindowControl::SetStream(const SoundStreamRef& stream) {
    thread_.Stop();
    stream_ = GetSilentStream();
    if (!stream->IsGood()) {
        if (Handle()) InvalidateAll();
        return;
    }
    stream_ = stream;
    if (Handle()) EnableWindow(Handle(), TRUE);
    {
        // The next pass counts as a change of length, so it reads every column.
        const std::scoped_lock lock(commitMutex_);
        committed_.length = 0;
    }
    SetEvent(requestEvent_.get());
    static_cast<void>(thread_.Start(THREAD_PRIORITY_LOWEST));
    firstPaintPending_ = true;
}

void WaveWindowControl::SetViewRange(int32_t start, int32_t length) {
    {
        const std::scoped_lock lock(requestMutex_);
        requested_.start = start;
        requested_.length = length;
    }
    SetEvent(requestEvent_.get());
}

void WaveWindowControl::SetCursorFrame(int32_t frame) {
    {
        const std::scoped_lock lock(requestMutex_);
        requested_.cursor = frame;
    }
    SetEvent(requestEvent_.get());
}

uint8_t WaveWindowControl::Column(int column) const {
    const std::scoped_lock lock(commitMutex_);
    return column >= 0 && column < MostColumns ? columns_[column] : 0;
}

bool WaveWindowControl::HasCommitted(int32_t start, int32_t length) const {
    const std::scoped_lock lock(commitMutex_);
    return committed_.start == start && committed_.length == length;
}

void WaveWindowControl::OnSize() {
    const int columns = std::clamp(Width(), 1, MostColumns);
    // The control draws one column a pixel and no more columns than it holds.
    LimitWidth(columns);
    {
        // A scroll that is still pending is dropped: the new width starts from what is shown.
        const std::scoped_lock lock(requestMutex_);
        const std::scoped_lock commit(commitMutex_);
        requested_.start = committed_.start;
    }
    columnCount_ = columns;
    SetEvent(resizeEvent_.get());
    SetEvent(requestEvent_.get());
}

void WaveWindowControl::RunPasses(TaskContext& task) {
    std::vector<float> block(stream_->SampleCount(MaxBlockFrames));
    std::vector<uint8_t> scratch(MostColumns, 0);
    const HANDLE resized = resizeEvent_.get();
    if (task.WaitForHandle(resized) != WaitResult::Done) return;
    while (!task.IsCancelled()) {
        if (!hasWindow_) {
            std::ignore = task.Sleep(10);  // A stop ends the loop all the same.
            continue;
        }
        if (columnCount_ < 1) return;
        if (task.WaitForHandle(requestEvent_.get(), 1000) != WaitResult::Done) continue;
        ResetEvent(requestEvent_.get());
        // Taken after the wait: a size change while waiting is what woke the pass.
        const int count = columnCount_;
        Request request;
        {
            const std::scoped_lock lock(requestMutex_);
            request = requested_;
        }
        const bool full = WaitForSingleObject(resized, 0) == WAIT_OBJECT_0;
        Request shown;
        double scale;
        {
            const std::scoped_lock lock(commitMutex_);
            shown = committed_;
            scale = framesPerColumn_;
            std::copy(columns_.begin(), columns_.end(), scratch.begin());
        }
        const bool lengthChanged = request.length != shown.length;
        if (request.cursor == shown.cursor && request.start == shown.start && !lengthChanged && !full) continue;
        const double newScale = static_cast<double>(request.length) / count;
        // Columns that only moved sideways are copied; the one at the seam is always read again.
        const int shift = scale == 0 ? 0 : static_cast<int>((request.start - shown.start) / scale);
        int first = 0;
        int end = count;
        if (lengthChanged || full) {
            std::fill(scratch.begin(), scratch.end(), 0);
        } else if (shift > 0) {
            first = std::max(0, count - shift - 1);
            std::copy(scratch.begin() + std::min(shift, count), scratch.begin() + count, scratch.begin());
        } else {
            end = std::min(1 - shift, count);
            std::copy_backward(scratch.begin(), scratch.begin() + std::max(0, count + shift), scratch.begin() + count);
        }
        ReadColumns(task, scratch, block, request, newScale, first, end);
        if (task.IsCancelled()) break;
        {
            const std::scoped_lock lock(commitMutex_);
            framesPerColumn_ = newScale;
            committed_ = request;
            columns_ = scratch;
        }
        repaint_.Wake();
    }
    {
        const std::scoped_lock lock(commitMutex_);
        std::fill(columns_.begin(), columns_.end(), 0);
        committed_.cursor = 0;
    }
    const std::scoped_lock lock(requestMutex_);
    requested_.start = 0;
}

void WaveWindowControl::ReadColumns(TaskContext& task, std::vector<uint8_t>& scratch, std::vector<float>& block,
                                    const Request& request, double scale, int first, int end) const {
    SoundStream& stream = *stream_;
    stream.Seek(static_cast<int32_t>(std::ceil(first * scale)) + request.start);
    int64_t position = stream.GetPosition();
    for (int column = first; column < end; ++column) {
        const int64_t columnEnd = static_cast<int64_t>(std::ceil((column + 1) * scale)) + request.start;
        float peak = 0;
        for (int64_t left = columnEnd - position; left > 0;) {
            const int frames = static_cast<int>(std::min<int64_t>(left, MaxBlockFrames));
            stream.Read(block.data(), frames);
            peak = std::max(peak, PeakAbs(std::span(block.data(), stream.SampleCount(frames))));
            left -= frames;
            position += frames;
        }
        scratch[column] = static_cast<uint8_t>(std::min(255.0F, peak * 255.0F));
        // A new sound or the window closing waits for at most one column.
        if (task.IsCancelled()) return;
    }
}

void WaveWindowControl::Draw(DeviceContext& dc) {
    if (!stream_->IsGood()) {
        dc.FillPaintRect(emptyColor_);
        return;
    }
    if (reportFirstPaint_ && std::exchange(firstPaintPending_, false))
        Parent().Post(NotificationMessage(FirstPaintCode));
    const std::scoped_lock lock(commitMutex_);
    const int height = Height();
    const int middle = height / 2;
    const RECT& area = dc.PaintRect();
    const int x0 = std::max<int>(0, area.left);
    const int x1 = std::min<int>(area.right, Width());
    // The stroke arrays only grow, so a paint of the same width allocates nothing.
    backPoints_.clear();
    wavePoints_.clear();
    for (int x = x0; x < x1; ++x) {
        const int a = columns_[x] * height / 512;
        wavePoints_.insert(wavePoints_.end(), {{x, middle - a}, {x, middle + a + 1}});
        backPoints_.insert(backPoints_.end(), {{x, 0}, {x, middle - a}, {x, middle + a + 1}, {x, height}});
    }
    backCounts_.resize(backPoints_.size() / 2, 2);
    waveCounts_.resize(wavePoints_.size() / 2, 2);
    dc.FillPaintRect(BackgroundInk);
    if (!wavePoints_.empty()) {
        const SelectedObject backPen(dc.Dc(), backPen_.get());
        PolyPolyline(dc.Dc(), backPoints_.data(), backCounts_.data(), static_cast<DWORD>(backCounts_.size()));
        const SelectedObject wavePen(dc.Dc(), wavePen_.get());
        PolyPolyline(dc.Dc(), wavePoints_.data(), waveCounts_.data(), static_cast<DWORD>(waveCounts_.size()));
    }
    const int cursor =
        framesPerColumn_ == 0 ? 0 : static_cast<int>((committed_.cursor - committed_.start) / framesPerColumn_);
    const SelectedObject redPen(dc.Dc(), cursorPen_.get());
    dc.DrawLine(cursor, 0, cursor, height);
}

LRESULT WaveWindowControl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) hasWindow_ = false;
    return PaintedControl::WindowProc(message, wParam, lParam);
}

void WaveWindowControl::OnLButtonDown(POINT point) {
    double scale;
    int32_t start;
    {
        const std::scoped_lock lock(commitMutex_);
        scale = framesPerColumn_;
        start = committed_.start;
    }
    const auto frame = static_cast<int32_t>(std::ceil(point.x * scale)) + start;
    Parent().Send(NotificationMessage(ClickedCode), 0, frame);
}

void WaveWindowControl::OnRButtonDown(POINT) {
    PopupMenu menu;
    menu.AppendItem(HideItem, L"Verberg Golfvenster");
    menu.TrackAtCursor(Handle());
}

void WaveWindowControl::OnCommand(int id, int) {
    if (id == HideItem) Parent().Post(NotificationMessage(HideCode));
}

}  // namespace vesk
