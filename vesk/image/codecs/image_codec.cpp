/*
 * Routes each request to the codec of its image type through one table that lasts as long as the
 * program. DecodeImage and EncodeImage test the type and the request, then RunCodec shows the
 * status, runs the codec and reports a failure to the user. RegisterImageDecoder changes the table
 * at run time, so a new decoder serves only the calls that come after it.
 */
#include <array>
#include <new>

#include "codecs.h"
#include "vesk/core/format.h"

namespace vesk {
namespace {

// A null function means that the direction is not offered: DecodeImage and EncodeImage then return
// Failed without a message to the user.
struct Codec {
    ImageDecoder decode = nullptr;
    TaskResult (*encode)(TaskContext& task, const EncodeRequest& request) = nullptr;
};

/// Types that differ only in their extension have one codec and one name in the status text.
ImageType FamilyOf(ImageType type) {
    // Relies on the PNM types lying next to each other in the enumeration, from Pnm to Ppm.
    if (type >= ImageType::Pnm && type <= ImageType::Ppm) return ImageType::Pnm;
    return DescribeImageType(type).component == ImageComponent::CameraRaw ? ImageType::Raw : type;
}

// Gives a reference into the table, so assigning through it changes the codec of the whole family.
// A type without an entry makes at() throw, so callers test IsKnown first.
Codec& CodecOf(ImageType type) {
    static std::map<ImageType, Codec> codecs = {
        {ImageType::Bmp, {DecodeBmp, EncodeBmp}},     {ImageType::Gif, {DecodeGif, EncodeGif}},
        {ImageType::Jpeg, {DecodeJpeg, EncodeJpeg}},  {ImageType::Pcx, {DecodePcx, EncodePcx}},
        {ImageType::Pgf, {DecodePgf, EncodePgf}},     {ImageType::Apng, {}},
        {ImageType::Png, {DecodePng, EncodePng}},     {ImageType::Pnm, {DecodePnm, EncodePnm}},
        {ImageType::Psd, {DecodePsd, EncodePsd}},     {ImageType::Ras, {DecodeRas, EncodeRas}},
        {ImageType::Raw, {DecodeCameraRaw, nullptr}}, {ImageType::Svg, {nullptr, EncodeSvg}},
        {ImageType::Tga, {DecodeTga, EncodeTga}},     {ImageType::Tiff, {DecodeTiff, EncodeTiff}},
        {ImageType::Wbmp, {DecodeWbmp, EncodeWbmp}},
    };
    return codecs.at(FamilyOf(type));
}

bool IsKnown(ImageType type) {
    return type >= ImageType::Bmp && type <= ImageType::Wbmp;
}

/// Runs a codec under its status text and tells the user when it fails, also for want of memory.
TaskResult RunCodec(TaskContext& task, ImageType type, ImageAccess access, auto run) {
    if (type != ImageType::Svg) SetCodecStatus(task, DescribeImageType(FamilyOf(type)).shortName, access);
    try {
        // Done and Cancelled go straight back; only Failed, or memory running out, reaches the
        // message below.
        if (const TaskResult result = run(); result != TaskResult::Failed) return result;
    } catch (const std::bad_alloc&) {
        // Reported below.
    }
    task.ReportError(access == ImageAccess::Open ? L"De afbeelding kon niet worden geladen."
                                                 : L"De afbeelding kon niet worden opgeslagen");
    return TaskResult::Failed;
}

// Turns Done into Failed when the promised output is not there; Cancelled and Failed pass
// unchanged.
TaskResult Provided(TaskResult result, bool condition) {
    return result == TaskResult::Done && !condition ? TaskResult::Failed : result;
}

}  // namespace

void SetCodecStatus(TaskContext& task, std::wstring_view name, ImageAccess access) {
    task.SetStatusText(
        Format(access == ImageAccess::Open ? L"%s afbeelding decoderen" : L"%s afbeelding coderen", name), 0);
}

void RegisterImageDecoder(ImageType type, ImageDecoder decoder) {
    CodecOf(type).decode = decoder;
}

TaskResult DecodeImage(TaskContext& task, ImageType type, DecodeRequest& request) {
    if (task.IsCancelled()) return TaskResult::Cancelled;
    if (!IsKnown(type) || !CodecOf(type).decode) return TaskResult::Failed;
    request.sourceBits = 0;
    // Emptied before the codec runs, so a target that is valid afterwards was made by this call.
    request.target.Clear();
    return RunCodec(task, type, ImageAccess::Open, [&] {
        const TaskResult result = CodecOf(type).decode(task, request);
        return Provided(result, request.target.IsValid());
    });
}

TaskResult EncodeImage(TaskContext& task, ImageType type, const EncodeRequest& request) {
    if (!IsKnown(type) || !CodecOf(type).encode || !request.image.IsValid() || !request.sink.Ok()) {
        return TaskResult::Failed;
    }
    // Each encoder takes the formats it can write and refuses the others.
    return RunCodec(task, type, ImageAccess::Save, [&] {
        const TaskResult result = CodecOf(type).encode(task, request);
        return Provided(result, request.sink.Ok());
    });
}

}  // namespace vesk
