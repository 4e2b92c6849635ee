#include <algorithm>
#include <array>
#include <vector>

#include "decoder_workers.h"
#include "vesk/core/components.h"
#include "vesk/core/dynamic_library.h"
#include "vesk/core/file.h"
#include "vesk/core/file_stream.h"
#include "vesk/core/path.h"

namespace vesk {
namespace {

constexpr std::wstring_view DssComponent = L"dss322";

/// What the library tells of the file it was given.
struct DssFileInfo {
    int32_t kind;
    /// Milliseconds.
    int32_t duration;
};

/// One piece of decoded sound.
struct DssChunk {
    const uint8_t* samples;
    int32_t bytes;
    /// Non-zero when the chunk is the short form of its kind.
    int32_t shortForm;
};

using DssInitDecoder = int __stdcall(uint32_t* control, int32_t reserved);
using DssActiveFolder = int __stdcall(const char* folder);
using DssActiveFile = int __stdcall(const char* shortPath, DssFileInfo* info);
using DssStartDecoding = int __stdcall(uint32_t control);
using DssDecodeToPcm = int __stdcall(DssChunk* chunk);

struct DssLibrary {
    DynamicLibrary library;
    DssInitDecoder* init = nullptr;
    DssActiveFolder* activeFolder = nullptr;
    DssActiveFile* activeFile = nullptr;
    DssStartDecoding* start = nullptr;
    DssDecodeToPcm* decode = nullptr;

    explicit DssLibrary(const WideString& path) : library(path) {}
    bool Resolve() {
        return library.ResolveExport("DSSInitDecoder", init) &&
               library.ResolveExport("DSSActiveFolder", activeFolder) &&
               library.ResolveExport("DSSActiveFile", activeFile) && library.ResolveExport("DSSStartDecoding", start) &&
               library.ResolveExport("DSSDecodeToPCM", decode);
    }
};

// The control word as the library expects it at the start; bit 6 selects the long chunks of kind 3.
constexpr uint32_t InitialControl = 0x0000'0041;
constexpr uint32_t LongChunks = 1u << 6;

struct DssKind {
    int sampleRate;
    /// Milliseconds and bytes of one chunk, and of its short form.
    int chunkMilliseconds;
    int chunkBytes;
    int shortChunkBytes;
};

DssKind KindOf(int32_t kind) {
    if (kind == 2) return {8000, 24, 528, 528};
    if (kind == 3) return {11025, 30, 660, 480};
    return {11025, 24, 528, 528};
}

/// The header's format record is the full 18-byte one (with an empty extra size), as every WAV file written here.
constexpr uint32_t FormatRecordSize = 18;
constexpr uint32_t WavHeaderSize = 12 + 8 + FormatRecordSize + 8;

bool WriteMonoPcmHeader(ByteSink& out, int sampleRate, uint32_t dataBytes) {
    out.SeekTo(0);
    out.WriteText("RIFF");
    out.WriteLittleEndian<uint32_t>(WavHeaderSize - 8 + dataBytes);
    out.WriteText("WAVEfmt ");
    out.WriteLittleEndian<uint32_t>(FormatRecordSize);
    out.WriteLittleEndian<uint16_t>(1);
    out.WriteLittleEndian<uint16_t>(1);
    out.WriteLittleEndian<uint32_t>(uint32_t(sampleRate));
    out.WriteLittleEndian<uint32_t>(uint32_t(sampleRate) * 2);
    out.WriteLittleEndian<uint16_t>(2);
    out.WriteLittleEndian<uint16_t>(16);
    out.WriteLittleEndian<uint16_t>(0);
    out.WriteText("data");
    return out.WriteLittleEndian<uint32_t>(dataBytes);
}

WideString ShortPath(const WideString& path) {
    std::array<wchar_t, MAX_PATH> buffer{};
    const DWORD length = GetShortPathNameW(path.c_str(), buffer.data(), DWORD(buffer.size()));
    return length > 0 && length < buffer.size() ? WideString(buffer.data(), length) : path;
}

TaskResult DecodeChunks(TaskContext& task, DssLibrary& dss, const DssKind& kind, int32_t duration, FileSink& out) {
    const int total = duration > 0 ? duration : 1;
    int elapsed = 0;
    uint64_t written = 0;
    while (elapsed < total) {
        DssChunk chunk{};
        if (dss.decode(&chunk) < 0 || !chunk.samples || chunk.bytes <= 0) break;
        // The library's chunks have a fixed size for the file's kind.
        const int bytes = std::min(chunk.bytes, chunk.shortForm ? kind.shortChunkBytes : kind.chunkBytes);
        if (written + uint64_t(bytes) > UINT32_MAX - 64 || !out.Write(chunk.samples, size_t(bytes))) {
            return TaskResult::Failed;
        }
        written += uint64_t(bytes);
        elapsed += kind.chunkMilliseconds;
        task.SetProgress(double(elapsed) / total);
        if (task.IsCancelled()) return TaskResult::Cancelled;
    }
    return elapsed >= total ? TaskResult::Done : TaskResult::Failed;
}

}  // namespace

TaskResult DecodeDssWithLibrary(TaskContext& task, const WideString& source, const WideString& output) {
    task.SetStatusText(L"DSS-bestand decoderen", 0);
    task.SetStatusText(source, 1);
    task.SetProgress(0);
    const std::optional<WideString> path = EnsureComponent(task, DssComponent);
    if (!path) return TaskResult::Failed;
    DssLibrary dss(*path);
    if (!dss.library || !dss.Resolve()) return TaskResult::Failed;
    uint32_t control = InitialControl;
    if (dss.init(&control, 0) != 0) return TaskResult::Failed;

    DssFileInfo info{};
    if (dss.activeFolder(WideToUtf8(GetFolderPart(source)).c_str()) != 0 ||
        dss.activeFile(WideToUtf8(ShortPath(source)).c_str(), &info) != 0) {
        task.ReportError(
            L"Kan DSS-bestand niet openen.\r\nDit betekent mogelijk dat het geen echt DSS-bestand is of dat "
            L"het bestand corrupt is.");
        return TaskResult::Failed;
    }
    const DssKind kind = KindOf(info.kind);
    if (info.kind == 2) control &= ~LongChunks;
    if (info.kind == 3) control |= LongChunks;

    TaskResult result = TaskResult::Failed;
    {
        FileSink out(output);
        if (!WriteMonoPcmHeader(out, kind.sampleRate, 0)) return TaskResult::Failed;
        if (dss.start(control) != 0) {
            task.ReportError(L"Kan decoderen van DSS-bestand niet starten.");
        } else {
            result = DecodeChunks(task, dss, kind, info.duration, out);
        }
        const uint64_t dataBytes = out.Size() - WavHeaderSize;
        if (!WriteMonoPcmHeader(out, kind.sampleRate, uint32_t(dataBytes)) || !out.Close()) result = TaskResult::Failed;
    }
    // What a cancel or a failure left is the opener's to judge; it opens the output only after a success.
    return result;
}

}  // namespace vesk
