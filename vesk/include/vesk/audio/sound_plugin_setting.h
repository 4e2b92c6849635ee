#pragma once

#include <memory>
#include <vector>

#include "vesk/audio/audio_effect.h"
#include "vesk/audio/vst_plugin_host.h"
#include "vesk/core/task_context.h"

namespace vesk {

/// The plug-in chosen for one staff, with its own live instance. Use all settings on one thread.
///
/// An instance is made only of a library in the user's plug-in folders, and only when that many instances of it are
/// known to work or have just worked in a child process. Otherwise the setting keeps the choice without an instance,
/// and the staff plays through MIDI.
class SoundPluginSetting final : public SoundTransform {
public:
    /// An element of a stored record that the setting does not know, as it was read.
    struct UnknownElement {
        uint16_t id;
        ElementType type;
        ByteBuffer payload;
    };

    /// It makes no sound of its own: the plug-in plays.
    SoundStreamRef Apply(const SoundStreamRef& /*input*/) override { return GetSilentStream(); }
    std::unique_ptr<SoundTransform> Clone() const override { return nullptr; }

    const EffectHolder& GetHolder() const { return holder_; }
    /// 1 when the record read names a VST plug-in, else 0.
    int32_t GetStoredType() const { return storedType_; }
    const std::vector<UnknownElement>& GetUnknownElements() const { return unknown_; }
    /// Null without a working instance, or when its library is no longer there. Valid until the effect is changed.
    VstPluginHost* LookupCachedPlugin() const;

    /// True when it ends with a live instance. One of that effect that is live already stays as it is.
    bool SetEffect(const AudioEffect& effect, TaskContext& task);
    /// The plug-in of a score's record (see ReadRecord), or, for a record in the earlier layout, of the path given,
    /// with the settings stored there. Its library is loaded only through SetEffect.
    bool Restore(const WideString& pluginPath, ByteSpan state, TaskContext& task);
    /// Takes what a stored record says without loading anything: the options, the plug-in's path from the path
    /// element or from a stored effect (which also says whether it is a VST one), and every element it does not know,
    /// in order. A path that is no longer there names none.
    void ReadRecord(const Element& record);
    /// A container whose top-level elements are the plug-in's record. Nothing without a live instance: keep the state
    /// that was stored.
    std::optional<ByteBuffer> SaveState() const;

private:
    EffectHolder holder_;
    int32_t storedType_ = 0;
    WideString storedPath_;
    std::vector<UnknownElement> unknown_;
    std::shared_ptr<VstPluginHost> host_;
};

}  // namespace vesk
