#include "vesk/audio/loop_preview.h"

namespace vesk {

bool StartLoopPreview(LoopPreviewState& state, const SoundStreamRef& stream, int32_t centre, int32_t length) {
    state.looping = true;
    state.window = MakeLoopWindow(stream, centre, length);
    state.stream = state.window;
    if (state.window && state.player.Play(state.stream)) return true;
    state.looping = false;
    state.window.reset();
    return false;
}

bool IsLoopPreviewPlaying(LoopPreviewState& state) {
    if (state.player.IsStopped()) {
        state.looping = false;
        state.window.reset();
    }
    return state.looping;
}

void MoveLoopPreview(LoopPreviewState& state, int32_t centre) {
    if (!IsLoopPreviewPlaying(state)) return;
    state.player.Pause();
    state.window->SetCentre(centre);
    state.player.RewindQueuedAudio();
    state.player.Resume();
}

}  // namespace vesk
