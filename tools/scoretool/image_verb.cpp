#include "tools/scoretool/verbs.h"
#include "vesk/core/number_text.h"
#include "vesk/image/image_conversion.h"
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
    ImageSaveOptions options;
    if (paths.size() > 2) {
        const std::optional<int> colours = TryParseInt(paths[2]);
        if (!colours) return L"the number of colours is not a number";
        options.tiff.paletteSize = *colours;
    }
    FirstErrorTask task;
    RasterImage image = LoadImageFile(task, paths[0]);
    // The encoders take the formats of their own; a picture read in another (a 5-5-5 TIFF, say) goes as Bgra32.
    if (image.IsValid() && image.Format() > PixelFormat::Argb1555) image = ConvertedImage(image, PixelFormat::Bgra32);
    if (image.IsValid() && SaveImageFile(task, image, paths[1], options) == TaskResult::Done) return std::nullopt;
    return task.error.value_or(L"this type of picture cannot be " + WideString(image.IsValid() ? L"written" : L"read"));
}

}  // namespace varnelo
