#pragma once

#include "score/engrave/build/score_pages.h"
#include "vesk/core/paper_size.h"
#include "vesk/core/task_context.h"

namespace varnelo {

/// Other paper than the score's own. Each page is scaled and then centred on it.
struct PdfPaper {
    PaperId id = PaperId::A4;
    bool landscape = false;
    float scale = 1;
};

/// A file that is already there stays as it is unless the result is `Done`.
[[nodiscard]] TaskResult ExportPagesPdf(const ScorePages& pages, const WideString& path, TaskContext& task,
                                        const std::optional<PdfPaper>& paper = std::nullopt);
[[nodiscard]] TaskResult ExportScorePdf(Score& score, const WideString& path, TaskContext& task);

}  // namespace varnelo
