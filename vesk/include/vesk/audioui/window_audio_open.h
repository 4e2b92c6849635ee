#pragma once

#include <windows.h>

#include "vesk/audio/audio_open.h"

namespace vesk {

/// Opens audio on behalf of a window: the format of a headerless file is asked in the format dialog, a decoding step
/// runs under a progress window with its title, and the one message is an error box.
class WindowAudioOpenContext final : public AudioOpenContext {
public:
    WindowAudioOpenContext(bool* mayInteract, HWND owner) : AudioOpenContext(mayInteract, owner) {}

    bool AskFormat(AudioFormatSettings& settings, std::wstring_view section) override;
    TaskResult RunTask(std::wstring_view title, const std::function<TaskResult(TaskContext&)>& work) override;
};

}  // namespace vesk
