#pragma once

#include <memory>

#include "app/services/optional_services.h"
#include "app/transcription/transcription_window.h"

namespace varnelo {

/// Keeps at most one transcription window, a modeless window of the main window.
class TranscriberService final : public Transcriber {
public:
    TranscriberService();
    ~TranscriberService() override;

    void OpenTranscriber(MainScoreWindow& window, const WideString& path) override;
    void StopPlayback() override;
    bool IsInFront() const override;

    /// Null while there is none.
    TranscriptionWindow* OpenWindow() const { return window_ && window_->Exists() ? window_.get() : nullptr; }

private:
    std::unique_ptr<TranscriptionWindow> window_;
};

}  // namespace varnelo
