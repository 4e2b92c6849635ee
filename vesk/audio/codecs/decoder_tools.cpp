#include <array>

#include "decoder_workers.h"
#include "vesk/audio/audio_decoder_tools.h"
#include "vesk/core/components.h"
#include "vesk/core/data_folders.h"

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

/// What a child that failed, crashed or was stopped left in the output is the opener's to judge, as in the program's
/// own process: it opens the output only after a success.
template <class Request>
TaskResult RunDecoderTool(std::wstring_view toolName, TaskContext& task, const WideString& source,
                          const WideString& output) {
    Request request(source, output);
    return RunToolInChildProcess(toolName, ToolProgram(), task, request.Bytes(), ToolPatience::Quick);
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
    return RunDecoderTool<DirectShowRequest>(DirectShowToolName, task, source, output);
}

TaskResult DecodeDssInChild(TaskContext& task, const WideString& source, const WideString& output) {
    // Installing the library takes the whole program; the child finds what was installed.
    if (!EnsureComponent(task, DssComponent)) return TaskResult::Failed;
    return RunDecoderTool<DssRequest>(DssToolName, task, source, output);
}

}  // namespace vesk
