// The verbs that open a score: convert and notes.
#include <cstdio>

#include "interchange/performance/note_keys.h"
#include "score/model/traversal.h"
#include "tools/scoretool/score_formats.h"
#include "tools/scoretool/verbs.h"
#include "vesk/core/format.h"
#include "vesk/core/path.h"

namespace varnelo {
namespace {

// Writes one line of tab-separated fields for each sounding note: measure, staff, voice, onset,
// length and key. The onset is in ticks and starts at 0 for each voice; the notes of a chord share
// it.
void AppendNoteLines(ByteString& lines, const Voice& voice) {
    float onset = 0;
    for (const Chord& chord : voice.events) {
        for (const Note& note : chord.notes) {
            if (note.IsRest()) continue;
            lines += Format("%d\t%d\t%d\t%g\t%g\t%d\n", chord.MeasureIndex(), chord.StaffIndex(), voice.number, onset,
                            chord.Ticks(), SoundingKey(note));
        }
        // Outside the loop over the notes, so that rests count too: after a rest of 480 ticks the
        // next chord has onset 480, though the rest has no line.
        onset += chord.Ticks();
    }
}

}  // namespace

VerbError Convert(Paths paths) {
    // A MIDI file is a score.
    if (IsAudioInput(paths[0]) && !HasExtension(paths[0], L".mid")) return ConvertAudio(paths);
    Score score;
    if (VerbError error = OpenScore(score, paths[0])) return error;
    return ExportScore(score, paths[1]);
}

VerbError ListNotes(Paths paths) {
    Score score;
    if (VerbError error = OpenScore(score, paths[0])) return error;
    ByteString lines;
    // The lines are gathered first and written in one piece.
    ForEachVoice(score, [&](const Voice& voice) { AppendNoteLines(lines, voice); });
    std::fwrite(lines.data(), 1, lines.size(), stdout);
    return std::nullopt;
}

}  // namespace varnelo
