#include <algorithm>
#include <cwctype>
#include <tuple>
#include <utility>

#include "decoder_program.h"
#include "decoder_workers.h"
#include "vesk/audio/cd_audio.h"
#include "vesk/audio/wav_file.h"
#include "vesk/core/components.h"
#include "vesk/core/data_folders.h"
#include "vesk/core/file.h"
#include "vesk/core/format.h"
#include "vesk/core/path.h"
#include "vesk/core/process.h"
#include "vesk/core/product.h"

namespace vesk {
namespace {

WideString Quoted(std::wstring_view text) {
    return Format(L"\"%s\"", text);
}

// The worker's heading and the file's name on the status lines.
void ShowStatus(TaskContext& task, std::wstring_view status, const WideString& source) {
    task.SetStatusText(status, 0);
    task.SetStatusText(GetFileNamePart(source), 1);
}

// A copy of the source under a plain unique name in the temporary folder, for programs that take only such names.
struct TemporaryCopy {
    WideString path;
    /// How long the deletion may wait for a program to let go of the copy.
    DWORD deleteBudget = DefaultRetryBudget;

    ~TemporaryCopy() { Delete(); }
    void Delete() {
        // A temporary copy only takes room.
        if (!path.empty()) std::ignore = DeleteFileRetrying(std::exchange(path, {}), deleteBudget);
    }
    bool Make(const WideString& source, std::wstring_view extension) {
        WideString copy = MakeUniqueFileName(UserTempFolder(), extension);
        if (!CopyFileRetrying(source, copy)) return false;
        path = std::move(copy);
        return true;
    }
};

// The worker's result is how the wait for its program ended: Done when the program ended, whatever its exit code,
// for the opener judges the output and goes on to its other decoders when there is none; Cancelled when the user
// cancelled, which leaves the program to run on.
TaskResult RunWorkerProgram(TaskContext& task, const WideString& commandLine) {
    task.BeginIndeterminate();
    const TaskResult result = RunProcessAndWait(commandLine, task, INFINITE);
    task.EndIndeterminate();
    return result;
}

// Runs the component's program over a copy of the source; the program writes the copy's name with ".wav".
TaskResult DecodeCopyToWav(TaskContext& task, const WideString& source, WideString& decodedPath,
                           const DecoderProgram& program, std::wstring_view separator) {
    ShowStatus(task, program.status, source);
    const std::optional<WideString> executable = EnsureComponent(task, program.component);
    if (!executable) return TaskResult::Failed;
    TemporaryCopy copy;
    if (!copy.Make(source, L".tmp")) return TaskResult::Failed;
    const WideString output = ReplaceExtension(copy.path, L".wav");
    const TaskResult result = RunWorkerProgram(task, Quoted(*executable) + WideString(separator) + Quoted(copy.path));
    if (result == TaskResult::Done) decodedPath = output;
    // A program left running after a cancel may hold the copy for as long as it runs; the user is not kept waiting.
    if (result == TaskResult::Cancelled) copy.deleteBudget = 0;
    return result;
}

enum class Leftover { Kept, Deleted };

// Runs the component's program, which writes the output path named on its command line. An output that is not the
// program's finished work is deleted only where it asks to be.
TaskResult DecodeToOutput(TaskContext& task, const WideString& source, const WideString& output,
                          const DecoderProgram& program, Leftover leftover) {
    ShowStatus(task, program.status, source);
    const std::optional<WideString> executable = EnsureComponent(task, program.component);
    if (!executable) return TaskResult::Failed;
    const TaskResult result =
        RunWorkerProgram(task, Format(L"%s %s %s", Quoted(*executable), Quoted(source), Quoted(output)));
    if (result != TaskResult::Done && leftover == Leftover::Deleted) std::ignore = DeleteFileRetrying(output, 0);
    return result;
}

// The command lines of the decoder programs chosen by extension: the program's path and the file names in the
// order that each program expects.
enum class Order { OutIn, InOut };

struct CommandRow {
    std::initializer_list<std::wstring_view> extensions;
    std::wstring_view format;
    Order order;
};

const CommandRow CommandRows[] = {
    {{L".oga", L".ogg"}, L"\"%s\" -o \"%s\" \"%s\"", Order::OutIn},
    {{L".flac"}, L"\"%s\" -d -o \"%s\" -F \"%s\"", Order::OutIn},
    {{L".aac", L".m4a", L".m4b", L".m4r", L".mp4"}, L"\"%s\" \"%s\" \"%s\"", Order::OutIn},
    {{L".caf", L".sd2", L".spx", L".opus", L".mpc", L".act", L".rcd", L".rec"}, L"\"%s\" \"%s\" \"%s\"", Order::InOut},
    {{L".shn"}, L"\"%s\" -x \"%s\" \"%s\"", Order::InOut},
    {{L".ape"}, L"\"%s\" \"%s\" \"%s\" -d", Order::InOut},
};

const CommandRow* FindCommandRow(std::wstring_view extension) {
    for (const CommandRow& row : CommandRows) {
        if (std::ranges::any_of(row.extensions, [&](std::wstring_view e) { return EqualsNoCase(e, extension); })) {
            return &row;
        }
    }
    return nullptr;
}

// MP4 decoders fail on long paths.
constexpr size_t LongestMp4Path = 184;

bool IsMp4Family(std::wstring_view extension) {
    return std::ranges::any_of(std::initializer_list<std::wstring_view>{L".aac", L".m4a", L".m4b", L".m4r", L".mp4"},
                               [&](std::wstring_view e) { return EqualsNoCase(e, extension); });
}

WideString NoPluginMessage(std::wstring_view extension, std::wstring_view component) {
    WideString text = Format(
        L"Varnelo Dovevirorazedozerivid kon geen plug-in vinden voor het bestand met de extensie "
        L"\"%s\". ",
        extension);
    if (!component.empty()) {
        text += Format(L"U moet de plug-in zelf downloaden op http://%s/components/%s.exe", Hosts().web, component);
    } else {
        text += Format(
            L"Er is geen plug-in beschikbaar voor dit formaat en daardoor wordt dit formaat mogelijk niet "
            L"ondersteund. Bezoek http://%s/components/ om te controleren of er een plug-in is voor dit "
            L"formaat.",
            Hosts().web);
    }
    return text;
}

WideString UpperCaseName(std::wstring_view extension) {
    WideString name(extension.starts_with(L'.') ? extension.substr(1) : extension);
    std::ranges::transform(name, name.begin(), [](wchar_t c) { return static_cast<wchar_t>(std::towupper(c)); });
    return name;
}

}  // namespace

TaskResult DecodeAmr(TaskContext& task, const WideString& source, const WideString& output) {
    return DecodeToOutput(task, source, output, {L"AMR-bestand decoderen", L"amrdec"}, Leftover::Deleted);
}

TaskResult DecodeRcaVoc(TaskContext& task, const WideString& source, WideString& decodedPath) {
    return DecodeCopyToWav(task, source, decodedPath, {L"RCA VOC-bestand decoderen", L"devoc"}, L" -w ");
}

TaskResult DecodeQcp(TaskContext& task, const WideString& source, WideString& decodedPath) {
    return DecodeCopyToWav(task, source, decodedPath, {L"QCP-bestand decoderen", L"qcpdec"}, L" ");
}

TaskResult DecodeWithSox(TaskContext& task, const WideString& source, const WideString& output) {
    return DecodeToOutput(task, source, output, {L"Bestand decoderen met de Sox-Decoder", L"soxdec"}, Leftover::Kept);
}

TaskResult DecodeWavPack(TaskContext& task, const WideString& source, const WideString& output) {
    return DecodeToOutput(task, source, output, {L"WavPack-bestand Decoderen", L"wavpackdec"}, Leftover::Kept);
}

DecoderCommand BuildDecoderCommand(TaskContext& task, const WideString& source, const WideString& output) {
    const WideString extension = GetExtensionPart(source);
    DecoderCommand command{.componentName = GetDecoderComponentName(extension)};
    const CommandRow* row = FindCommandRow(extension);
    if (!row || command.componentName.empty()) return command;
    const std::optional<WideString> executable = EnsureComponent(task, command.componentName);
    if (!executable) return command;
    command.commandLine = row->order == Order::OutIn ? Format(row->format, *executable, output, source)
                                                     : Format(row->format, *executable, source, output);
    return command;
}

TaskResult DecodeWithComponent(TaskContext& task, const WideString& source, const WideString& output) {
    const WideString extension = GetExtensionPart(source);
    task.SetStatusText(Format(L"%s-bestand decoderen", UpperCaseName(extension)), 0);
    task.SetStatusText(GetFileNamePart(source), 1);
    if (task.IsCancelled()) return TaskResult::Cancelled;

    TemporaryCopy copy;
    if (IsMp4Family(extension) && source.size() > LongestMp4Path && !copy.Make(source, extension)) {
        return TaskResult::Failed;
    }
    const DecoderCommand command = BuildDecoderCommand(task, copy.path.empty() ? source : copy.path, output);
    if (command.commandLine.empty()) {
        task.ReportError(NoPluginMessage(extension, command.componentName));
        return TaskResult::Failed;
    }
    // The opener judges what the program wrote, and goes on to the media framework when there is nothing to open.
    task.BeginIndeterminate();
    const TaskResult result = RunProcessAndWait(command.commandLine, task, INFINITE);
    // A program left running after a cancel may hold the copy for as long as it runs.
    if (result == TaskResult::Cancelled) copy.deleteBudget = 0;
    copy.Delete();
    task.EndIndeterminate();
    // A cancel that came while the program finished still ends the open.
    return result == TaskResult::Done && task.IsCancelled() ? TaskResult::Cancelled : result;
}

TaskResult LoadCdTrack(TaskContext& task, const WideString& source, const WideString& output) {
    const uint8_t drive = FindOpticalDriveIndex(source);
    if (drive == 255) {
        task.ReportError(Format(L"%s ligt niet op een cd-station.", source));
        return TaskResult::Failed;
    }
    // "Track05.cda" is the fifth track: the number starts at the name's sixth character.
    const WideString name = GetFileNamePart(source);
    int number = 0;
    for (size_t at = 5; at < name.size() && std::iswdigit(name[at]) && number < 1000; ++at) {
        number = number * 10 + (name[at] - L'0');
    }
    CdTrackRequest request;
    request.driveIndex = drive;
    request.trackIndex = static_cast<uint8_t>(std::clamp(number > 0 ? number - 1 : 0, 0, 255));
    request.writer = CreateWavWriter(16, output, 2, DefaultSampleRate);
    TaskResult result = RipTrack(task, request);
    if (result == TaskResult::Done && !request.writer->Finish()) {
        task.ReportError(Format(L"Het bestand %s kon niet worden geschreven. Is de schijf vol?", output));
        result = TaskResult::Failed;
    }
    request.writer.reset();
    // A part of a track is no track.
    if (result != TaskResult::Done) std::ignore = DeleteFileRetrying(output);
    return result;
}

}  // namespace vesk
