#include "vesk/video/acm_encoder.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>

#include "vesk/audio/sample_formats.h"
#include "vesk/core/file_stream.h"

namespace vesk {

namespace {

// Codecs of these families describe formats that they cannot be asked for here.
constexpr std::wstring_view ExcludedFamilies[] = {L"Windows Media Audio V1", L"Windows Media Audio V2",
                                                  L"Microsoft G.723.1", L"ACELP.net"};

// A structured exception in a guarded call resumes the caller with a failure, through a vectored handler: the
// compiler has no __try. The context taken before the call is restored, so the guarded frame must still be live.
struct Guard {
    CONTEXT* resume = nullptr;
    volatile bool* faulted = nullptr;
};
thread_local Guard guard;

LONG CALLBACK ResumeGuardedCall(EXCEPTION_POINTERS* exception) {
    if (!guard.resume) return EXCEPTION_CONTINUE_SEARCH;
    *guard.faulted = true;
    *exception->ContextRecord = *guard.resume;
    guard = {};
    return EXCEPTION_CONTINUE_EXECUTION;
}

// The details of a driver, or false when it failed or faulted (then `faulted` tells which).
bool GuardedDriverDetails(const AcmFunctions& acm, HACMDRIVERID id, ACMDRIVERDETAILSW& details, bool& faulted) {
    static PVOID handler = AddVectoredExceptionHandler(1, &ResumeGuardedCall);
    (void)handler;
    CONTEXT resume{};
    volatile bool fault = false;
    volatile MMRESULT result = MMSYSERR_ERROR;
    RtlCaptureContext(&resume);
    if (!fault) {
        guard = {&resume, &fault};
        std::memset(&details, 0, sizeof details);
        details.cbStruct = sizeof details;
        result = acm.driverDetails(id, &details, 0);
        guard = {};
    }
    faulted = fault;
    return !fault && result == MMSYSERR_NOERROR;
}

struct Enumeration {
    const AcmFunctions* acm;
    std::vector<AcmFormatTag>* tags;
    HACMDRIVERID driver;
    ACMDRIVERDETAILSW details;
};

BOOL CALLBACK VisitFormatTag(HACMDRIVERID driver, LPACMFORMATTAGDETAILSW tag, DWORD_PTR instance, DWORD support) {
    auto& visit = *reinterpret_cast<Enumeration*>(instance);
    const bool codec = (visit.details.fdwSupport & ACMDRIVERDETAILS_SUPPORTF_CODEC) != 0 &&
                       (support & ACMDRIVERDETAILS_SUPPORTF_CODEC) != 0;
    if (!codec || tag->dwFormatTag == WAVE_FORMAT_PCM || tag->cStandardFormats == 0) return TRUE;
    const std::wstring_view name(tag->szFormatTag, wcsnlen(tag->szFormatTag, ACMFORMATTAGDETAILS_FORMATTAG_CHARS));
    for (const std::wstring_view family : ExcludedFamilies) {
        if (name.find(family) != std::wstring_view::npos) return TRUE;
    }
    // The ids of the node come from the driver's details as they stand now.
    ACMDRIVERDETAILSW details{};
    bool faulted = false;
    if (!GuardedDriverDetails(*visit.acm, visit.driver, details, faulted)) return TRUE;
    // A tag whose entry cannot be had is left out; no exception goes back into the system's enumeration.
    try {
        visit.tags->push_back({driver, tag->dwFormatTag, WideString(name), details.wMid, details.wPid});
    } catch (const std::bad_alloc&) {
    }
    return TRUE;
}

struct DriverVisit {
    const AcmFunctions* acm;
    std::vector<AcmFormatTag>* tags;
    bool stop = false;
};

BOOL CALLBACK VisitDriver(HACMDRIVERID id, DWORD_PTR instance, DWORD support) {
    auto& visit = *reinterpret_cast<DriverVisit*>(instance);
    if (!(support & ACMDRIVERDETAILS_SUPPORTF_CODEC)) return TRUE;
    Enumeration tags{visit.acm, visit.tags, id, {}};
    bool faulted = false;
    if (!GuardedDriverDetails(*visit.acm, id, tags.details, faulted)) return faulted ? TRUE : FALSE;
    if (tags.details.wMid == 0) return TRUE;
    HACMDRIVER driver = nullptr;
    if (visit.acm->driverOpen(&driver, id, 0) != MMSYSERR_NOERROR) return FALSE;
    ACMFORMATTAGDETAILSW details{};
    details.cbStruct = sizeof details;
    (void)visit.acm->formatTagEnum(driver, &details, &VisitFormatTag, reinterpret_cast<DWORD_PTR>(&tags), 0);
    visit.acm->driverClose(driver, 0);
    return TRUE;
}

}  // namespace

WaveFormatBlock WaveFormatBlock::FromFormat(const WAVEFORMATEX& format, uint16_t manufacturerId, uint16_t productId) {
    WaveFormatBlock block;
    const auto* bytes = reinterpret_cast<const uint8_t*>(&format);
    block.format.assign(bytes, bytes + sizeof(WAVEFORMATEX) + format.cbSize);
    block.manufacturerId = manufacturerId;
    block.productId = productId;
    return block;
}

namespace {

// A format file holds the format in its room, then two 16-bit ids.
constexpr size_t FormatRoom = 1024;
constexpr size_t FileSize = FormatRoom + 4;

}  // namespace

std::optional<WaveFormatBlock> WaveFormatBlock::ReadFile(const WideString& path) {
    const std::optional<ByteBuffer> bytes = ReadWholeFile(path, 1000);
    if (!bytes || bytes->size() < FileSize) return std::nullopt;
    WAVEFORMATEX header{};
    std::memcpy(&header, bytes->data(), sizeof header);
    if (header.wFormatTag == 0 || header.nSamplesPerSec == 0 || header.nChannels == 0 ||
        sizeof header + header.cbSize > FormatRoom)
        return std::nullopt;
    WaveFormatBlock block;
    block.format.assign(bytes->data(), bytes->data() + sizeof header + header.cbSize);
    block.manufacturerId = uint16_t((*bytes)[FormatRoom] | (*bytes)[FormatRoom + 1] << 8);
    block.productId = uint16_t((*bytes)[FormatRoom + 2] | (*bytes)[FormatRoom + 3] << 8);
    return block;
}

bool WaveFormatBlock::WriteFile(const WideString& path) const {
    ByteBuffer bytes(FileSize, 0);
    std::memcpy(bytes.data(), format.data(), std::min(format.size(), FormatRoom));
    bytes[FormatRoom] = uint8_t(manufacturerId);
    bytes[FormatRoom + 1] = uint8_t(manufacturerId >> 8);
    bytes[FormatRoom + 2] = uint8_t(productId);
    bytes[FormatRoom + 3] = uint8_t(productId >> 8);
    return WriteWholeFile(path, bytes);
}

WaveFormatBlock DefaultWaveFormatBlock() {
    WAVEFORMATEX pcm{};
    pcm.wFormatTag = WAVE_FORMAT_PCM;
    pcm.nChannels = 2;
    pcm.nSamplesPerSec = 44'100;
    pcm.nAvgBytesPerSec = 176'400;
    pcm.nBlockAlign = 4;
    pcm.wBitsPerSample = 16;
    return WaveFormatBlock::FromFormat(pcm, 0, 0);
}

const WAVEFORMATEX* WaveFormatBlock::Format() const {
    if (format.size() < sizeof(WAVEFORMATEX)) return nullptr;
    const auto* header = reinterpret_cast<const WAVEFORMATEX*>(format.data());
    return format.size() >= sizeof(WAVEFORMATEX) + header->cbSize ? header : nullptr;
}

std::vector<AcmFormatTag> ListAcmFormatTags(const AcmFunctions& acm) {
    std::vector<AcmFormatTag> tags;
    DriverVisit visit{&acm, &tags};
    (void)acm.driverEnum(&VisitDriver, reinterpret_cast<DWORD_PTR>(&visit), 0);
    return tags;
}

AcmEncoder::AcmEncoder(const WaveFormatBlock& block, Output output, const AcmFunctions& acm)
    : block_(block), output_(std::move(output)), acm_(acm) {
    if (!Open()) Close();
}

AcmEncoder::~AcmEncoder() {
    Close();
}

bool AcmEncoder::Open() {
    const WAVEFORMATEX* target = block_.Format();
    if (!target || !output_) return false;
    const std::vector<AcmFormatTag> tags = ListAcmFormatTags(acm_);
    const auto found = std::find_if(tags.begin(), tags.end(), [&](const AcmFormatTag& tag) {
        return tag.manufacturerId == block_.manufacturerId && tag.productId == block_.productId;
    });
    if (found == tags.end() || acm_.driverOpen(&driver_, found->driver, 0) != MMSYSERR_NOERROR) {
        driver_ = nullptr;
        return false;
    }
    channels_ = std::max<int32_t>(target->nChannels, 1);
    WAVEFORMATEX pcm{};
    pcm.wFormatTag = WAVE_FORMAT_PCM;
    pcm.nChannels = static_cast<WORD>(channels_);
    pcm.nSamplesPerSec = target->nSamplesPerSec;
    pcm.nBlockAlign = static_cast<WORD>(channels_ * 2);
    pcm.nAvgBytesPerSec = pcm.nBlockAlign * pcm.nSamplesPerSec;
    pcm.wBitsPerSample = 16;
    if (acm_.streamOpen(&stream_, driver_, &pcm, const_cast<WAVEFORMATEX*>(target), nullptr, 0, 0,
                        ACM_STREAMOPENF_NONREALTIME) != MMSYSERR_NOERROR) {
        stream_ = nullptr;
        return false;
    }
    sourceSize_ = pcm.nBlockAlign * BufferFrames;
    DWORD targetSize = 0;
    if (acm_.streamSize(stream_, sourceSize_, &targetSize, ACM_STREAMSIZEF_SOURCE) != MMSYSERR_NOERROR ||
        targetSize == 0)
        return false;
    targetSize_ = targetSize;
    source_.assign(sourceSize_, 0);
    target_.assign(targetSize_, 0);
    header_.cbStruct = sizeof header_;
    header_.pbSrc = source_.data();
    header_.cbSrcLength = sourceSize_;
    header_.pbDst = target_.data();
    header_.cbDstLength = targetSize_;
    if (acm_.prepareHeader(stream_, &header_, 0) != MMSYSERR_NOERROR) return false;
    return true;
}

bool AcmEncoder::Convert() {
    header_.cbSrcLength = fill_;
    header_.cbSrcLengthUsed = 0;
    header_.cbDstLengthUsed = 0;
    if (acm_.convert(stream_, &header_, ACM_STREAMCONVERTF_BLOCKALIGN) != MMSYSERR_NOERROR) return false;
    const uint32_t used = std::min<uint32_t>(header_.cbSrcLengthUsed, fill_);
    const uint32_t produced = std::min<uint32_t>(header_.cbDstLengthUsed, targetSize_);
    // The output hears of every conversion, also of one that gave no whole block.
    output_(ByteSpan(target_.data(), produced));
    header_.cbDstLengthUsed = 0;
    // What the codec did not take waits at the start for the next samples.
    std::memmove(source_.data(), source_.data() + used, fill_ - used);
    fill_ -= used;
    return true;
}

void AcmEncoder::Encode(std::span<const float> samples, int32_t frames) {
    if (!IsOpen() || frames < 0) return;
    size_t remaining = std::min(size_t(frames) * size_t(channels_), samples.size());
    const float* next = samples.data();
    std::vector<int16_t> pcm;
    while (remaining > 0) {
        const size_t room = std::min<size_t>((sourceSize_ - fill_) / 2, remaining);
        pcm.resize(room);
        FloatToPcm16(std::span<const float>(next, room), pcm.data());
        std::memcpy(source_.data() + fill_, pcm.data(), room * 2);
        fill_ += uint32_t(room * 2);
        next += room;
        remaining -= room;
        const uint32_t before = fill_;
        if (!Convert()) {
            // A codec that refuses leaves the encoder inert: the rest of the sound is left out, and the film goes on.
            Close();
            return;
        }
        // A codec that takes nothing from a full buffer would never make room.
        if (room == 0 && fill_ == before) return;
    }
}

void AcmEncoder::Close() {
    if (stream_ && (header_.fdwStatus & ACMSTREAMHEADER_STATUSF_PREPARED)) {
        header_.cbSrcLength = sourceSize_;
        header_.cbDstLength = targetSize_;
        acm_.unprepareHeader(stream_, &header_, 0);
    }
    if (stream_) acm_.streamClose(stream_, 0);
    if (driver_) acm_.driverClose(driver_, 0);
    stream_ = nullptr;
    driver_ = nullptr;
}

}  // namespace vesk
