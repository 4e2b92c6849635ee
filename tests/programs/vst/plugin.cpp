// A small VST plug-in, built once for each kind.

#include <windows.h>

#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string_view>
#include <vector>

#include "vesk/audio/vst/vst_interface.h"

namespace {

using namespace vesk::vst;

enum class Kind {
    Instrument,   // A cosine for each key; has one output, an editor, two programs and chunks.
    Effect,       // Multiplies two channels by its parameter. Above 1, that makes it crash while it renders.
    Adding,       // An effect that can only add its sound to the outputs, never replace them; a long program name;
                  // crashes when asked which program it is on while that is its second.
    Crashing,     // An instrument that passes validation, and crashes on its first note.
    Unstartable,  // An instrument that passes validation, and crashes when it is told to start processing.
    Broken,       // Crashes when it is created.
    Hanging,      // Never returns from being created.
    Sourceless,   // An effect without an input: it can be created, but is of no use to the host.
};

constexpr Kind ThisKind = Kind::PLUGIN_KIND;
constexpr bool IsEffect = ThisKind == Kind::Effect || ThisKind == Kind::Adding;
constexpr int32_t Flags = ThisKind == Kind::Adding                   ? 0
                          : IsEffect || ThisKind == Kind::Sourceless ? CanReplace
                                                                     : CanReplace | IsSynth | HasEditor | HasChunks;
constexpr Rect EditorRect = {0, 0, 120, 320};

void Crash() {
    volatile auto nowhere = reinterpret_cast<int*>(sizeof(int));
    *nowhere = 0;
}

class Plugin {
public:
    explicit Plugin(HostCallback host) : host_(host) {
        // Longer than a host may take of the current program's name, with a character across the cut.
        if (ThisKind == Kind::Adding) std::strcpy(programs_[0].name, "Zachte strijkers in de caf\xC3\xA9");
    }

    Effect record = {
        .magic = Magic,
        .dispatch = [](Effect* effect, Opcode opcode, int32_t index, intptr_t value, void* pointer,
                       float) { return Of(effect).Dispatch(opcode, index, value, pointer); },
        .setParameter = [](Effect* effect, int32_t, float value) { Of(effect).Current().volume = value; },
        .getParameter = [](Effect* effect, int32_t) { return Of(effect).Current().volume; },
        .programCount = 2,
        .parameterCount = 1,
        .inputCount = IsEffect ? 2 : 0,
        .outputCount = IsEffect ? 2 : 1,
        .flags = Flags,
        .object = this,
        .uniqueId = 0x54737400 + static_cast<int32_t>(ThisKind),
        .version = 1,
        .processReplacing = [](Effect* effect, float** inputs, float** outputs,
                               int32_t frames) { Of(effect).Process(inputs, outputs, frames); },
    };

private:
    struct Program {
        char name[32];
        float volume;
    };

    static Plugin& Of(Effect* effect) { return *static_cast<Plugin*>(effect->object); }
    Program& Current() { return programs_[program_]; }

    static intptr_t Answer(void* buffer, const char* text) {
        std::strcpy(static_cast<char*>(buffer), text);
        return 1;
    }

    intptr_t Dispatch(Opcode opcode, int32_t index, intptr_t value, void* pointer) {
        switch (opcode) {
            case Opcode::Close:
                delete this;
                return 0;
            case Opcode::SetProgram:
                return program_ = value;
            case Opcode::GetProgram:
                if (ThisKind == Kind::Adding && program_ == 1) Crash();
                return program_;
            case Opcode::SetProgramName:
                return Answer(Current().name, static_cast<char*>(pointer));
            case Opcode::GetProgramName:
                return Answer(pointer, Current().name);
            case Opcode::GetProgramNameIndexed:
                return Answer(pointer, programs_[index].name);
            case Opcode::GetParameterName:
                return Answer(pointer, "Volume");
            case Opcode::GetEffectName:
                return Answer(pointer, IsEffect ? "Testeffect" : ThisKind == Kind::Instrument ? "Testinstrument" : "");
            case Opcode::CanDo:
                return !IsEffect && std::string_view(static_cast<char*>(pointer)) == ReceivesMidi;
            case Opcode::GetChunk:
                *static_cast<void**>(pointer) = &Current().volume;
                return sizeof(float);
            case Opcode::SetChunk:
                std::memcpy(&Current().volume, pointer, sizeof(float));
                return 1;
            case Opcode::GetEditorRect:
                if (!IsEffect) *static_cast<const Rect**>(pointer) = &EditorRect;
                return !IsEffect;
            case Opcode::OpenEditor:
                return !IsEffect && OpenEditor(static_cast<HWND>(pointer));
            case Opcode::CloseEditor:
                return DestroyWindow(editor_);
            case Opcode::ProcessEvents:
                return Receive(*static_cast<const EventList*>(pointer));
            case Opcode::StartProcess:
                if (ThisKind == Kind::Unstartable) Crash();
                return 0;
            default:
                return 0;
        }
    }

    /// Forgets its volume, as some real plug-ins do.
    bool OpenEditor(HWND parent) {
        Current().volume = 0.5F;
        host_(&record, HostOpcode::Automate, 0, 0, nullptr, Current().volume);
        editor_ = CreateWindowW(L"static", L"Testinstrument", WS_CHILD | WS_VISIBLE | WS_BORDER | SS_CENTER, 0, 0,
                                EditorRect.right, EditorRect.bottom, parent, nullptr, nullptr, nullptr);
        return editor_ != nullptr;
    }

    bool Receive(const EventList& list) {
        for (int index = 0; index < list.count; ++index) {
            if (ThisKind == Kind::Crashing && (list.events[index]->shortMessage & 0xF0) == 0x90) Crash();
            events_.push_back(*list.events[index]);
        }
        return true;
    }

    void Handle(uint32_t message) {
        const uint32_t kind = message & 0xF0;
        const uint32_t key = message >> 8 & 0x7F;
        if (kind == 0x80 || kind == 0x90) keys_[key] = {kind == 0x90 && message >> 16 != 0, 0};
        if (kind == 0xB0 && key == 123) keys_ = {};
    }

    float NextSample() {
        double sum = 0;
        for (int key = 0; key < std::ssize(keys_); ++key) {
            if (!keys_[key].down) continue;
            sum += std::cos(2 * std::numbers::pi * 440 * std::exp2((key - 69) / 12.0) * keys_[key].frames++ / 44'100);
        }
        return static_cast<float>(sum) * Current().volume;
    }

    void Process(float** inputs, float** outputs, int frames) {
        if (IsEffect && Current().volume > 1) Crash();
        auto event = events_.begin();
        for (int frame = 0; frame < frames; ++frame) {
            for (; event != events_.end() && event->deltaFrames <= frame; ++event) Handle(event->shortMessage);
            for (int channel = 0; channel < record.outputCount; ++channel) {
                outputs[channel][frame] = IsEffect ? inputs[channel][frame] * Current().volume : NextSample();
            }
        }
        events_.clear();
    }

    struct Key {
        bool down;
        int frames;
    };

    HostCallback host_;
    std::array<Program, 2> programs_ = {{{"Luid", 0.5F}, {"Zacht", 0.125F}}};
    intptr_t program_ = 0;
    HWND editor_ = nullptr;
    std::vector<MidiRecord> events_;
    std::array<Key, 128> keys_{};
};

}  // namespace

extern "C" __declspec(dllexport) Effect* VSTPluginMain(HostCallback host) {
    if (ThisKind == Kind::Broken) Crash();
    if (ThisKind == Kind::Hanging) Sleep(INFINITE);
    if (host(nullptr, HostOpcode::Version, 0, 0, nullptr, 0) == 0) return nullptr;
    return &(new Plugin(host))->record;
}
