#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "vesk/audio/flat_record.h"
#include "vesk/core/strings.h"
#include "vesk/core/structured_container.h"

namespace vesk {

class VstPluginHost;

enum class EffectType : int32_t {
    Undefined = 0,
    Vst = 1,
    /// Found in stored settings and kept, but never playable.
    Foreign = 2,
};

/// Names a sound plug-in. It is only a description: reading one never loads anything, and only VstEffect of a bare
/// path, or settings, try the library out (see ProbeVstEffect).
struct AudioEffect {
    EffectType type = EffectType::Undefined;
    WideString name = L"Ongedefinieerde Plug-insoort";
    WideString pluginPath;
    int displayOrder = 0;  // Its place among the plug-ins that a scan found.
    /// Of a VST effect: whether its library was found to work, and as an instrument.
    bool isUsable = false;
    bool isInstrument = false;

    const WideString& GetDisplayName() const { return name; }
    bool IsUsable() const { return type == EffectType::Vst && isUsable; }
    bool IsInstrument() const { return type == EffectType::Vst && isInstrument; }
    bool FileExists() const;
    /// A live instance of a usable VST effect; null for any other.
    std::unique_ptr<VstPluginHost> CreateHost() const;
    /// Of a VST effect: whether both are the same plug-in file, spelled alike. An effect of any other kind neither
    /// equals nor differs from anything.
    bool Equals(const AudioEffect& other) const;
    bool Differs(const AudioEffect& other) const { return type == EffectType::Vst && !Equals(other); }

    /// Under names that begin with the prefix.
    void SaveSettings(const WideString& prefix) const;
    static AudioEffect LoadSettings(const WideString& prefix);

    /// Its own record, without the type that says how to read it: an EffectHolder stores that.
    void WriteRecord(StructuredWriter& writer) const;
    void ReadRecord(const Element& record);
    /// The same in the earlier layout: the type, the name and, for a VST effect, the path.
    void ReadFlat(FlatRecordReader& reader);
};

/// The longest name or path that an effect keeps.
constexpr size_t MostEffectCharacters = 259;

/// Tries the library out in this process (see ProbeVstEffect); an instrument made this way never says it is one.
AudioEffect VstEffect(const WideString& pluginPath);
/// Loads nothing: usable when the file exists now, and never an instrument.
AudioEffect VstEffect(const WideString& pluginPath, const WideString& name);
/// Loads the library of a trusted plug-in folder into this process for a moment, and asks it its name (the file's
/// title when it gives none), whether it works and whether it is an instrument. A path elsewhere is not loaded, and
/// is not usable.
void ProbeVstEffect(AudioEffect& effect);
/// An empty effect of the type; any type it does not know is undefined.
AudioEffect CreateAudioEffect(EffectType type);

/// The effect that a setting names, and how it is stored: its type, then its own record.
class EffectHolder {
public:
    EffectHolder() = default;
    explicit EffectHolder(AudioEffect effect) : effect_(std::move(effect)) {}

    const AudioEffect& Get() const { return effect_; }
    bool IsInstrument() const { return effect_.IsInstrument(); }
    void Assign(const AudioEffect& effect) { effect_ = effect; }

    /// As the children of the writer's open element and of `record`. A record without a type keeps the held effect.
    void Write(StructuredWriter& writer) const;
    void Read(const Element& record);
    /// The earlier layout: the type, then the effect's own values. Nothing there keeps the held effect.
    void ReadFlat(FlatRecordReader& reader);

private:
    AudioEffect effect_;
};

/// Holds the effect of a path, tried out as VstEffect does.
EffectHolder MakeVstEffectHolder(const WideString& pluginPath);

/// The instruments that the last scan found.
using VstiList = std::vector<AudioEffect>;

VstiList LoadVstiList();
void SaveVstiList(const VstiList& list);
/// So that the next look at the instruments scans for them again.
void DeleteVstiList();

}  // namespace vesk
