/*
 * Opens the transcription window on request and keeps one object for it, reused for as long as its
 * window exists. Two callbacks lead back to the main score window: one imports a MIDI file, the
 * other silences the score.
 */
#include "app/transcription/transcriber_service.h"

#include "app/frame/job.h"
#include "app/frame/main_score_window.h"
#include "app/transcription/transcription_window.h"
#include "vesk/audio/sound_cache.h"

namespace varnelo {

TranscriberService::TranscriberService() = default;

TranscriberService::~TranscriberService() = default;

void TranscriberService::OpenTranscriber(MainScoreWindow& window, const WideString& path) {
    if (window_ && window_->Exists()) {
        static_cast<void>(window_->Open(window.Handle(), path));
        return;
    }
    // Both callbacks hold the main window by reference, so it must outlive this object.
    window_ = std::make_unique<TranscriptionWindow>(TranscriptionHost{
        // The score takes the transcription window's place; opening the transcriber again shows it once more.
        .importAsScore =
            [this, &window](const WideString& midiPath) {
                // Hiding leaves the window in existence, so the next OpenTranscriber takes the
                // reuse branch above.
                if (window_ && window_->Exists() && IsWindowVisible(window_->Handle())) {
                    ShowWindow(window_->Handle(), SW_HIDE);
                }
                window.Documents().OpenFileByType(midiPath);
            },
        .stopScorePlayback = [&window] { window.Sound().StopPlayback(); }});
    if (!window_->Open(window.Handle(), path)) return;
    // The recordings the window loads are decoded through the sample cache.
    if (GetSoundCacheFolder().empty()) CreateSoundCacheFolder();
}

void TranscriberService::StopPlayback() {
    if (window_ && window_->Exists()) window_->StopPlayback();
}

// GetActiveWindow sees only the calling thread's windows, so this is false while another program
// is in front.
bool TranscriberService::IsInFront() const {
    const TranscriptionWindow* const window = OpenWindow();
    return window && GetActiveWindow() == window->Handle();
}

}  // namespace varnelo
