#pragma once

#include <optional>
#include <vector>

#include "vesk/audio/peak_analysis.h"
#include "vesk/audio/transcription_analyzer.h"
#include "vesk/graphics/gdi_objects.h"
#include "vesk/window/painted_control.h"

namespace vesk {

/// The piano roll of the transcription window: time along one axis, the 60 lanes of the keyboard strip along the
/// other. The spectral peaks of the recording are drawn as strokes coloured by strength, the keys the model found
/// as wide strokes behind them; in front lie the loop markers, the time mark and the end of the file. The view's
/// origin is the play position.
class NoteView final : public PaintedControl {
public:
    /// The loop markers' labels use this face, the score's text font.
    explicit NoteView(WideString fontFace);

    /// The two producers whose frames it draws; either may be null.
    void SetSources(const PeakAnalysis* peaks, const TranscriptionAnalyzer* keys);
    /// A recording is loaded: the mouse reports and the loop commands work.
    void SetEnabled(bool enabled);
    bool IsEnabled() const { return enabled_; }
    /// Time runs from the bottom up and pitch from left to right when vertical; else time to the right, pitch up.
    void SetVertical(bool vertical);
    bool IsVertical() const { return vertical_; }
    /// Frames of the recording across the time extent.
    void SetViewSpan(int32_t frames);
    int32_t ViewSpan() const { return viewSpan_; }
    void SetStart(int32_t frame);
    int32_t Start() const { return viewStart_; }
    void SetBackground(COLORREF color);
    void SetForeground(COLORREF color);
    COLORREF Background() const { return background_; }
    COLORREF LaneColor() const { return laneColor_; }
    COLORREF HighlightColor() const { return highlightColor_; }
    void SetGain(float gain);
    void SetTuning(int tuning);
    void SetNoteLines(bool shown);
    bool ShowsNoteLines() const { return showNoteLines_; }
    void SetTimeMark(int32_t frame);
    void HideTimeMark();
    void SetHighlightKey(int key);
    void HideHighlight();
    /// The analysis frame that the peak analysis is working on: both sets of frames are drawn below it, and what lies
    /// beyond shows as pending while the peaks are analysed.
    void SetDrawnFrames(uint32_t frames);
    /// A second frame index, advanced by the detection of keys: moving it repaints the strip between its old and new
    /// value. Painting does not read it.
    void SetRepaintMark(uint32_t frame);

    // Loop markers, in frames of the recording.
    std::optional<int32_t> LoopBegin() const { return loopBegin_; }
    std::optional<int32_t> LoopEnd() const { return loopEnd_; }
    bool HasSelection() const { return loopBegin_ && loopEnd_; }
    void SetLoopBeginAt(POINT point);
    void SetLoopEndAt(POINT point);
    void ClearLoop();
    void ClearLoopBegin();
    void ClearLoopEnd();

    int TimeExtent() const { return vertical_ ? Height() : Width(); }
    int PitchExtent() const { return vertical_ ? Width() : Height(); }
    /// Along the time axis, from the origin.
    int FrameToPixel(int64_t frame) const;
    int32_t PixelToFrame(int pixel) const;
    /// Across the pitch axis; none outside the 60 lanes.
    std::optional<int> FrequencyToPixel(double frequency) const;
    /// Samples of the recording per pixel along the time axis.
    int32_t SamplesPerPixel() const;

protected:
    void Draw(DeviceContext& dc) override;
    void OnSize() override { InvalidateAll(); }
    void OnMouseMove(POINT point) override;
    void OnMouseLeave() override;
    void OnLButtonDown(POINT point) override;
    void OnLButtonUp(POINT point) override;
    void OnRButtonDown(POINT point) override;
    void OnCommand(int id, int notification) override;

private:
    enum class Drag { None, Begin, End, View };

    struct Pixels;

    uint32_t RecordingLength() const;
    /// The time coordinate of a point: from the left, or from the bottom when vertical.
    int TimeCoordinate(POINT point) const;
    int PitchCoordinate(POINT point) const;
    RECT Band(int t0, int t1, int p0, int p1) const;
    RECT FlagBox(bool begin, int pixel) const;
    bool OnMarkerLine(POINT point, const std::optional<int32_t>& marker) const;
    bool OnFlag(POINT point, const std::optional<int32_t>& marker, bool begin) const;
    /// On the marker's line or on its flag.
    bool OnMarker(POINT point, const std::optional<int32_t>& marker, bool begin) const;
    void InvalidateBand(int t0, int t1, int p0, int p1) const;
    void InvalidateTimeMark() const;
    /// A loop marker's line and its flag, when it is set.
    void InvalidateMarker(bool begin) const;
    void InvalidateHighlight() const;
    /// The time strip between the starts of two frames of a producer, a pixel wider on each side, when it is shown.
    void InvalidateFrames(uint32_t from, uint32_t to, uint32_t count, uint32_t length) const;
    void DrawLanes(Pixels& pixels, int timeEnd) const;
    void DrawFrames(Pixels& pixels, bool keys, int timeFrom, int timeTo) const;
    void DrawMarker(DeviceContext& dc, bool begin, int32_t frame) const;
    void Notify(int code, WPARAM wParam = 0) const;
    void ChooseColor(bool background);

    WideString fontFace_;
    const PeakAnalysis* peaks_ = nullptr;
    const TranscriptionAnalyzer* keys_ = nullptr;
    bool enabled_ = false;
    bool vertical_ = true;
    int32_t viewStart_ = 0;
    int32_t viewSpan_ = 16'000 * 6;
    std::optional<int32_t> loopBegin_;
    std::optional<int32_t> loopEnd_;
    POINT menuPoint_ = {};
    Drag drag_ = Drag::None;
    int32_t dragOrigin_ = 0;
    int dragStartCoord_ = 0;
    std::optional<int32_t> timeMark_;
    bool showNoteLines_ = false;
    int keyOffset_ = 0;
    int tuning_ = 0;
    std::optional<int> highlightKey_;
    COLORREF background_ = RGB(0, 0, 0);
    COLORREF foreground_ = RGB(255, 255, 255);
    COLORREF laneColor_ = RGB(30, 30, 30);
    COLORREF highlightColor_ = RGB(50, 50, 50);
    float gain_ = 0;
    uint32_t peakFrames_ = 0;
    uint32_t repaintMark_ = 0;
    bool peaksFinished_ = false;
};

/// A colour with each component moved by `step`: down from 255 - step on, else up.
COLORREF ShiftedColor(COLORREF color, int step);

}  // namespace vesk
