#pragma once

#include <array>
#include <cstdint>

/// As much of the binary interface of VST 2 plug-ins as the host uses.
namespace vesk::vst {

constexpr int32_t Magic = 0x56737450;  // "VstP"
constexpr int32_t HostVersion = 2300;
inline constexpr std::array EntryNames = {"VSTPluginMain", "main"};
constexpr char ReceivesMidi[] = "receiveVstMidiEvent";
/// The index with which a chunk means one program instead of a bank.
constexpr int32_t ProgramChunk = 1;

/// What the host asks of a plug-in.
enum class Opcode : int32_t {
    Open = 0,
    Close = 1,
    SetProgram = 2,
    GetProgram = 3,
    SetProgramName = 4,
    GetProgramName = 5,
    GetParameterName = 8,
    SetSampleRate = 10,
    SetBlockSize = 11,
    SwitchMains = 12,
    GetEditorRect = 13,
    OpenEditor = 14,
    CloseEditor = 15,
    EditorIdle = 19,
    GetChunk = 23,
    SetChunk = 24,
    ProcessEvents = 25,
    GetProgramNameIndexed = 29,
    GetEffectName = 45,
    CanDo = 51,
    BeginSetProgram = 67,
    EndSetProgram = 68,
    StartProcess = 71,
    StopProcess = 72,
};

/// What a plug-in asks of the host.
enum class HostOpcode : int32_t {
    Automate = 0,
    Version = 1,
    CurrentId = 2,
    Idle = 3,
    GetTime = 7,
    BeginEdit = 43,
    EndEdit = 44
};

enum Flag : int32_t { HasEditor = 1, CanReplace = 1 << 4, HasChunks = 1 << 5, IsSynth = 1 << 8 };

struct Effect;

using HostCallback = intptr_t (*)(Effect*, HostOpcode, int32_t index, intptr_t value, void* pointer, float real);
using Entry = Effect*(HostCallback);

struct Effect {
    int32_t magic;
    intptr_t (*dispatch)(Effect*, Opcode, int32_t index, intptr_t value, void* pointer, float real);
    void (*processAdding)(Effect*, float** inputs, float** outputs, int32_t frames);
    void (*setParameter)(Effect*, int32_t index, float value);
    float (*getParameter)(Effect*, int32_t index);
    int32_t programCount;
    int32_t parameterCount;
    int32_t inputCount;
    int32_t outputCount;
    int32_t flags;
    std::array<void*, 2> reservedForHost;
    int32_t delay;
    std::array<int32_t, 3> obsolete;
    void* object;
    void* user;
    int32_t uniqueId;
    int32_t version;
    void (*processReplacing)(Effect*, float** inputs, float** outputs, int32_t frames);
};

struct Rect {
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
};

struct MidiRecord {
    int32_t type = 1;  // MIDI.
    int32_t byteSize = 32;
    int32_t deltaFrames = 0;
    std::array<int32_t, 3> noteDetails{};
    uint32_t shortMessage = 0;
    int32_t reserved = 0;
};
static_assert(sizeof(MidiRecord) == 32);

struct EventList {
    static constexpr size_t Capacity = 1024;

    int32_t count = 0;
    intptr_t reserved = 0;
    std::array<MidiRecord*, Capacity> events{};
};

struct TimeInfo {
    double samplePosition = 0;
    double sampleRate = 44'100;
    double nanoseconds = 0;
    double quarterPosition = 0;
    double tempo = 120;
    double barStart = 0;
    double cycleStart = 0;
    double cycleEnd = 0;
    int32_t numerator = 4;
    int32_t denominator = 4;
    int32_t timecodeOffset = 0;
    int32_t timecodeRate = 1;
    int32_t samplesToNextClock = 0;
    int32_t validFields = 0;
};
static_assert(sizeof(TimeInfo) == 88);

}  // namespace vesk::vst
