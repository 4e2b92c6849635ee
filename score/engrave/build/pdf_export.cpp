/*
 * Writes the printed pages of a score into a PDF, one sheet for each. The paper is either the one
 * asked for or one worked out from the score's page size, and a single transform from millimetres
 * to points scales and centres every page on it. Pages are drawn in order, with progress and
 * cancellation handled between them, and the document must be finished for the export to count as
 * done.
 */
#include "score/engrave/build/pdf_export.h"

#include "vesk/graphics/pdf_document.h"

namespace varnelo {
namespace {

constexpr float PointsPerMillimetre = 72 / 25.4f;

/// The score's own size counts where it is not that of its paper.
PaperPoints PaperOf(const Score& score) {
    constexpr double Tolerance = 1;  // Millimetres.
    const auto id = static_cast<PaperId>(score.paperId);
    // Sorting the sides lets a page of 297 by 210 match paper listed as 210 by 297; its
    // orientation is passed on separately.
    const auto [shortSide, longSide] = std::minmax(score.pageWidth, score.pageHeight);
    const PaperSize& named = GetPaperSize(id);
    const bool matches = std::abs(named.width - shortSide) < Tolerance && std::abs(named.height - longSide) < Tolerance;
    return PdfPageSize(matches ? id : PaperId::Manual, score.pageWidth > score.pageHeight,
                       {score.pageWidth, score.pageHeight});
}

Matrix4 CentredOnPaper(SizeF page, PaperPoints paper, float scale) {
    return Matrix4::Affine(scale, 0, 0, scale, (static_cast<float>(paper.width) - page.width * scale) / 2,
                           (static_cast<float>(paper.height) - page.height * scale) / 2);
}

}  // namespace

TaskResult ExportPagesPdf(const ScorePages& pages, const WideString& path, TaskContext& task,
                          const std::optional<PdfPaper>& paper) {
    const PaperPoints size =
        paper ? PdfPageSize(paper->id, paper->landscape, pages.PageSize()) : PaperOf(pages.GetScore());
    const Matrix4 transform = CentredOnPaper(pages.PageSize(), size, PointsPerMillimetre * (paper ? paper->scale : 1));
    const int count = pages.PrintedPageCount();
    // Checked before the document is created, so an empty score never touches the path.
    if (count == 0) return TaskResult::Failed;

    PdfDocument document(path, size);
    PdfCanvas canvas(document);
    task.SetProgress(0);
    for (int page = 0; page < count && document.Ok(); ++page) {
        if (task.IsCancelled()) return TaskResult::Cancelled;
        document.BeginPage();
        pages.DrawPage(canvas, page, transform);
        document.EndPage();
        task.SetProgress(static_cast<double>(page + 1) / count);
    }
    return document.Finish() ? TaskResult::Done : TaskResult::Failed;
}

TaskResult ExportScorePdf(Score& score, const WideString& path, TaskContext& task) {
    return ExportPagesPdf(ScorePages(score), path, task);
}

}  // namespace varnelo
