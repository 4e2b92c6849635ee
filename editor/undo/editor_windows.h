#pragma once

#include <windows.h>

namespace varnelo {

enum class OptionsPage { General = 0, Audio = 1, MidiInput = 2, Metronome = 3 };

/// The windows of the program that the editor opens: the options and the score setup.
class EditorWindows {
public:
    virtual ~EditorWindows() = default;

    /// Answers whether the user confirmed them.
    virtual bool OpenOptions(OptionsPage) = 0;
    /// Opens the sheet or brings it forward.
    virtual void ShowScoreSetup() = 0;
    /// Runs the sheet modally over another window, with its corner at a screen point.
    virtual void OpenScoreSetupAt(HWND owner, POINT corner) = 0;
    /// The page of the sheet that is in front, when it is open, shows the score as it is now. For a change that the
    /// sheet did not make itself: what it offers for one staff differs from what it offers for several.
    virtual void RefreshScoreSetup() = 0;
};

}  // namespace varnelo
