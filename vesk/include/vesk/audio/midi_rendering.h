#pragma once

#include "vesk/audio/midi_sequence.h"
#include "vesk/audio/sound_stream.h"
#include "vesk/core/strings.h"
#include "vesk/core/task_context.h"

namespace vesk {

/// Renders a Standard MIDI File into a new WAV file in the temporary folder, as long as the music: through the
/// system's synthesiser where that works, else through the program's own, as 44,100 Hz 16-bit stereo.
/// A cancel leaves the file as far as it was rendered, with `wavPath` naming it; a failure leaves no file and `wavPath`
/// empty.
[[nodiscard]] TaskResult RenderMidiFile(const WideString& midiPath, TaskContext& task, WideString& wavPath);

/// A rendering lasts as long as its file, whose last event is the end of the last note. This gives the sequence a last
/// event, a key that never sounded being let go, so much later that the last notes can die away.
void LetTheLastNotesRingOut(MidiSequence& sequence);

/// RenderMidiFile as a stream that deletes its file; the status Nothing after a failure or a cancellation.
SoundStreamRef OpenMidiFileAsStream(const WideString& midiPath, TaskContext& task);

/// The same sound as OpenMidiFileAsStream, but where the program's own synthesiser renders it, that goes on beside
/// the reader (see RenderAhead) and no file is written; the system's synthesiser renders the whole file first. The
/// status Nothing after a failure or a cancellation.
SoundStreamRef OpenMidiFileRenderingAhead(const WideString& midiPath, TaskContext& task);

/// The sequence as the program's own synthesiser plays it; the status CannotRead without a sound bank.
SoundStreamRef CreateSynthesizerStream(const MidiSequence& sequence);

}  // namespace vesk
