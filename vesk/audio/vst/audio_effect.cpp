#include "vesk/audio/audio_effect.h"

#include <algorithm>
#include <optional>

#include "vesk/audio/plugin_folders.h"
#include "vesk/audio/vst_plugin_host.h"
#include "vesk/core/file.h"
#include "vesk/core/format.h"
#include "vesk/core/path.h"
#include "vesk/core/settings.h"

namespace vesk {
namespace {

enum class EffectId : uint16_t { Path = 0x2000, Body = 0x4000, Type = 0x4001, Name = 0x4002 };

constexpr wchar_t CountValue[] = L"VSTs Counts";
constexpr wchar_t NameValue[] = L"VSTName %d";
constexpr wchar_t PathValue[] = L"VSTPath %d";
constexpr int MostInstruments = 10'000;

WideString Bounded(WideString text) {
    if (text.size() > MostEffectCharacters) text.resize(MostEffectCharacters);
    return text;
}

EffectType KnownType(int code) {
    const auto type = static_cast<EffectType>(code);
    return type == EffectType::Vst || type == EffectType::Foreign ? type : EffectType::Undefined;
}

void WriteCommonRecord(StructuredWriter& writer, const AudioEffect& effect) {
    writer.WriteInt(EffectId::Type, effect.type);
    writer.WriteWideString(EffectId::Name, effect.name);
}

void ReadCommonRecord(const Element& body, AudioEffect& effect) {
    for (const Element& child : body) {
        if (child.Is(EffectId::Type)) effect.type = KnownType(child.ReadInt().value_or(0));
        if (child.Is(EffectId::Name)) effect.name = Bounded(child.ReadString().value_or(effect.name));
    }
}

}  // namespace

/// What a stored VST effect can say without its library being loaded.
void NoteWhetherThere(AudioEffect& effect) {
    effect.isUsable = effect.type == EffectType::Vst && vesk::FileExists(effect.pluginPath);
    effect.isInstrument = false;
}

AudioEffect VstEffect(const WideString& pluginPath) {
    AudioEffect effect{EffectType::Vst, {}, Bounded(pluginPath)};
    ProbeVstEffect(effect);
    effect.isInstrument = false;
    return effect;
}

AudioEffect VstEffect(const WideString& pluginPath, const WideString& name) {
    AudioEffect effect{EffectType::Vst, Bounded(name), Bounded(pluginPath)};
    effect.isUsable = vesk::FileExists(effect.pluginPath);
    return effect;
}

// A library outside the user's plug-in folders may have come with a download: it is never loaded to be asked.
void ProbeVstEffect(AudioEffect& effect) {
    effect.isUsable = false;
    effect.isInstrument = false;
    if (IsTrustedPluginPath(effect.pluginPath) && vesk::FileExists(effect.pluginPath)) {
        VstPluginHost host(effect.pluginPath);
        effect.name = Bounded(host.GetEffectName());
        effect.isUsable = host.IsUsable() && vesk::FileExists(effect.pluginPath);
        effect.isInstrument = host.IsUsable() && host.IsInstrument();
    }
    if (effect.name.empty()) effect.name = Bounded(GetFileTitle(effect.pluginPath));
}

EffectHolder MakeVstEffectHolder(const WideString& pluginPath) {
    return EffectHolder(VstEffect(pluginPath));
}

std::unique_ptr<VstPluginHost> AudioEffect::CreateHost() const {
    return IsUsable() ? std::make_unique<VstPluginHost>(pluginPath) : nullptr;
}

bool AudioEffect::FileExists() const {
    return type == EffectType::Vst && vesk::FileExists(pluginPath);
}

bool AudioEffect::Equals(const AudioEffect& other) const {
    return type == EffectType::Vst && other.type == EffectType::Vst && pluginPath == other.pluginPath;
}

void AudioEffect::SaveSettings(const WideString& prefix) const {
    WriteSettingInt(sections::Settings, prefix + L"PluginType", static_cast<int>(type));
    if (type == EffectType::Vst) WriteSettingString(sections::Settings, prefix + L"Path", pluginPath);
}

AudioEffect AudioEffect::LoadSettings(const WideString& prefix) {
    const EffectType stored = KnownType(ReadSettingInt(sections::Settings, prefix + L"PluginType", 0));
    if (stored != EffectType::Vst) return {stored};
    AudioEffect effect{EffectType::Vst, {}, Bounded(ReadSettingString(sections::Settings, prefix + L"Path"))};
    ProbeVstEffect(effect);
    return effect;
}

AudioEffect CreateAudioEffect(EffectType type) {
    return type == EffectType::Vst ? AudioEffect{EffectType::Vst, {}} : AudioEffect();
}

/// That of a VST effect holds the common record in a container of its own, beside the path.
void AudioEffect::WriteRecord(StructuredWriter& writer) const {
    if (type != EffectType::Vst) return WriteCommonRecord(writer, *this);
    {
        const auto common = writer.Nest(EffectId::Body);
        WriteCommonRecord(writer, *this);
    }
    writer.WriteWideString(EffectId::Path, pluginPath);
}

void AudioEffect::ReadRecord(const Element& record) {
    if (type != EffectType::Vst) return ReadCommonRecord(record, *this);
    for (const Element& child : record) {
        if (child.Is(EffectId::Path)) pluginPath = Bounded(child.ReadString().value_or(WideString()));
        if (child.Is(EffectId::Body)) ReadCommonRecord(child, *this);
    }
    NoteWhetherThere(*this);
}

// Reading a stored effect never loads its library: whether it works is found out where it is played, and only there.
void AudioEffect::ReadFlat(FlatRecordReader& reader) {
    const bool isVst = type == EffectType::Vst;
    if (const std::optional<int32_t> code = reader.ReadInt()) type = KnownType(*code);
    if (std::optional<WideString> text = reader.ReadString()) name = Bounded(std::move(*text));
    if (std::optional<WideString> path = isVst ? reader.ReadString() : std::nullopt) pluginPath = Bounded(*path);
    if (isVst) NoteWhetherThere(*this);
}

void EffectHolder::Write(StructuredWriter& writer) const {
    writer.WriteInt(EffectId::Type, effect_.type);
    const auto record = writer.Nest(EffectId::Body);
    effect_.WriteRecord(writer);
}

void EffectHolder::Read(const Element& record) {
    std::optional<AudioEffect> effect;
    for (const Element& child : record) {
        if (child.Is(EffectId::Type)) effect = CreateAudioEffect(KnownType(child.ReadInt().value_or(0)));
        if (child.Is(EffectId::Body) && effect) effect->ReadRecord(child);
    }
    if (effect) effect_ = std::move(*effect);
}

void EffectHolder::ReadFlat(FlatRecordReader& reader) {
    const std::optional<int32_t> code = reader.ReadInt();
    if (!code) return;
    AudioEffect effect = CreateAudioEffect(KnownType(*code));
    effect.ReadFlat(reader);
    effect_ = std::move(effect);
}

VstiList LoadVstiList() {
    const SettingsKey key = SettingsKey::User(sections::VstiPlugins);
    VstiList list;
    // A position that holds nothing gives an entry without a file, which cannot be played.
    for (int index = 0, count = std::min(key.ReadInt(CountValue), MostInstruments); index < count; ++index) {
        list.push_back(VstEffect(key.ReadString(Format(PathValue, index)), key.ReadString(Format(NameValue, index))));
    }
    return list;
}

void SaveVstiList(const VstiList& list) {
    DeleteVstiList();
    const SettingsKey key = SettingsKey::User(sections::VstiPlugins);
    // Every entry keeps its position; only instruments are written there.
    int position = 0;
    for (const AudioEffect& effect : list) {
        if (effect.type == EffectType::Vst) {
            key.WriteString(Format(NameValue, position), effect.name);
            key.WriteString(Format(PathValue, position), effect.pluginPath);
        }
        ++position;
    }
    key.WriteInt(CountValue, position);
}

void DeleteVstiList() {
    SettingsKey::User(sections::VstiPlugins).DeleteTree();
}

}  // namespace vesk
