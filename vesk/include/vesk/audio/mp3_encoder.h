#pragma once

#include <optional>

#include "vesk/audio/audio_format_settings.h"
#include "vesk/audio/sound_stream.h"
#include "vesk/audio/sound_writer.h"
#include "vesk/core/strings.h"
#include "vesk/core/task_context.h"

namespace vesk {

/// The installed encoder program.
inline constexpr std::wstring_view Mp3EncoderComponent = L"mp3el";

/// The rate at which an MP3 encoder with these settings takes a source of that rate.
int ChooseMp3SampleRate(int rate, const Mp3EncoderSettings& settings);

/// Feeds 16-bit PCM to the installed encoder program, which writes the MP3 file. The writer's rate and channels may
/// differ from those asked for: deliver frames as the writer says. Finish waits for the encoder (through the task,
/// when there is one, so that a cancel ends the wait) and tells whether it completed the file; until then the path
/// holds nothing of it, and a writer dropped unfinished leaves nothing behind.
SoundWriterRef NewMp3EncoderWriter(const WideString& outputPath, const Mp3EncoderSettings& settings, int sampleRate,
                                   int channels, TaskContext* task = nullptr);

/// The encoder's command line for a writer of that rate and channel count; nothing when the encoder is not installed.
std::optional<WideString> BuildMp3EncoderCommandLine(const Mp3EncoderSettings& settings, int sampleRate, int channels,
                                                     const WideString& outputPath);

/// Encodes the rest of the stream into an MP3 file at that path, as the job "MP3 coderen"; without an input, the
/// encoder is set up for mono at 44,100 Hz.
[[nodiscard]] TaskResult EncodeMp3File(TaskContext& task, const SoundStreamRef& input, const WideString& outputPath,
                                       const Mp3EncoderSettings& settings);

}  // namespace vesk
