/*
 * Creates the transcription window's controls, lays them out and turns their messages into changes
 * of playback, position and view. OnInit builds the controls, restores the stored values and
 * leaves the first recording to a timer; OnDestroy stops playback and stores the sliders while the
 * controls still exist. The child views report through WindowProc to OnViewNotification, which
 * passes a drag on to MoveTo and a finished one to Stop and Play. position_ is the shared place in
 * the recording, and Refresh carries it to the views. LayoutAt depends on the orientation, on
 * which views are shown and on the recording's length, while UpdateControls follows loaded_, loop_
 * and the analyzer's state.
 */
#include "app/transcription/transcription_window.h"

#include <commctrl.h>

#include <algorithm>
#include <utility>

#include "app/transcription/transcription_items.h"
#include "pictures/controls.h"
#include "score/engrave/symbols/score_text.h"
#include "vesk/audio/output_device.h"
#include "vesk/audioui/transcriber_settings.h"
#include "vesk/controls/buttons.h"
#include "vesk/core/help_pages.h"
#include "vesk/core/settings.h"
#include "vesk/window/common_controls.h"
#include "vesk/window/menu.h"
#include "vesk/window/scroll_bars.h"

namespace varnelo {

using namespace transcription_items;

namespace {

using namespace std::chrono_literals;

constexpr wchar_t PlacementSection[] = L"VazidUdazodozevo";
constexpr wchar_t HelpPage[] = L"vazidudazodozevo";
constexpr wchar_t UntitledCaption[] = L"Varnelo Notewise Zivoreduzavezadovira";

/// White fading into a darker button face, with the scale above the bars.
vesk::LevelMeterLook MeterLook() {
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    // Each component is scaled and cut to a whole number: a face component of 240 gives 240 * 0.87
    // = 208.8, stored as 208.
    const auto darker = [](BYTE component) { return static_cast<BYTE>(component * 0.87); };
    return {.skin = vesk::LevelMeterLook::Skin{RGB(255, 255, 255), RGB(darker(GetRValue(face)), darker(GetGValue(face)),
                                                                       darker(GetBValue(face)))},
            .scale = vesk::LevelMeterLook::Scale::Above,
            .margins = {5, 2, 5, 4}};
}

}  // namespace

TranscriptionWindow::TranscriptionWindow(TranscriptionHost host)
    : ToolWindow(PlacementSection),
      host_(std::move(host)),
      noteView_(GetDefaultTextFont()),
      timeAxis_(GetDefaultTextFont()),
      meter_(MeterLook()) {}

// The window must go while this object is still whole. Once this destructor has finished, the
// members are gone and a virtual call from the base class would no longer reach the OnDestroy
// below.
TranscriptionWindow::~TranscriptionWindow() {
    DestroyHwnd();
}

// A window that already exists is brought forward and loads the path at once; an empty path then
// leaves its recording alone. For a new window the path is kept first, because OnInit decides by
// it whether to load a file or to open one.
bool TranscriptionWindow::Open(HWND owner, const WideString& path) {
    openedPath_ = path;
    if (Exists()) {
        ShowWindow(Handle(), SW_SHOW);
        SetActiveWindow(Handle());
        if (!path.empty()) LoadRecording(path);
        return true;
    }
    if (!ToolWindow::Open(owner, {160, 46}, {155, 46})) return false;
    // After the stored minimum, which it raises while the banner takes its row.
    OnMessage(WM_GETMINMAXINFO, [this](WPARAM, LPARAM limits) {
        constexpr int BannerRow = 19;  // Dialog units.
        if (banner_.IsShown()) reinterpret_cast<MINMAXINFO*>(limits)->ptMinTrackSize.y += DluToPixelsY(BannerRow);
        // The message is left unanswered, so this handler only adds to the limits and other
        // handling still takes place.
        return NotHandled;
    });
    return true;
}

// The order matters: the controls come first, then the slider positions, which need the controls,
// then the player's listener and the settings, which reach into views that must exist by then.
void TranscriptionWindow::OnInit() {
    SetText(UntitledCaption);
    BuildMenus();

    banner_.Create(*this);
    wave_.Create(*this, WaveId);
    wave_.SetEmptyColor(RGB(128, 128, 128));
    wave_.AwaitFirstPaint();
    keyboard_.Create(*this, KeyboardId);
    noteView_.Create(*this, NoteViewId);
    noteView_.SetSources(&peaks_, &analyzer_);
    timeAxis_.Create(*this, TimeAxisId);
    noteName_.Create(*this, NoteNameId);
    CreateChildControl(VerticalScrollId, WC_SCROLLBARW, {}, SBS_VERT);
    CreateChildControl(HorizontalScrollId, WC_SCROLLBARW, {}, SBS_HORZ);
    for (const TransportButton& button : TransportButtons) {
        const NativeWindow control = CreateButton(button.id, {});
        MakeBorderFrameButton(*this, button.id, false);
        SetButtonImage(control, button.picture);
        AddTooltip(button.id, button.tooltip);
    }
    // Both buttons report press and release separately, so that a held button can start the seek
    // and letting go can end it.
    MakePressReleaseButton(Item(RewindId), RewindDown, RewindUp);
    MakePressReleaseButton(Item(ForwardId), ForwardDown, ForwardUp);
    AddTooltip(TuningId, L"Schuiven om het toetsenbord omhoog of omlaag af te stemmen");
    // The maximum fixes the scale that OnSlider turns back into a value: speed and gain are in
    // hundredths, the threshold is in thousandths, and tuning runs from 0 to 20 with 10 as the
    // middle, so position 7 means -3. A page step is a tenth of the range, which is 2 for tuning
    // and 100 for the threshold.
    for (const auto& [label, slider, maximum] : {std::tuple{SpeedLabelId, SpeedId, 100},
                                                 {GainLabelId, GainId, 100},
                                                 {TuningLabelId, TuningId, 20},
                                                 {ThresholdLabelId, ThresholdId, 1000}}) {
        // OnSlider finds the label by subtracting one from the slider's id, so each label id must
        // lie directly below that of its slider.
        CreateLabel(label, SliderLabel(slider, 0), SS_LEFT | SS_NOPREFIX);
        const Trackbar bar = CreateTrackbar(slider, TBS_AUTOTICKS | TBS_HORZ);
        bar.SetRange(0, maximum);
        bar.Send(TBM_SETTICFREQ, 50);
        bar.Send(TBM_SETPAGESIZE, 0, maximum / 10);
        OnScroll(slider, [this, slider] { OnSlider(slider); });
    }
    CreateLabel(TimeDisplayId, FormatTime(0), SS_LEFT | SS_NOPREFIX);
    meter_.Create(*this, MeterId);
    // BindToDialog is given no id, so the volume slider counts on its own fixed one. The assertion
    // stops the build if the two numbers drift apart.
    static_assert(VolumeId == vesk::VolumeSlider::HostItem);
    volume_.BindToDialog(*this);
    CreateLabel(ProgressLabelId, L"A.I. audio aan het verwerken", SS_LEFT | SS_NOPREFIX);
    CreateChildControl(ProgressId, PROGRESS_CLASSW, {}, 0);
    Item(ProgressId).Send(PBM_SETRANGE32, 0, 100);
    CreateButton(IDOK, L"Sluit");
    OnDropFiles([this](const StringList& paths) {
        // Of several dropped files only the first is loaded.
        if (!paths.empty()) LoadRecording(paths.front());
    });

    ReadSliders();
    player_.SetOutputDevice(ReadOutputDeviceSetting(sections::Settings, transcriber::OutputDeviceValue));
    player_.SetListener(this);
    SetKeyHandler(this);
    ApplySettings();
    if (openedPath_.empty()) {
        // The zero delay lets OnInit finish, and the window with it, before a recording is opened
        // from the message loop.
        firstOpen_.StartOnce(0ms, [this] { OpenRecording(); });
    } else {
        firstOpen_.StartOnce(0ms, [this] { LoadRecording(openedPath_); });
    }
    UpdateControls();
}

// Timers stop first, so that their callbacks do not run into a window being taken down. The slider
// positions must be read before the base class finishes the destruction, and the listener is
// removed before the recording is forgotten.
void TranscriptionWindow::OnDestroy() {
    firstOpen_.Stop();
    wavePaintedMark_.Stop();
    analysisPoll_.Stop();
    seekRepeat_.Stop();
    Stop();
    // OnPlayStopped and OnPosition return at once when nothing is loaded, so news from the player
    // that still arrives changes nothing.
    loaded_ = false;
    static_cast<void>(transcriber::PlaySpeed.Write(Slider(SpeedId).GetPos()));
    static_cast<void>(transcriber::Gain.Write(Slider(GainId).GetPos()));
    // Tuning is stored around zero, so the middle position 10 is written as 0. ReadSliders adds
    // the 10 again.
    static_cast<void>(transcriber::Tuning.Write(Slider(TuningId).GetPos() - 10));
    static_cast<void>(transcriber::Threshold.Write(Slider(ThresholdId).GetPos()));
    SetKeyHandler(nullptr);
    player_.SetListener(nullptr);
    ForgetRecording();
    // The model's weights are large; a closed window holds none of them.
    if (vesk::NeuralNetwork* network = analyzer_.Network()) network->Clear();
    ToolWindow::OnDestroy();
}

void TranscriptionWindow::OnHelp() {
    static_cast<void>(OpenHelpTopic(HelpPage));
}

// Stored values are clamped to the sliders' ranges before use. Setting a trackbar's position from
// code sends no scroll message, so OnSlider is called for each slider to bring the labels, the
// speed, the gain, the tuning and the threshold into line.
void TranscriptionWindow::ReadSliders() {
    Slider(SpeedId).SetPos(std::clamp(transcriber::PlaySpeed.Read(), 0, 100));
    Slider(GainId).SetPos(std::clamp(transcriber::Gain.Read(), 0, 100));
    Slider(TuningId).SetPos(std::clamp(transcriber::Tuning.Read() + 10, 0, 20));
    Slider(ThresholdId).SetPos(std::clamp(transcriber::Threshold.Read(), 0, 1000));
    for (const ItemId slider : {SpeedId, GainId, TuningId, ThresholdId}) OnSlider(slider);
}

// Runs when the window is created and can run again on an open one. The stored switches are
// compared with the members before these are overwritten, since afterwards the change could no
// longer be seen.
void TranscriptionWindow::ApplySettings() {
    rewindMs_ = transcriber::RewindStep.Read();
    fastForwardMs_ = transcriber::FastForwardStep.Read();
    const bool showWave = transcriber::ShowWave.Read();
    const bool showAxis = transcriber::ShowTimeAxis.Read();
    const bool layoutChanged = showWave != showWave_ || showAxis != showTimeAxis_;
    const bool waveAppears = showWave && !showWave_;
    showWave_ = showWave;
    showTimeAxis_ = showAxis;
    noteView_.SetBackground(static_cast<COLORREF>(transcriber::Background.Read()));
    noteView_.SetForeground(static_cast<COLORREF>(transcriber::Foreground.Read()));
    noteView_.SetNoteLines(transcriber::ShowNoteLines.Read());
    keyboard_.SetReportMoves(transcriber::HighlightNote.Read());
    keyboard_.SetShowNames(transcriber::ShowNoteNames.Read());
    const OutputDeviceSetting device = ReadOutputDeviceSetting(sections::Settings, transcriber::OutputDeviceValue);
    player_.SetOutputDevice(device);
    keyboard_.SetOutputDevice(device);
    // Any stored value other than 1 counts as horizontal, so orientation_ is 0 or 1 from here on.
    SetOrientation(transcriber::Orientation.Read() == 1 ? 1 : 0);
    // Only a wave view that has just been switched on needs its stream built here; hiding it or
    // leaving it shown does not.
    if (waveAppears && loaded_) BuildWaveStream();
    if (layoutChanged) UpdateLayout();
}

// The keyboard gets the opposite flag because its keys lie across the direction of time. Refresh
// follows because the wave's range and the direction of the scroll bar depend on the orientation
// as well.
void TranscriptionWindow::SetOrientation(int orientation) {
    orientation_ = orientation;
    const bool vertical = orientation == 1;
    noteView_.SetVertical(vertical);
    keyboard_.SetVertical(!vertical);
    timeAxis_.SetVertical(vertical);
    if (Exists()) UpdateLayout();
    Refresh();
}

// Takes the toolbar and the banner off the top, then builds the fixed rows upwards from the
// bottom; the views get the height left between them. Lengths are given in dialog units and
// converted, so the layout grows with the font.
void TranscriptionWindow::LayoutAt(const ItemRect& whole) {
    const int gap = DluToPixelsX(4);
    const int row = DluToPixelsY(14);
    ItemRect area = banner_.Layout(toolbar_.Layout(whole).Inset(gap, gap));
    // From the bottom: the progress row with the close button, the sliders, the transport row.
    const int closeWidth = DluToPixelsX(50);
    const int bottom = area.Bottom() - row;
    Item(IDOK).Move({area.Right() - closeWidth, bottom, closeWidth, row});
    const int labelWidth = DluToPixelsX(110);
    // Without a model the label explains it, over the room of the bar.
    const bool noModel = analyzer_.State() == TranscriptionState::NoModel;
    const int labelRoom = noModel ? area.width - closeWidth - gap : labelWidth;
    Item(ProgressLabelId).Move({area.x, bottom + DluToPixelsY(3), labelRoom, row - DluToPixelsY(3)});
    Item(ProgressId).Move({area.x + labelWidth, bottom + DluToPixelsY(2), DluToPixelsX(120), DluToPixelsY(10)});

    // The transport row: the buttons, the four sliders under their labels, then the time display and the level
    // meter as far as the width allows. The volume closes the row and always keeps its room.
    const int labelHeight = DluToPixelsY(9);
    const int sliderHeight = row + DluToPixelsY(5);
    const int transportTop = bottom - gap - labelHeight - sliderHeight;
    const int buttonTop = transportTop + labelHeight + (sliderHeight - row) / 2;
    int x = area.x;
    for (const TransportButton& button : TransportButtons) {
        Item(button.id).Move({x, buttonTop, row, row});
        x += row + DluToPixelsX(1);
    }
    x += gap;
    const int volumeWidth = DluToPixelsX(70);
    const int volumeLeft = area.Right() - volumeWidth;
    // The room left before the volume is shared by four equal columns. With a gap of 8, x at 200
    // and volumeLeft at 700, each gets (700 - 8 - 200) / 4 = 123 pixels, unless 80 dialog units
    // are less. Too little room gives 0, not a negative width.
    const int column = std::clamp((volumeLeft - gap - x) / 4, 0, DluToPixelsX(80));
    for (const auto& [label, slider] : {std::pair{SpeedLabelId, SpeedId},
                                        {GainLabelId, GainId},
                                        {TuningLabelId, TuningId},
                                        {ThresholdLabelId, ThresholdId}}) {
        Item(label).Move({x + DluToPixelsX(3), transportTop, column - gap - DluToPixelsX(3), labelHeight});
        Item(slider).Move({x, transportTop + labelHeight, column - gap, sliderHeight});
        x += column;
    }
    const int timeWidth = DluToPixelsX(56);
    const int meterWidth = DluToPixelsX(100);
    // The time display is shown only if it fits whole. When it is hidden x does not advance, so
    // its room falls to the meter.
    const bool timeShown = volumeLeft - gap - x >= timeWidth;
    Item(TimeDisplayId).Move({x, buttonTop + DluToPixelsY(3), timeWidth, labelHeight});
    ShowDlgItem(TimeDisplayId, timeShown);
    if (timeShown) x += timeWidth + gap;
    const int room = volumeLeft - gap - x;
    // The meter can shrink from 100 dialog units down to 56; below that it is hidden.
    const bool meterShown = room >= DluToPixelsX(56);
    meter_.Move({x, buttonTop, std::min(meterWidth, room), row});
    meter_.Show(meterShown);
    if (meterShown) x += std::min(meterWidth, room) + gap;
    // The volume follows the last item shown rather than the right edge, so it moves left when the
    // time display or the meter is hidden.
    volume_.Move({x, buttonTop, volumeWidth, row});

    ItemRect views = {area.x, area.y, area.width, transportTop - gap - area.y};
    wave_.Show(showWave_);
    if (showWave_) {
        const int waveHeight = DluToPixelsY(36);
        wave_.Move({views.x, views.y, views.width, waveHeight});
        views.y += waveHeight + gap;
        views.height -= waveHeight + gap;
    }
    const int scroll = GetSystemMetrics(SM_CXVSCROLL);
    const int axis = showTimeAxis_ ? DluToPixelsY(12) : 0;
    timeAxis_.Show(showTimeAxis_);
    const bool vertical = orientation_ == 1;
    // Only a recording longer than the note view's window scrolls.
    const bool scrolls = length_ > 0 && viewSeconds_ * Rate < length_;
    // At most one bar is shown, the one that runs along the direction of time.
    ShowDlgItem(VerticalScrollId, vertical && scrolls);
    ShowDlgItem(HorizontalScrollId, !vertical && scrolls);
    if (!vertical) {
        const int keys = DluToPixelsX(61);
        // The scroll bar's height is taken off even while the bar is hidden, so the note view
        // keeps its size when a longer recording brings the bar up. With a height of 400, an axis
        // of 20 and a bar of 17, the notes get 363.
        const int noteHeight = views.height - axis - scroll;
        keyboard_.Move({views.x, views.y, keys, noteHeight});
        noteView_.Move({views.x + keys, views.y, views.width - keys, noteHeight});
        timeAxis_.Move({views.x + keys, views.y + noteHeight, views.width - keys, axis});
        Item(HorizontalScrollId).Move({views.x + keys, views.y + noteHeight + axis, views.width - keys, scroll});
        noteName_.Move({views.x, views.y + noteHeight, keys, axis + scroll});
    } else {
        // Here time runs upright: the axis stands to the left of the notes, the scroll bar to
        // their right and the keyboard below them. The keyboard's depth is therefore measured in
        // vertical units.
        const int keys = DluToPixelsY(61);
        const int axisWidth = showTimeAxis_ ? DluToPixelsX(36) : 0;
        const int noteWidth = views.width - axisWidth - scroll;
        const int noteHeight = views.height - keys;
        timeAxis_.Move({views.x, views.y, axisWidth, noteHeight});
        noteView_.Move({views.x + axisWidth, views.y, noteWidth, noteHeight});
        Item(VerticalScrollId).Move({views.x + axisWidth + noteWidth, views.y, scroll, noteHeight});
        keyboard_.Move({views.x + axisWidth, views.y + noteHeight, noteWidth, keys});
        noteName_.Move({views.x, views.y + noteHeight, std::max(axisWidth, DluToPixelsX(28)), keys});
    }
    keyboard_.SetTuning(Slider(TuningId).GetPos() - 10);
    noteView_.SetTuning(Slider(TuningId).GetPos() - 10);
    Refresh();
}

// Must be called after loaded_, loop_ or the analyzer's state changes; it derives the menu, the
// buttons and the progress row from these and keeps nothing of its own.
void TranscriptionWindow::UpdateControls() {
    const bool loaded = loaded_;
    HMENU menu = GetMenu();
    EnableMenuItems(menu, {PlayStopCommand, LoopCommand, RewindCommand, ForwardCommand, StartCommand, ScrubCommand},
                    loaded);
    for (const TransportButton& button : TransportButtons) {
        // A disabled control that keeps the focus would swallow the keyboard input, so the focus
        // moves to the window before the button is disabled.
        if (button.id == LoopId && !loaded && GetFocus() == Item(LoopId)) SetFocus(Handle());
        EnableDlgItem(button.id, loaded);
    }
    CheckWindowMenuItem(LoopCommand, loop_);
    SetButtonLatched(Item(LoopId), loop_);
    const bool analysing = loaded_ && !analyzer_.IsFinished();
    ShowDlgItem(ProgressId, analysing);
    // Without a model the label stays while the bar is hidden, and LayoutAt then gives it the
    // bar's room as well.
    ShowDlgItem(ProgressLabelId, analysing || (loaded_ && analyzer_.State() == TranscriptionState::NoModel));
}

// What wParam holds depends on the code: a pitch class, a key, a position in samples or a pointer.
// A code not listed is reported as not handled.
LRESULT TranscriptionWindow::OnViewNotification(int code, WPARAM wParam) {
    switch (code) {
        case PitchClassCode:
            noteName_.SetPitchClass(static_cast<int>(wParam));
            break;
        case OrientationCode:
            // Subtracting from 1 swaps 0 and 1, which works because the orientation takes no other
            // value. It is stored at once, so the next opening starts with it.
            SetOrientation(1 - orientation_);
            static_cast<void>(transcriber::Orientation.Write(orientation_));
            break;
        case TimeCode:
            // The time comes as a pointer to a double in seconds, since the message parameter
            // itself holds an integer. A null pointer leaves the mark where it is.
            if (const auto* seconds = reinterpret_cast<const double*>(wParam)) {
                noteView_.SetTimeMark(static_cast<int32_t>(*seconds * Rate));
            }
            break;
        case TimeLeftCode:
            noteView_.HideTimeMark();
            break;
        case KeyMovedCode:
            noteView_.SetHighlightKey(static_cast<int>(wParam));
            break;
        case KeyLeftCode:
            noteView_.HideHighlight();
            break;
        case DraggedCode:
            // The views follow the drag; a running playback plays on where it was until the drag ends.
            viewDragged_ = true;
            // With viewDragged_ set, MoveTo updates the views without seeking the player, and
            // OnPosition ignores the player's reports, so the two do not pull against each other.
            MoveTo(static_cast<int64_t>(wParam));
            break;
        case DragEndedCode:
            if (std::exchange(viewDragged_, false) && IsPlaying()) {
                // Stop sets position_ to the place last heard. The dragged place is therefore kept
                // aside and put back before Play, which would otherwise resume where the sound had
                // been.
                const uint32_t dragged = position_;
                Stop();
                position_ = dragged;
                Play();
            }
            break;
        case HideWaveCode:
        case HideTimeAxisCode:
            // One handler serves both views. The setting and the member are changed together, so a
            // later ApplySettings sees no difference and the view stays hidden.
            static_cast<void>((code == HideWaveCode ? transcriber::ShowWave : transcriber::ShowTimeAxis).Write(false));
            (code == HideWaveCode ? showWave_ : showTimeAxis_) = false;
            UpdateLayout();
            break;
        case LoopSetCode:
            // Only the flag and the controls change here. Play reads the flag when it next sets up
            // a stream.
            loop_ = true;
            UpdateControls();
            break;
        case LoopChangedCode:
            loop_ = false;
            UpdateControls();
            break;
        case FirstPaintCode:
            // wavePainted_ is set 200 ms after the report of the first paint, not at the report
            // itself.
            wavePaintedMark_.StartOnce(200ms, [this] { wavePainted_ = true; });
            break;
        default:
            return NotHandled;
    }
    return Reply(0);
}

LRESULT TranscriptionWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // The views' codes are taken as one unbroken run from PitchClassCode to FirstPaintCode. A new
    // code must lie between these two or its message will not get here. Subtracting the message
    // for code 0 gives the code back.
    if (message >= NotificationMessage(PitchClassCode) && message <= NotificationMessage(FirstPaintCode)) {
        return OnViewNotification(static_cast<int>(message - NotificationMessage(0)), wParam);
    }
    if (message == WM_HSCROLL || message == WM_VSCROLL) {
        const HWND bar = reinterpret_cast<HWND>(lParam);
        if (bar == Item(HorizontalScrollId) || bar == Item(VerticalScrollId)) {
            const int code = LOWORD(wParam);
            // This code only says that the scrolling has ended; the position was already set by
            // the messages before it.
            if (code == SB_ENDSCROLL) return Reply(0);
            // The thumb covers a page, so the highest position is the range less the page: a range
            // of 1000 with a page of 251 would end at 749. ScrollTo divides by the same
            // difference, which makes that position the end of the recording.
            const int position =
                std::clamp(ScrollTarget(bar, SB_CTL, code, 10, ScrollPage()), 0, ScrollRange - ScrollPage());
            SetScrollPos(bar, SB_CTL, position, TRUE);
            ScrollTo(position);
            return Reply(0);
        }
        // From anything else, such as a mouse that scrolls by lines: a line up rewinds by a step, a line down
        // fast-forwards.
        if (message == WM_VSCROLL && (LOWORD(wParam) == SB_LINEUP || LOWORD(wParam) == SB_LINEDOWN)) {
            Step(LOWORD(wParam) == SB_LINEDOWN);
            return Reply(0);
        }
    }
    if (message == WM_MOUSEWHEEL && !IsPlaying()) {
        // A turn of neither sign moves nothing.
        if (const int turn = GET_WHEEL_DELTA_WPARAM(wParam); turn != 0) Step(turn > 0);
        return Reply(0);
    }
    // Scroll messages from the sliders match neither scroll bar and go on to the base class, like
    // everything else not answered above.
    return ToolWindow::WindowProc(message, wParam, lParam);
}

}  // namespace varnelo
