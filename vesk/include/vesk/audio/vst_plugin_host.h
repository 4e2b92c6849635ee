#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "vesk/audio/audio_effect.h"
#include "vesk/audio/midi_sequence.h"
#include "vesk/audio/sound_transform.h"
#include "vesk/audio/vst_program.h"
#include "vesk/core/service.h"

namespace vesk {

class VstPlugin;

/// Posted to the editor's parent when the plug-in changes a parameter itself, whose index is the second argument.
constexpr UINT PluginParameterChangedMessage = WM_APP + 0xC9;

/// While one lives, its function gets the message about a crashed plug-in, on any thread, in place of a message box.
using ScopedPluginCrashHandler = ScopedOverride<std::function<void(const WideString& message)>>;

/// One live VST 2 plug-in. When it did not load, or has crashed, every operation gives its empty result.
/// Use it on one thread; its streams may be read on another, and may outlive it.
class VstPluginHost final : public SoundTransform {
public:
    /// Runs the library's code in this process. For a path from a file or a setting, use a SoundPluginSetting.
    explicit VstPluginHost(const WideString& pluginPath);
    /// Holds no plug-in, and loads none.
    VstPluginHost();
    VstPluginHost(const VstPluginHost&) = delete;
    VstPluginHost& operator=(const VstPluginHost&) = delete;
    ~VstPluginHost() override;

    /// The plug-in that it holds; undefined when none loaded.
    const EffectHolder& GetHolder() const { return holder_; }
    EffectType GetEffectType() const { return holder_.Get().type; }
    const WideString& GetPluginPath() const { return pluginPath_; }
    /// Its own name, or else its file's.
    WideString GetName() override;
    /// The name the plug-in gives itself; empty when it gives none.
    WideString GetEffectName();
    bool IsUsable() const override;
    bool IsInstrument();
    int GetInputCount() const;
    /// As many as a stored count can say: the streams adapt their channels to the plug-in's.
    int MostInputs() const override { return INT16_MAX; }
    int MostOutputs() const override { return INT16_MAX; }
    bool RunsPluginCode() const override { return true; }
    /// Another instance of the plug-in, as it is when new.
    std::unique_ptr<SoundTransform> Clone() const override;
    std::unique_ptr<VstPluginHost> CloneHost() const;

    SoundStreamRef Apply(const SoundStreamRef& input) override;
    /// Plays one track at 44,100 Hz. Not good without a usable plug-in, or once the plug-in has failed.
    SoundStreamRef CreateInstrumentStream(const MidiSequence& sequence, int trackIndex);

    int GetParameterCount() const override;
    void SetParameter(int index, float value) override;
    std::optional<ParameterInfo> GetParameterInfo(int index) override;
    WideString GetParameterName(int index);

    int GetProgramCount() const override;
    WideString GetProgramName(int index) override;
    void SetProgram(int index) override;
    int GetProgram() override;
    /// Back to the parameters that it had when it was loaded.
    void Reset() override;

    /// Whether the record is in the earlier layout, which begins with a one-byte value where the present one begins
    /// with a group.
    static bool IsFlatRecord(const Element& record);
    /// The option flag, the path, a count and that many parameter values. Like Read it leaves the path alone.
    void ReadFlat(FlatRecordReader& reader) override;

    void OpenEditor(HWND parent) override;
    void CloseEditor() override;
    bool IsEditorOpen() const;
    /// In pixels; empty for a plug-in without an editor. Asked as the editor opens, and kept.
    SIZE GetEditorSize() override;
    void EditorIdle();

    /// The present settings; nothing when the plug-in does not give them.
    std::optional<ProgramImage> CreatePresetFromCurrent();
    bool PresetMatches(const ProgramImage& image) const;
    void ApplyProgramImage(const ProgramImage& image) override;
    /// The program is named after the file.
    [[nodiscard]] bool SaveProgramFile(const WideString& path);

    WideString GetUserPresetFolder() const;
    std::vector<PresetRef> ListUserPresets() const;
    [[nodiscard]] bool SaveUserPreset(const WideString& name);
    [[nodiscard]] static bool DeleteUserPreset(const FxpPreset& preset);

private:
    /// Stored settings, to be applied again when the editor first opens, because some plug-ins then reset themselves.
    struct PendingState {
        int32_t program = 0;
        WideString programName;
        std::vector<float> parameters;
    };

    void WriteSettings(StructuredWriter& writer) override;
    /// Leaves the record's path alone: the settings go to the plug-in that is loaded.
    void ReadSettings(const Element& record) override;
    void ApplyState(const PendingState& state);
    /// What Reset goes back to: the parameters and the program name as the plug-in had them when it was loaded.
    ProgramImage SnapshotResetImage();
    std::vector<float> GetParameters();
    void SetParameters(std::span<const float> values);

    std::shared_ptr<VstPlugin> plugin_;
    WideString pluginPath_;
    EffectHolder holder_;
    std::optional<PendingState> pending_;
    std::optional<ProgramImage> resetImage_;
};

}  // namespace vesk
