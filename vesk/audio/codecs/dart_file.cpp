#include <tuple>
#include <vector>

#include "decoder_workers.h"
#include "vesk/core/file.h"
#include "vesk/core/file_stream.h"
#include "vesk/core/path.h"

namespace vesk {
namespace {

// A Dart file is a header of this many bytes followed by TrueSpeech frames.
constexpr uint64_t DartHeaderSize = 1024;
constexpr size_t CopyPiece = 32768;

constexpr uint16_t TrueSpeechTag = 34;
constexpr uint32_t FormatChunkSize = 50;
// "WAVE", the format chunk with its header, and the data chunk's header.
constexpr uint32_t RiffOverhead = 4 + 8 + FormatChunkSize + 8;

bool WriteTrueSpeechHeader(ByteSink& out, uint32_t dataSize) {
    out.WriteText("RIFF");
    out.WriteLittleEndian<uint32_t>(RiffOverhead + dataSize);
    out.WriteText("WAVEfmt ");
    out.WriteLittleEndian<uint32_t>(FormatChunkSize);
    out.WriteLittleEndian<uint16_t>(TrueSpeechTag);
    out.WriteLittleEndian<uint16_t>(1);
    out.WriteLittleEndian<uint32_t>(8000);
    out.WriteLittleEndian<uint32_t>(1067);
    out.WriteLittleEndian<uint16_t>(32);
    out.WriteLittleEndian<uint16_t>(1);
    out.WriteLittleEndian<uint16_t>(32);
    // The codec's revision and its samples per block, then reserved bytes.
    out.WriteLittleEndian<uint16_t>(1);
    out.WriteLittleEndian<uint16_t>(240);
    const uint8_t reserved[28] = {};
    out.Write(reserved, sizeof reserved);
    out.WriteText("data");
    return out.WriteLittleEndian<uint32_t>(dataSize);
}

TaskResult CopyFrames(TaskContext& task, BufferedFile& in, FileSink& out) {
    const auto size = static_cast<double>(in.Size());
    std::vector<uint8_t> piece(CopyPiece);
    double progress = 0.1;
    for (;;) {
        task.SetProgress(progress);
        progress += CopyPiece / size;
        if (task.IsCancelled()) return TaskResult::Cancelled;
        const size_t got = in.Read(piece.data(), piece.size());
        if (!out.Write(piece.data(), got)) return TaskResult::Failed;
        if (got < piece.size()) return TaskResult::Done;
    }
}

}  // namespace

TaskResult ConvertDartFile(TaskContext& task, const WideString& source, const WideString& output) {
    task.SetStatusText(L"Dart-bestand Laden", 0);
    task.SetStatusText(source, 1);
    task.SetProgress(0);
    BufferedFile in(source, 1000);
    if (!in.IsOpen() || in.Size() < DartHeaderSize || in.Size() - DartHeaderSize > UINT32_MAX - RiffOverhead) {
        return TaskResult::Failed;
    }
    task.SetProgress(0.03);
    const auto dataSize = static_cast<uint32_t>(in.Size() - DartHeaderSize);
    TaskResult result = TaskResult::Failed;
    {
        FileSink out(output);
        if (WriteTrueSpeechHeader(out, dataSize) && in.SeekTo(DartHeaderSize)) {
            result = CopyFrames(task, in, out);
        }
        // A file that shrank meanwhile would leave the sizes wrong.
        const bool complete = out.Close() && out.Size() == RiffOverhead + 8 + dataSize;
        if (result == TaskResult::Done && !complete) result = TaskResult::Failed;
    }
    // What a cancel or a failure left is the opener's to judge; it opens the output only after a success.
    return result;
}

}  // namespace vesk
