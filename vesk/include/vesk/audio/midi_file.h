#pragma once

#include <cstdint>

#include "vesk/audio/midi_sequence.h"
#include "vesk/core/strings.h"

namespace vesk {

/// Reads a Standard MIDI File of format 0 or 1 with metrical timing. Format 0 gives one track for each channel up to
/// the highest in use; format 1 one for each chunk that holds channel events. Chunks of other kinds are passed over.
///
/// What is read is safe to compute with: division, tempos and numerators are positive, denominator powers at most 8,
/// and no event lies beyond `LastMidiFileTick`: a later one is held there. Data bytes may exceed 127, and keys more
/// than seven sharps or flats. After a failure the sequence holds what was read before it.
[[nodiscard]] bool ReadMidiStream(ByteSpan bytes, MidiSequence& sequence);
[[nodiscard]] bool ReadMidiFile(const WideString& path, MidiSequence& sequence);

/// Leaves room for adding a length to a time.
constexpr int32_t LastMidiFileTick = INT32_MAX / 2;

/// A format 1 file: a conductor track with the texts, tempos and time signatures, then the tracks, which must be
/// sorted.
ByteBuffer WriteMidiStream(const MidiSequence& sequence);
/// An existing file is replaced only when the new one is complete.
[[nodiscard]] bool WriteMidiFile(const WideString& path, const MidiSequence& sequence);

}  // namespace vesk
