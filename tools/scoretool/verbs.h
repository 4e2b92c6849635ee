#pragma once

#include <optional>
#include <span>
#include <string>

#include "score/model/score.h"

namespace varnelo {

// Why a verb refused its input, in one line; nothing when it succeeded.
using VerbError = std::optional<std::wstring>;

// The paths that follow the verb on the command line; the table of verbs guarantees their number.
using Paths = std::span<const std::wstring>;

// Converts a score, or an audio file into a WAV file; the extensions give the formats.
VerbError Convert(Paths paths);

// True for the extensions of the audio files that the program reads.
bool IsAudioInput(const std::wstring& path);
// Writes an audio file as 16-bit PCM at its own rate and channel count.
VerbError ConvertAudio(Paths paths);

// Writes a film of the score being played, as the video export dialog does with its first choices.
VerbError SaveVideo(Score& score, const WideString& path);

// Prints a line for each written note: bar, staff, voice, onset, length and sounding pitch.
VerbError ListNotes(Paths paths);

// Prints the median time, in milliseconds, of each of the things that a user waits for.
VerbError Benchmark(Paths paths);

// Converts a picture; the extensions give the formats. A third argument is the palette size of a TIFF file.
VerbError ConvertPicture(Paths paths);

// Prints every music symbol on a staff, with its origin and the bounds of its ink, for judging the outlines.
VerbError PrintSymbols(Paths paths);

// Runs the transcription over a recording and writes "frame,seconds,key,activation" for every key that it finds
// sounding in a frame: the seconds at the frame's centre and the MIDI key number.
VerbError Transcribe(Paths paths);

}  // namespace varnelo
