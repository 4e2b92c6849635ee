#pragma once

#include <windows.h>
#include <mmreg.h>
#include <mmsystem.h>
#include <msacm.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "vesk/core/strings.h"

namespace vesk {

/// A compressed sound format as the settings keep it: the format itself (a WAVEFORMATEX with its extra bytes) and
/// the ids of the maker and product of the codec that offers it.
struct WaveFormatBlock {
    ByteBuffer format;
    uint16_t manufacturerId = 0;
    uint16_t productId = 0;

    static WaveFormatBlock FromFormat(const WAVEFORMATEX& format, uint16_t manufacturerId, uint16_t productId);
    /// Null unless the bytes hold a whole WAVEFORMATEX.
    const WAVEFORMATEX* Format() const;

    /// The block kept in a format file: the format in its first 1,024 bytes, then the maker's and the product's ids,
    /// little-endian. Nothing when the file is missing, short, or names no format (a tag, rate or channel count of 0).
    static std::optional<WaveFormatBlock> ReadFile(const WideString& path);
    /// Writes the block in that form, all of its 1,028 bytes, in the place of any earlier file.
    [[nodiscard]] bool WriteFile(const WideString& path) const;
};

/// 16-bit stereo PCM at 44.1 kHz, owned by no codec.
WaveFormatBlock DefaultWaveFormatBlock();

/// The system's sound codec functions, which tests replace.
struct AcmFunctions {
    decltype(&acmDriverEnum) driverEnum = &acmDriverEnum;
    decltype(&acmDriverDetailsW) driverDetails = &acmDriverDetailsW;
    decltype(&acmDriverOpen) driverOpen = &acmDriverOpen;
    decltype(&acmDriverClose) driverClose = &acmDriverClose;
    decltype(&acmFormatTagEnumW) formatTagEnum = &acmFormatTagEnumW;
    decltype(&acmStreamOpen) streamOpen = &acmStreamOpen;
    decltype(&acmStreamSize) streamSize = &acmStreamSize;
    decltype(&acmStreamPrepareHeader) prepareHeader = &acmStreamPrepareHeader;
    decltype(&acmStreamConvert) convert = &acmStreamConvert;
    decltype(&acmStreamUnprepareHeader) unprepareHeader = &acmStreamUnprepareHeader;
    decltype(&acmStreamClose) streamClose = &acmStreamClose;
};

/// One format of an installed codec that compresses.
struct AcmFormatTag {
    HACMDRIVERID driver = nullptr;
    DWORD tag = 0;
    WideString name;
    uint16_t manufacturerId = 0;
    uint16_t productId = 0;
};

/// The formats that the installed codecs compress into; a codec that faults while it describes itself is left out.
std::vector<AcmFormatTag> ListAcmFormatTags(const AcmFunctions& acm = {});

/// Compresses float samples into the block's format through the codec with the block's ids, from 16-bit PCM in
/// buffers of 8192 frames. The compressed bytes go to the output as they come. An encoder whose codec or stream
/// could not be opened, or whose codec refused a conversion, is not open: it takes samples and does nothing.
class AcmEncoder {
public:
    static constexpr uint32_t BufferFrames = 8192;
    /// Takes the bytes of each conversion, none at times.
    using Output = std::function<void(ByteSpan bytes)>;

    AcmEncoder(const WaveFormatBlock& block, Output output, const AcmFunctions& acm = {});
    AcmEncoder(const AcmEncoder&) = delete;
    AcmEncoder& operator=(const AcmEncoder&) = delete;
    ~AcmEncoder();

    bool IsOpen() const { return stream_ != nullptr; }
    uint32_t SourceBytes() const { return sourceSize_; }

    /// Interleaved samples of the block's channel count. Only whole blocks of the target format are converted: the
    /// rest waits for the next samples, and what is left at the end is dropped.
    void Encode(std::span<const float> samples, int32_t frames);

private:
    bool Open();
    bool Convert();
    void Close();

    WaveFormatBlock block_;
    Output output_;
    AcmFunctions acm_;
    HACMDRIVER driver_ = nullptr;
    HACMSTREAM stream_ = nullptr;
    ACMSTREAMHEADER header_{};
    ByteBuffer source_;
    ByteBuffer target_;
    uint32_t sourceSize_ = 0;
    uint32_t targetSize_ = 0;
    uint32_t fill_ = 0;
    int32_t channels_ = 1;
};

}  // namespace vesk
