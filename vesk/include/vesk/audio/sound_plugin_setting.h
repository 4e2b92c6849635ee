#pragma once

#include <memory>

#include "vesk/audio/audio_effect.h"
#include "vesk/audio/vst_plugin_host.h"
#include "vesk/core/task_context.h"

namespace vesk {

/// The plug-in chosen for one staff, with its own live instance. Use all settings on one thread.
///
/// An instance is made only of a library in the user's plug-in folders, and only when that many instances of it are
/// known to work or have just worked in a child process. Otherwise the setting keeps the choice without an instance,
/// and the staff plays through MIDI.
class SoundPluginSetting {
public:
    const EffectHolder& GetHolder() const { return holder_; }
    /// Null without a working instance, or when its library is no longer there. Valid until the effect is changed.
    VstPluginHost* LookupCachedPlugin() const;

    /// True when it ends with a live instance. One of that effect that is live already stays as it is.
    bool SetEffect(const AudioEffect& effect, TaskContext& task);
    /// SetEffect for a path from a score, followed by the settings that SaveState gave, if there are any.
    bool Restore(const WideString& pluginPath, ByteSpan state, TaskContext& task);
    /// A container whose top-level elements are the plug-in's record. Nothing without a live instance: keep the state
    /// that was stored.
    std::optional<ByteBuffer> SaveState() const;

private:
    EffectHolder holder_;
    std::shared_ptr<VstPluginHost> host_;
};

}  // namespace vesk
