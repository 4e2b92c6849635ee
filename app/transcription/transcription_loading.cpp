#include "app/transcription/transcription_window.h"

#include <commctrl.h>
#include <shlobj.h>

#include <algorithm>

#include "app/transcription/transcription_items.h"
#include "vesk/audio/audio_open.h"
#include "vesk/audio/midi_rendering.h"
#include "vesk/audio/sound_conversion.h"
#include "vesk/audioui/transcriber_settings.h"
#include "vesk/audioui/window_audio_open.h"
#include "vesk/controls/file_pickers.h"
#include "vesk/controls/low_disk_space_prompt.h"
#include "vesk/controls/message_box.h"
#include "vesk/controls/progress_window.h"
#include "vesk/core/components.h"
#include "vesk/core/data_folders.h"
#include "vesk/core/file.h"
#include "vesk/core/format.h"
#include "vesk/core/path.h"
#include "vesk/window/common_controls.h"

namespace varnelo {

using namespace transcription_items;

namespace {

using namespace std::chrono_literals;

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

void ShowDamagedFileMessage(HWND owner, const WideString& path) {
    ShowInfoMessage(owner,
                    Format(L"Het bestand \"%s\" is beschadigd. Wat niet gelezen kon worden, is stilte van dezelfde "
                           L"lengte.",
                           GetFileNamePart(path)),
                    L"Laad Audio");
}

}  // namespace

void TranscriptionWindow::OpenRecording() {
    WideString folder = transcriber::LastFolder.Read();
    if (folder.empty()) folder = ShellFolder(CSIDL_MYMUSIC);
    if (folder.empty()) folder = ShellFolder(CSIDL_PERSONAL);
    WideString file;
    const FilePicker picker{.owner = Handle(), .title = L"Open Audiobestand", .filters = {{L"All Files (*.*)", L"*"}}};
    // Asking for another file lets go of the recording's path and of the MIDI file it was rendered from; the
    // recording's streams and views stay until another file loads.
    recordingPath_.clear();
    if (!midiSource_.empty()) {
        midiSource_.clear();
        banner_.Hide();
    }
    if (!ChooseOpenFile(picker, file, folder)) return;
    static_cast<void>(transcriber::LastFolder.Write(GetFolderPart(file)));
    LoadRecording(file);
}

bool TranscriptionWindow::PrepareWorkingFile(const WideString& path, WideString& working) {
    working = path;
    if (HasExtension(path, L".wav")) return true;
    if (!HasRoomForConversion(Handle())) return false;
    // Only ".mid" is rendered here and offered as a score; other MIDI files go through the audio opener.
    if (HasExtension(path, L".mid")) {
        // The rendering's progress belongs to the window that opened the transcriber.
        const HWND parent = GetWindow(Handle(), GW_OWNER);
        WideString rendered;
        const TaskResult result =
            RunProgressTask(parent ? parent : Handle(), L"Converteren naar audio",
                            [&](TaskContext& task) { return RenderMidiFile(path, task, rendered); });
        if (result != TaskResult::Done) {
            if (!rendered.empty()) std::ignore = DeleteFileRetrying(rendered);  // What a cancel left unfinished.
            return false;
        }
        if (rendered.empty()) return false;
        working = rendered;
        workingFileIsOurs_ = true;
        midiSource_ = path;
        ShowMidiImportBanner();
        return true;
    }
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
    viewDragged_ = false;
}

void TranscriptionWindow::LoadRecording(const WideString& path) {
    if (path.empty()) return;
    // The window and the components it hands the recording to hold paths of at most this many characters; a longer
    // one is refused whole rather than cut to the name of another file.
    if (path.size() > LongestRecordingPath) {
        ShowErrorMessage(Handle(),
                         Format(L"Het pad van \"%s\" is langer dan %d tekens. Verplaats het bestand naar een map met "
                                L"een korter pad en probeer het opnieuw.",
                                GetFileNamePart(path), static_cast<int>(LongestRecordingPath)),
                         L"Laad Audio");
        return;
    }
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
    WideString working;
    if (!PrepareWorkingFile(path, working)) {
        // The previous recording stays, with its background work stopped.
        workingFileIsOurs_ = previousOurs;
        return;
    }
    const bool ours = workingFileIsOurs_;
    workingFileIsOurs_ = previousOurs;

    // The peak and playback streams are let go before they are opened afresh, the analysis stream before its own
    // open; a failed open leaves the one that failed released and ends the load. One question at most for the three
    // readers: the first open may ask, the others follow silently.
    bool mayInteract = true;
    SoundStreamRef streams[3];
    peakStream_ = playStream_ = GetSilentStream();
    for (int which = 0; which < 3; ++which) {
        if (which == 2) analysisStream_ = GetSilentStream();
        WindowAudioOpenContext context(&mayInteract, Handle());
        if (OpenAudioFile(working, streams[which], context) != TaskResult::Done) {
            for (SoundStreamRef& stream : streams) stream.Reset();
            if (ours) static_cast<void>(DeleteFileRetrying(working));
            if (which != 1) Refresh();
            return;
        }
        mayInteract = false;
        ConvertSoundFormat(streams[which], Rate, 1);
    }
    // A file read where it lies shows its damage only now; a rendering is the program's own.
    if (!ours && HasMetDamage(*streams[0])) ShowDamagedFileMessage(Handle(), path);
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
    // For a MIDI source the recording is its rendering, and the title names that file.
    recordingPath_ = HasExtension(path, L".mid") ? working : path;
    loaded_ = true;
    noteView_.SetEnabled(true);
    if (showWave_) BuildWaveStream();
    SCROLLINFO info{sizeof info, SIF_ALL, 0, ScrollRange, static_cast<UINT>(ScrollPage()), 0};
    for (const ItemId bar : {VerticalScrollId, HorizontalScrollId}) SetScrollInfo(Item(bar), SB_CTL, &info, TRUE);
    if (!IsIconic(Handle())) UpdateLayout();
    SetText(L"Vazid Udazodozevo - " + GetFileTitle(recordingPath_));
    Refresh();
    UpdateControls();
}

void TranscriptionWindow::BuildWaveStream() {
    if (recordingPath_.empty()) return;
    bool mayInteract = false;
    WindowAudioOpenContext context(&mayInteract, Handle());
    SoundStreamRef stream;
    // The recording itself, not the mono working copy: the wave view shows both channels.
    if (OpenAudioFile(recordingPath_, stream, context) != TaskResult::Done) return;
    if (stream->SampleRate() != Rate) ConvertSoundFormat(stream, Rate, 2);
    wave_.SetStream(stream);
    wavePainted_ = false;
    Refresh();
}

void TranscriptionWindow::ShowMidiImportBanner() {
    banner_.ShowTipBanner(L"MIDI-bestanden kunnen ook in Varnelo worden geopend als partituur.",
                          {{L"Importeer als Partituur", ImportCommand}, {L"Begrepen", 0, false}});
}

void TranscriptionWindow::PollAnalysis() {
    noteView_.SetDrawnFrames(peaks_.CurrentFrame());
    noteView_.SetRepaintMark(analyzer_.FramesReady());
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

}  // namespace varnelo
