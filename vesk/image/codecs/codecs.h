#pragma once

#include "vesk/core/byte_stream.h"
#include "vesk/image/image_codec.h"

// The codec of each file format. DecodeImage and EncodeImage choose among them, set the status text, test the sink
// and tell the user of a failure.

namespace vesk {

/// "<name> afbeelding decoderen" or "<name> afbeelding coderen".
void SetCodecStatus(TaskContext& task, std::wstring_view name, ImageAccess access);

TaskResult DecodeBmp(TaskContext& task, DecodeRequest& request);
TaskResult DecodeCameraRaw(TaskContext& task, DecodeRequest& request);
TaskResult DecodeGif(TaskContext& task, DecodeRequest& request);
TaskResult DecodeJpeg(TaskContext& task, DecodeRequest& request);
TaskResult DecodePcx(TaskContext& task, DecodeRequest& request);
TaskResult DecodePgf(TaskContext& task, DecodeRequest& request);
TaskResult DecodePng(TaskContext& task, DecodeRequest& request);
TaskResult DecodePnm(TaskContext& task, DecodeRequest& request);
TaskResult DecodePsd(TaskContext& task, DecodeRequest& request);
TaskResult DecodeRas(TaskContext& task, DecodeRequest& request);
TaskResult DecodeTga(TaskContext& task, DecodeRequest& request);
TaskResult DecodeTiff(TaskContext& task, DecodeRequest& request);
TaskResult DecodeWbmp(TaskContext& task, DecodeRequest& request);

TaskResult EncodeBmp(TaskContext& task, const EncodeRequest& request);
TaskResult EncodeGif(TaskContext& task, const EncodeRequest& request);
TaskResult EncodeJpeg(TaskContext& task, const EncodeRequest& request);
TaskResult EncodePcx(TaskContext& task, const EncodeRequest& request);
TaskResult EncodePgf(TaskContext& task, const EncodeRequest& request);
TaskResult EncodePng(TaskContext& task, const EncodeRequest& request);
TaskResult EncodePnm(TaskContext& task, const EncodeRequest& request);
TaskResult EncodePsd(TaskContext& task, const EncodeRequest& request);
TaskResult EncodeRas(TaskContext& task, const EncodeRequest& request);
TaskResult EncodeSvg(TaskContext& task, const EncodeRequest& request);
TaskResult EncodeTga(TaskContext& task, const EncodeRequest& request);
TaskResult EncodeTiff(TaskContext& task, const EncodeRequest& request);
TaskResult EncodeWbmp(TaskContext& task, const EncodeRequest& request);

/// The bitmap inside a BMP file: its header, colour table and pixels. With a `pixelPosition` of 0 the pixels follow
/// the colour table; otherwise they lie at that position of the source, which must not lie behind the table.
TaskResult DecodeDib(TaskContext& task, DecodeRequest& request, uint64_t pixelPosition);
/// Writes the image as the bitmap inside a BMP file, without the file's own header: `kind` 0 in 32 bits with alpha,
/// 1 or 2 in 24 bits; any other kind is refused. `tableEntries` is the colour table's length, always 0.
TaskResult EncodeDib(TaskContext& task, const RasterImage& image, int32_t kind, ByteSink& sink, int32_t& tableEntries);

/// Decodes page `number`, counted from 1, of a TIFF file, whose pages are the frames of every dimension it lists, one
/// dimension after another: `opening` follows the file's opening and the description of
/// its pages, `reading` the page's pixels. `pageCount` is set once every page has been described, also when there is
/// no page `number`.
TaskResult DecodeTiffPage(TaskContext& opening, TaskContext& reading, DecodeRequest& request, int number,
                          int& pageCount);

}  // namespace vesk
