#include "codecs.h"
#include "vesk/core/format.h"
#include "vesk/core/number_text.h"
#include "vesk/core/web_encoding.h"
#include "vesk/image/image_saving.h"

namespace vesk {

/// Wraps the image's PNG encoding in a document.
TaskResult EncodeSvg(TaskContext& task, const EncodeRequest& request) {
    const ByteBuffer png = SaveImageToMemory(request.image, ImageType::Png);
    if (png.empty()) return TaskResult::Failed;
    // The picture's encoding has the first four fifths of the work; the document is written only if no stop was asked
    // meanwhile.
    if (task.IsCancelled()) return TaskResult::Cancelled;
    task.SetProgress(0.8);
    if (task.IsCancelled()) return TaskResult::Cancelled;

    const ByteString width = FormatUnsigned(static_cast<uint32_t>(request.image.Width()));
    const ByteString height = FormatUnsigned(static_cast<uint32_t>(request.image.Height()));
    request.sink.WriteText(
        Format("<svg\r\n"
               " xmlns=\"http://www.w3.org/2000/svg\"\r\n"
               " xmlns:xlink=\"http://www.w3.org/1999/xlink\"\r\n"
               " version=\"1.1\"\r\n"
               " width=\"%s\"\r\n"
               " height=\"%s\">\r\n"
               " <g>\r\n"
               "    <image x=\"0\" y=\"0\" width=\"%s\" height=\"%s\"\r\n"
               "       xlink:href=\"data:image/png;base64,%s\"/>\r\n"
               " </g>\r\n"
               "</svg>\r\n",
               width, height, width, height, Base64EncodeLines(png, Base64Options::NoLineBreaks)));
    task.SetProgress(1);
    return TaskResult::Done;
}

}  // namespace vesk
