#include "psd_document.h"

// A document of one layer, followed by the merged image that readers without layers use.

namespace vesk {

TaskResult EncodePsd(TaskContext& task, const EncodeRequest& request) {
    PsdDocument document(request.sink);
    const std::pair<double, TaskResult (PsdDocument::*)(TaskContext&, const RasterImage&)> steps[] = {
        {0.1, &PsdDocument::SetSize},
        {0.3, &PsdDocument::AddLayer},
        {0.3, &PsdDocument::WriteNextLayer},
        {0.3, &PsdDocument::WriteMerged},
    };
    double start = 0;
    for (const auto& [share, step] : steps) {
        ForwardingTaskContext stepTask(task, start, share);
        if (const TaskResult result = (document.*step)(stepTask, request.image); result != TaskResult::Done) {
            return result;
        }
        if (task.IsCancelled()) return TaskResult::Cancelled;
        start += share;
    }
    return TaskResult::Done;
}

}  // namespace vesk
