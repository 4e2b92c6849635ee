#include "app/transcription/transcription_window.h"

#include <commctrl.h>
#include <shlobj.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/services/optional_services.h"
#include "app/transcription/transcription_settings.h"
#include "pictures/app.h"
#include "pictures/controls.h"
#include "score/engrave/symbols/score_text.h"
#include "vesk/audio/audio_open.h"
#include "vesk/audio/loops.h"
#include "vesk/audio/midi_rendering.h"
#include "vesk/audio/output_device.h"
#include "vesk/audio/sound_conversion.h"
#include "vesk/audio/sound_writer.h"
#include "vesk/audio/speed_stream.h"
#include "vesk/audio/wav_file.h"
#include "vesk/audioui/transcriber_settings.h"
#include "vesk/audioui/window_audio_open.h"
#include "vesk/controls/buttons.h"
#include "vesk/controls/file_pickers.h"
#include "vesk/controls/low_disk_space_prompt.h"
#include "vesk/controls/message_box.h"
#include "vesk/controls/progress_window.h"
#include "vesk/core/components.h"
#include "vesk/core/data_folders.h"
#include "vesk/core/file.h"
#include "vesk/core/format.h"
#include "vesk/core/help_pages.h"
#include "vesk/core/path.h"
#include "vesk/core/settings.h"
#include "vesk/window/common_controls.h"
#include "vesk/window/menu.h"
#include "vesk/window/scroll_bars.h"

namespace varnelo {
namespace {

using namespace std::chrono_literals;

constexpr int Rate = 16'000;
constexpr int ScrollRange = 2000;
/// Both seek steps, in milliseconds, when the settings have none.
constexpr int DefaultSeekStep = 500;
constexpr int32_t LeastScrubWindow = 7500;
constexpr wchar_t PlacementSection[] = L"VazidUdazodozevo";
constexpr wchar_t HelpPage[] = L"vazidudazodozevo";
constexpr wchar_t UntitledCaption[] = L"Varnelo Notewise Zivoreduzavezadovira";

enum : int {
    // Menu commands.
    LoadCommand = 1002,
    OptionsCommand = 1003,
    CdTracksCommand = 1004,
    PlayStopCommand = 2001,
    LoopCommand = 2002,
    RewindCommand = 2003,
    ForwardCommand = 2004,
    StartCommand = 2005,
    ScrubCommand = 2006,
    // Controls.
    PlayId = 5001,
    LoopId = 5002,
    StopId = 5003,
    ScrubId = 5004,
    StartId = 5005,
    RewindId = 5006,
    ForwardId = 5007,
    RewindDown = 5008,
    RewindUp = 5009,
    ForwardDown = 5010,
    ForwardUp = 5011,
    TimeAxisId = 6001,
    WaveId = 6002,
    TimeDisplayId = 6003,
    NoteViewId = 6004,
    VerticalScrollId = 6005,
    HorizontalScrollId = 6006,
    KeyboardId = 6007,
    GainLabelId = 6008,
    GainId = 6009,
    SpeedLabelId = 6011,
    SpeedId = 6012,
    VolumeId = 6013,
    MeterId = 6014,
    TuningLabelId = 6015,
    TuningId = 6016,
    ThresholdLabelId = 6017,
    ThresholdId = 6018,
    NoteNameId = 6019,
    ToEndCommand = 6020,
    PlayButtonCommand = 6027,
    StopButtonCommand = 6028,
    LoopButtonCommand = 6029,
    ImportCommand = 6026,
    ProgressLabelId = 6030,
    ProgressId = 6031,
};

/// What the views tell the window, as NotificationMessage codes.
enum : int {
    PitchClassCode = 206,
    OrientationCode = 207,
    TimeCode = 209,
    TimeLeftCode = 211,
    KeyMovedCode = 212,
    KeyLeftCode = 213,
    DraggedCode = 214,
    DragEndedCode = 215,
    HideWaveCode = 216,
    HideTimeAxisCode = 217,
    LoopSetCode = 219,
    LoopChangedCode = 220,
    FirstPaintCode = 222,
};

struct TransportButton {
    ItemId id;
    Picture picture;
    const wchar_t* tooltip;
};

constexpr TransportButton TransportButtons[] = {
    {PlayId, picture::TransportPlay, L"Afspelen (Spatie)"},
    {StopId, picture::TransportStop, L"Stop (Space)"},
    {StartId, picture::TransportStart, L"Terug naar Start (Start)"},
    {RewindId, picture::TransportRewind, L"Terugspoelen (Pijl-links)"},
    {ForwardId, picture::TransportForward, L"Vooruitspoelen (Pijl-rechts)"},
    {ScrubId, picture::TransportScrub, L"Reinigen"},
    {LoopId, picture::TransportLoop, L"Selectie Herhalen (L)"},
};

constexpr Shortcut CaptionKeys[] = {{CtrlKey | 'O', LoadCommand}};

WideString FormatTime(uint64_t samples) {
    const uint64_t milliseconds = samples * 1000 / Rate;
    wchar_t text[32];
    std::swprintf(text, std::size(text), L"%llu:%.2llu:%.2llu.%.3llu", milliseconds / 3'600'000,
                  milliseconds / 60'000 % 60, milliseconds / 1000 % 60, milliseconds % 1000);
    return text;
}

WideString SliderLabel(ItemId slider, int position) {
    wchar_t text[64];
    switch (static_cast<int>(slider)) {
        case SpeedId:
            std::swprintf(text, std::size(text), L"Snelheid (%i%%):", position);
            break;
        case TuningId:
            std::swprintf(text, std::size(text), L"Afstemming (%+.1f):", (position - 10) * 0.1);
            break;
        case ThresholdId:
            std::swprintf(text, std::size(text), L"AI-drempel (%.3f):", position * 0.001);
            break;
        default:
            return L"Versterking:";
    }
    return text;
}

/// Copies a stream into a WAV file, for the window to read as often as it likes.
TaskResult WriteWorkingFile(TaskContext& task, SoundStream& stream, const WideString& path) {
    const SoundWriterRef writer = CreateWavWriter(16, path, stream.Channels(), stream.SampleRate());
    std::vector<float> block(stream.SampleCount(MaxBlockFrames));
    const int64_t total = std::max<int64_t>(1, stream.FramesLeft());
    for (int64_t left = stream.FramesLeft(); left > 0;) {
        if (task.IsCancelled()) return TaskResult::Cancelled;
        const int frames = static_cast<int>(std::min<int64_t>(left, MaxBlockFrames));
        stream.Read(block.data(), frames);
        writer->Write(block.data(), frames);
        if (!stream.IsGood() || writer->HasFailed()) return TaskResult::Failed;
        left -= frames;
        task.SetProgress(1.0 - static_cast<double>(left) / total);
    }
    return writer->Finish() ? TaskResult::Done : TaskResult::Failed;
}

bool HasRoomForConversion(HWND owner) {
    const WideString folder = UserTempFolder();
    for (;;) {
        ULARGE_INTEGER free{};
        if (!GetDiskFreeSpaceExW(folder.c_str(), &free, nullptr, nullptr)) return true;
        if (free.QuadPart / (1 << 20) >= 20) return true;
        const LowDiskSpacePrompt prompt{
            .owner = owner,
            .folder = folder,
            .canRelocate = false,
            .heading = L"Onvoldoende Ruimte",
            .message =
                L"De schijf heeft onvoldoende ruimte om het bestand naar Wave te converteren. Maak wat ruimte "
                L"vrij en probeer het opnieuw."};
        const LowDiskSpaceAnswer answer = prompt.Run();
        if (answer != LowDiskSpaceAnswer::Retry && answer != LowDiskSpaceAnswer::TemporaryFilesDeleted) return false;
    }
}

}  // namespace

TranscriptionWindow::TranscriptionWindow(TranscriptionHost host)
    : ToolWindow(PlacementSection),
      host_(std::move(host)),
      noteView_(GetDefaultTextFont()),
      timeAxis_(GetDefaultTextFont()) {}

TranscriptionWindow::~TranscriptionWindow() {
    DestroyHwnd();
}

bool TranscriptionWindow::Open(HWND owner, const WideString& path) {
    openedPath_ = path;
    if (Exists()) {
        ShowWindow(Handle(), SW_SHOW);
        SetActiveWindow(Handle());
        if (!path.empty()) LoadRecording(path);
        return true;
    }
    return ToolWindow::Open(owner, {200, 48}, {120, 32});
}

void TranscriptionWindow::OnInit() {
    SetText(UntitledCaption);
    PopupMenu file;
    file.AppendItem(LoadCommand, L"Laad").AppendItem(CdTracksCommand, L"Laad CD-tracks...").AppendSeparator();
    file.AppendItem(OptionsCommand, L"Opties");
    PopupMenu transport;
    transport.AppendItem(PlayStopCommand, L"Speel af/Stop")
        .AppendItem(StartCommand, L"Terug naar Start")
        .AppendItem(RewindCommand, L"Terugspoelen")
        .AppendItem(ForwardCommand, L"Vooruitspoelen")
        .AppendItem(ScrubCommand, L"Reinigen")
        .AppendItem(LoopCommand, L"Lus");
    HMENU bar = CreateMenu();
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(std::move(file).Release().release()), L"&Bestand");
    AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(std::move(transport).Release().release()),
                L"Afspeelregeling");
    SetMenu(Handle(), bar);
    caption_.Attach(*this, CaptionKeys);
    caption_.AddButton(LoadCommand, picture::CaptionOpen, L"Open een nieuw bestand");
    caption_.AddButton(OptionsCommand, picture::CaptionOptions, L"Wijzig instellingen, voorkeuren en opties.");

    banner_.Create(*this);
    wave_.Create(*this, WaveId);
    wave_.SetEmptyColor(RGB(128, 128, 128));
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
    MakePressReleaseButton(Item(RewindId), RewindDown, RewindUp);
    MakePressReleaseButton(Item(ForwardId), ForwardDown, ForwardUp);
    AddTooltip(TuningId, L"Schuiven om het toetsenbord omhoog of omlaag af te stemmen");
    for (const auto& [label, slider, maximum] : {std::tuple{SpeedLabelId, SpeedId, 100},
                                                 {GainLabelId, GainId, 100},
                                                 {TuningLabelId, TuningId, 20},
                                                 {ThresholdLabelId, ThresholdId, 1000}}) {
        CreateLabel(label, SliderLabel(slider, 0), SS_LEFT | SS_NOPREFIX);
        const Trackbar bar = CreateTrackbar(slider, TBS_AUTOTICKS | TBS_HORZ);
        bar.SetRange(0, maximum);
        bar.Send(TBM_SETTICFREQ, 50);
        bar.Send(TBM_SETPAGESIZE, 0, maximum / 10);
        OnScroll(slider, [this, slider] { OnSlider(slider); });
    }
    CreateLabel(TimeDisplayId, FormatTime(0), SS_LEFT | SS_NOPREFIX);
    meter_.Create(*this, MeterId);
    volume_.Create(*this, VolumeId);
    CreateLabel(ProgressLabelId, L"A.I. audio aan het verwerken", SS_LEFT | SS_NOPREFIX);
    CreateChildControl(ProgressId, PROGRESS_CLASSW, {}, 0);
    Item(ProgressId).Send(PBM_SETRANGE32, 0, 100);
    CreateButton(IDCANCEL, L"Sluit");
    OnDropFiles([this](const StringList& paths) {
        if (!paths.empty()) LoadRecording(paths.front());
    });

    ReadSliders();
    player_.SetOutputDevice(ReadOutputDeviceSetting(sections::Settings, transcriber::OutputDeviceValue));
    player_.SetListener(this);
    SetKeyHandler(this);
    ApplySettings();
    if (openedPath_.empty()) {
        firstOpen_.StartOnce(0ms, [this] { OpenRecording(); });
    } else {
        firstOpen_.StartOnce(0ms, [this] { LoadRecording(openedPath_); });
    }
    UpdateControls();
}

void TranscriptionWindow::OnDestroy() {
    firstOpen_.Stop();
    analysisPoll_.Stop();
    seekRepeat_.Stop();
    Stop();
    loaded_ = false;
    static_cast<void>(transcriber::PlaySpeed.Write(Slider(SpeedId).GetPos()));
    static_cast<void>(transcriber::Gain.Write(Slider(GainId).GetPos()));
    static_cast<void>(transcriber::Tuning.Write(Slider(TuningId).GetPos() - 10));
    static_cast<void>(transcriber::Threshold.Write(Slider(ThresholdId).GetPos()));
    SetKeyHandler(nullptr);
    player_.SetListener(nullptr);
    ForgetRecording();
    ToolWindow::OnDestroy();
}

void TranscriptionWindow::OnHelp() {
    static_cast<void>(OpenHelpTopic(HelpPage));
}

void TranscriptionWindow::ReadSliders() {
    Slider(SpeedId).SetPos(std::clamp(transcriber::PlaySpeed.Read(), 0, 100));
    Slider(GainId).SetPos(std::clamp(transcriber::Gain.Read(), 0, 100));
    Slider(TuningId).SetPos(std::clamp(transcriber::Tuning.Read() + 10, 0, 20));
    Slider(ThresholdId).SetPos(std::clamp(transcriber::Threshold.Read(), 0, 1000));
    for (const ItemId slider : {SpeedId, GainId, TuningId, ThresholdId}) OnSlider(slider);
}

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
    SetOrientation(transcriber::Orientation.Read() == 1 ? 1 : 0);
    if (waveAppears && loaded_) BuildWaveStream();
    if (layoutChanged) UpdateLayout();
}

void TranscriptionWindow::SetOrientation(int orientation) {
    orientation_ = orientation;
    const bool vertical = orientation == 1;
    noteView_.SetVertical(vertical);
    keyboard_.SetVertical(!vertical);
    timeAxis_.SetVertical(vertical);
    if (Exists()) UpdateLayout();
    Refresh();
}

void TranscriptionWindow::LayoutAt(const ItemRect& whole) {
    const int gap = DluToPixelsX(4);
    const int row = DluToPixelsY(14);
    ItemRect area = banner_.Layout(whole.Inset(gap, gap));
    // From the bottom: the progress row with the close button, the sliders, the transport row.
    const int closeWidth = DluToPixelsX(50);
    const int bottom = area.Bottom() - row;
    Item(IDCANCEL).Move({area.Right() - closeWidth, bottom, closeWidth, row});
    const int labelWidth = DluToPixelsX(110);
    // Without a model the label explains it, over the room of the bar.
    const bool noModel = analyzer_.State() == TranscriptionState::NoModel;
    const int labelRoom = noModel ? area.width - closeWidth - gap : labelWidth;
    Item(ProgressLabelId).Move({area.x, bottom + DluToPixelsY(3), labelRoom, row - DluToPixelsY(3)});
    Item(ProgressId).Move({area.x + labelWidth, bottom + DluToPixelsY(2), DluToPixelsX(120), DluToPixelsY(10)});

    const int sliderTop = bottom - gap - row * 2;
    const int column = (area.width + gap) / 4;
    int x = area.x;
    for (const auto& [label, slider] : {std::pair{SpeedLabelId, SpeedId},
                                        {GainLabelId, GainId},
                                        {TuningLabelId, TuningId},
                                        {ThresholdLabelId, ThresholdId}}) {
        Item(label).Move({x + DluToPixelsX(3), sliderTop, column - gap, DluToPixelsY(9)});
        Item(slider).Move({x, sliderTop + DluToPixelsY(9), column - gap, row + DluToPixelsY(5)});
        x += column;
    }

    const int transportTop = sliderTop - gap - row;
    x = area.x;
    for (const TransportButton& button : TransportButtons) {
        Item(button.id).Move({x, transportTop, row, row});
        x += row + DluToPixelsX(1);
    }
    x += gap;
    const int timeWidth = DluToPixelsX(56);
    const int meterWidth = DluToPixelsX(100);
    const int volumeWidth = DluToPixelsX(70);
    int room = area.Right() - x;
    const bool timeShown = room >= timeWidth + volumeWidth;
    Item(TimeDisplayId).Move({x, transportTop + DluToPixelsY(3), timeWidth, DluToPixelsY(9)});
    ShowDlgItem(TimeDisplayId, timeShown);
    if (timeShown) x += timeWidth + gap;
    volume_.Move({x, transportTop, volumeWidth, row});
    x += volumeWidth + gap;
    room = area.Right() - x;
    const bool meterShown = room >= DluToPixelsX(56);
    meter_.Move({x, transportTop + DluToPixelsY(2), std::min(meterWidth, room), row - DluToPixelsY(4)});
    meter_.Show(meterShown);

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
    ShowDlgItem(VerticalScrollId, vertical && length_ > 0 && ScrollPage() < ScrollRange);
    ShowDlgItem(HorizontalScrollId, !vertical && length_ > 0 && ScrollPage() < ScrollRange);
    if (!vertical) {
        const int keys = DluToPixelsX(61);
        const int noteHeight = views.height - axis - scroll;
        keyboard_.Move({views.x, views.y, keys, noteHeight});
        noteView_.Move({views.x + keys, views.y, views.width - keys, noteHeight});
        timeAxis_.Move({views.x + keys, views.y + noteHeight, views.width - keys, axis});
        Item(HorizontalScrollId).Move({views.x + keys, views.y + noteHeight + axis, views.width - keys, scroll});
        noteName_.Move({views.x, views.y + noteHeight, keys, axis + scroll});
    } else {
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

void TranscriptionWindow::UpdateControls() {
    const bool loaded = loaded_;
    HMENU menu = GetMenu();
    EnableMenuItems(menu, {PlayStopCommand, LoopCommand, RewindCommand, ForwardCommand, StartCommand, ScrubCommand},
                    loaded);
    for (const TransportButton& button : TransportButtons) {
        if (button.id == LoopId && !loaded && GetFocus() == Item(LoopId)) SetFocus(Handle());
        EnableDlgItem(button.id, loaded);
    }
    CheckWindowMenuItem(LoopCommand, loop_);
    SetButtonLatched(Item(LoopId), loop_);
    const bool analysing = loaded_ && !analyzer_.IsFinished();
    ShowDlgItem(ProgressId, analysing);
    ShowDlgItem(ProgressLabelId, analysing || (loaded_ && analyzer_.State() == TranscriptionState::NoModel));
}

// Loading.

void TranscriptionWindow::OpenRecording() {
    WideString folder = transcriber::LastFolder.Read();
    if (folder.empty()) folder = ShellFolder(CSIDL_MYMUSIC);
    if (folder.empty()) folder = ShellFolder(CSIDL_PERSONAL);
    WideString file;
    const FilePicker picker{.owner = Handle(), .title = L"Open Audiobestand", .filters = {{L"All Files (*.*)", L"*"}}};
    // A cancelled dialog keeps what is loaded, and the MIDI file it came from.
    if (!ChooseOpenFile(picker, file, folder)) return;
    static_cast<void>(transcriber::LastFolder.Write(GetFolderPart(file)));
    if (!midiSource_.empty()) {
        midiSource_.clear();
        banner_.Hide();
    }
    LoadRecording(file);
}

bool TranscriptionWindow::PrepareWorkingFile(const WideString& path, WideString& working) {
    working = path;
    if (HasExtension(path, L".mid") || HasExtension(path, L".midi")) {
        WideString rendered;
        const TaskResult result = RunProgressTask(Handle(), L"Converteren naar audio", [&](TaskContext& task) {
            return RenderMidiFile(path, task, rendered);
        });
        if (result != TaskResult::Done) return false;
        working = rendered;
        workingFileIsOurs_ = true;
        midiSource_ = path;
        ShowMidiImportBanner();
        return true;
    }
    if (HasExtension(path, L".wav")) return true;
    if (!HasRoomForConversion(Handle())) return false;
    // Decoded once, here, into a file that the three readers and the wave view share.
    bool mayInteract = true;
    WindowAudioOpenContext context(&mayInteract, Handle());
    SoundStreamRef stream;
    if (OpenAudioFile(path, stream, context) != TaskResult::Done) return false;
    ConvertSoundFormat(stream, Rate, 1);
    const WideString copy = MakeTempFileName(L".wav");
    const TaskResult result = RunProgressTask(Handle(), L"Converteren...",
                                              [&](TaskContext& task) { return WriteWorkingFile(task, *stream, copy); });
    stream.Reset();
    if (result != TaskResult::Done) {
        static_cast<void>(DeleteFileRetrying(copy));
        if (result == TaskResult::Failed) {
            ShowErrorMessage(Handle(), Format(L"Het bestand \"%s\" kon niet worden gelezen.", GetFileNamePart(path)),
                             L"Laad Audio");
        }
        return false;
    }
    working = copy;
    workingFileIsOurs_ = true;
    return true;
}

void TranscriptionWindow::ForgetRecording() {
    peaks_.Reset();
    analyzer_.Stop();
    analyzer_.Reset();
    wave_.SetStream(GetSilentStream());
    playStream_ = peakStream_ = analysisStream_ = GetSilentStream();
    scrub_.stream.Reset();
    scrub_.window.reset();
    if (workingFileIsOurs_ && !workingFile_.empty()) static_cast<void>(DeleteFileRetrying(workingFile_));
    workingFile_.clear();
    workingFileIsOurs_ = false;
    loaded_ = false;
    length_ = position_ = 0;
}

void TranscriptionWindow::LoadRecording(const WideString& path) {
    if (path.empty()) return;
    peaks_.Stop();
    analyzer_.Stop();
    if (!GetComponentPath(TranscriptionComponentId)) {
        static_cast<void>(RunProgressTask(Handle(), L"Ruzedivirev-component Downloaden", [](TaskContext& context) {
            return UpdateComponent(context, TranscriptionComponentId);
        }));
    }
    Stop();
    const WideString previousWorking = workingFile_;
    const bool previousOurs = workingFileIsOurs_;
    workingFileIsOurs_ = false;
    const WideString previousMidi = midiSource_;
    WideString working;
    if (!PrepareWorkingFile(path, working)) {
        // The previous recording stays, with its background work stopped.
        workingFileIsOurs_ = previousOurs;
        return;
    }
    const bool ours = workingFileIsOurs_;
    workingFileIsOurs_ = previousOurs;
    if (previousMidi == midiSource_ && !(HasExtension(path, L".mid") || HasExtension(path, L".midi"))) {
        midiSource_.clear();
        banner_.Hide();
    }

    // One question at most for the three readers: the first open may ask, the others follow silently.
    bool mayInteract = true;
    SoundStreamRef streams[3];
    for (SoundStreamRef& stream : streams) {
        WindowAudioOpenContext context(&mayInteract, Handle());
        if (OpenAudioFile(working, stream, context) != TaskResult::Done) {
            if (ours) static_cast<void>(DeleteFileRetrying(working));
            return;
        }
        mayInteract = false;
        ConvertSoundFormat(stream, Rate, 1);
    }
    ForgetRecording();
    if (previousOurs && !previousWorking.empty()) static_cast<void>(DeleteFileRetrying(previousWorking));
    workingFile_ = working;
    workingFileIsOurs_ = ours;
    peakStream_ = streams[0];
    playStream_ = streams[1];
    analysisStream_ = streams[2];

    const auto viewWindow = static_cast<int32_t>(viewSeconds_ * Rate);
    Item(ProgressId).Send(PBM_SETPOS, 0);
    analyzer_.Prepare(analysisStream_);
    static_cast<void>(analyzer_.SetThreshold(Slider(ThresholdId).GetPos() * 0.001));
    if (analyzer_.IsTruncated()) {
        ShowInfoMessage(Handle(),
                        L"Het geselecteerde bestand is te lang om volledig te worden getranscribeerd. Slechts een deel "
                        L"van de audio wordt getranscribeerd.",
                        L"Kan het Volledige Bestand niet Transcriberen");
    }
    // A recording of 50 frames or fewer ends the run at once, as too short: the progress must not wait for it.
    if (analyzer_.FrameCount() > NetworkFrames) {
        static_cast<void>(analyzer_.Start());
    } else {
        PlainTaskContext none;
        analyzer_.Run(none);
    }
    SetDlgItemString(ProgressLabelId, L"A.I. audio aan het verwerken");
    if (peaks_.SetStream(peakStream_)) static_cast<void>(peaks_.Start());
    analysisPoll_.StartRepeating(50ms, [this] { PollAnalysis(); });

    length_ = static_cast<uint32_t>(std::max(0, playStream_->GetLength()));
    position_ = 0;
    noteView_.SetViewSpan(viewWindow);
    noteView_.SetStart(0);
    noteView_.ClearLoop();
    timeAxis_.SetSpan(viewSeconds_);
    recordingPath_ = path;
    loaded_ = true;
    noteView_.SetEnabled(true);
    if (showWave_) BuildWaveStream();
    SCROLLINFO info{sizeof info, SIF_ALL, 0, ScrollRange, static_cast<UINT>(ScrollPage()), 0};
    for (const ItemId bar : {VerticalScrollId, HorizontalScrollId}) SetScrollInfo(Item(bar), SB_CTL, &info, TRUE);
    if (!IsIconic(Handle())) UpdateLayout();
    SetText(L"Vazid Udazodozevo - " + GetFileTitle(path));
    Refresh();
    UpdateControls();
}

void TranscriptionWindow::BuildWaveStream() {
    bool mayInteract = false;
    WindowAudioOpenContext context(&mayInteract, Handle());
    SoundStreamRef stream;
    if (OpenAudioFile(workingFile_, stream, context) != TaskResult::Done) return;
    if (stream->SampleRate() != Rate) ConvertSoundFormat(stream, Rate, 2);
    wave_.SetStream(stream);
    wave_.SetReportFirstPaint(true);
    Refresh();
}

void TranscriptionWindow::ShowMidiImportBanner() {
    banner_.ShowTipBanner(L"MIDI-bestanden kunnen ook in Varnelo worden geopend als partituur.",
                          {{L"Importeer als Partituur", ImportCommand}, {L"Begrepen", 0, false}});
}

void TranscriptionWindow::PollAnalysis() {
    noteView_.SetDrawnFrames(peaks_.CurrentFrame(), analyzer_.FramesReady());
    const bool analysing = !analyzer_.IsFinished();
    if (analysing) Item(ProgressId).Send(PBM_SETPOS, analyzer_.PercentDone());
    ShowDlgItem(ProgressId, loaded_ && analysing);
    // Without a model only the peaks can be shown, and the user is told why the keys are missing.
    const bool noModel = analyzer_.State() == TranscriptionState::NoModel;
    if (noModel) {
        SetDlgItemString(ProgressLabelId,
                         L"Het A.I.-model is niet geïnstalleerd: alleen de spectrale pieken worden getoond.");
        UpdateLayout();
    }
    ShowDlgItem(ProgressLabelId, loaded_ && (analysing || noModel));
    // The analysis always ends, in some final state: then only the peaks may still be coming.
    if (!analysing && peaks_.IsFinished()) analysisPoll_.Stop();
}

// Playback and navigation.

void TranscriptionWindow::Play() {
    if (!loaded_) return;
    if (IsLoopPreviewPlaying(scrub_)) player_.Stop();
    if (position_ >= length_) position_ = 0;
    userStopped_ = false;
    SoundStreamRef stream = playStream_;
    if (!stream->IsGood()) return;
    stream->Seek(static_cast<int32_t>(position_));
    if (std::abs(speed_ - 1.0) > 1e-9) stream = MakeSpeedStream(stream, {.speed = speed_});
    if (loop_ && noteView_.HasSelection()) {
        const int32_t start = *noteView_.LoopBegin();
        stream = MakeLoopRegion(stream, start, *noteView_.LoopEnd());
        if (position_ < static_cast<uint32_t>(start) || position_ >= static_cast<uint32_t>(*noteView_.LoopEnd())) {
            position_ = static_cast<uint32_t>(start);
        }
        stream->Seek(static_cast<int32_t>(position_));
    }
    player_.SetVolume(std::min<int8_t>(volume_.Value(), 0));
    if (!player_.Play(stream)) return;
    wave_.SetReportFirstPaint(true);
    ShowPlayState(true);
}

void TranscriptionWindow::Stop() {
    userStopped_ = true;
    if (!player_.IsStopped()) {
        const int32_t milliseconds = player_.GetPositionMs();
        player_.Stop();
        if (loaded_ && milliseconds >= 0) {
            position_ = std::min<uint32_t>(length_, static_cast<uint32_t>(MillisecondsToSamples(milliseconds, Rate)));
        }
    }
    meter_.SetLevels(LevelSnapshot{SilentDb});
    ShowPlayState(false);
    Refresh();
}

void TranscriptionWindow::StopPlayback() {
    if (IsPlaying()) Stop();
}

void TranscriptionWindow::ShowPlayState(bool playing) {
    if (!Exists()) return;
    SetButtonLatched(Item(PlayId), playing && !IsLoopPreviewPlaying(scrub_));
    SetButtonLatched(Item(StopId), !playing);
    SetButtonLatched(Item(ScrubId), playing && IsLoopPreviewPlaying(scrub_));
}

void TranscriptionWindow::TogglePlay() {
    if (IsPlaying()) {
        Stop();
    } else {
        Play();
    }
}

void TranscriptionWindow::ToggleLoop() {
    loop_ = !loop_;
    if (IsPlaying()) {
        Stop();
        if (loop_ && noteView_.LoopBegin()) position_ = static_cast<uint32_t>(std::max(0, *noteView_.LoopBegin()));
        Play();
    }
    UpdateControls();
}

void TranscriptionWindow::BackToStart() {
    const bool playing = IsPlaying();
    Stop();
    position_ = loop_ && noteView_.LoopBegin() ? static_cast<uint32_t>(*noteView_.LoopBegin()) : 0;
    Refresh();
    if (playing) Play();
}

void TranscriptionWindow::ToEnd() {
    if (noteView_.HasSelection() && loop_) {
        if (IsPlaying()) {
            Stop();
            loop_ = false;
            UpdateControls();
        }
        MoveTo(*noteView_.LoopEnd());
    } else {
        Stop();
        MoveTo(length_);
    }
}

int32_t TranscriptionWindow::StepSamples(bool forward) const {
    return MillisecondsToSamples(forward ? fastForwardMs_ : rewindMs_, Rate);
}

void TranscriptionWindow::Step(bool forward) {
    if (!loaded_) return;
    int64_t step = StepSamples(forward);
    if (!forward) step = -step;
    if (IsLoopPreviewPlaying(scrub_)) {
        MoveTo(int64_t{position_} + step / 8);
        MoveLoopPreview(scrub_, static_cast<int32_t>(position_));
        return;
    }
    int64_t from = position_;
    if (IsPlaying()) from = MillisecondsToSamples(player_.GetPositionMs(), Rate);
    MoveTo(from + step);
}

void TranscriptionWindow::PressSeek(bool forward) {
    if (!loaded_) return;
    if (IsPlaying() && !IsLoopPreviewPlaying(scrub_)) {
        wasPlaying_ = true;
        Stop();
    }
    SetButtonLatched(Item(forward ? ForwardId : RewindId), true);
    seekRepeat_.StartOnce(25ms, [this, forward] { Step(forward); });
}

void TranscriptionWindow::ReleaseSeek(bool forward) {
    seekRepeat_.Stop();
    SetButtonLatched(Item(forward ? ForwardId : RewindId), false);
    if (std::exchange(wasPlaying_, false)) Play();
}

void TranscriptionWindow::Scrub() {
    if (!loaded_) return;
    if (IsLoopPreviewPlaying(scrub_)) {
        player_.Stop();
        Play();
        return;
    }
    if (IsPlaying()) Stop();
    const int32_t window = std::max(LeastScrubWindow, noteView_.SamplesPerPixel());
    if (!StartLoopPreview(scrub_, playStream_, static_cast<int32_t>(position_), window)) return;
    ShowPlayState(true);
}

int TranscriptionWindow::ScrollPage() const {
    if (length_ == 0) return ScrollRange;
    const double viewWindow = viewSeconds_ * Rate;
    if (viewWindow >= length_) return ScrollRange;
    return static_cast<int>(viewWindow / length_ * ScrollRange) + 1;
}

void TranscriptionWindow::ScrollTo(int position) {
    if (!loaded_) return;
    const int page = ScrollPage();
    double fraction = static_cast<double>(position) / std::max(1, ScrollRange - page);
    if (orientation_ == 1) fraction = 1 - fraction;
    const bool playing = IsPlaying();
    if (playing) Stop();
    MoveTo(static_cast<int64_t>(std::clamp(fraction, 0.0, 1.0) * length_));
    if (playing) Play();
}

void TranscriptionWindow::MoveTo(int64_t position) {
    const auto clamped = static_cast<uint32_t>(std::clamp<int64_t>(position, 0, length_));
    if (clamped == position_) return;
    position_ = clamped;
    if (IsPlaying() && !IsLoopPreviewPlaying(scrub_)) player_.Seek(static_cast<int32_t>(position_));
    Refresh();
}

void TranscriptionWindow::Refresh() {
    if (!Exists()) return;
    const auto position = static_cast<int32_t>(position_);
    noteView_.SetStart(position);
    wave_.SetCursorFrame(position);
    if (orientation_ == 1) {
        wave_.SetViewRange(position - Rate, 2 * Rate);
    } else {
        wave_.SetViewRange(position, static_cast<int32_t>(viewSeconds_ * Rate));
    }
    timeAxis_.SetStart(static_cast<double>(position_) / Rate);
    SetDlgItemString(TimeDisplayId, FormatTime(position_));
    if (length_ > 0) {
        const int page = ScrollPage();
        int scroll = static_cast<int>(static_cast<double>(position_) / length_ * (ScrollRange - page));
        if (orientation_ == 1) scroll = ScrollRange - page - scroll;
        for (const ItemId bar : {VerticalScrollId, HorizontalScrollId}) SetScrollPos(Item(bar), SB_CTL, scroll, TRUE);
    }
}

// The player's news, on this thread.

void TranscriptionWindow::OnPlayStopped() {
    if (!loaded_ || !Exists()) return;
    if (!userStopped_) {
        if (loop_ && noteView_.HasSelection()) {
            if (*noteView_.LoopEnd() >= static_cast<int32_t>(length_)) {
                position_ = static_cast<uint32_t>(*noteView_.LoopBegin());
                Play();
            }
        } else {
            position_ = length_;
            ShowPlayState(false);
            Refresh();
        }
    }
    meter_.SetLevels(LevelSnapshot{SilentDb});
}

void TranscriptionWindow::OnPosition(int32_t milliseconds) {
    if (!loaded_ || IsLoopPreviewPlaying(scrub_)) return;
    position_ =
        std::min<uint32_t>(length_, static_cast<uint32_t>(MillisecondsToSamples(std::max(0, milliseconds), Rate)));
    Refresh();
}

void TranscriptionWindow::OnLevels(const LevelSnapshot& levels) {
    if (IsPlaying()) meter_.SetLevels(levels);
}

// Sliders.

void TranscriptionWindow::OnSlider(ItemId slider) {
    const int position = Slider(slider).GetPos();
    SetDlgItemString(static_cast<int>(slider) - 1, SliderLabel(slider, position));
    switch (static_cast<int>(slider)) {
        case SpeedId: {
            const bool playing = IsPlaying() && !IsLoopPreviewPlaying(scrub_);
            if (playing) Stop();
            speed_ = position / 100.0;
            if (playing) Play();
            break;
        }
        case GainId:
            noteView_.SetGain(position * 0.01F);
            break;
        case TuningId:
            keyboard_.SetTuning(position - 10);
            noteView_.SetTuning(position - 10);
            break;
        case ThresholdId:
            if (analyzer_.SetThreshold(position * 0.001)) noteView_.InvalidateAll();
            break;
        default:
            break;
    }
}

// Commands and notifications.

void TranscriptionWindow::OnCommand(int id, int notification) {
    switch (id) {
        case LoadCommand:
            OpenRecording();
            break;
        case OptionsCommand:
            if (ShowTranscriptionSettings(Handle())) ApplySettings();
            break;
        case CdTracksCommand:
            Service<CdTracks>().LoadCdTrack(Handle(), [this](const WideString& wav) { LoadRecording(wav); });
            break;
        case PlayStopCommand:
            TogglePlay();
            break;
        case PlayButtonCommand:
        case PlayId:
            Play();
            break;
        case StopButtonCommand:
        case StopId:
            Stop();
            break;
        case LoopCommand:
        case LoopButtonCommand:
        case LoopId:
            ToggleLoop();
            break;
        case RewindCommand:
            Step(false);
            break;
        case ForwardCommand:
            Step(true);
            break;
        case StartCommand:
        case StartId:
            BackToStart();
            break;
        case ScrubCommand:
        case ScrubId:
            Scrub();
            break;
        case RewindDown:
            PressSeek(false);
            break;
        case RewindUp:
            ReleaseSeek(false);
            break;
        case ForwardDown:
            PressSeek(true);
            break;
        case ForwardUp:
            ReleaseSeek(true);
            break;
        case ToEndCommand:
            ToEnd();
            break;
        case VolumeId:
            if (notification == EN_CHANGE) player_.SetVolume(std::min<int8_t>(volume_.Value(), 0));
            break;
        case ImportCommand:
            if (!midiSource_.empty() && host_.importAsScore) host_.importAsScore(midiSource_);
            break;
        default:
            break;
    }
}

LRESULT TranscriptionWindow::OnViewNotification(int code, WPARAM wParam) {
    switch (code) {
        case PitchClassCode:
            noteName_.SetPitchClass(static_cast<int>(wParam));
            break;
        case OrientationCode:
            SetOrientation(1 - orientation_);
            static_cast<void>(transcriber::Orientation.Write(orientation_));
            break;
        case TimeCode:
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
            position_ = std::min<uint32_t>(length_, static_cast<uint32_t>(wParam));
            Refresh();
            break;
        case DragEndedCode:
            if (IsPlaying()) {
                Stop();
                Play();
            }
            break;
        case HideWaveCode:
        case HideTimeAxisCode:
            static_cast<void>((code == HideWaveCode ? transcriber::ShowWave : transcriber::ShowTimeAxis).Write(false));
            (code == HideWaveCode ? showWave_ : showTimeAxis_) = false;
            UpdateLayout();
            break;
        case LoopSetCode:
            loop_ = true;
            UpdateControls();
            break;
        case LoopChangedCode:
            loop_ = false;
            UpdateControls();
            break;
        default:
            return NotHandled;
    }
    return Reply(0);
}

LRESULT TranscriptionWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message >= NotificationMessage(PitchClassCode) && message <= NotificationMessage(FirstPaintCode)) {
        return OnViewNotification(static_cast<int>(message - NotificationMessage(0)), wParam);
    }
    if (message == WM_HSCROLL || message == WM_VSCROLL) {
        const HWND bar = reinterpret_cast<HWND>(lParam);
        if (bar == Item(HorizontalScrollId) || bar == Item(VerticalScrollId)) {
            const int code = LOWORD(wParam);
            if (code == SB_ENDSCROLL) return Reply(0);
            const int position =
                std::clamp(ScrollTarget(bar, SB_CTL, code, 10, ScrollPage()), 0, ScrollRange - ScrollPage());
            SetScrollPos(bar, SB_CTL, position, TRUE);
            ScrollTo(position);
            return Reply(0);
        }
    }
    if (message == WM_MOUSEWHEEL && !IsPlaying()) {
        Step(GET_WHEEL_DELTA_WPARAM(wParam) > 0);
        return Reply(0);
    }
    return ToolWindow::WindowProc(message, wParam, lParam);
}

// Keys.

namespace {

/// A slider with the focus keeps the keys that move it.
bool IsSliderKey(KeyCode key) {
    wchar_t className[32] = {};
    GetClassNameW(GetFocus(), className, static_cast<int>(std::size(className)));
    const UINT virtualKey = VirtualKey(key);
    return _wcsicmp(className, TRACKBAR_CLASSW) == 0 && key == virtualKey &&
           (virtualKey == VK_LEFT || virtualKey == VK_RIGHT || virtualKey == VK_HOME || virtualKey == VK_END ||
            virtualKey == VK_UP || virtualKey == VK_DOWN || virtualKey == VK_PRIOR || virtualKey == VK_NEXT);
}

}  // namespace

bool TranscriptionWindow::OnKeyDown(KeyCode key) {
    if ((!IsChild(Handle(), GetFocus()) && GetFocus() != Handle()) || IsSliderKey(key)) return false;
    switch (key) {
        case VK_SPACE:
            TogglePlay();
            return true;
        case CtrlKey | VK_SPACE:
            Scrub();
            return true;
        case CtrlKey | VK_LEFT:
            TogglePlay();
            return true;
        case VK_HOME:
            BackToStart();
            return true;
        case VK_END:
        case CtrlKey | VK_RIGHT:
            ToEnd();
            return true;
        case VK_LEFT:
            PressSeek(false);
            return true;
        case VK_RIGHT:
            PressSeek(true);
            return true;
        case 'L':
            ToggleLoop();
            return true;
        case CtrlKey | 'O':
            OpenRecording();
            return true;
        case CtrlKey | 'L':
            OnCommand(CdTracksCommand, 0);
            return true;
        case VK_ESCAPE:
            Close();
            return true;
        default:
            return false;
    }
}

bool TranscriptionWindow::OnKeyRepeat(KeyCode key) {
    if (key == VK_LEFT || key == VK_RIGHT) return OnKeyDown(key);
    return false;
}

bool TranscriptionWindow::OnKeyUp(KeyCode key) {
    if ((!IsChild(Handle(), GetFocus()) && GetFocus() != Handle()) || IsSliderKey(key)) return false;
    if (key == VK_LEFT || key == VK_RIGHT) {
        ReleaseSeek(key == VK_RIGHT);
        return true;
    }
    return false;
}

}  // namespace varnelo
