#include "vesk/image/image_loading.h"

#include <windows.h>

#include <shlwapi.h>

#include "../codecs/codecs.h"
#include "gzip.h"
#include "vesk/core/file.h"
#include "vesk/core/file_stream.h"
#include "vesk/core/format.h"
#include "vesk/core/memory.h"
#include "vesk/core/path.h"
#include "vesk/image/image_components.h"

namespace vesk {
namespace {

TaskResult Refuse(TaskContext& task, std::wstring_view message) {
    task.ReportError(message);
    return TaskResult::Failed;
}

WideString LoadingStatus(const WideString& path) {
    constexpr UINT maxNameLength = 42;
    wchar_t name[maxNameLength + 1] = {};
    PathCompactPathExW(name, GetFileNamePart(path).c_str(), maxNameLength + 1, 0);
    return Format(L"%s Laden", name);
}

/// A parsed document takes about twenty times its size in memory, which must stay below 4 GB and below what is free:
/// the largest size whose twentyfold does.
uint64_t MaxSvgSize() {
    const uint64_t room = std::min<uint64_t>(AvailableMemory(), uint64_t{1} << 32);
    return room == 0 ? 0 : (room - 1) / 20;
}

/// As DecodeImage, once the file is open: a compressed SVG file is first unpacked on the first tenth of the task.
/// Opening the file counts as a tenth of its own, and decoding takes what remains of the task. When `sizeChecked`, a
/// document whose twentyfold would not fit in memory is refused before it is parsed. An unpacking or size failure
/// ends the load without a message of its own; the caller says what could not be loaded.
TaskResult DecodeFile(TaskContext& task, ImageType type, DecodeRequest& request, bool sizeChecked) {
    constexpr double stepShare = 0.1;
    const auto decode = [&](double done, DecodeRequest& decoding) {
        const double opened = done + stepShare;
        task.SetProgress(opened);
        ForwardingTaskContext rest(task, opened, 1 - opened, 1);
        return DecodeImage(rest, type, decoding);
    };
    if (type != ImageType::Svg) return decode(0, request);
    if (!IsGzip(request.source)) {
        return !sizeChecked || request.source.Size() <= MaxSvgSize() ? decode(0, request) : TaskResult::Failed;
    }
    // The document is unpacked in memory: at most what is free, which it could not outgrow anyway.
    MemorySink unpacked;
    ForwardingTaskContext unpacking(task, 0, stepShare, 1);
    TaskResult result = Gunzip(unpacking, request.source, unpacked, sizeChecked ? MaxSvgSize() : AvailableMemory());
    if (result != TaskResult::Done) return result;
    MemoryReader document(unpacked.Bytes());
    DecodeRequest documentRequest{document, request.target, request.path, request.dotsPerInch};
    result = decode(stepShare, documentRequest);
    request.sourceBits = documentRequest.sourceBits;
    return result;
}

/// Hands out the outcome of a decode, never a partly filled image.
template <class FileRequest>
TaskResult Deliver(TaskResult result, const DecodeRequest& decoding, FileRequest& request) {
    const bool done = result == TaskResult::Done;
    request.image = done ? std::move(decoding.target) : RasterImage();
    request.sourceBits = done ? decoding.sourceBits : 0;
    return result;
}

TaskResult ReadImageFrame(TaskContext& task, PictureFrameRequest& request) {
    constexpr int pointsPerInch = 72;
    request.image.Clear();
    request.frameCount = 0;
    std::optional<ImageType> type = ImageTypeFromExtension(request.path);
    if (type == ImageType::Tiff && GetRawImageCount(request.path, task) > 0) type = ImageType::Raw;
    if (task.IsCancelled()) return TaskResult::Cancelled;
    BufferedFile file;
    if (!type || !file.Open(request.path, request.timeout)) return TaskResult::Failed;

    // Opening has the first fifth of the task, of which it uses nine tenths; reading the frame has the rest. A file of
    // one picture is decoded whole while it is opened, and its picture then only handed over.
    ForwardingTaskContext opening(task, 0, 0.2 * 0.9, 1);
    ForwardingTaskContext reading(task, 0.2, 0.8, 1);
    DecodeRequest decoding{file, request.image, request.path, pointsPerInch};
    if (type == ImageType::Tiff) {
        return Deliver(DecodeTiffPage(opening, reading, decoding, request.frameNumber, request.frameCount), decoding,
                       request);
    }
    TaskResult result = DecodeFile(opening, *type, decoding, true);
    if (result == TaskResult::Done) {
        request.frameCount = 1;
        if (request.frameNumber != 1) result = TaskResult::Failed;
    }
    return Deliver(result, decoding, request);
}

}  // namespace

RasterImage LoadImageFromMemory(ImageType type, std::span<const uint8_t> data, int* sourceBits) {
    PlainTaskContext task;
    MemoryReader source(data);
    RasterImage image;
    DecodeRequest request{source, image};
    const bool done = !data.empty() && ImageTypeToCode(type) && DecodeImage(task, type, request) == TaskResult::Done;
    if (!done) image.Clear();
    if (sourceBits) *sourceBits = done ? request.sourceBits : 0;
    return image;
}

RasterImage LoadImageFromResource(const wchar_t* name, ImageType type, int* sourceBits, const wchar_t* resourceType) {
    const HRSRC resource = FindResourceW(nullptr, name, resourceType);
    const void* data = resource ? LockResource(LoadResource(nullptr, resource)) : nullptr;
    if (!data) {
        if (sourceBits) *sourceBits = 0;
        return {};
    }
    return LoadImageFromMemory(type, {static_cast<const uint8_t*>(data), SizeofResource(nullptr, resource)},
                               sourceBits);
}

RasterImage LoadImageFile(TaskContext& task, const WideString& path, int timeout, int* sourceBits) {
    ImageFileRequest request{path, timeout};
    const bool done = OpenImageFile(task, request) == TaskResult::Done;
    if (sourceBits) *sourceBits = done ? request.sourceBits : 0;
    return done ? std::move(request.image) : RasterImage();
}

RasterImage LoadImageFileQuiet(const WideString& path, int* sourceBits) {
    PlainTaskContext task;
    return LoadImageFile(task, path, ImageOpenTimeout, sourceBits);
}

TaskResult OpenImageFile(TaskContext& task, ImageFileRequest& request) {
    request.image.Clear();
    if (task.IsCancelled()) return TaskResult::Cancelled;
    task.SetStatusText(LoadingStatus(request.path), 0);
    if (!FileExists(request.path)) return Refuse(task, L"Het bestand kon niet worden gevonden.");
    const std::optional<ImageType> type = ImageTypeFromExtension(request.path);
    if (task.IsCancelled()) return TaskResult::Cancelled;
    if (!type) return Refuse(task, L"Het bestandsformaat wordt niet herkend.");
    if (request.filter && !request.filter(*type, ImageAccess::Open)) {
        return Refuse(task, L"Het bestandsformaat wordt niet ondersteund.");
    }
    if (task.IsCancelled()) return TaskResult::Cancelled;
    BufferedFile file(request.path, request.timeout);
    if (!file.IsOpen()) return Refuse(task, L"Het bestand kon niet worden geopend.");
    if (task.IsCancelled()) return TaskResult::Cancelled;

    DecodeRequest decoding{file, request.image, request.path};
    return Deliver(DecodeFile(task, *type, decoding, false), decoding, request);
}

TaskResult LoadImageFrame(TaskContext& task, PictureFrameRequest& request) {
    const TaskResult result = ReadImageFrame(task, request);
    // A stop asked while the last of it was read still stops it.
    if (task.IsCancelled()) {
        request.image.Clear();
        request.sourceBits = 0;
        return TaskResult::Cancelled;
    }
    return result;
}

}  // namespace vesk
