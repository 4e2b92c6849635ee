#include "codecs.h"
#include "vesk/core/byte_stream.h"
#include "vesk/core/format.h"
#include "vesk/core/number_text.h"
#include "vesk/core/web_encoding.h"

namespace vesk {

/// Wraps the image's PNG encoding in a document.
TaskResult EncodeSvg(TaskContext& task, const EncodeRequest& request) {
    // The picture's encoding has the first four fifths of the work, with its progress and its stop; the document is
    // written only if no stop was asked meanwhile.
    ForwardingTaskContext encoding(task, 0, 0.8, 1);
    MemorySink pngSink;
    if (const TaskResult result = EncodePng(encoding, {request.image, pngSink}); result != TaskResult::Done) {
        return result;
    }
    const ByteBuffer png = pngSink.Take();
    if (encoding.IsCancelled()) return TaskResult::Cancelled;
    encoding.SetProgress(1);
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
