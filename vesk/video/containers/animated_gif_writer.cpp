#include "vesk/video/animated_gif_writer.h"

#include "vesk/image/image_saving.h"
#include "vesk/image/image_type.h"

namespace vesk {
namespace {

constexpr uint8_t ExtensionIntroducer = 0x21;
constexpr uint8_t ImageIntroducer = 0x2C;
constexpr uint8_t Trailer = 0x3B;

size_t ColourTableSize(uint8_t packed) {
    return 3 * (size_t{1} << ((packed & 7) + 1));
}

// Past the sub-blocks that start at `at`, terminator included; the size when they run off the end.
size_t SkipSubBlocks(ByteSpan gif, size_t at) {
    while (at < gif.size() && gif[at] != 0) {
        at += gif[at] + 1;
    }
    return std::min(gif.size(), at + 1);
}

}  // namespace

AnimatedGifWriter::AnimatedGifWriter(const VideoFormat& format, const WideString& path) : FrameSink(format) {
    // Frames come in a format the image library's GIF encoder takes, the rest as Bgra32 in the same size and shape.
    // Xrgb1555, Rgba32 and Rgb24 are among the rest: that encoder refuses them, so handed on as they are every frame
    // would fail.
    if (format_.image.format < PixelFormat::Bgra32 || format_.image.format > PixelFormat::Argb1555) {
        format_.image.format = PixelFormat::Bgra32;
        format_.image.ComputeStride();
    }
    file_.reset(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file_ || !Write(AsBytes("GIF89a"))) {
        SetStatus(FrameStatus::Failed);
    }
}

AnimatedGifWriter::~AnimatedGifWriter() {
    if (file_) (void)Finish();
}

bool AnimatedGifWriter::Write(ByteSpan bytes) {
    DWORD written = 0;
    if (!file_ || !WriteFile(file_.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
        written != bytes.size()) {
        SetStatus(FrameStatus::Failed);
        return false;
    }
    return true;
}

bool AnimatedGifWriter::WriteFrame(const VideoFrame& frame) {
    if (IsFailed()) {
        return false;
    }
    if (hasPending_ && !Emit(frame.timeMs - pendingTimeMs_)) {
        return false;
    }
    if (!Encode(frame.image)) {
        SetStatus(FrameStatus::Failed);
        return false;
    }
    pendingTimeMs_ = frame.timeMs;
    lastTimeMs_ = frame.timeMs;
    return true;
}

bool AnimatedGifWriter::Encode(const RasterImage& image) {
    const ByteBuffer gif = SaveImageToMemory(image, ImageType::Gif);
    if (gif.size() < 13) {
        return false;
    }
    PendingFrame frame;
    frame.screen.assign(gif.begin() + 6, gif.begin() + 13);
    size_t at = 13;
    if (frame.screen[4] & 0x80) {
        const size_t size = ColourTableSize(frame.screen[4]);
        if (at + size > gif.size()) {
            return false;
        }
        frame.colours.assign(gif.begin() + at, gif.begin() + at + size);
        at += size;
    }
    bool found = false;
    while (at < gif.size()) {
        if (gif[at] == ExtensionIntroducer && at + 2 <= gif.size()) {
            at = SkipSubBlocks(gif, at + 2);
        } else if (gif[at] == ImageIntroducer && at + 10 <= gif.size()) {
            frame.descriptor.assign(gif.begin() + at, gif.begin() + at + 10);
            at += 10;
            uint8_t& packed = frame.descriptor[9];
            if (packed & 0x80) {
                const size_t size = ColourTableSize(packed);
                if (at + size > gif.size()) {
                    return false;
                }
                frame.colours.assign(gif.begin() + at, gif.begin() + at + size);
                at += size;
            } else {
                packed = static_cast<uint8_t>((packed & ~7) | (frame.screen[4] & 7));
            }
            const size_t end = SkipSubBlocks(gif, at + 1);
            frame.data.assign(gif.begin() + at, gif.begin() + end);
            at = end;
            found = true;
        } else {
            break;
        }
    }
    if (!found || frame.colours.empty()) {
        return false;
    }
    pending_ = std::move(frame);
    hasPending_ = true;
    return true;
}

bool AnimatedGifWriter::Emit(int32_t delayMs) {
    if (!firstWritten_) {
        static constexpr uint8_t Looping[] = {0x21, 0xFF, 0x0B, 'N', 'E',  'T',  'S', 'C', 'A', 'P',
                                              'E',  '2',  '.',  '0', 0x03, 0x01, 0,   0,   0};
        // The first frame's table serves as the global one.
        pending_.screen[4] = static_cast<uint8_t>((pending_.screen[4] & ~0x87) | 0x80 | (pending_.descriptor[9] & 7));
        if (!Write(pending_.screen) || !Write(pending_.colours) || !Write(Looping)) {
            return false;
        }
    }
    // Hundredths, truncated; a frame whose time went back shows for none.
    const int32_t shown = std::max(0, delayMs);
    const uint8_t control[] = {
        0x21, 0xF9, 0x04, 0x00, static_cast<uint8_t>(shown / 10 % 256), static_cast<uint8_t>(shown / 2560), 0x00, 0x00};
    uint8_t& packed = pending_.descriptor[9];
    packed = firstWritten_ ? static_cast<uint8_t>(packed | 0x80) : 0;
    if (!Write(control) || !Write(pending_.descriptor) || (firstWritten_ && !Write(pending_.colours)) ||
        !Write(pending_.data)) {
        return false;
    }
    firstWritten_ = true;
    hasPending_ = false;
    return true;
}

bool AnimatedGifWriter::Finish() {
    if (!file_) {
        return false;
    }
    const uint8_t trailer[] = {Trailer};
    // After a failed write the pending frame may be in the file in part, and is not written again.
    const bool failedBefore = IsFailed();
    const bool emitted = failedBefore || !hasPending_ || Emit(1000);
    const bool written = Write(trailer) && emitted && !failedBefore;
    const bool closed = CloseHandle(file_.release()) != 0;
    return written && closed;
}

}  // namespace vesk
