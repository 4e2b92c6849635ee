#include "app/transcription/transcriber_service.h"

#include "app/frame/job.h"
#include "app/frame/main_score_window.h"
#include "app/transcription/transcription_window.h"
#include "vesk/core/data_folders.h"
#include "vesk/core/folder.h"
#include "vesk/core/path.h"

namespace varnelo {

TranscriberService::TranscriberService() = default;

TranscriberService::~TranscriberService() = default;

void TranscriberService::OpenTranscriber(MainScoreWindow& window, const WideString& path) {
    if (window_ && window_->Exists()) {
        static_cast<void>(window_->Open(window.Handle(), path));
        return;
    }
    window_ = std::make_unique<TranscriptionWindow>(TranscriptionHost{
        // The score takes the transcription window's place; opening the transcriber again shows it once more.
        .importAsScore =
            [this, &window](const WideString& midiPath) {
                if (window_ && window_->Exists() && IsWindowVisible(window_->Handle())) {
                    ShowWindow(window_->Handle(), SW_HIDE);
                }
                window.Documents().OpenFileByType(midiPath);
            },
        .stopScorePlayback = [&window] { window.Sound().StopPlayback(); }});
    if (!window_->Open(window.Handle(), path)) return;
    if (!std::exchange(cacheFolderMade_, true)) {
        static_cast<void>(CreateFolderPath(JoinPath(CreateUserDataFolder(), L"soundcache")));
    }
}

void TranscriberService::StopPlayback() {
    if (window_ && window_->Exists()) window_->StopPlayback();
}

bool TranscriberService::IsInFront() const {
    const TranscriptionWindow* const window = OpenWindow();
    return window && GetActiveWindow() == window->Handle();
}

}  // namespace varnelo
