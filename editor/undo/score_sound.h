#pragma once

#include <vector>

#include "score/model/namespace.h"

namespace varnelo {

class ChordSymbol;
class Event;
class Score;
class ScoreEditor;
class Staff;

/// What editing asks of the sound: stop it, let a note be heard, and set up instrument plug-ins. As it stands it is
/// silent.
class ScoreSound {
public:
    virtual ~ScoreSound() = default;

    virtual bool IsPlaying() const { return false; }
    virtual void StopPlayback() {}
    virtual void PreviewEvent(const Event&) {}
    /// The pitch is a MIDI note number.
    virtual void PreviewCaretPitch(const Staff&, int /*pitch*/) {}
    virtual void PreviewChordSymbol(const ChordSymbol&) {}
    virtual bool IsMetronomeRunning() const { return false; }
    /// The tempo at which the user is playing notes in.
    virtual void FollowInputTempo(double /*beatsPerMinute*/) {}

    // Instrument plug-ins

    /// Offers the audio options when there are none. Answers whether there may be some now.
    virtual bool EnsureInstrumentPlugins() { return false; }
    /// Scans for plug-ins, stores the list and lets the user set one up for these staves. Answers whether it completed.
    virtual bool OpenVstInstrumentWindow(ScoreEditor&, const std::vector<Staff*>&) { return false; }
    virtual void CloseVstInstrumentWindows(const Score&) {}
    virtual void StoreVstScanSize() {}
};

}  // namespace varnelo
