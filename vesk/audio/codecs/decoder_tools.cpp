#include <array>
#include <tuple>

#include "decoder_workers.h"
#include "vesk/audio/audio_decoder_tools.h"
#include "vesk/core/components.h"
#include "vesk/core/data_folders.h"
#include "vesk/core/file.h"

namespace vesk {
namespace {

constexpr wchar_t DirectShowToolName[] = L"DirectXAudioDecoding";
constexpr wchar_t DssToolName[] = L"DSSDecode";
constexpr std::wstring_view DssComponent = L"dss322";

/// The source and the output path of one decoding, each zero-terminated and cut to fit.
template <size_t Characters>
struct TwoPaths {
    std::array<wchar_t, Characters> source{};
    std::array<wchar_t, Characters> output{};

    TwoPaths() = default;
    TwoPaths(const WideString& sourcePath, const WideString& outputPath) {
        CopyToBuffer(source, sourcePath);
        CopyToBuffer(output, outputPath);
    }
    std::span<uint8_t> Bytes() { return {reinterpret_cast<uint8_t*>(this), sizeof *this}; }
    /// What came over the channel ends within its room.
    void Terminate() {
        source.back() = L'\0';
        output.back() = L'\0';
    }
};
using DirectShowRequest = TwoPaths<780>;
using DssRequest = TwoPaths<MAX_PATH>;
static_assert(sizeof(DirectShowRequest) == 3120);
static_assert(sizeof(DssRequest) == 1040);

WideString ToolProgram() {
    const DecoderToolProgram* const program = ScopedOverride<DecoderToolProgram>::Current();
    return program ? program->path : ExecutablePath();
}

using Decoder = TaskResult (*)(TaskContext&, const WideString&, const WideString&);

/// Reads the request, decodes with the channel as the decoder's task, and hands the result and the request back.
template <class Request, Decoder decode>
TaskResult ServeDecoding(ToolChannel& channel) {
    Request request;
    TaskResult result = TaskResult::Failed;
    if (channel.ReadInput(request.Bytes())) {
        request.Terminate();
        result = decode(channel, WideString(request.source.data()), WideString(request.output.data()));
    }
    channel.SendResult(result, request.Bytes());
    return result;
}

enum class Unfinished { Kept, Deleted };

/// The output of a child that failed, crashed or was stopped is unfinished; it is deleted where the worker asks.
template <class Request>
TaskResult RunDecoderTool(std::wstring_view toolName, TaskContext& task, const WideString& source,
                          const WideString& output, Unfinished unfinished) {
    Request request(source, output);
    const TaskResult result =
        RunToolInChildProcess(toolName, ToolProgram(), task, request.Bytes(), ToolPatience::Quick);
    if (result != TaskResult::Done && unfinished == Unfinished::Deleted && FileExists(output)) {
        std::ignore = DeleteFileRetrying(output);
    }
    return result;
}

const std::array<ChildTool, 2> Tools = {
    ChildTool{DirectShowToolName, ServeDecoding<DirectShowRequest, DecodeWithDirectShow>},
    ChildTool{DssToolName, ServeDecoding<DssRequest, DecodeDssWithLibrary>},
};

}  // namespace

std::span<const ChildTool> AudioDecoderTools() {
    return Tools;
}

TaskResult DecodeWithDirectShowInChild(TaskContext& task, const WideString& source, const WideString& output) {
    // As in the program's own process, what the graph left is the opener's to judge.
    return RunDecoderTool<DirectShowRequest>(DirectShowToolName, task, source, output, Unfinished::Kept);
}

TaskResult DecodeDssInChild(TaskContext& task, const WideString& source, const WideString& output) {
    // Installing the library takes the whole program; the child finds what was installed.
    if (!EnsureComponent(task, DssComponent)) return TaskResult::Failed;
    return RunDecoderTool<DssRequest>(DssToolName, task, source, output, Unfinished::Deleted);
}

}  // namespace vesk
