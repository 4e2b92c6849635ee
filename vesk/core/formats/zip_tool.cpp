#include "vesk/core/zip_tool.h"

#include <array>

#include "vesk/core/zip.h"

namespace vesk {
namespace {

constexpr wchar_t UnzipToolName[] = L"Unzip";

/// The archive and the folder, each zero-terminated and cut to fit.
struct UnzipRequest {
    std::array<wchar_t, MAX_PATH> archive{};
    std::array<wchar_t, MAX_PATH> folder{};

    std::span<uint8_t> Bytes() { return {reinterpret_cast<uint8_t*>(this), sizeof *this}; }
};
static_assert(sizeof(UnzipRequest) == 1040);

TaskResult ServeUnzip(ToolChannel& channel) {
    UnzipRequest request;
    TaskResult result = TaskResult::Failed;
    if (channel.ReadInput(request.Bytes())) {
        // What came over the channel ends within its room.
        request.archive.back() = L'\0';
        request.folder.back() = L'\0';
        result = ExtractZipToFolder(channel, WideString(request.archive.data()), WideString(request.folder.data()));
    }
    channel.SendResult(result, request.Bytes());
    return result;
}

const std::array<ChildTool, 1> Tools = {ChildTool{UnzipToolName, ServeUnzip}};

}  // namespace

std::span<const ChildTool> UnzipTools() {
    return Tools;
}

TaskResult ExtractZipInChildProcess(TaskContext& task, const WideString& programPath, const WideString& archivePath,
                                    const WideString& folder) {
    UnzipRequest request;
    // A path cut to fit would name another file.
    if (CopyToBuffer(request.archive, archivePath) != archivePath.size() ||
        CopyToBuffer(request.folder, folder) != folder.size()) {
        return TaskResult::Failed;
    }
    return RunToolInChildProcess(UnzipToolName, programPath, task, request.Bytes(), ToolPatience::Patient);
}

}  // namespace vesk
