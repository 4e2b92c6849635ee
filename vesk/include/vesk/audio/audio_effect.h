#pragma once

#include <cstdint>
#include <vector>

#include "vesk/audio/flat_record.h"
#include "vesk/core/strings.h"
#include "vesk/core/structured_container.h"

namespace vesk {

enum class EffectType : int32_t {
    Undefined = 0,
    Vst = 1,
    /// Found in stored settings and kept, but never playable.
    Foreign = 2,
};

/// Names a sound plug-in. It is only a description: making or reading one never loads anything.
struct AudioEffect {
    EffectType type = EffectType::Undefined;
    WideString name = L"Ongedefinieerde Plug-insoort";
    WideString pluginPath;
    int displayOrder = 0;  // Its place among the plug-ins that a scan found.

    bool FileExists() const;
    /// Whether both are the same plug-in file, spelled alike.
    bool Equals(const AudioEffect& other) const;

    /// Under names that begin with the prefix.
    void SaveSettings(const WideString& prefix) const;
    static AudioEffect LoadSettings(const WideString& prefix);

    /// Its own record, without the type that says how to read it: an EffectHolder stores that.
    void WriteRecord(StructuredWriter& writer) const;
    void ReadRecord(const Element& record);
    /// The same in the earlier layout: the type, the name and, for a VST effect, the path.
    void ReadFlat(FlatRecordReader& reader);
};

/// Without a name it is called after its file.
AudioEffect VstEffect(const WideString& pluginPath, const WideString& name = {});
/// An empty effect of the type; any type it does not know is undefined.
AudioEffect CreateAudioEffect(EffectType type);

/// The effect that a setting names, and how it is stored: its type, then its own record.
class EffectHolder {
public:
    EffectHolder() = default;
    explicit EffectHolder(AudioEffect effect) : effect_(std::move(effect)) {}

    const AudioEffect& Get() const { return effect_; }
    void Assign(const AudioEffect& effect) { effect_ = effect; }

    /// As the children of the writer's open element and of `record`. A record without a type keeps the held effect.
    void Write(StructuredWriter& writer) const;
    void Read(const Element& record);
    /// The earlier layout: the type, then the effect's own values. Nothing there keeps the held effect.
    void ReadFlat(FlatRecordReader& reader);

private:
    AudioEffect effect_;
};

/// The instruments that the last scan found.
using VstiList = std::vector<AudioEffect>;

VstiList LoadVstiList();
void SaveVstiList(const VstiList& list);
/// So that the next look at the instruments scans for them again.
void DeleteVstiList();

}  // namespace vesk
