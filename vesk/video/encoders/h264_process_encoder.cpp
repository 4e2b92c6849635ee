/*
 * Encodes H.264 by driving a separate program: requests and short replies go through its input and
 * output, while pictures and packets pass through one block of shared memory. The constructor
 * creates that memory before it launches the program, since the Start record carries the memory's
 * name. EncodeFrame writes a picture, sends a request and keeps at most one answered packet in
 * pending_, which GetPacket must collect before another frame is accepted. After Flush, GetPacket
 * itself asks the program for what it still holds. A broken exchange ends in Fail, after which
 * nothing more is sent.
 */
#include <algorithm>
#include <cstring>

#include "../containers/field_buffer.h"
#include "vesk/core/components.h"
#include "vesk/core/settings.h"
#include "vesk/video/video_encoder.h"
#include "vesk/video/video_stages.h"

namespace vesk {

namespace {

enum class Command : uint32_t { Start = 1, Encode = 2, Drain = 3, Stop = 4 };

constexpr size_t SharedNameBytes = 256;
constexpr size_t ProfileBytes = 20;
// The size, pts, dts and key byte fill offsets 0 to 20; the last four bytes are read but not
// looked at.
constexpr size_t PacketRecordBytes = 25;

uint32_t Le32(const uint8_t* p) {
    // Each byte is widened before the shift, because a plain uint8_t becomes a signed int and a
    // byte of 0x80 or more moved up by 24 would reach its sign bit.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
int64_t Le64(const uint8_t* p) {
    return int64_t(uint64_t(Le32(p)) | uint64_t(Le32(p + 4)) << 32);
}

// Writes exactly width bytes with at least one closing zero, cutting longer text to width - 1.
// "main" in a field of 20 gives 4 letters and 16 zeros, so the fields that follow keep their
// offsets.
void FixedText(FieldBuffer& out, std::string_view text, size_t width) {
    out.Text(text.substr(0, width - 1));
    out.Zeros(width - std::min(text.size(), width - 1));
}

}  // namespace

const char* H264ProcessEncoder::ProfileName(int32_t profile) {
    switch (profile) {
        case 66:
            return "baseline";
        case 77:
            return "main";
        case 100:
            return "high";
        case 110:
            return "high10";
        case 122:
            return "high422";
        case 244:
            return "high444";
        default:
            return "";
    }
}

// Each chroma plane takes a quarter of the luma: 1920x1080 gives 2073600 + 2 * 518400 = 3110400.
// Another pixel format, an empty picture or a total beyond 32 bits gives 0, on which the
// constructor stops.
uint32_t H264ProcessEncoder::FrameBytes(const ImageInfo& format) {
    if (format.format != PixelFormat::Yuv420 || format.width <= 0 || format.height <= 0) return 0;
    const uint64_t luma = uint64_t(format.width) * uint64_t(format.height);
    const uint64_t total = luma + 2 * (luma / 4);
    return total <= 0xFFFFFFFFull ? static_cast<uint32_t>(total) : 0;
}

H264ProcessEncoder::H264ProcessEncoder(const ImageInfo& format, const EncodingQuality& quality,
                                       const H264EncoderOptions& options, TaskContext* task)
    : format_(format) {
    pending_.timeBase = {1, 1000};
    // The picture, and as much again for the packet that follows it.
    const uint64_t sharedBytes = uint64_t{FrameBytes(format)} * 2;
    if (sharedBytes == 0 || sharedBytes > 0xFFFFFFFFull) return;
    // EncodeFrame halves the height for U and V, which comes out whole only for an even size.
    if (format.width % 2 != 0 || format.height % 2 != 0) return;
    const std::optional<WideString> program = GetComponentPath(L"x264enc5");
    if (!program) return;
    if (!shared_.Create(static_cast<uint32_t>(sharedBytes))) return;
    if (!process_.Restart(L"\"" + *program + L"\"", task)) {
        shared_.Close();
        return;
    }
    working_ = Start(quality, options);
    if (!working_) Fail();
}

bool H264ProcessEncoder::Start(const EncodingQuality& quality, const H264EncoderOptions& options) {
    const ByteString name = WideToUtf8(shared_.Name());
    if (name.size() >= SharedNameBytes) return false;  // The record holds it only whole.
    FieldBuffer out;
    out.Le32(static_cast<uint32_t>(Command::Start));
    out.Byte(options.globalHeaders ? 1 : 0);
    out.Le32(static_cast<uint32_t>(format_.width));
    out.Le32(static_cast<uint32_t>(format_.height));
    // The shape of one pixel, as the frame format gives it.
    out.Le32(static_cast<uint32_t>(format_.aspectX));
    out.Le32(static_cast<uint32_t>(format_.aspectY));
    out.Le32(1);
    out.Le32(1000);
    // Either the quality or the bit rate governs: in quality mode kbps goes out as 0, otherwise
    // crf does.
    const double crf = quality.qualityMode ? static_cast<double>(QualityValue(quality.level, CodecId::H264)) : 0.0;
    uint64_t crfBits = 0;
    // The double travels as its raw 64 bits, so its fraction is kept.
    std::memcpy(&crfBits, &crf, sizeof crf);
    out.Le64(crfBits);
    out.Le32(static_cast<uint32_t>(options.threads));
    FixedText(out, name, SharedNameBytes);
    out.Byte(options.bluray ? 1 : 0);
    FixedText(out, ProfileName(options.profile), ProfileBytes);
    out.Byte(options.delimiters ? 1 : 0);
    out.Le32(static_cast<uint32_t>(quality.qualityMode ? 0 : quality.kbps));
    out.Le32(0xFFFFFFFFu);
    out.Le32(Marker);
    if (!process_.WriteInput(out.Bytes())) return false;

    uint8_t reply[8];
    if (!process_.ReadOutputExact(reply)) return false;
    // The markers that close the replies are not compared. Headers that do not arrive whole are left out.
    const uint32_t size = Le32(reply);
    if (size > MaxHeaderBytes) return false;
    headers_.resize(size);
    if (size > 0 && !process_.ReadOutputExact(headers_)) headers_.clear();
    WriteSettingString(L"Software", L"RunningEncoder", L"X264");
    return true;
}

void H264ProcessEncoder::Fail() {
    working_ = false;
    process_.Close();
    shared_.Close();
}

// Both callers pass a limit equal to the shared size less packetOffset, so the size check also
// keeps the subspan within the memory. The packet is copied out because the next request uses the
// same memory again.
bool H264ProcessEncoder::ReadPacketRecord(uint32_t limit, uint32_t packetOffset) {
    uint8_t reply[PacketRecordBytes];
    if (!process_.ReadOutputExact(reply)) return false;
    const uint32_t size = Le32(reply);
    // The program places the packet where it was told; one that claims more than that room is broken.
    if (size > limit) return false;
    // The exchange went well without yielding a packet, so this is success and hasPending_ stays
    // false.
    if (size == 0) return true;
    const std::span<const uint8_t> bytes = shared_.Bytes().subspan(packetOffset, size);
    if (!pending_.Reserve(size)) return false;
    std::ranges::copy(bytes, pending_.data.begin());
    pending_.pts = Le64(reply + 4);
    pending_.dts = Le64(reply + 12);
    pending_.key = reply[20] != 0;
    pending_.timeBase = {1, 1000};
    hasPending_ = true;
    return true;
}

bool H264ProcessEncoder::EncodeFrame(const VideoFrame& frame) {
    if (!working_ || !process_.HasInput() || hasPending_) return false;
    const RasterImage& image = frame.image;
    if (!image.IsValid() || image.Format() != PixelFormat::Yuv420 || image.Width() != format_.width ||
        image.Height() != format_.height)
        return false;
    // A frame that does not move time forward is dropped yet reported as success, so the caller
    // goes on and the program sees strictly rising times.
    if (frame.timeMs <= lastTime_) return true;

    // Y, U and V one after the other from the start of the shared memory, each row as long as the plane's stride; the
    // packet comes after them.
    uint32_t offsets[3], sizes[3], strides[3];
    uint64_t at = 0;
    {
        const VideoStageTimer timer(VideoStage::ToEncoder);
        const PlaneId ids[3] = {PlaneId::Main, PlaneId::U, PlaneId::V};
        const std::span<uint8_t> memory = shared_.Bytes();
        for (int i = 0; i < 3; ++i) {
            const ConstPlane plane = image.GetPlane(ids[i]);
            const int rows = i == 0 ? format_.height : format_.height / 2;
            const uint64_t bytes = uint64_t(plane.stride) * uint64_t(rows);
            // At least one byte must remain for the packet. With strides of 2048 and 1024, a
            // 1920x1080 picture uses 2211840 + 2 * 552960 = 3317760 of 6220800 bytes and leaves
            // 2903040. Returning here keeps the exchange in step, as nothing has been sent yet.
            if (plane.stride <= 0 || at + bytes >= shared_.Size()) return false;
            for (int y = 0; y < rows; ++y) {
                std::memcpy(memory.data() + at + uint64_t(y) * plane.stride, plane.Row(y), size_t(plane.stride));
            }
            offsets[i] = static_cast<uint32_t>(at);
            sizes[i] = static_cast<uint32_t>(bytes);
            strides[i] = static_cast<uint32_t>(plane.stride);
            at += bytes;
        }
    }
    const uint32_t used = static_cast<uint32_t>(at);
    const uint32_t free = shared_.Size() - used;

    FieldBuffer out;
    out.Le32(static_cast<uint32_t>(Command::Encode));
    for (uint32_t v : offsets) out.Le32(v);
    for (uint32_t v : sizes) out.Le32(v);
    for (uint32_t v : strides) out.Le32(v);
    out.Le32(used);
    out.Le32(free);
    out.Le64(static_cast<uint64_t>(int64_t{frame.timeMs}));
    out.Le32(Marker);
    // After a request or reply that did not go whole the conversation is out of step: what came next would be read
    // as the answer to something else, so the program is given up.
    bool answered = false;
    if (process_.WriteInput(out.Bytes())) {
        const VideoStageTimer timer(VideoStage::EncoderWait);
        answered = ReadPacketRecord(free, used);
    }
    if (!answered) {
        Fail();
        return false;
    }
    lastTime_ = frame.timeMs;
    return true;
}

bool H264ProcessEncoder::Flush() {
    flushing_ = true;
    return true;
}

bool H264ProcessEncoder::GetPacket(EncodedPacket& packet) {
    // Each call fetches at most one packet, so a caller repeats it until it returns false; a reply
    // of size 0 leaves hasPending_ false and ends that loop.
    if (flushing_ && !hasPending_ && working_ && process_.HasInput()) {
        FieldBuffer out;
        out.Le32(static_cast<uint32_t>(Command::Drain));
        out.Le32(0);
        out.Le32(0);
        out.Le32(shared_.Size());
        // No picture is in use any more, so the packet may take the whole memory from offset 0.
        if (!process_.WriteInput(out.Bytes()) || !ReadPacketRecord(shared_.Size(), 0)) {
            Fail();
            return false;
        }
    }
    if (!hasPending_) return false;
    packet = std::move(pending_);
    pending_ = EncodedPacket{};
    hasPending_ = false;
    return !packet.data.empty();
}

H264ProcessEncoder::~H264ProcessEncoder() {
    if (working_ && process_.HasInput()) {
        FieldBuffer out;
        out.Le32(static_cast<uint32_t>(Command::Stop));
        out.Le32(Marker);
        uint8_t reply[4];
        // The wait is limited by ExitWaitMs and its outcome is ignored, since everything is closed
        // below either way.
        if (process_.WriteInput(out.Bytes())) (void)process_.ReadOutputExact(reply, EncoderProcess::ExitWaitMs);
    }
    headers_.clear();
    pending_ = EncodedPacket{};
    // Our view goes first; the program keeps its own until it ends, which closing the pipes waits for.
    shared_.Close();
    process_.Close();
}

}  // namespace vesk
