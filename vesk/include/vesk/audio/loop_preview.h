#pragma once

#include <memory>

#include "vesk/audio/loops.h"
#include "vesk/audio/sound_player.h"

namespace vesk {

/// A short stretch of a stream that a player repeats while the user scrubs through it.
struct LoopPreviewState {
    explicit LoopPreviewState(LSoundPlayer& soundPlayer) : player(soundPlayer) {}

    LSoundPlayer& player;
    SoundStreamRef stream;
    bool looping = false;
    /// Of the stream, while it plays.
    std::shared_ptr<LoopWindowStream> window;
};

/// Positions are frames of the stream. False when there is no room for the window or the player cannot play it.
bool StartLoopPreview(LoopPreviewState& state, const SoundStreamRef& stream, int32_t centre, int32_t length);
/// Forgets the window once the player has stopped.
bool IsLoopPreviewPlaying(LoopPreviewState& state);
/// What is queued but not yet heard is taken back, so the new place is heard at once.
void MoveLoopPreview(LoopPreviewState& state, int32_t centre);

}  // namespace vesk
