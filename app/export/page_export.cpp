#include <algorithm>
#include <cmath>

#include "app/export/export_routes.h"
#include "app/export/file_choice.h"
#include "app/export/output_pages.h"
#include "app/frame/notices.h"
#include "editor/dialogs/objects/files/export_image_dialog.h"
#include "editor/view/score_editor_view.h"
#include "vesk/controls/message_box.h"
#include "vesk/controls/progress_window.h"
#include "vesk/core/components.h"
#include "vesk/core/format.h"
#include "vesk/core/path.h"
#include "vesk/core/user_setting.h"
#include "vesk/graphics/deflate.h"
#include "vesk/image/image_components.h"
#include "vesk/image/image_saving.h"
#include "vesk/image/image_type.h"

namespace varnelo {
namespace {

/// The image type id of the last image export.
constexpr UserSetting<int> DefaultCodec{L"DefaultCodec", static_cast<int>(ImageType::Png)};
constexpr int NoImageType = -1;

uint64_t PagePixels(const ScorePages& pages, int dotsPerInch) {
    const auto dots = [&](float millimetres) {
        return static_cast<uint64_t>(std::ceil(millimetres * dotsPerInch / MillimetresPerInch));
    };
    return dots(pages.PageSize().width) * dots(pages.PageSize().height);
}

/// As if they were not compressed.
uint64_t ImageBytes(const ScorePages& pages, int dotsPerInch) {
    constexpr uint64_t BytesPerPixel = 4;
    constexpr uint64_t HeaderBytes = 2048;
    return (PagePixels(pages, dotsPerInch) * BytesPerPixel + HeaderBytes) * pages.PrintedPageCount();
}

/// A generous guess: a byte for each pixel of a coarse scan.
uint64_t PdfBytes(const ScorePages& pages) {
    constexpr int DotsPerInch = 200;
    return PagePixels(pages, DotsPerInch) * pages.PrintedPageCount();
}

StringList PageFileNames(const WideString& path, int pageCount) {
    if (pageCount == 1) return {path};
    StringList names;
    for (int number = 1; number <= pageCount; ++number) {
        names.push_back(
            JoinPath(GetFolderPart(path), Format(L"%s (%i)", GetFileTitle(path), number), GetExtensionPart(path)));
    }
    return names;
}

/// For work whose caller has one message for every failure.
class SilentTaskContext final : public ForwardingTaskContext {
public:
    using ForwardingTaskContext::ForwardingTaskContext;
    void ReportError(std::wstring_view) override {}
};

/// Writes each page to its file, and stops at the first that fails.
struct ImageExportJob {
    TaskResult Run(TaskContext& task) {
        const double share = 1.0 / files.size();
        for (int page = 0; page < std::ssize(files); ++page) {
            SilentTaskContext pageTask(task, page * share, share);
            if (const TaskResult result = RenderPageImage(page, pageTask); result != TaskResult::Done) return result;
        }
        return TaskResult::Done;
    }

    TaskResult RenderPageImage(int page, TaskContext& task) {
        task.SetStatusText(Format(L"\"%s\" Exporteren...", GetFileNamePart(files[page])), 0);
        task.SetProgress(0);
        const RasterImage image = pages.RenderPage(page, static_cast<float>(dotsPerInch));
        if (!image.IsValid()) {
            failure = L"Geen geheugen meer, verminder de beeldresolutie en probeer het opnieuw.";
            return TaskResult::Failed;
        }
        return task.IsCancelled() ? TaskResult::Cancelled : SaveImageFile(task, image, files[page]);
    }

    const ScorePages& pages;
    StringList files;
    int dotsPerInch;
    WideString failure = L"Exporteren mislukt, misschien hebt u onvoldoende geheugen, probeer kleinere dpi.";
};

/// Keeps the installer's complaints from the user: a PDF without the compression component is only larger.
class QuietTaskContext final : public ForwardingTaskContext {
public:
    explicit QuietTaskContext(TaskContext& inner) : ForwardingTaskContext(inner, 0, 1) {}
    void ReportError(std::wstring_view /*text*/) override {}
};

/// The target has passed the disk-space check already.
TaskResult WritePdf(Notices& notices, HWND owner, const ScorePages& pages, const std::optional<PdfPaper>& paper,
                    const WideString& target) {
    const TaskResult result = RunProgressTask(owner, L"PDF Exporteren", [&](TaskContext& task) {
        TaskResult written = TaskResult::Failed;
        const auto write = [&] {
            written = ExportPagesPdf(pages, target, task, paper);
            return written == TaskResult::Done;
        };
        // Without the component the file is written all the same, its streams as they are.
        if (EnsureZlibComponent(task, write) == ZlibComponentOutcome::Unavailable && !task.IsCancelled()) write();
        return task.IsCancelled() && written != TaskResult::Done ? TaskResult::Cancelled : written;
    });
    if (result == TaskResult::Done) ShowExportDoneBanner(notices, target, L"Exporteer naar PDF succesvol voltooid.");
    if (result == TaskResult::Failed) {
        ShowInfoMessage(owner,
                        L"Exporteren mislukt. Controleer of het bestand niet in gebruik is door een andere toepassing.",
                        L"Exporteer PDF");
    }
    return result;
}

}  // namespace

ZlibComponentOutcome EnsureZlibComponent(TaskContext& task, const std::function<bool()>& continuation) {
    QuietTaskContext installing(task);
    if (!EnsureComponent(installing, ZlibComponentId)) return ZlibComponentOutcome::Unavailable;
    return continuation() ? ZlibComponentOutcome::Succeeded : ZlibComponentOutcome::Failed;
}

namespace {

/// A type whose codec is a component of its own has it fetched before anything is asked; the installer has told the
/// user why that failed, so the export then ends without a word.
bool MakeCodecAvailable(HWND owner, ImageType type) {
    if (DescribeImageType(type).component == ImageComponent::None) return true;
    bool available = false;
    std::ignore = RunProgressTask(owner, L"Afbeelding Exporteren", [&](TaskContext& task) {
        available = EnsureImageComponent(type, task).has_value();
        return available ? TaskResult::Done : TaskResult::Failed;
    });
    return available;
}

}  // namespace

WideString DefaultImageExtension() {
    // A stored id that names no type (-1 after an export that had none) proposes no extension.
    const std::wstring_view extensions = DescribeImageType(static_cast<ImageType>(DefaultCodec.Read())).extensions;
    return WideString(extensions.substr(0, extensions.find(L';')));
}

ExportResult ExportImagesToPath(const ExportServices& services, ScoreEditorView& view, const WideString& path) {
    const HWND owner = services.owner;
    const std::optional<int> dotsPerInch = RunExportImageDialog(owner);
    if (!dotsPerInch) return std::nullopt;
    const std::optional<ImageType> type = ImageTypeFromExtension(path);
    DefaultCodec.Write(type ? static_cast<int>(*type) : NoImageType);
    if (type && !MakeCodecAvailable(owner, *type)) return TaskResult::Cancelled;
    RememberFolderOf(path);

    const std::unique_ptr<OutputPages> output = OutputPages::Prepare(owner, view);
    if (!output) return std::nullopt;
    const ScorePages& pages = output->Pages();
    const WideString target = FindRoomFor(owner, path, ImageBytes(pages, *dotsPerInch));
    if (target.empty()) return std::nullopt;

    ImageExportJob job{pages, PageFileNames(target, pages.PrintedPageCount()), *dotsPerInch};
    // The picker has asked only about the name that was typed.
    const auto mayWrite = [&](const WideString& file) { return file == target || ConfirmOverwrite(file, owner); };
    if (!std::ranges::all_of(job.files, mayWrite)) return std::nullopt;

    const TaskResult result =
        RunProgressTask(owner, L"Afbeelding Exporteren", [&](TaskContext& task) { return job.Run(task); });
    if (result == TaskResult::Done)
        ShowExportDoneBanner(services.notices, job.files.back(), L"Exporteer naar afbeeldingen succesvol.");
    if (result == TaskResult::Failed) ShowErrorMessage(owner, job.failure, L"Exporteer Afbeelding");
    return result;
}

ExportResult ExportPdfToPath(const ExportServices& services, ScoreEditorView& view, const WideString& path,
                             WideString* written) {
    const HWND owner = services.owner;
    // The room needed is judged from the pages as they stand, before anything is asked.
    view.EndActiveTool();
    WideString target = FindRoomFor(owner, path, PdfBytes(OutputPages(view, nullptr).Pages()));
    if (target.empty()) return std::nullopt;
    RememberFolderOf(target);
    const std::unique_ptr<OutputPages> output = OutputPages::Prepare(owner, view);
    if (!output) return std::nullopt;
    if (written) *written = target;
    return WritePdf(services.notices, owner, output->Pages(), std::nullopt, target);
}

ExportResult ExportPdfFromPreview(const ExportServices& services, HWND owner, const ScorePages& pages,
                                  const PdfPaper& paper, const WideString& path) {
    const WideString target = FindRoomFor(owner, path, PdfBytes(pages));
    if (target.empty()) return std::nullopt;
    RememberFolderOf(target);
    if (!ConfirmMissingWatermark(owner, pages.GetScore())) return std::nullopt;
    return WritePdf(services.notices, owner, pages, paper, target);
}

}  // namespace varnelo
