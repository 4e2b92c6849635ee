#pragma once

#include "vesk/audio/sound_stream.h"
#include "vesk/core/strings.h"
#include "vesk/core/task_context.h"

// The readers of the program's own for formats other than WAV. Each answers a stream whose status says why it cannot
// be read: CannotRead when the file cannot be opened, BadFormat when it is not what its reader expects.

namespace vesk {

/// AIFF and AIFC: integer samples of 8, 16, 24 and 32 bits either way round, floats, A-law and mu-law; any other
/// compression is RefusedCompression.
SoundStreamRef OpenAiffFile(const WideString& path);

/// Sun and NeXT audio files, and the block files of an audio editor's projects: mu-law, A-law and linear samples. An
/// encoding that it does not know is NoDecoder.
SoundStreamRef OpenSunAudioFile(const WideString& path);

/// An audio editor's project as one mono stream: each wave track rebuilt from its block files through the sample
/// cache, at its own rate, with every block at its exact frame; the tracks mixed, as long as the longest. Block files
/// are looked for only inside the project's data folder. A cancelled import gives the silent stream.
SoundStreamRef ImportAudioProject(const WideString& path, TaskContext& task);

/// A dictation file: each of its channels is an embedded WAV file, which plays from a temporary copy that goes with
/// the stream. Channels of different rates become one channel each at the highest rate. An encrypted file has the
/// status Encrypted; a damaged one is reported through the task and has the status BadFormat.
SoundStreamRef OpenDctFile(const WideString& path, TaskContext& task);

/// A music-on-hold recording: its blocks one after another, at 11,025 Hz mono, up to a block whose checksum fails,
/// which still plays. Each block plays from a temporary file that goes with the stream; a file without a whole block
/// is BadFormat.
SoundStreamRef OpenMohFile(const WideString& path);

/// Creative Voice files. The other family of files with that extension is NoDecoder, so that an external decoder
/// may try; more blocks than the table holds is RangeOutsideSource.
SoundStreamRef OpenVocFile(const WideString& path);

/// Headerless GSM full-rate speech: 33-byte frames of 160 samples at 8,000 Hz.
SoundStreamRef OpenGsmFile(const WideString& path);

}  // namespace vesk
