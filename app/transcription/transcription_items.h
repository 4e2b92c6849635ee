#pragma once

#include "pictures/app.h"
#include "score/model/namespace.h"
#include "vesk/window/item_id.h"
#include "vesk/window/keys.h"

// What the files of the transcription window share: its ids, its sample rate and its transport buttons.

namespace varnelo::transcription_items {

/// The rate of every stream of the window, and of its positions.
constexpr int Rate = 16'000;
/// Of both scroll bars.
constexpr int ScrollRange = 2000;
/// In characters, of a recording and of the MIDI file it was rendered from.
constexpr size_t LongestRecordingPath = 259;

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
    PlayStopKeyCommand = 6021,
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

inline constexpr TransportButton TransportButtons[] = {
    {PlayId, picture::TransportPlay, L"Afspelen (Spatie)"},
    {StopId, picture::TransportStop, L"Stop (Space)"},
    {StartId, picture::TransportStart, L"Terug naar Start (Start)"},
    {RewindId, picture::TransportRewind, L"Terugspoelen (Pijl-links)"},
    {ForwardId, picture::TransportForward, L"Vooruitspoelen (Pijl-rechts)"},
    {ScrubId, picture::TransportScrub, L"Reinigen"},
    {LoopId, picture::TransportLoop, L"Selectie Herhalen (L)"},
};

/// "0:00:00.000"
WideString FormatTime(uint64_t samples);
/// The label above a slider at that position.
WideString SliderLabel(ItemId slider, int position);

/// The keys of the window's commands, as its toolbar names them. The loop takes the key that types "L" on the
/// keyboard layout in use when the program started.
Shortcuts TranscriptionShortcuts();
/// The key of the loop command.
KeyCode LoopKey();

}  // namespace varnelo::transcription_items
