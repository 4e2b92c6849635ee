#include "codecs.h"
#include "vesk/core/format.h"
#include "vesk/core/web_encoding.h"
#include "vesk/image/image_saving.h"

namespace vesk {

/// Wraps the image's PNG encoding in a document.
TaskResult EncodeSvg(TaskContext& task, const EncodeRequest& request) {
    const ByteBuffer png = SaveImageToMemory(request.image, ImageType::Png);
    if (png.empty()) return TaskResult::Failed;
    task.SetProgress(0.8);
    if (task.IsCancelled()) return TaskResult::Cancelled;

    const int width = request.image.Width();
    const int height = request.image.Height();
    request.sink.WriteText(
        Format("<svg\r\n"
               " xmlns=\"http://www.w3.org/2000/svg\"\r\n"
               " xmlns:xlink=\"http://www.w3.org/1999/xlink\"\r\n"
               " version=\"1.1\"\r\n"
               " width=\"%d\"\r\n"
               " height=\"%d\">\r\n"
               " <g>\r\n"
               "    <image x=\"0\" y=\"0\" width=\"%d\" height=\"%d\"\r\n"
               "       xlink:href=\"data:image/png;base64,%s\"/>\r\n"
               " </g>\r\n"
               "</svg>\r\n",
               width, height, width, height, Base64EncodeLines(png, Base64Options::NoLineBreaks)));
    task.SetProgress(1);
    return TaskResult::Done;
}

}  // namespace vesk
