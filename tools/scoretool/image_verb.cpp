#include "tools/scoretool/verbs.h"
#include "vesk/image/image_loading.h"
#include "vesk/image/image_saving.h"

namespace varnelo {
namespace {

/// Keeps the first error, which names the cause.
class FirstErrorTask : public PlainTaskContext {
public:
    VerbError error;

    void ReportError(std::wstring_view text) override {
        if (!error) error = text;
    }
};

}  // namespace

VerbError ConvertPicture(Paths paths) {
    FirstErrorTask task;
    const RasterImage image = LoadImageFile(task, paths[0]);
    if (image.IsValid() && SaveImageFile(task, image, paths[1]) == TaskResult::Done) return std::nullopt;
    return task.error.value_or(L"this type of picture cannot be " + WideString(image.IsValid() ? L"written" : L"read"));
}

}  // namespace varnelo
