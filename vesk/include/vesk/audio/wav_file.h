#pragma once

#include <optional>

#include "vesk/audio/sound_stream.h"
#include "vesk/audio/sound_writer.h"
#include "vesk/audio/wave_format.h"

namespace vesk {

/// On failure a stream whose status is CannotRead, BadFormat, NoDecoder or RefusedCompression.
SoundStreamRef OpenWavFile(const WideString& path);
/// Deletes the file when the stream goes.
SoundStreamRef OpenTemporaryWavFile(const WideString& path);
/// A stream that deletes the file, which the given stream reads, when both have gone.
SoundStreamRef DeleteFileWithStream(const WideString& path, const SoundStreamRef& stream);

std::optional<WaveFormat> ReadWaveFormat(const WideString& path);
/// The name of the file's format, for a message about a missing codec.
WideString GetWaveFormatName(const WideString& path);

// A writer empties its file at once, and the file can be read while it grows. To replace a file of the user's, write
// to the path of a FileReplacement. A writer that cannot work has failed from the start.

/// How the header of a WAV file that is still being written says that its size is not known yet.
enum class UnknownWavSize : uint8_t {
    /// The data size is chosen so that the RIFF size reads 0xFFFFFFFF.
    WholeForm,
    /// The RIFF and data sizes both read 0xFFFFFFFF.
    BothSizes,
};

/// 8-bit or 16-bit PCM.
SoundWriterRef CreateWavWriter(int bitsPerSample, const WideString& path, int channels, int sampleRate,
                               UnknownWavSize unknown = UnknownWavSize::WholeForm);
/// Any format but PCM is encoded by the system's Audio Compression Manager.
SoundWriterRef CreateWavWriterForFormat(const WideString& path, const WaveFormat& format);

}  // namespace vesk
