#pragma once

#include <memory>

#include "app/playback/instrument_rack.h"
#include "vesk/audioui/vsti_display_window.h"

namespace varnelo {

class MainScoreWindow;
class ScoreEditor;
class SecondaryWindows;

/// The plug-in libraries below every folder of the instrument folder list; a folder that does not exist counts none.
int CountVstPlugins();

/// The window in which the VST instrument of some staves is chosen and set up. What the user does there goes into the
/// score as undoable steps.
class InstrumentWindow {
public:
    InstrumentWindow(MainScoreWindow& window, SecondaryWindows& windows, InstrumentRack& rack);

    /// Offers the audio options when the plug-in folders hold no library. Answers whether they may now.
    bool EnsureInstrumentPlugins();
    static void StoreVstScanSize();

    /// False when the scan for plug-ins was cancelled.
    bool Open(ScoreEditor& editor, std::vector<Staff*> staves);
    bool IsOpen() const { return display_.Exists(); }
    bool IsOpenFor(const Score& score) const;
    void Close();
    /// Call after every edit, before the rack is pruned: the staves may have gone or got another instrument.
    void FollowScore();

private:
    void Choose(const AudioEffect& effect);
    void StoreSettings();
    void ShowInstrument();
    bool StavesExist() const;

    MainScoreWindow& window_;
    SecondaryWindows& windows_;
    InstrumentRack& rack_;
    ScoreEditor* editor_ = nullptr;
    std::vector<Staff*> staves_;
    /// What the staves had when the window last looked or wrote.
    StaffPlayback shown_;
    /// The settings of the instrument as they were then, to tell whether the user changed any.
    StaffPlayback captured_;
    VstiDisplayWindow display_;
    /// Stands for the score in the window's messages.
    LPARAM callerValue_ = 0;
    ScopedHandlers displayHandlers_;
};

}  // namespace varnelo
