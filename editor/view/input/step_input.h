#pragma once

#include <optional>
#include <set>
#include <vector>

#include "editor/view/input/input_caret.h"
#include "vesk/audio/midi_event.h"
#include "vesk/window/keys.h"

namespace varnelo {

/// Writes notes at a caret, from a MIDI or on-screen keyboard or with the arrow keys.
class StepInput {
public:
    /// The time of a played note counts so many units to a quarter.
    static constexpr int TimeUnitsPerQuarter = 960;

    explicit StepInput(ScoreEditorView& view) : view_(view) {}

    /// Keys that are held together become one chord when the last is released. It is written at the caret, or under
    /// that variant gives the one selected event its pitches. `milliseconds` is the same moment on any steady clock.
    void OnMidiNote(const MidiEvent& event, uint32_t milliseconds);
    /// Forgets the keys that are down and the time of the last note.
    void ResetMidiStepInput();

    void StartMidiStepInputCaret();
    void DestroyCaret() { caret_.reset(); }
    /// Null while there is none.
    const InputCaret* Caret() const { return caret_ ? &*caret_ : nullptr; }

    // For the view
    bool OnKeyDown(KeyCode key);
    void Refresh();

private:
    /// The keys since the moment that none was down.
    struct PlayedChord {
        std::set<int> pitches;
        std::set<int> held;
        int32_t start = 0;
    };

    void Press(const MidiEvent& event, uint32_t milliseconds);
    void Release(const MidiEvent& event);
    bool Repitch(const std::vector<int>& pitches);
    void WriteChord(const std::vector<int>& pitches, int32_t start, int32_t end);
    void Write(const std::vector<int>& pitches, int ticks);
    void WriteAtCaret(const std::vector<int>& pitches, int ticks);
    void WriteSplit(const std::vector<int>& pitches, int ticks, int upperStaff);
    void MoveCaretUp(int steps);
    void EnterToolValue();
    void DeleteBeforeCaret();

    ScoreEditorView& view_;
    std::optional<InputCaret> caret_;
    PlayedChord chord_;
    std::optional<uint32_t> lastOnsetMilliseconds_;
    /// When the last chord ended as it was written, in the time of played notes.
    std::optional<int32_t> lastEnd_;
};

}  // namespace varnelo
