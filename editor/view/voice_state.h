#pragma once

#include <array>
#include <optional>

#include "score/model/score.h"

namespace varnelo {

/// Which voices a view shows, edits and plays.
struct VoiceState {
    int CurrentVoice() const { return dragVoice.value_or(currentVoice); }
    /// Whether the voice is shown.
    bool VoiceFlag(int voice) const {
        return !voiceFlagsSuspended && voice >= 0 && voice < VoiceCount && voiceFlags[voice];
    }
    /// A note can be picked whenever it shows, so the first pass of a hit test sees the current voice alone.
    bool IsVoiceShown(int voice) const { return VoiceFlag(voice) && (!hoverPrefersVoice || voice == CurrentVoice()); }
    /// Whether its objects can be picked.
    bool IsVoiceActive(int voice) const { return IsVoiceShown(voice) && dragVoice.value_or(voice) == voice; }

    /// The one that notes are entered in.
    int currentVoice = 0;
    /// That of the object that is being dragged.
    std::optional<int> dragVoice;
    /// The voices shown; a hidden one still plays, only a muted one is silent.
    std::array<bool, VoiceCount> voiceFlags{true, true, true, true};
    std::array<bool, VoiceCount> muted{};
    /// Only chord symbols and texts are shown.
    bool voiceFlagsSuspended = false;
    /// Set during the first pass of a hit test.
    bool hoverPrefersVoice = false;
};

}  // namespace varnelo
