#include "vesk/video/directshow/directshow_filters.h"

#include "vesk/video/directshow/media_enumerators.h"
#include "vesk/video/directshow/media_type_tables.h"

#include <dvdmedia.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <numeric>

#include "vesk/audio/media_types.h"
#include "vesk/audio/sample_formats.h"
#include "vesk/core/memory.h"
#include "vesk/image/image_conversion.h"
#include "vesk/video/frame_timing.h"

namespace vesk {

VideoSourceFilter::VideoSourceFilter(const VideoFormat& format, uint32_t flags) : format_(format), flags_(flags) {
    // A format that has no picture type of its own is kept as asked: no type can be built for it, so it never
    // connects, rather than connecting in a format that the caller does not render.
    asked_ = format.image.format;
    actual_ = format_;
}

HRESULT VideoSourceFilter::OutputPin::OfferSequence(IPin& receiver, MediaType& taken, int32_t width, int32_t aspectX,
                                                    int32_t aspectY, bool bottomUp) {
    // RGB asked: the other RGB formats; YUV asked: the other YUV one, then RGB.
    constexpr PixelFormat RgbAlternatives[] = {PixelFormat::Bgra32, PixelFormat::Bgr24, PixelFormat::Argb1555,
                                               PixelFormat::Rgb565};
    constexpr PixelFormat YuvAlternatives[] = {PixelFormat::Yuy2,  PixelFormat::Yuv420,   PixelFormat::Bgra32,
                                               PixelFormat::Bgr24, PixelFormat::Argb1555, PixelFormat::Rgb565};
    const VideoSourceFilter& owner = owner_;
    const PixelFormat asked = owner.asked_;
    const bool yuv = asked == PixelFormat::Yuy2 || asked == PixelFormat::Yuv420;
    std::vector<PixelFormat> order = {asked};
    for (const PixelFormat pixels :
         yuv ? std::span<const PixelFormat>(YuvAlternatives) : std::span<const PixelFormat>(RgbAlternatives)) {
        if (pixels != asked) order.push_back(pixels);
    }
    HRESULT last = VFW_E_TYPE_NOT_ACCEPTED;
    for (size_t i = 0; i < order.size(); ++i) {
        const std::optional<MediaType> type = BuildVideoMediaType(order[i], width, owner.format_.image.height,
                                                                  owner.format_.frameRate, bottomUp, aspectX, aspectY);
        last = type ? receiver.ReceiveConnection(this, &type->Get()) : E_FAIL;
        if (last == S_OK) {
            taken = *type;
            return S_OK;
        }
        // Only a refusal of the type leads to the next; any other answer, or a type we cannot build, ends the attempt.
        if (last != VFW_E_TYPE_NOT_ACCEPTED) return last;
    }
    return last;
}

HRESULT VideoSourceFilter::OutputPin::Negotiate(IPin& receiver, const AM_MEDIA_TYPE* proposed, MediaType& taken) {
    VideoSourceFilter& owner = owner_;
    const ImageInfo& image = owner.format_.image;
    // A proposal of a picture type, or of its subtype alone, is the only type offered.
    const bool usable = proposed && (proposed->majortype == GUID_NULL || proposed->majortype == MEDIATYPE_Video) &&
                        proposed->subtype != GUID_NULL;
    if (usable) {
        const VideoSubtype* format = SubtypeFor(proposed->subtype);
        if (!format) return VFW_E_TYPE_NOT_ACCEPTED;
        std::optional<MediaType> type;
        if (proposed->formattype == FORMAT_VideoInfo && proposed->cbFormat >= sizeof(VIDEOINFOHEADER) &&
            proposed->pbFormat) {
            type = MediaType(*proposed);
        } else {
            type = BuildVideoMediaType(format->pixels, image.width, image.height, owner.format_.frameRate, false,
                                       image.aspectX, image.aspectY);
        }
        if (!type) return VFW_E_NO_ACCEPTABLE_TYPES;
        const HRESULT result = receiver.ReceiveConnection(this, &type->Get());
        if (result == S_OK) taken = *type;
        return result;
    }
    if ((owner.flags_ & DirectShowVideoFlags::BottomUpRows) != 0) {
        // Rows from the bottom up exist only for RGB.
        if (owner.asked_ > PixelFormat::Rgb24) return E_FAIL;
        owner.bottomUp_ = true;
    }
    int32_t width = image.width, aspectX = image.aspectX, aspectY = image.aspectY;
    for (;;) {
        const HRESULT result = OfferSequence(receiver, taken, width, aspectX, aspectY, owner.bottomUp_);
        if (result != VFW_E_TYPE_NOT_ACCEPTED) return result;
        if (aspectX == aspectY) {
            if (owner.bottomUp_) return VFW_E_TYPE_NOT_ACCEPTED;
            owner.bottomUp_ = true;
        } else {
            if ((owner.flags_ & DirectShowVideoFlags::KeepWidth) != 0) return VFW_E_TYPE_NOT_ACCEPTED;
            // Square pixels of the same picture: the width that shows its shape.
            const int64_t below = int64_t{image.height} * aspectY;
            const int64_t shown = below > 0 ? int64_t{image.height} * image.width * aspectX / below : 0;
            width = shown > 0 && shown <= INT32_MAX ? static_cast<int32_t>(shown) : 0;
            aspectX = aspectY = 1;
            owner.format_.image = ImageInfo(owner.asked_, width, image.height);
        }
    }
}

bool VideoSourceFilter::OutputPin::Accepts(const AM_MEDIA_TYPE& type) {
    const std::optional<ParsedVideoType> parsed =
        type.majortype == MEDIATYPE_Video ? ParseVideoMediaType(type) : std::nullopt;
    const ImageInfo& wanted = owner_.format_.image;
    if (!parsed || parsed->format.image.format == PixelFormat::None || parsed->format.image.width < wanted.width ||
        parsed->format.image.height != wanted.height)
        return false;
    connection_.Assign(type);
    owner_.AdoptConnectedLayout();
    return true;
}

void VideoSourceFilter::OutputPin::SizeBuffers(ALLOCATOR_PROPERTIES& wanted, long& least) const {
    // Room for two pictures: some compressors write their output into the buffer they were given.
    const BITMAPINFOHEADER* header = connection_.BitmapHeader();
    const long image = header && header->biSizeImage > 0 ? long(header->biSizeImage)
                                                         : std::max<long>(long(connection_.Get().lSampleSize), 144'000);
    if (wanted.cBuffers == 0) wanted.cBuffers = 1;
    wanted.cbBuffer = 2 * image;
    least = image;
}

void VideoSourceFilter::AdoptConnectedLayout() {
    const std::optional<ParsedVideoType> parsed = ParseVideoMediaType(pin_.Connection().Get());
    if (!parsed) return;
    bottomUp_ = parsed->bottomUp;
    const ImageInfo& connected = parsed->format.image;
    ImageInfo layout = connected;
    layout.CopyResolutionAndAspect(format_.image);
    if (!connected.SameSize(format_.image)) {
        // A peer whose rows are longer than the picture: the picture keeps its width, the rows the peer's length.
        layout.width = format_.image.width;
        if (connected.format == PixelFormat::Yuv420) {
            layout.stride = connected.width;
            layout.strideU = layout.strideV = (connected.width + 1) / 2;
        } else if (connected.format != PixelFormat::Yuv420Full) {
            layout.stride = (connected.width * PixelFormatBitsPerPixel(connected.format) / 8 + 3) / 4 * 4;
        }
    }
    actual_ = format_;
    actual_.image = layout;
    // Frames are counted at the rate the connection states; one that states none keeps the requested rate.
    if (HeaderOf(pin_.Connection().Get()).timePerFrame > 0) actual_.frameRate = parsed->format.frameRate;
}

PixelFormat VideoSourceFilter::ConnectedFormat() const {
    const VideoSubtype* format = SubtypeFor(pin_.Connection().Get().subtype);
    return format && pin_.Connection().BitmapHeader() ? format->pixels : PixelFormat::None;
}

Delivery VideoSourceFilter::DeliverFrame(const VideoFrame& frame) {
    if (!pin_.IsConnected()) return Delivery::NotConnected;
    const ImageInfo& layout = actual_.image;
    if (!frame.image.IsValid() || !SubtypeFor(layout.format) || frame.image.Width() != layout.width ||
        frame.image.Height() != layout.height)
        return Delivery::NoSample;
    const bool stamped = (flags_ & DirectShowVideoFlags::Unstamped) == 0;
    int64_t index = 0;
    if (stamped) {
        // One frame for each tick of the frame rate; a later frame within the same tick is left out.
        index = RescaleTime(frame.timeMs, {1, 1000}, FrameTimeBase(actual_.frameRate));
        if (index < nextFrame_) return Delivery::Done;
    }
    const bool same = frame.image.Format() == layout.format;
    const RasterImage converted = same ? RasterImage() : ConvertedImage(frame.image, layout.format);
    const RasterImage& image = same ? frame.image : converted;
    if (!image.IsValid()) return Delivery::NoSample;
    const uint64_t bytes = layout.BufferSize();
    const auto copyPlane = [](uint8_t* target, size_t stride, const ConstPlane& plane, size_t rowBytes, int32_t rows,
                              bool flipped) {
        for (int32_t y = 0; y < rows; ++y)
            std::memcpy(target + stride * size_t(flipped ? rows - 1 - y : y), plane.Row(y), rowBytes);
    };
    bool received = false;
    const Delivery result = pin_.Deliver(
        [&](uint8_t* data, size_t size) -> size_t {
            // A sample too small for the picture: the frame is left out.
            if (size < bytes) return 0;
            if (layout.format == PixelFormat::Yuv420) {
                const int32_t chromaWidth = (layout.width + 1) / 2, chromaHeight = (layout.height + 1) / 2;
                uint8_t* u = data + size_t(layout.stride) * size_t(layout.height);
                uint8_t* v = u + size_t(layout.strideU) * size_t(chromaHeight);
                copyPlane(data, size_t(layout.stride), image.GetPlane(PlaneId::Main), size_t(layout.width),
                          layout.height, false);
                copyPlane(u, size_t(layout.strideU), image.GetPlane(PlaneId::U), size_t(chromaWidth), chromaHeight,
                          false);
                copyPlane(v, size_t(layout.strideV), image.GetPlane(PlaneId::V), size_t(chromaWidth), chromaHeight,
                          false);
            } else {
                copyPlane(data, size_t(layout.stride), image.GetPlane(PlaneId::Main),
                          size_t(layout.width) * PixelFormatBitsPerPixel(layout.format) / 8, layout.height, bottomUp_);
            }
            return size_t(bytes);
        },
        int64_t{frame.timeMs} * 10000, stamped, received);
    // Only a frame that the peer took counts as sent: one left out may still go at its own time.
    if (received && stamped) nextFrame_ = index + 1;
    return result;
}

AudioSourceFilter::AudioSourceFilter(const WaveFormatBlock& block) : block_(block), format_(block_.Format()) {
    if (format_ && format_->wFormatTag != WAVE_FORMAT_PCM) {
        encoder_ = std::make_unique<AcmEncoder>(
            block_, [this](ByteSpan bytes) { pending_.insert(pending_.end(), bytes.begin(), bytes.end()); });
    }
}

HRESULT AudioSourceFilter::OutputPin::Negotiate(IPin& receiver, const AM_MEDIA_TYPE*, MediaType& taken) {
    // The block's own format, whatever was proposed; a block that holds none has nothing to offer.
    if (!owner_.format_) return VFW_E_NO_ACCEPTABLE_TYPES;
    const std::unique_ptr<AM_MEDIA_TYPE, decltype(&DestroyMediaType)> type(BuildAudioMediaType(*owner_.format_),
                                                                           &DestroyMediaType);
    if (!type) return VFW_E_NO_ACCEPTABLE_TYPES;
    const HRESULT result = receiver.ReceiveConnection(this, type.get());
    if (result == S_OK) taken = MediaType(*type);
    return result;
}

bool AudioSourceFilter::OutputPin::Accepts(const AM_MEDIA_TYPE& type) {
    if (type.majortype != MEDIATYPE_Audio || type.formattype != FORMAT_WaveFormatEx) return false;
    connection_.Assign(type);
    return true;
}

void AudioSourceFilter::OutputPin::SizeBuffers(ALLOCATOR_PROPERTIES& wanted, long& least) const {
    wanted.cbBuffer = std::max<long>(long(connection_.Get().lSampleSize), 144'000);
    if (wanted.cBuffers == 0) wanted.cBuffers = 2;
    least = wanted.cbBuffer;
}

Delivery AudioSourceFilter::DeliverPending() {
    // One sample a call, of at most its size: compressed bytes that do not fit wait for the next call.
    const int64_t bytesPerSecond = std::max<int64_t>(format_->nAvgBytesPerSec, 1);
    if (pending_.empty()) return Delivery::Done;
    size_t taken = 0;
    bool received = false;
    const int64_t start = (bytesDelivered_ * 10'000'000 + bytesPerSecond / 2) / bytesPerSecond;
    const Delivery result = pin_.Deliver(
        [&](uint8_t* data, size_t size) -> size_t {
            taken = std::min(pending_.size(), size);
            std::memcpy(data, pending_.data(), taken);
            return taken;
        },
        start, true, received);
    if (received) bytesDelivered_ += int64_t(taken);
    // Bytes put in a sample are gone, whether the peer took them or not; without a sample they stay for Redeliver.
    if (taken > 0 && result != Delivery::NoSample)
        pending_.erase(pending_.begin(), pending_.begin() + ptrdiff_t(taken));
    return result;
}

Delivery AudioSourceFilter::DeliverSamples(std::span<const float> interleaved) {
    if (!IsUsable()) return Delivery::CodecFailed;
    if (encoder_) {
        // An inert codec takes the samples and gives nothing: the sound stream stays empty.
        encoder_->Encode(interleaved, int32_t(interleaved.size() / size_t(Channels())));
        return DeliverPending();
    }
    // A PCM block goes in one sample; what does not fit it is not sent.
    pending_.resize(interleaved.size() * 2);
    FloatToPcm16(interleaved, reinterpret_cast<int16_t*>(pending_.data()));
    return DeliverBlock();
}

Delivery AudioSourceFilter::DeliverBlock() {
    const Delivery result = DeliverPending();
    if (!encoder_ && result != Delivery::NoSample) pending_.clear();
    return result;
}

Delivery AudioSourceFilter::Redeliver() {
    if (!IsUsable()) return Delivery::CodecFailed;
    return DeliverBlock();
}

Delivery AudioSourceFilter::Flush() {
    if (!IsUsable()) return Delivery::CodecFailed;
    // The codec's last bytes, a sample at a time.
    Delivery result = Delivery::Done;
    for (size_t left = pending_.size(); encoder_ && left > 0 && result == Delivery::Done; left = pending_.size()) {
        result = DeliverPending();
        if (pending_.size() == left) break;  // A sample that held nothing.
    }
    return result;
}

}  // namespace vesk
