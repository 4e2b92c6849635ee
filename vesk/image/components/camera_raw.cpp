#include "camera_raw.h"

#include "../codecs/codecs.h"
#include "vesk/core/command_line.h"
#include "vesk/core/data_folders.h"
#include "vesk/core/file.h"
#include "vesk/core/format.h"
#include "vesk/core/number_text.h"
#include "vesk/core/path.h"
#include "vesk/core/process.h"
#include "vesk/core/scope.h"
#include "vesk/image/image_components.h"

namespace vesk {
namespace {

/// Bytes copied to the converter, or taken from it, at a time; the task is asked between two pieces.
constexpr size_t PieceSize = 4096;

/// A full path cannot be mistaken for an option. Empty on failure.
WideString FullPathOf(const WideString& path) {
    WideString full(GetFullPathNameW(path.c_str(), 0, nullptr, nullptr), L'\0');
    full.resize(GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr));
    return full;
}

/// Between looks at the converter's output, in milliseconds: a picture is megabytes to take in as it comes, so it is
/// asked for again at once, giving the converter the rest of the time slice; an identification is a few lines that
/// need not wake the task often.
constexpr DWORD PicturePollMilliseconds = 0;
constexpr DWORD IdentifyPollMilliseconds = 50;

/// Runs the converter on a file and collects all that it prints. It does not outlive the call.
TaskResult RunConverter(TaskContext& task, const WideString& converter, std::wstring_view options,
                        const WideString& file, ByteSink& output, DWORD pollMilliseconds) {
    constexpr DWORD exitMilliseconds = 500;
    if (!FileExists(file)) return TaskResult::Failed;
    std::optional<PipedProcess> child =
        SpawnWithOutputPipe(Format(L"%s %s %s", QuoteArgument(converter), options, QuoteArgument(FullPathOf(file))));
    if (!child) return TaskResult::Failed;
    const ScopeExit stop([&] {
        child->Terminate();
        child->WaitForExit(exitMilliseconds);  // Until then it may hold the file.
    });

    // The task is asked only while the converter runs and has nothing to give, so output that is waiting is taken in.
    ByteBuffer piece(PieceSize);
    for (;;) {
        const bool ended = !child->IsRunning();
        const std::optional<size_t> waiting = child->output.Available();
        if (!waiting || (*waiting == 0 && ended)) return TaskResult::Done;
        if (*waiting > 0) {
            if (!output.Write(piece.data(), child->output.Read(piece))) return TaskResult::Failed;
            continue;
        }
        if (pollMilliseconds == 0) {
            SwitchToThread();
        } else {
            task.Sleep(pollMilliseconds);
        }
        if (child->output.Available() == 0 && task.IsCancelled()) return TaskResult::Cancelled;
    }
}

/// The converter's own copy of the source, which nobody else may open while it is being written. It waits a while for
/// a file of the same name that another process still holds.
TaskResult CopyToFile(TaskContext& task, ByteSource& source, const WideString& path) {
    constexpr DWORD createBudget = 3000;
    const UniqueKernelHandle file =
        CreateFileRetrying(path, GENERIC_READ | GENERIC_WRITE, 0, CREATE_ALWAYS, createBudget);
    if (!file) return TaskResult::Failed;
    ByteBuffer piece(PieceSize);
    while (source.Remaining() > 0) {
        if (task.IsCancelled()) return TaskResult::Cancelled;
        const auto count = static_cast<size_t>(std::min<uint64_t>(source.Remaining(), PieceSize));
        DWORD written = 0;
        if (!source.ReadExact(piece.data(), count) ||
            !WriteFile(file.get(), piece.data(), static_cast<DWORD>(count), &written, nullptr) || written != count)
            return TaskResult::Failed;
    }
    return TaskResult::Done;
}

std::optional<WideString> EnsureRawConverter(TaskContext& task) {
    ForwardingTaskContext installing(task, 0, 0.2);
    return EnsureImageComponent(ImageType::Raw, installing);
}

}  // namespace

TaskResult ConvertCameraRaw(TaskContext& task, DecodeRequest& request, const WideString& converter) {
    constexpr DWORD removeBudget = 500;
    const WideString copy = MakeTempFileName(L".tmp");
    if (copy.empty()) return TaskResult::Failed;
    // Whatever the outcome, the copy goes; the converter has ended by then.
    const ScopeExit removeCopy([&] { (void)DeleteFileRetrying(copy, removeBudget); });
    MemorySink output;
    TaskResult result = CopyToFile(task, request.source, copy);
    // To standard output, with the camera's white balance.
    if (result == TaskResult::Done)
        result = RunConverter(task, converter, L"-c -w", copy, output, PicturePollMilliseconds);
    if (result != TaskResult::Done) return result;
    if (output.Bytes().empty()) return TaskResult::Failed;  // It did not know the file.

    MemoryReader pixmap(output.Bytes());
    DecodeRequest decoding{pixmap, request.target};
    ForwardingTaskContext lastStretch(task, 0.8, 0.2);
    result = DecodePnm(lastStretch, decoding);
    request.sourceBits = decoding.sourceBits;
    return result;
}

TaskResult DecodeCameraRaw(TaskContext& task, DecodeRequest& request) {
    const std::optional<WideString> converter = EnsureRawConverter(task);
    return converter ? ConvertCameraRaw(task, request, *converter) : TaskResult::Failed;
}

int GetRawImageCount(const WideString& path, TaskContext& task) {
    const std::optional<ImageType> type = ImageTypeFromExtension(path);
    std::optional<WideString> converter;
    if (type == ImageType::Tiff) converter = InstalledRawConverter();
    if (type >= ImageType::Raw && type <= ImageType::RawSigma) converter = EnsureRawConverter(task);

    MemorySink output;  // Identifies the file verbosely.
    if (!converter ||
        RunConverter(task, *converter, L"-i -v", path, output, IdentifyPollMilliseconds) != TaskResult::Done)
        return 0;
    std::string_view text = AsText(output.Bytes());
    return SkipPastSubstring(text, "Number of raw images: ") ? ParseInt(NextWord(text)) : 0;
}

}  // namespace vesk
