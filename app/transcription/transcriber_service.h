#pragma once

#include <memory>

#include "app/services/optional_services.h"

namespace varnelo {

class TranscriptionWindow;

/// Keeps at most one transcription window, a modeless window of the main window.
class TranscriberService final : public Transcriber {
public:
    TranscriberService();
    ~TranscriberService() override;

    void OpenTranscriber(MainScoreWindow& window, const WideString& path) override;

private:
    std::unique_ptr<TranscriptionWindow> window_;
    bool cacheFolderMade_ = false;
};

}  // namespace varnelo
