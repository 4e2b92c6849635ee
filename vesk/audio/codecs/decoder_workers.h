#pragma once

// The workers that turn a file no reader of ours understands into a WAV or headerless PCM file, each the body of one
// loading task of the open front end. Every worker reports its own failures to the task and answers Done, Cancelled
// or Failed; a worker that failed leaves no output file behind.

#include <cstdint>
#include <optional>
#include <string_view>

#include "vesk/core/strings.h"
#include "vesk/core/task_context.h"

namespace vesk {

// Components by file extension.

/// The optional component that decodes files with that extension (dot included, any case); empty when none does.
WideString GetDecoderComponentName(std::wstring_view extension);
/// True for the extensions of the general converter, compared exactly: pass them in lower case.
bool IsSoxExtension(std::wstring_view extension);
/// On Windows 7 only: keeps the media framework from loading libraries that lie beside the audio file, when that
/// file's folder is the current directory.
void GuardCodecFolder(const WideString& audioPath);

// Decoder programs run as hidden children. Each worker is Done once its program has ended, however it ended, and
// leaves judging the output to the opener; a cancel ends the wait and leaves the program to run on. Failed only when
// the program is neither installed nor can be, or does not start.

/// Headerless 16-bit PCM, 8,000 Hz mono, at the output path.
[[nodiscard]] TaskResult DecodeAmr(TaskContext& task, const WideString& source, const WideString& output);
/// A WAV file; its path is given back in decodedPath.
[[nodiscard]] TaskResult DecodeRcaVoc(TaskContext& task, const WideString& source, WideString& decodedPath);
[[nodiscard]] TaskResult DecodeQcp(TaskContext& task, const WideString& source, WideString& decodedPath);
/// A WAV file at the output path.
[[nodiscard]] TaskResult DecodeWithSox(TaskContext& task, const WideString& source, const WideString& output);
[[nodiscard]] TaskResult DecodeWavPack(TaskContext& task, const WideString& source, const WideString& output);
/// The decoder program chosen by the source's extension (Ogg, AAC and the MP4 family, and others); a WAV file.
[[nodiscard]] TaskResult DecodeWithComponent(TaskContext& task, const WideString& source, const WideString& output);

struct DecoderCommand {
    /// Empty when no component serves the extension.
    WideString componentName;
    /// Empty when there is no row for the extension or the component is not installed.
    WideString commandLine;
};
/// Installs the component when it is missing.
DecoderCommand BuildDecoderCommand(TaskContext& task, const WideString& source, const WideString& output);

/// A CD track as a 16-bit stereo WAV file at 44,100 Hz, ripped from the drive.
[[nodiscard]] TaskResult LoadCdTrack(TaskContext& task, const WideString& source, const WideString& output);

// Decoders that could crash or hang run as tools in a child copy of the program (AudioDecoderTools), which is
// stopped after ninety seconds without a sign of life. A child that fails leaves no output file behind.

/// The system's media framework, through the child tool that runs DecodeWithDirectShow.
[[nodiscard]] TaskResult DecodeWithDirectShowInChild(TaskContext& task, const WideString& source,
                                                     const WideString& output);
/// The DSS library, installed first when it is missing, through the child tool that runs DecodeDssWithLibrary.
[[nodiscard]] TaskResult DecodeDssInChild(TaskContext& task, const WideString& source, const WideString& output);

// In-process decoders.

/// Decodes the sound of any file the system's media framework plays into a WAV file. The body of a child tool.
[[nodiscard]] TaskResult DecodeWithDirectShow(TaskContext& task, const WideString& source, const WideString& output);
/// A Dart dictation file rewrapped as a TrueSpeech WAV file.
[[nodiscard]] TaskResult ConvertDartFile(TaskContext& task, const WideString& source, const WideString& output);
/// A DVS dictation file as a WAV file, through the decoder library.
[[nodiscard]] TaskResult DecodeDvsFile(TaskContext& task, const WideString& source, const WideString& output);

struct Ds2DecodeRequest {
    WideString source;
    /// Filled in: headerless 16-bit mono PCM in the temporary folder, which the caller deletes.
    WideString output;
    /// Filled in: 12,000 or 16,000 Hz.
    int32_t sampleRate = 0;
};
/// Without the speech tables, which this version lacks, it decodes nothing and answers Failed with a message.
[[nodiscard]] TaskResult DecodeDs2File(TaskContext& task, Ds2DecodeRequest& request);
/// A DSS dictation file as a WAV file, through the decoder library. The body of a child tool.
[[nodiscard]] TaskResult DecodeDssWithLibrary(TaskContext& task, const WideString& source, const WideString& output);

}  // namespace vesk
