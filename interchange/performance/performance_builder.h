#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "score/model/score.h"
#include "vesk/audio/midi_sequence.h"
#include "vesk/core/task_context.h"

namespace varnelo {

/// The written notes that one note-on or note-off plays: several for a chain of ties.
struct PlayedNotes {
    enum class Kind { NoteOn, NoteOff };

    Kind kind = Kind::NoteOn;
    std::vector<Note*> notes;
};

/// The tag of a note event is the position of its entry here, counted from 1. Valid until the score is edited.
using NoteLinkTable = std::vector<PlayedNotes>;

/// Null for a tag that names no entry.
const PlayedNotes* FindPlayedNotes(const NoteLinkTable& table, int32_t tag);

/// What is played, and how fast. The defaults are the whole score as written.
struct PerformanceOptions {
    static constexpr int AllStaves = -1;

    /// Null for the first and the last of the score. A reversed range is swapped.
    const Measure* firstMeasure = nullptr;
    const Measure* lastMeasure = nullptr;
    /// The index of the only staff that sounds.
    int staffFilter = AllStaves;
    /// Performance ticks into the first measure at which playing starts.
    int startOffset = 0;
    /// Performance ticks into the last measure after which no event starts.
    std::optional<int> endOffset;
    std::array<bool, VoiceCount> voiceMuted{};
    /// Follows repeats, endings and jumps.
    bool playRepeats = true;
    int tempoPercent = 100;
    /// Ends every track with a silent note, so that it lasts as long as the music does.
    bool padEnd = false;
};

/// Turns a score into timed MIDI. Set the options, then call `Build`.
class PerformanceBuilder : public PerformanceOptions {
public:
    PerformanceBuilder(MidiSequence& sequence, const Score& score, NoteLinkTable& noteLinks)
        : sequence_(sequence), score_(score), noteLinks_(noteLinks) {}

    void StartAtEvent(const Event& event);
    bool HasRepeatsOrJumps() const;
    /// Only a repeat bar line counts: a jump alone does not.
    bool HasRepeats() const;

    /// Replaces the sequence's tracks and maps, and the table. Track k belongs to the k-th staff that is `played`.
    /// Failed means that there is nothing to hear.
    [[nodiscard]] TaskResult Build(TaskContext& task);

private:
    MidiSequence& sequence_;
    const Score& score_;
    NoteLinkTable& noteLinks_;
};

}  // namespace varnelo
