/*
 * Passes a render on to the connected sound job; with none connected, it reports an error on the
 * task and answers Failed.
 */
#include "app/frame/sound_relay.h"

namespace varnelo {

TaskResult SoundRelay::RenderAudio(const Score& score, const MidiSequence& performance, const WideString& path,
                                   TaskContext& task, double share) {
    if (sound_) return sound_->RenderAudio(score, performance, path, task, share);
    task.ReportError(L"Kan audiobestand niet converteren/bewaren.");
    return TaskResult::Failed;
}

}  // namespace varnelo
