#pragma once

#include <windows.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

#include "vesk/core/strings.h"
#include "vst_interface.h"

namespace vesk {

/// The entry point of a plug-in library; null for another library.
vst::Entry* FindPluginEntry(HMODULE library);

/// One instance of a plug-in, and the only way into its code. Every call is guarded: a crash in the dispatcher is
/// reported to the user once and unloads the instance. Without an instance, calls give their empty result.
class VstPlugin {
public:
    /// Loads and opens it; IsLoaded tells whether that worked. The library stays loaded until the program ends.
    explicit VstPlugin(const WideString& path);
    /// Holds no instance and loads nothing.
    VstPlugin() = default;
    VstPlugin(const VstPlugin&) = delete;
    VstPlugin& operator=(const VstPlugin&) = delete;
    ~VstPlugin() { Unload(); }

    static intptr_t HostCallback(vst::Effect* effect, vst::HostOpcode opcode, int32_t index, intptr_t, void*, float);

    bool IsLoaded() const { return effect_ != nullptr; }
    /// Switches it off and closes it; its editor is left to the caller. Always true.
    bool Unload();
    /// What the parameter-change message names as its sender, for the editor's parent to tell hosts apart.
    void SetOwner(const void* owner) { owner_ = owner; }
    /// Its record as it was after opening; all zero when nothing is loaded.
    const vst::Effect& Traits() const;
    /// Its own, or else its file's.
    WideString Name();
    /// Its own, asked until it gives one; empty when it gives none.
    WideString GetEffectName();
    /// Asked once; the answer is kept.
    bool AcceptsMidiEvents();
    bool IsInstrument();

    WideString GetParameterName(int index);
    float GetParameter(int index);
    void SetParameter(int index, float value);

    int GetProgram();
    void SetProgramIndexed(int index);
    WideString GetCurrentProgramName();
    WideString GetProgramNameIndexed(int index);
    void RenameProgram(int index, const WideString& name);
    std::optional<ByteBuffer> GetProgramChunk();
    void SetProgramChunk(ByteBuffer chunk);

    void OpenEditor(HWND parent);
    void CloseEditor();
    bool IsEditorOpen() const { return editorParent_ != nullptr; }
    HWND EditorParent() const { return editorParent_; }
    SIZE GetEditorSize();
    void EditorIdle();

    /// Each true when the plug-in answers 1.
    [[nodiscard]] bool Open();
    [[nodiscard]] bool Suspend();
    [[nodiscard]] bool Resume();
    [[nodiscard]] bool StartProcess();
    [[nodiscard]] bool StopProcess();
    void SetSampleRate(int sampleRate);
    /// Always the longest block a stream reads.
    void SetBlockSize();
    /// Stops it and starts it again for a new stream.
    void Restart(int sampleRate);
    /// What the plug-in is told when it asks the time.
    void SetTime(int32_t position, int sampleRate);
    /// Never waits: false when another call is under way, and the events must be offered again.
    bool ProcessEvents(vst::EventList& events);
    /// False after a crash.
    bool ProcessReplacing(float** inputs, float** outputs, int frames);

private:
    struct Request {
        vst::Opcode opcode;
        int32_t index = 0;
        intptr_t value = 0;
        void* pointer = nullptr;
        float real = 0;
        bool mayWait = true;
    };

    bool AttachEntry(HMODULE library);
    /// A failure outside the plug-in's own code is recorded, and leaves nothing loaded.
    [[nodiscard]] bool Load(const WideString& path);
    /// A library that has given an instance before is not looked at again.
    [[nodiscard]] bool AttachLibrary(const WideString& path);
    /// Nothing when the plug-in was not entered or did not come back.
    std::optional<intptr_t> Dispatch(std::wstring_view label, const Request& request);
    WideString DispatchForText(std::wstring_view label, vst::Opcode opcode, int index = 0);
    void IdleOnRequest(std::wstring_view label);
    void ReportCrash(const WideString& name);
    void CloseEditorAfterCrash();

    enum class MidiAnswer : uint8_t { Unknown, Accepts, Refuses };

    std::atomic<vst::Effect*> effect_ = nullptr;
    vst::Effect traits_{};
    WideString fileTitle_;
    WideString effectName_;
    std::mutex effectNameMutex_;
    std::atomic<const void*> owner_ = nullptr;
    std::atomic<HWND> editorParent_ = nullptr;
    std::atomic<bool> crashReported_ = false;
    std::atomic<MidiAnswer> midiAnswer_ = MidiAnswer::Unknown;
    std::optional<SIZE> editorSize_;
    vst::TimeInfo time_;
    std::mutex processMutex_;  // Keeps the instance from being closed while it renders.
};

}  // namespace vesk
