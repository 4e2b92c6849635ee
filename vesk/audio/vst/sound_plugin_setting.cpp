#include "vesk/audio/sound_plugin_setting.h"

#include <algorithm>
#include <vector>

#include "vesk/audio/plugin_folders.h"
#include "vesk/audio/vst_scan.h"
#include "vesk/core/file.h"
#include "vesk/core/format.h"
#include "vesk/core/path.h"
#include "vesk/core/settings.h"

namespace vesk {
namespace {

enum class RecordId : uint16_t {
    Options = 0x1000,
    Path = 0x2000,
    Parameter = 0x2001,
    ProgramName = 0x2002,
    Program = 0x2003,
    Effect = 0x4000
};

/// What is known, from this and earlier runs, about how many instances of one plug-in can live at once. The entries
/// are kept newest first, and written as soon as they change, so that a crash that follows keeps them.
class PluginLimits {
public:
    explicit PluginLimits(const WideString& name) : name_(name.substr(0, MostNameCharacters)) {
        constexpr int MostEntries = 10'000;
        const int count = std::min(key_.ReadInt(CountValue), MostEntries);
        for (int index = 0; index < count; ++index) {
            entries_.push_back({key_.ReadString(Format(NameValue, index)), key_.ReadInt(Format(HistoryValue, index)),
                                key_.ReadInt(Format(LimitValue, index), Unknown)});
            if (entries_.back().name == name_ && !found_) found_ = static_cast<size_t>(index);
        }
    }

    /// Whether one more than `existing` may be made; nothing when that has to be tried.
    std::optional<bool> AllowsAnother(int existing) const {
        const Entry entry = found_ ? entries_[*found_] : Entry{name_};
        if (entry.realLimit != Unknown) return existing < entry.realLimit;
        return existing < entry.historyLimit ? std::optional(true) : std::nullopt;
    }

    /// A trial of one more than `existing`: success raises what is known to work, failure sets the limit.
    void RecordTrial(int existing, bool worked) {
        if (!found_) {
            entries_.insert(entries_.begin(), Entry{name_});
            found_ = 0;
        }
        Entry& entry = entries_[*found_];
        if (worked) {
            entry.historyLimit = std::max(entry.historyLimit, existing + 1);
            if (entry.realLimit != Unknown && entry.realLimit <= entry.historyLimit)
                entry.realLimit = entry.historyLimit;
        } else {
            entry.realLimit = existing;
            if (entry.historyLimit <= existing) entry.historyLimit = existing;
        }
        key_.WriteInt(CountValue, std::ssize(entries_));
        for (int index = 0; index < std::ssize(entries_); ++index) {
            const Entry& written = entries_[static_cast<size_t>(index)];
            key_.WriteString(Format(NameValue, index), written.name);
            key_.WriteInt(Format(HistoryValue, index), written.historyLimit);
            key_.WriteInt(Format(LimitValue, index), written.realLimit);
        }
    }

private:
    static constexpr int Unknown = INT32_MAX;
    static constexpr size_t MostNameCharacters = 259;
    static constexpr wchar_t CountValue[] = L"Plugin Number";
    static constexpr wchar_t NameValue[] = L"PluginFile %d";
    static constexpr wchar_t HistoryValue[] = L"PluginHistoryLimit %d";
    static constexpr wchar_t LimitValue[] = L"PluginRealLimit %d";

    struct Entry {
        WideString name;
        /// How many instances at once are known to work.
        int historyLimit = 0;
        /// How many instances at once made creating another fail.
        int realLimit = Unknown;
    };

    SettingsKey key_ = SettingsKey::User(L"VST Limits");
    WideString name_;
    std::vector<Entry> entries_;
    std::optional<size_t> found_;
};

/// The instances of all settings.
std::vector<std::weak_ptr<VstPluginHost>>& PluginInstanceCache() {
    static std::vector<std::weak_ptr<VstPluginHost>> hosts;
    std::erase_if(hosts, [](const auto& host) { return host.expired(); });
    return hosts;
}

bool CanCreateInstance(const AudioEffect& effect, TaskContext& task) {
    // Only a VST library can be tried in a child process.
    if (effect.type != EffectType::Vst) return effect.IsUsable();
    const auto isSame = [&effect](const auto& host) { return host.lock()->GetHolder().Get().Equals(effect); };
    const auto existing = static_cast<int>(std::ranges::count_if(PluginInstanceCache(), isSame));
    PluginLimits limits(effect.name);
    if (const std::optional<bool> known = limits.AllowsAnother(existing)) return *known;
    const TaskResult trial = ValidatePluginInChild(existing + 1, effect.pluginPath, task);
    if (trial != TaskResult::Cancelled) limits.RecordTrial(existing, trial == TaskResult::Done);
    return trial == TaskResult::Done;
}

/// Limits are kept by name, so the name must be the scan's and not a score's.
AudioEffect KnownEffect(const WideString& pluginPath) {
    // Named after its file: a score's path is never loaded to be asked its name.
    const AudioEffect unlisted = VstEffect(pluginPath, GetFileTitle(pluginPath));
    for (const AudioEffect& listed : LoadVstiList()) {
        if (listed.Equals(unlisted)) return listed;
    }
    return unlisted;
}

}  // namespace

VstPluginHost* SoundPluginSetting::LookupCachedPlugin() const {
    // A library that has since been removed is not played, even while its instance lives on.
    return host_ && host_->IsUsable() && holder_.Get().FileExists() ? host_.get() : nullptr;
}

bool SoundPluginSetting::SetEffect(const AudioEffect& effect, TaskContext& task) {
    if (holder_.Get().Equals(effect) && LookupCachedPlugin()) return true;
    host_.reset();
    holder_.Assign(effect);
    // Trust comes first: even asking whether a file exists may contact a stranger's server.
    if (!IsTrustedPluginPath(effect.pluginPath) || !effect.FileExists() || !CanCreateInstance(effect, task))
        return false;
    host_ = std::make_shared<VstPluginHost>(effect.pluginPath);
    PluginInstanceCache().push_back(host_);
    return host_->IsUsable();
}

void SoundPluginSetting::ReadRecord(const Element& record) {
    storedType_ = 0;
    storedPath_.clear();
    unknown_.clear();
    for (const Element& child : record) {
        switch (child.Id<RecordId>()) {
            case RecordId::Options:  // Read below, as every transform reads its options.
                break;
            case RecordId::Path:
                storedPath_ = child.ReadString().value_or(WideString()).substr(0, MostEffectCharacters);
                storedType_ = static_cast<int32_t>(EffectType::Vst);
                break;
            // The plug-in's own settings, for its host to read once it exists.
            case RecordId::Parameter:
            case RecordId::ProgramName:
            case RecordId::Program:
                break;
            case RecordId::Effect: {
                EffectHolder stored;
                stored.Read(child);
                storedType_ = static_cast<int32_t>(stored.Get().type);
                if (stored.Get().type == EffectType::Vst) storedPath_ = stored.Get().pluginPath;
                break;
            }
            default:
                unknown_.push_back({child.Id(), child.Type(), child.ReadBlob().value_or(ByteBuffer())});
                break;
        }
    }
    SoundTransform::Read(record);
    // Trust comes first, as in SetEffect: asking whether a file exists may contact a stranger's server.
    const bool there = IsTrustedPluginPath(storedPath_) && vesk::FileExists(storedPath_);
    if (storedType_ == static_cast<int32_t>(EffectType::Vst) && !there) storedType_ = 0;
}

bool SoundPluginSetting::Restore(const WideString& pluginPath, ByteSpan state, TaskContext& task) {
    MemoryReader bytes(state);
    const StructuredReader reader(bytes, ContainerKind::Score);
    const bool isFlat = reader.Ok() && VstPluginHost::IsFlatRecord(reader.Root());
    if (reader.Ok() && !isFlat) {
        ReadRecord(reader.Root());
        if (storedType_ != static_cast<int32_t>(EffectType::Vst)) {
            host_.reset();
            return false;
        }
    }
    if (!SetEffect(KnownEffect(reader.Ok() && !isFlat ? storedPath_ : pluginPath), task)) return false;
    if (isFlat) {
        FlatRecordReader flat(reader.Root());
        host_->ReadFlat(flat);
    } else if (reader.Ok()) {
        host_->Read(reader.Root());
    }
    return host_->IsUsable();
}

std::optional<ByteBuffer> SoundPluginSetting::SaveState() const {
    if (!LookupCachedPlugin()) return std::nullopt;
    MemorySink bytes;
    StructuredWriter writer(bytes, ContainerKind::Score, ScoreFormatVersion);
    host_->Write(writer);
    // A plug-in that crashed while it was asked has given only part of its settings.
    return writer.Close() && host_->IsUsable() ? std::optional(bytes.Take()) : std::nullopt;
}

}  // namespace vesk
