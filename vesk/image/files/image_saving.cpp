/*
 * Writes pictures to a file or to memory in the format asked for. An export session goes through
 * Open, WriteFrame and Close, and the target is committed only in Close. TIFF frames are gathered
 * by a page writer that gets the sink at the end, while other formats are encoded straight into
 * the sink. SaveImageFile runs the same three steps for one picture.
 */
#include "vesk/image/image_saving.h"

#include "../codecs/codecs.h"
#include "../codecs/tiff_file_writer.h"
#include "vesk/core/file_stream.h"

namespace vesk {

struct ImageExportSession::OpenFile {
    OpenFile(const WideString& path, ImageType fileType, const ImageSaveOptions& saveOptions)
        : sink(path, TemporaryRules), type(fileType), options(saveOptions), pages(saveOptions.tiff.paletteSize) {}

    /// Nothing reads a picture before it is whole; a name that another program holds is waited for.
    static constexpr SafeFileWriter::Rules TemporaryRules = {
        .targetExtension = true, .sharing = 0, .retryMilliseconds = 5000};

    TaskResult Write(TaskContext& task, const RasterImage& image) {
        if (type != ImageType::Tiff) return EncodeImage(task, type, {image, sink, options});
        if (task.IsCancelled()) return TaskResult::Cancelled;
        return pages.WriteFrame(image) ? TaskResult::Done : TaskResult::Failed;
    }

    SafeFileWriter sink;
    ImageType type;
    ImageSaveOptions options;
    TiffFileWriter pages;
    // Counts the frames written with success. It bars a second picture in formats other than TIFF,
    // and at 0 Close commits nothing.
    int frameCount = 0;
};

// Both are defined here because the unique_ptr needs the complete OpenFile to destroy it.
ImageExportSession::ImageExportSession() = default;
ImageExportSession::~ImageExportSession() = default;

TaskResult ImageExportSession::Open(TaskContext& task, const WideString& path, const ImageSaveOptions& options) {
    // An earlier file that was not closed is dropped without a commit, even when this opening then
    // fails.
    file_.reset();
    const std::optional<ImageType> type = ImageTypeFromExtension(path);
    if (!type) return TaskResult::Failed;
    auto file = std::make_unique<OpenFile>(path, *type, options);
    if (!file->sink.Ok()) {
        task.ReportError(L"Het bestand kon niet worden geopend.");
        return TaskResult::Failed;
    }
    task.SetProgress(1);  // Opening is the whole of the first step.
    if (task.IsCancelled()) return TaskResult::Cancelled;
    file_ = std::move(file);
    return TaskResult::Done;
}

bool ImageExportSession::SupportsFrames() const {
    return file_ && DescribeImageType(file_->type).hasFrames;
}

TaskResult ImageExportSession::WriteFrame(TaskContext& task, const RasterImage& image) {
    if (!file_) return TaskResult::Failed;
    // A file of one picture takes no second; the one it holds is kept.
    if (file_->type != ImageType::Tiff && file_->frameCount > 0) return TaskResult::Failed;
    const TaskResult result = file_->Write(task, image);
    if (result == TaskResult::Done) {
        ++file_->frameCount;
    } else {
        // A failed or cancelled write may leave half a picture in the sink, so the file is given
        // up: later frames fail and Close returns false.
        file_.reset();
    }
    task.SetProgress(1);
    return result;
}

bool ImageExportSession::Close() {
    const std::unique_ptr<OpenFile> file = std::move(file_);
    if (!file || file->frameCount == 0) return false;
    // Finish writes the gathered pages into the sink, so it must come before Commit, and its
    // failure prevents the commit.
    return (file->type != ImageType::Tiff || file->pages.Finish(file->sink)) && file->sink.Commit();
}

// Gives an empty buffer on failure, and also for a type without an ImageCode, such as PGF.
ByteBuffer SaveImageToMemory(const RasterImage& image, ImageType type, const ImageSaveOptions& options) {
    if (!ImageTypeToCode(type)) return {};
    PlainTaskContext task;
    MemorySink sink;
    return EncodeImage(task, type, {image, sink, options}) == TaskResult::Done ? sink.Take() : ByteBuffer();
}

TaskResult SaveImageFile(TaskContext& task, const RasterImage& image, const WideString& path,
                         const ImageSaveOptions& options) {
    ImageExportSession session;
    TaskResult result = session.Open(task, path, options);
    if (result == TaskResult::Done) result = session.WriteFrame(task, image);
    return result == TaskResult::Done && !session.Close() ? TaskResult::Failed : result;
}

}  // namespace vesk
