/*
 * Draws a recording's analysed notes as strokes over time and pitch, and lets the user drag the
 * view, set loop markers and choose colours. Frames of the recording become pixels through
 * FrameToPixel and frequencies through FrequencyToPixel; Band then turns both axes into a
 * rectangle for either orientation, so most drawing code need not know it. Setters invalidate what
 * they change, and Draw builds lanes, strokes and fills in a memory buffer, copies it, and adds
 * lines and text on top. Mouse and menu handlers update the same state and tell the owner through
 * Notify. The analyses are held by pointer and must stay alive while they are set.
 */
#include "vesk/audioui/note_view.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "pictures/audioui.h"
#include "vesk/audioui/keyboard_strip.h"
#include "vesk/audioui/transcriber_settings.h"
#include "vesk/graphics/picture.h"
#include "vesk/window/menu.h"
#include "vesk/window/window.h"

namespace vesk {
namespace {

constexpr COLORREF EmptyColor = RGB(128, 128, 128);
constexpr COLORREF AfterEndColor = RGB(255, 255, 255);
constexpr COLORREF PendingColor = RGB(128, 128, 128);
constexpr COLORREF KeyStrokeColor = RGB(20, 80, 120);
constexpr COLORREF LaneLineColor = RGB(50, 50, 50);
constexpr COLORREF LoopBeginColor = RGB(50, 200, 50);
constexpr COLORREF LoopEndColor = RGB(200, 50, 50);
constexpr double FullLevel = 65'535;
/// The widest stroke, in pixels, of a peak at full level.
constexpr double WidestStroke = 8;
/// A point this near a marker's line, in pixels along the time axis, grabs it.
constexpr int MarkerReach = 4;

// What the view tells its owner, as NotificationMessage codes. PitchClassCode has the same number
// as the keyboard strip's.
enum : int {
    PitchClassCode = 206,
    OrientationCode = 207,
    DraggedCode = 214,
    DragEndedCode = 215,
    LoopSetCode = 219,
    LoopChangedCode = 220
};

/// The commands of the context menu.
enum : int {
    SetLoopBeginItem = 4001,
    SetLoopEndItem = 4002,
    ClearLoopItem = 4003,
    BackgroundItem = 4004,
    ForegroundItem = 4005,
    ClearLoopBeginItem = 4006,
    ClearLoopEndItem = 4007,
    OrientationItem = 4008,
    NoteLinesItem = 4009,
};

// COLORREF keeps red in the lowest byte, a 32-bit bitmap keeps blue there. RGB(20, 80, 120), which
// is 0x785014, becomes 0x145078.
uint32_t ToPixel(COLORREF color) {
    return (uint32_t{GetRValue(color)} << 16) | (uint32_t{GetGValue(color)} << 8) | GetBValue(color);
}

/// Frame i of a producer with `count` frames over `length` samples starts here.
int64_t FrameStart(uint64_t frame, uint32_t count, uint32_t length) {
    // The product needs 64 bits. With 3 frames over 1000 samples the starts are 0, 333, 666 and,
    // for the frame past the last, 1000.
    return count == 0 ? 0 : static_cast<int64_t>(std::min<uint64_t>(uint64_t{length} * frame / count, length));
}

// The reverse of FrameStart, limited to the last frame. Rounding can give the frame before at a
// boundary, never a later one: with 3 frames over 1000 samples, sample 333 gives 999 / 1000 = 0
// although frame 1 starts there.
uint32_t FrameUnder(int64_t sample, uint32_t count, uint32_t length) {
    if (sample < 0 || length == 0 || count == 0) return 0;
    return static_cast<uint32_t>(
        std::min<uint64_t>(uint64_t{count} * static_cast<uint64_t>(sample) / length, count - 1));
}

}  // namespace

// Makes each component lighter, or darker where lighter would reach 255, so the result differs
// from the colour even when that is white. With a step of 30, 200 becomes 230 and 240 becomes 210.
COLORREF ShiftedColor(COLORREF color, int step) {
    const auto shift = [step](int value) { return value >= 255 - step ? value - step : value + step; };
    return RGB(shift(GetRValue(color)), shift(GetGValue(color)), shift(GetBValue(color)));
}

/// The pixels of the area being repainted, drawn in memory and copied at once: thousands of strokes are too many for
/// GDI calls. Rectangles are in the view's coordinates; what lies outside the area is left out.
struct NoteView::Pixels {
    explicit Pixels(const RECT& area)
        : area(area), width(area.right - area.left), height(area.bottom - area.top), data(size_t(width) * height) {}

    void Fill(RECT rect, COLORREF color) {
        // From here on the rectangle is relative to the area, as the buffer is.
        rect.left = std::max<LONG>(rect.left, area.left) - area.left;
        rect.top = std::max<LONG>(rect.top, area.top) - area.top;
        rect.right = std::min<LONG>(rect.right, area.right) - area.left;
        rect.bottom = std::min<LONG>(rect.bottom, area.bottom) - area.top;
        const uint32_t value = ToPixel(color);
        for (LONG y = rect.top; y < rect.bottom; ++y) {
            std::fill_n(data.begin() + size_t(y) * width + rect.left, std::max<LONG>(0, rect.right - rect.left), value);
        }
    }

    void CopyTo(HDC dc) const {
        BITMAPINFO info{};
        // The negative height makes the first row the top one, the order in which Fill writes.
        // Rows of 32-bit pixels need no padding.
        info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB};
        SetDIBitsToDevice(dc, area.left, area.top, width, height, 0, 0, 0, height, data.data(), &info, DIB_RGB_COLORS);
    }

    // The order of these members matters: data gets its size from width and height, which must be
    // initialised before it.
    RECT area;
    int width;
    int height;
    std::vector<uint32_t> data;
};

NoteView::NoteView(WideString fontFace) : fontFace_(std::move(fontFace)) {
    SetBackground(static_cast<COLORREF>(transcriber::Background.Read()));
    SetForeground(static_cast<COLORREF>(transcriber::Foreground.Read()));
    showNoteLines_ = transcriber::ShowNoteLines.Read();
}

// Either pointer may be null: without peaks the view shows its empty picture, without keys it
// draws the peaks alone.
void NoteView::SetSources(const PeakAnalysis* peaks, const TranscriptionAnalyzer* keys) {
    peaks_ = peaks;
    keys_ = keys;
    if (Handle()) InvalidateAll();
}

void NoteView::SetEnabled(bool enabled) {
    enabled_ = enabled;
    if (Handle()) InvalidateAll();
}

void NoteView::SetVertical(bool vertical) {
    vertical_ = vertical;
    if (Handle()) InvalidateAll();
}

void NoteView::SetViewSpan(int32_t frames) {
    // FrameToPixel divides by the span, so it stays at least 1.
    viewSpan_ = std::max(1, frames);
    if (Handle()) InvalidateAll();
}

void NoteView::SetStart(int32_t frame) {
    // How far the origin moves, in pixels along the time axis.
    const int moved = FrameToPixel(frame);
    viewStart_ = frame;
    // A move of less than a pixel needs no repaint, because FrameToPixel then gives the same pixel
    // as before for every frame.
    if (moved == 0 || !Handle()) return;
    // What is drawn moves against the flow of time: left, or down when time runs up.
    ScrollWindowEx(Handle(), vertical_ ? 0 : -moved, vertical_ ? moved : 0, nullptr, nullptr, nullptr, nullptr,
                   SW_INVALIDATE);
    InvalidateAll();
}

void NoteView::SetBackground(COLORREF color) {
    // Settings hold the colour as an int; only its three colour bytes are kept. The lane and
    // highlight colours follow the background, so they stay visible on any choice.
    background_ = color & 0xFFFFFF;
    laneColor_ = ShiftedColor(background_, 30);
    highlightColor_ = ShiftedColor(background_, 50);
    if (Handle()) InvalidateAll();
}

void NoteView::SetForeground(COLORREF color) {
    foreground_ = color & 0xFFFFFF;
    if (Handle()) InvalidateAll();
}

void NoteView::SetGain(float gain) {
    gain_ = gain;
    if (Handle()) InvalidateAll();
}

// The same formula as in KeyboardStrip::SetTuning, so the lanes line up with the keys of a strip
// of the same length. The offset depends on the pitch extent at the moment of the call. Values
// beyond 17 either way are ignored.
void NoteView::SetTuning(int tuning) {
    if (tuning < -17 || tuning > 17) return;
    tuning_ = tuning;
    const int offset = static_cast<int>(PitchExtent() * (1.0 / 35) * (tuning / 18.0));
    if (std::exchange(keyOffset_, offset) != offset && Handle()) InvalidateAll();
}

void NoteView::SetNoteLines(bool shown) {
    if (std::exchange(showNoteLines_, shown) != shown && Handle()) InvalidateAll();
}

// Takes times and pitches in pixels along their axes. FALSE leaves out erasing, since Draw covers
// the whole area itself.
void NoteView::InvalidateBand(int t0, int t1, int p0, int p1) const {
    if (!Handle()) return;
    const RECT band = Band(t0, t1, p0, p1);
    InvalidateRect(Handle(), &band, FALSE);
}

void NoteView::InvalidateTimeMark() const {
    // The white line and the black one after it, with a margin.
    if (timeMark_) InvalidateBand(FrameToPixel(*timeMark_) - 3, FrameToPixel(*timeMark_) + 3, 0, PitchExtent());
}

void NoteView::InvalidateMarker(bool begin) const {
    const std::optional<int32_t>& marker = begin ? loopBegin_ : loopEnd_;
    if (!marker || !Handle()) return;
    const int pixel = FrameToPixel(*marker);
    // The line is one pixel wide and gets a pixel of margin on both sides. The flag lies beside it
    // and needs a rectangle of its own.
    InvalidateBand(pixel - 1, pixel + 2, 0, PitchExtent());
    const RECT flag = FlagBox(begin, pixel);
    InvalidateRect(Handle(), &flag, FALSE);
}

void NoteView::InvalidateHighlight() const {
    if (!highlightKey_) return;
    const StripGeometry geometry(PitchExtent(), keyOffset_);
    const std::optional<int> centre = geometry.KeyPosition(*highlightKey_);
    if (!centre) return;
    // One white key wide, the key's own or the one a black key follows, which covers its lane.
    const int width = geometry.WhiteWidth(WhiteKeyOf(*highlightKey_));
    InvalidateBand(0, TimeExtent(), *centre - width / 2, *centre - width / 2 + width);
}

// Repaints the time between two frame marks, which may come in either order. Equal marks, or a
// stretch outside the view, cost nothing.
void NoteView::InvalidateFrames(uint32_t from, uint32_t to, uint32_t count, uint32_t length) const {
    if (from == to) return;
    const int t0 = FrameToPixel(FrameStart(std::min(from, to), count, length));
    const int t1 = FrameToPixel(FrameStart(std::max(from, to), count, length));
    if (t1 < -1 || t0 > TimeExtent() + 1) return;
    InvalidateBand(t0 - 1, t1 + 1, 0, PitchExtent());
}

void NoteView::SetTimeMark(int32_t frame) {
    if (timeMark_ == frame) return;
    // The helper reads timeMark_, so it runs once before the change, to remove the old lines, and
    // once after it, to show the new ones. The highlight and the loop markers are handled in the
    // same way.
    InvalidateTimeMark();
    timeMark_ = frame;
    InvalidateTimeMark();
}

void NoteView::HideTimeMark() {
    // Comes before the reset, because without a mark there is nothing the helper could invalidate.
    InvalidateTimeMark();
    timeMark_.reset();
}

void NoteView::SetHighlightKey(int key) {
    if (highlightKey_ == key) return;
    InvalidateHighlight();
    highlightKey_ = key;
    InvalidateHighlight();
}

void NoteView::HideHighlight() {
    InvalidateHighlight();
    highlightKey_.reset();
}

void NoteView::SetDrawnFrames(uint32_t frames) {
    // Only the strip that the peaks added since the last call is painted again, and all of the pending fill once the
    // peaks are complete.
    const bool finished = peaks_ && peaks_->Progress() >= 100;
    // Compared with the state at the last call, so the full repaint happens once when the analysis
    // completes, and again if a new one begins.
    if (finished != peaksFinished_ && Handle()) InvalidateAll();
    peaksFinished_ = finished;
    if (peaks_) InvalidateFrames(peakFrames_, frames, peaks_->FrameCount(), peaks_->Length());
    // Stored last, as the invalidation needs the old mark. DrawFrames draws no frame at or beyond
    // it.
    peakFrames_ = frames;
}

void NoteView::SetRepaintMark(uint32_t frame) {
    if (keys_) InvalidateFrames(repaintMark_, frame, keys_->FrameCount(), keys_->Length());
    repaintMark_ = frame;
}

uint32_t NoteView::RecordingLength() const {
    return peaks_ ? peaks_->Length() : 0;
}

// Rounds the frame and the origin separately, not their difference. Scrolling thus shifts every
// frame by the same number of pixels, and strokes do not jitter against each other. With 1000
// frames over 100 pixels and the origin at 200, frame 700 lies at 70 - 20 = 50.
int NoteView::FrameToPixel(int64_t frame) const {
    const double length = TimeExtent();
    const auto scaled = [&](int64_t f) { return std::floor(static_cast<double>(f) / viewSpan_ * length + 0.5); };
    return static_cast<int>(scaled(frame) - scaled(viewStart_));
}

// The reverse of FrameToPixel, to the nearest frame: pixel 50, with 1000 frames over 100 pixels
// and the origin at 200, gives 700. Pixels before the view's start give earlier frames, even
// negative ones, so callers limit the result.
int32_t NoteView::PixelToFrame(int pixel) const {
    const int length = std::max(1, TimeExtent());
    return static_cast<int32_t>(std::floor(static_cast<double>(pixel) * viewSpan_ / length + viewStart_ + 0.5));
}

std::optional<int> NoteView::FrequencyToPixel(double frequency) const {
    // Tuning enters only through keyOffset_. Frequencies beyond the lanes give no pixel.
    return StripGeometry(PitchExtent(), keyOffset_).KeyPosition(FrequencyToKey(frequency));
}

int32_t NoteView::SamplesPerPixel() const {
    // Whole samples only, so this is 0 when the view has more pixels than frames.
    return viewSpan_ / std::max(1, TimeExtent());
}

int NoteView::TimeCoordinate(POINT point) const {
    // Time runs up in the vertical view. This matches the row Height() - pixel in which marker
    // lines are drawn, so a click on a line gives exactly its pixel.
    return vertical_ ? Height() - point.y : point.x;
}

int NoteView::PitchCoordinate(POINT point) const {
    // Horizontally the low keys are at the bottom, so the lowest row, Height() - 1, is pitch 0.
    return vertical_ ? point.x : Height() - 1 - point.y;
}

// The ends t1 and p1 are exclusive. Where an axis is flipped, its two ends change places so that
// top stays above bottom: in a horizontal view 100 pixels high, pitches 10 to 20 cover rows 80 to
// 89.
RECT NoteView::Band(int t0, int t1, int p0, int p1) const {
    if (vertical_) return {p0, Height() - t1, p1, Height() - t0};
    return {t0, Height() - p1, t1, Height() - p0};
}

void NoteView::DrawLanes(Pixels& pixels, int timeEnd) const {
    const StripGeometry geometry(PitchExtent(), keyOffset_);
    for (int key = 0; key < StripKeys; ++key) {
        const auto [start, width] = geometry.Lane(key);
        // Lane leaves out the offset, so it is added here. Both edges are cut to whole pixels in
        // the same way, so neighbouring lanes meet without a gap.
        const int p0 = static_cast<int>(start) + keyOffset_;
        const int p1 = static_cast<int>(start + width) + keyOffset_;
        // The highlight goes before the black lane's shade and shows even when the note lines are
        // hidden.
        if (highlightKey_ == key) {
            pixels.Fill(Band(0, timeEnd, p0, p1), highlightColor_);
        } else if (showNoteLines_ && IsBlackKey(key)) {
            pixels.Fill(Band(0, timeEnd, p0, p1), laneColor_);
        }
        // Drawn after the fill, which would otherwise cover this first pixel of the lane.
        if (showNoteLines_) pixels.Fill(Band(0, timeEnd, p0, p0 + 1), LaneLineColor);
    }
}

// Draws one of the two sets: the keys in a fixed colour and independent of the gain, or the peaks,
// whose width and colour follow it.
void NoteView::DrawFrames(Pixels& pixels, bool keys, int timeFrom, int timeTo) const {
    const uint32_t count = keys ? keys_->FrameCount() : peaks_->FrameCount();
    const uint32_t length = keys ? keys_->Length() : peaks_->Length();
    // Both sets up to the frame the peak analysis is working on, which is still being written. A frame of keys is
    // handed out whole, listed or not yet.
    const uint32_t complete = std::min(peakFrames_, count);
    if (count == 0 || complete == 0 || length == 0) return;
    const uint32_t first = FrameUnder(PixelToFrame(timeFrom), count, length);
    // The end is exclusive: one past the frame under the area's last pixel, but never beyond the
    // completed frames.
    const uint32_t last = std::min(FrameUnder(PixelToFrame(timeTo), count, length) + 1, complete);
    // The gain counts squared for the width of peaks: at a gain of 0.5 a peak at full level is 2
    // pixels wide, not 8.
    const double strokeScale = keys ? WidestStroke : WidestStroke * gain_ * gain_;
    const auto fraction = [](COLORREF c, int shift) { return ((c >> shift) & 0xFF) / 255.0; };
    for (uint32_t frame = first; frame < last; ++frame) {
        const int t0 = FrameToPixel(FrameStart(frame, count, length));
        // At least one pixel long, so that frames still show when many of them share a pixel.
        const int t1 = std::max(t0 + 1, FrameToPixel(FrameStart(frame + 1, count, length)));
        // The analysis hands out a copy, made under its lock; a peak frame below the current one is read in place.
        const FrameNotes keyNotes = keys ? keys_->Frame(frame) : FrameNotes{};
        const FrameNotes& notes = keys ? keyNotes : peaks_->Frame(frame);
        for (size_t j = 0; j < notes.indices.size(); ++j) {
            // Levels are looked up through this index, whereas frequencies go by position j.
            // Entries whose index does not fit are skipped, among them negative ones.
            const int index = notes.indices[j];
            if (index < 0 || j >= notes.frequencies.size() || std::cmp_greater_equal(index, notes.levels.size()))
                continue;
            const double level = notes.levels[static_cast<size_t>(index)];
            // A level out of range is left out, not limited.
            if (level < 0 || level > FullLevel) continue;
            const std::optional<int> across = FrequencyToPixel(notes.frequencies[j]);
            if (!across) continue;  // outside the 60 lanes
            const int width = std::max(1, static_cast<int>(std::round(level / FullLevel * strokeScale)));
            COLORREF color = KeyStrokeColor;
            if (!keys) {
                // The share of the foreground in the mix; at 1 or more the stroke has at least the
                // full foreground colour. With a black background, a foreground component of 200,
                // half the full level and a gain of 0.25, the share is 0.75 and the component 150.
                const double s = level / FullLevel + gain_;
                const auto mix = [&](int shift) {
                    const double b = fraction(background_, shift);
                    const double f = fraction(foreground_, shift);
                    return static_cast<int>(std::lround(std::clamp(b + s * (f - b), 0.0, 1.0) * 255));
                };
                color = RGB(mix(0), mix(8), mix(16));
            }
            // Centred on the note's place in its lane, as InvalidateHighlight also assumes for the
            // lane itself.
            pixels.Fill(Band(t0, t1, *across - width / 2, *across - width / 2 + width), color);
        }
    }
}

// The two flags sit at opposite edges of the view, so they can be told apart and grabbed even when
// both markers are at the same frame. Painting, invalidation and hit testing share this box.
RECT NoteView::FlagBox(bool begin, int pixel) const {
    const int width = ColumnsToPixels(13.5F);
    const int height = LinesToPixels(1.5F);
    if (vertical_) {
        // Above the line: the begin's at the left edge, the end's at the right.
        const int y = Height() - pixel;
        return begin ? RECT{0, y - height, width, y} : RECT{Width() - width, y - height, Width(), y};
    }
    return begin ? RECT{pixel, 0, pixel + width, height} : RECT{pixel, Height() - height, pixel + width, Height()};
}

void NoteView::DrawMarker(DeviceContext& dc, bool begin, int32_t frame) const {
    const int pixel = FrameToPixel(frame);
    const COLORREF color = begin ? LoopBeginColor : LoopEndColor;
    const UniquePen pen = CreateGdiPen(1, color);
    const SelectedObject selected(dc.Dc(), pen.get());
    if (vertical_) {
        dc.DrawLine(0, Height() - pixel, Width(), Height() - pixel);
    } else {
        dc.DrawLine(pixel, 0, pixel, Height());
    }
    const RECT box = FlagBox(begin, pixel);
    dc.FillRect(color, box);
    const UniquePen outline = CreateGdiPen(1, RGB(0, 0, 0));
    // Declared after its pen, so it is destroyed first and the pen is out of the context before it
    // is deleted.
    const SelectedObject outlinePen(dc.Dc(), outline.get());
    dc.DrawRectOutline(box.left, box.top, box.right - 1, box.bottom - 1);
    SetTextColor(dc.Dc(), RGB(0, 0, 0));
    SetBkMode(dc.Dc(), TRANSPARENT);
    RECT text = box;
    DrawTextW(dc.Dc(), begin ? L"Lus Begin" : L"Lus Einde", -1, &text,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

void NoteView::Draw(DeviceContext& dc) {
    const int width = Width();
    const int height = Height();
    if (width <= 0 || height <= 0) return;
    // Without a usable recording only the grey fill and a centred picture are drawn, not even the
    // markers.
    if (!peaks_ || !peaks_->Stream()->IsGood()) {
        dc.FillPaintRect(EmptyColor);
        const SIZE size = PictureSize(picture::TranscriptionEmpty, GetDpi());
        DrawPicture(dc.Dc(), picture::TranscriptionEmpty, (width - size.cx) / 2, (height - size.cy) / 2, size.cx,
                    size.cy);
        return;
    }
    // Limited to the view, since the buffer takes its size from this area. An empty area must not
    // get that far.
    RECT area = dc.PaintRect();
    area.left = std::max<LONG>(area.left, 0);
    area.top = std::max<LONG>(area.top, 0);
    area.right = std::min<LONG>(area.right, width);
    area.bottom = std::min<LONG>(area.bottom, height);
    if (area.left >= area.right || area.top >= area.bottom) return;
    Pixels pixels(area);
    pixels.Fill(area, background_);
    const int length = TimeExtent();
    const int end = FrameToPixel(RecordingLength());
    // Only the frames whose strokes fall into the area are visited.
    const int timeFrom = std::max(0, vertical_ ? height - static_cast<int>(area.bottom) : static_cast<int>(area.left));
    const int timeTo = std::min(length, vertical_ ? height - static_cast<int>(area.top) : static_cast<int>(area.right));
    // From here on later fills cover earlier ones: lanes, then keys, then peaks, then the grey of
    // what is not analysed yet, and last the white after the recording's end.
    DrawLanes(pixels, std::min(end, length));
    if (keys_) DrawFrames(pixels, true, timeFrom, timeTo);
    DrawFrames(pixels, false, timeFrom, timeTo);
    if (peaks_->Progress() < 100) {
        const uint32_t count = peaks_->FrameCount();
        // The grey starts where DrawFrames stops, at the first frame not yet released through
        // SetDrawnFrames.
        const int pending = FrameToPixel(FrameStart(peakFrames_, count, RecordingLength()));
        pixels.Fill(Band(std::max(0, pending), std::min(end, length), 0, PitchExtent()), PendingColor);
    }
    if (end < length) pixels.Fill(Band(end, length, 0, PitchExtent()), AfterEndColor);
    // The copy overwrites the whole area, so everything drawn directly with GDI has to come after
    // it.
    pixels.CopyTo(dc.Dc());

    const UniqueFont font = CreateGdiFont(fontFace_, std::max(8, LinesToPixels(1)));
    // Stays selected to the end, because DrawMarker writes its flag's text without choosing a
    // font.
    const SelectedObject selectedFont(dc.Dc(), font.get());
    if (end < length) {
        const UniquePen pen = CreateGdiPen(3, RGB(128, 128, 128));
        const SelectedObject selected(dc.Dc(), pen.get());
        SetTextColor(dc.Dc(), PendingColor);
        SetBkMode(dc.Dc(), TRANSPARENT);
        if (vertical_) {
            dc.DrawLine(0, height - end, width, height - end);
            // Wrapped to the width, its last line just above the end line.
            constexpr UINT Format = DT_CENTER | DT_WORDBREAK | DT_NOPREFIX;
            RECT measured = {0, 0, width, 0};
            DrawTextW(dc.Dc(), L"Einde van bestand", -1, &measured, Format | DT_CALCRECT);
            // Ends 3 pixels above the line, with the height that the measuring call found for the
            // wrapped text.
            RECT band = {0, height - end - 3 - (measured.bottom - measured.top), width, height - end - 3};
            DrawTextW(dc.Dc(), L"Einde van bestand", -1, &band, Format);
        } else {
            dc.DrawLine(end, 0, end, height);
            RECT band = {end + 3, 0, width, height};
            DrawTextW(dc.Dc(), L"Einde van bestand", -1, &band, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        }
    }
    if (loopBegin_) DrawMarker(dc, true, *loopBegin_);
    if (loopEnd_) DrawMarker(dc, false, *loopEnd_);
    if (timeMark_) {
        const int pixel = FrameToPixel(*timeMark_);
        const UniquePen white = CreateGdiPen(1, RGB(255, 255, 255));
        const UniquePen black = CreateGdiPen(1, RGB(0, 0, 0));
        // A white line with a black one next to it stands out against light and dark strokes
        // alike. InvalidateTimeMark has to cover both.
        for (const auto& [pen, offset] : {std::pair{white.get(), 0}, std::pair{black.get(), 1}}) {
            const SelectedObject selected(dc.Dc(), pen);
            if (vertical_) {
                dc.DrawLine(0, height - pixel - offset, width, height - pixel - offset);
            } else {
                dc.DrawLine(pixel + offset, 0, pixel + offset, height);
            }
        }
    }
}

void NoteView::Notify(int code, WPARAM wParam) const {
    // Sent, not posted, so the owner has dealt with the change before the view goes on. Without an
    // owner nothing happens.
    if (Window* owner = Owner()) owner->Send(NotificationMessage(code), wParam);
}

bool NoteView::OnMarkerLine(POINT point, const std::optional<int32_t>& marker) const {
    return marker && std::abs(TimeCoordinate(point) - FrameToPixel(*marker)) < MarkerReach;
}

bool NoteView::OnFlag(POINT point, const std::optional<int32_t>& marker, bool begin) const {
    if (!marker) return false;
    const RECT box = FlagBox(begin, FrameToPixel(*marker));
    return PtInRect(&box, point) != FALSE;
}

bool NoteView::OnMarker(POINT point, const std::optional<int32_t>& marker, bool begin) const {
    return OnMarkerLine(point, marker) || OnFlag(point, marker, begin);
}

void NoteView::OnLButtonDown(POINT point) {
    // The begin marker is tested first, so it is the one that moves when both lie under the
    // pointer.
    if (OnMarker(point, loopBegin_, true)) {
        drag_ = Drag::Begin;
        dragOrigin_ = *loopBegin_;
    } else if (OnMarker(point, loopEnd_, false)) {
        drag_ = Drag::End;
        dragOrigin_ = *loopEnd_;
    } else {
        drag_ = Drag::View;
        dragOrigin_ = viewStart_;
    }
    // Moves are measured from this point and from dragOrigin_, not from the previous move, so
    // rounding errors do not add up during a drag.
    dragStartCoord_ = TimeCoordinate(point);
    SetCapture(Handle());
}

void NoteView::OnMouseMove(POINT point) {
    if (!enabled_) return;
    const StripGeometry geometry(PitchExtent(), keyOffset_);
    // Across the whole depth of the lanes, so that the narrow black lanes are told apart as on the strip's front.
    const std::optional<int> key = geometry.KeyAt(PitchCoordinate(point), 0, PitchExtent());
    // Sent on every move, before the test for a drag, so the owner can also show the note while
    // something is dragged.
    Notify(PitchClassCode, key ? PitchClassOf(*key) : NoPitchClass);
    // The resize arrow only over a marker's line; its flag, which also drags it, shows the hand.
    const bool onLine = OnMarkerLine(point, loopBegin_) || OnMarkerLine(point, loopEnd_);
    SetCursor(LoadCursorW(nullptr, onLine ? (vertical_ ? IDC_SIZENS : IDC_SIZEWE) : IDC_HAND));
    if (drag_ == Drag::None || GetCapture() != Handle()) return;
    const int moved = TimeCoordinate(point) - dragStartCoord_;
    const auto frames =
        static_cast<int32_t>(std::floor(static_cast<double>(moved) * viewSpan_ / std::max(1, TimeExtent()) + 0.5));
    const auto length = static_cast<int32_t>(RecordingLength());
    if (drag_ == Drag::Begin) {
        InvalidateMarker(true);
        // The begin can go no further than the end marker or, without one, the recording's end.
        // The end is held by the begin in the same way, so dragging cannot make them cross.
        loopBegin_ = std::clamp(dragOrigin_ + frames, 0, std::max(0, loopEnd_.value_or(length)));
        InvalidateMarker(true);
    } else if (drag_ == Drag::End) {
        InvalidateMarker(false);
        loopEnd_ = std::clamp(dragOrigin_ + frames, std::max(0, loopBegin_.value_or(0)), std::max(0, length));
        InvalidateMarker(false);
    } else {
        // The recording follows the pointer: dragging to the right goes back in time.
        const int32_t start = std::clamp(dragOrigin_ - frames, 0, std::max(0, length));
        SetStart(start);
        Notify(DraggedCode, static_cast<WPARAM>(start));
    }
}

void NoteView::OnLButtonUp(POINT) {
    // Cleared before the capture is released, so whatever the release sets off finds no drag in
    // progress.
    const Drag ended = std::exchange(drag_, Drag::None);
    if (GetCapture() == Handle()) ReleaseCapture();
    // A marker that was dragged, or only clicked, leaves the loop as it was.
    if (ended == Drag::View) Notify(DragEndedCode);
}

void NoteView::OnMouseLeave() {
    Notify(PitchClassCode, NoPitchClass);
}

// Unlike the end, a new begin always takes effect. An end that lies before it is removed first,
// and the owner hears of that before the begin is stored.
void NoteView::SetLoopBeginAt(POINT point) {
    const auto frame = std::min(PixelToFrame(TimeCoordinate(point)), static_cast<int32_t>(RecordingLength()));
    if (loopEnd_ && *loopEnd_ < frame) {
        InvalidateMarker(false);
        loopEnd_.reset();
        Notify(LoopChangedCode);
    }
    InvalidateMarker(true);
    loopBegin_ = std::max(0, frame);
    InvalidateMarker(true);
    // LoopSetCode goes out only when both markers are set, whichever of them came last.
    if (loopEnd_) Notify(LoopSetCode);
}

void NoteView::SetLoopEndAt(POINT point) {
    const auto frame = std::min(PixelToFrame(TimeCoordinate(point)), static_cast<int32_t>(RecordingLength()));
    // An end before the begin is ignored without a message; one on the same frame is accepted.
    if (loopBegin_ && frame < *loopBegin_) return;
    InvalidateMarker(false);
    loopEnd_ = std::max(0, frame);
    InvalidateMarker(false);
    if (loopBegin_) Notify(LoopSetCode);
}

// The owner receives LoopChangedCode three times: from each of the two helpers and once more from
// here.
void NoteView::ClearLoop() {
    ClearLoopBegin();
    ClearLoopEnd();
    Notify(LoopChangedCode);
}

void NoteView::ClearLoopBegin() {
    // Comes before the reset, as the helper needs the marker's old frame.
    InvalidateMarker(true);
    loopBegin_.reset();
    Notify(LoopChangedCode);
}

void NoteView::ClearLoopEnd() {
    InvalidateMarker(false);
    loopEnd_.reset();
    Notify(LoopChangedCode);
}

void NoteView::ChooseColor(bool background) {
    COLORREF color = background ? background_ : foreground_;
    // When the dialog gives no colour, neither the view nor the settings change.
    if (!ChooseColour(color, Handle())) return;
    // The window applies the two whole colours at start; the components are kept as well.
    const wchar_t* const names[2][3] = {{L"iFGRed", L"iFGGreen", L"iFGBlue"}, {L"iBGRed", L"iBGGreen", L"iBGBlue"}};
    const int components[3] = {GetRValue(color), GetGValue(color), GetBValue(color)};
    for (int i = 0; i < 3; ++i)
        static_cast<void>(WriteSettingInt(sections::Settings, names[background][i], components[i]));
    if (background) {
        SetBackground(color);
        // The constructor reads this whole value back.
        static_cast<void>(transcriber::Background.Write(static_cast<int>(color)));
    } else {
        SetForeground(color);
        static_cast<void>(transcriber::Foreground.Write(static_cast<int>(color)));
    }
}

void NoteView::OnRButtonDown(POINT point) {
    PopupMenu menu;
    // Only a flag offers to clear its marker; on a marker's line the whole menu is offered.
    if (OnFlag(point, loopBegin_, true)) {
        menu.AppendItem(ClearLoopBeginItem, L"Wis lus begin");
    } else if (OnFlag(point, loopEnd_, false)) {
        menu.AppendItem(ClearLoopEndItem, L"Wis lus einde");
    } else {
        // Kept for SetLoopBeginAt and SetLoopEndAt: when the command arrives, the pointer is on
        // the menu item and no longer on the chosen spot.
        menuPoint_ = point;
        // Only the loop's items are greyed while the view is disabled; colours, note lines and
        // direction stay available.
        const MenuItemOptions loopOptions{.enabled = enabled_};
        menu.AppendItem(SetLoopBeginItem, L"Stel lus begin in", loopOptions)
            .AppendItem(SetLoopEndItem, L"Stel lus einde in", loopOptions)
            .AppendItem(ClearLoopItem, L"Wis lus", loopOptions)
            .AppendSeparator()
            .AppendItem(BackgroundItem, L"Stel achtergrondkleur in")
            .AppendItem(ForegroundItem, L"Stel voorgrondkleur in")
            .AppendSeparator()
            .AppendItem(NoteLinesItem, showNoteLines_ ? L"Verberg Nootlijnen" : L"Toon nootlijnen")
            .AppendItem(OrientationItem, L"Schakel richting");
    }
    menu.TrackAtCursor(Handle());
    InvalidateAll();
}

void NoteView::OnCommand(int id, int) {
    // The loop's commands need a recording, whoever sends them.
    const bool loopCommand = id == SetLoopBeginItem || id == SetLoopEndItem || id == ClearLoopItem;
    if (loopCommand && !enabled_) return;
    switch (id) {
        case SetLoopBeginItem:
            SetLoopBeginAt(menuPoint_);
            break;
        case SetLoopEndItem:
            SetLoopEndAt(menuPoint_);
            break;
        case ClearLoopItem:
            ClearLoop();
            break;
        case BackgroundItem:
            ChooseColor(true);
            break;
        case ForegroundItem:
            ChooseColor(false);
            break;
        case ClearLoopBeginItem:
            ClearLoopBegin();
            break;
        case ClearLoopEndItem:
            ClearLoopEnd();
            break;
        case OrientationItem:
            // Posted, not sent, so the owner acts after this handler has returned. The view does
            // not turn itself; that takes a call to SetVertical.
            if (Window* owner = Owner()) owner->Post(NotificationMessage(OrientationCode));
            break;
        case NoteLinesItem:
            // Changed first, so that the new state is what gets written to the settings.
            SetNoteLines(!showNoteLines_);
            static_cast<void>(transcriber::ShowNoteLines.Write(showNoteLines_));
            break;
        default:
            break;
    }
}

}  // namespace vesk
