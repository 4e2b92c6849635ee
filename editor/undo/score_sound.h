#pragma once

#include <vector>

#include "score/model/namespace.h"

namespace varnelo {

class ChordSymbol;
class Event;
class Score;
class ScoreEditor;
class Staff;

/// What editing asks of the sound: stop it, let a note be heard, and set up instrument plug-ins.
class ScoreSound {
public:
    virtual ~ScoreSound() = default;

    virtual bool IsPlaying() const = 0;
    virtual void StopPlayback() = 0;
    virtual void PreviewEvent(const Event&) = 0;
    /// The pitch is a MIDI note number.
    virtual void PreviewCaretPitch(const Staff&, int pitch) = 0;
    virtual void PreviewChordSymbol(const ChordSymbol&) = 0;
    virtual bool IsMetronomeRunning() const = 0;
    /// The tempo at which the user is playing notes in.
    virtual void FollowInputTempo(double beatsPerMinute) = 0;

    // Instrument plug-ins

    /// Offers the audio options when there are none. Answers whether there may be some now.
    virtual bool EnsureInstrumentPlugins() = 0;
    /// Scans for plug-ins, stores the list and lets the user set one up for these staves. Answers whether it completed.
    virtual bool OpenVstInstrumentWindow(ScoreEditor&, const std::vector<Staff*>&) = 0;
    virtual void CloseVstInstrumentWindows(const Score&) = 0;
};

}  // namespace varnelo
