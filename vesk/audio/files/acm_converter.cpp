/*
 * Runs an ACM codec over input of any length by way of two fixed buffers. Convert collects input
 * in pending_, and Step copies a bufferful into source_, converts it into target_ and appends the
 * result to the caller's output. What the codec leaves unused stays at the front of pending_ for
 * the next step. Convert and Flush need a converter that IsOpen, as the buffers get their size in
 * Prepare.
 */
#include "acm_converter.h"

#include <algorithm>
#include <utility>

#include "vesk/audio/sound_stream.h"

namespace vesk {

AcmConverter::AcmConverter(const WaveFormat& coded, Direction direction) {
    // Codecs divide by the block size.
    if (coded.blockAlign == 0) return;
    const WaveFormat pcm = WaveFormat::Pcm(static_cast<int>(coded.sampleRate), coded.channels, 16);
    ByteBuffer from = coded.Serialize();
    ByteBuffer to = pcm.Serialize();
    if (direction == Direction::Encode) std::swap(from, to);
    // Some codecs read their usual extra bytes without asking whether they are there.
    constexpr size_t Slack = 1024;
    from.resize(from.size() + Slack);
    to.resize(to.size() + Slack);
    // The second try admits codecs that cannot promise to convert in real time.
    for (const DWORD flags : {0L, static_cast<long>(ACM_STREAMOPENF_NONREALTIME)}) {
        if (acmStreamOpen(&stream_, nullptr, reinterpret_cast<WAVEFORMATEX*>(from.data()),
                          reinterpret_cast<WAVEFORMATEX*>(to.data()), nullptr, 0, 0, flags) == MMSYSERR_NOERROR) {
            prepared_ = Prepare(pcm.blockAlign * MaxBlockFrames, coded.blockAlign, direction);
            return;
        }
        // Cleared so that the destructor does not close a stream that never opened.
        stream_ = nullptr;
    }
}

AcmConverter::~AcmConverter() {
    // Step changes this length, but ACM wants the header unprepared with the length it was
    // prepared with.
    header_.cbSrcLength = static_cast<DWORD>(source_.size());
    if (prepared_) acmStreamUnprepareHeader(stream_, &header_, 0);
    if (stream_) acmStreamClose(stream_, 0);
}

bool AcmConverter::Prepare(DWORD pcmBytes, uint32_t codedBlockBytes, Direction direction) {
    const bool decodes = direction == Direction::Decode;
    DWORD codedBytes = 0;
    // The PCM size is the given one: the codec's destination when decoding, its source when
    // encoding.
    const DWORD knownSide = decodes ? ACM_STREAMSIZEF_DESTINATION : ACM_STREAMSIZEF_SOURCE;
    if (acmStreamSize(stream_, pcmBytes, &codedBytes, knownSide) != MMSYSERR_NOERROR || codedBytes == 0) return false;
    // No coding takes more than 64 bits a sample, but a codec may size its side from the record's average rate, which
    // a damaged header can put at gigabytes a second.
    if (codedBytes > uint64_t{pcmBytes} * 4 + uint64_t{codedBlockBytes} * 2) return false;
    source_.resize(decodes ? codedBytes : pcmBytes);
    target_.resize(decodes ? pcmBytes : codedBytes);
    header_.cbStruct = sizeof header_;
    header_.pbSrc = source_.data();
    header_.cbSrcLength = static_cast<DWORD>(source_.size());
    header_.pbDst = target_.data();
    header_.cbDstLength = static_cast<DWORD>(target_.size());
    return acmStreamPrepareHeader(stream_, &header_, 0) == MMSYSERR_NOERROR;
}

bool AcmConverter::Step(DWORD flags, ByteBuffer& output) {
    const size_t offered = std::min(pending_.size(), source_.size());
    std::copy_n(pending_.begin(), offered, source_.begin());
    header_.cbSrcLength = static_cast<DWORD>(offered);
    header_.cbSrcLengthUsed = 0;
    header_.cbDstLengthUsed = 0;
    if (std::exchange(atStart_, false)) flags |= ACM_STREAMCONVERTF_START;
    bool accepted = acmStreamConvert(stream_, &header_, flags) == MMSYSERR_NOERROR;
    // A full buffer that is neither used nor turned into output counts as refused, or Convert
    // would offer it for ever.
    accepted = accepted && (header_.cbSrcLengthUsed != 0 || header_.cbDstLengthUsed != 0 || offered < source_.size());
    if (accepted) output.insert(output.end(), target_.begin(), target_.begin() + header_.cbDstLengthUsed);
    // Dropping a quarter moves decoding past damage.
    const size_t used = accepted ? std::min<size_t>(header_.cbSrcLengthUsed, offered) : (offered + 3) / 4;
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<ptrdiff_t>(used));
    return accepted;
}

bool AcmConverter::Convert(ByteSpan input, ByteBuffer& output) {
    pending_.insert(pending_.end(), input.begin(), input.end());
    // Step stands before accepted in the loop, so a refusal is remembered but does not stop the
    // later steps.
    bool accepted = true;
    while (pending_.size() >= source_.size()) accepted = Step(ACM_STREAMCONVERTF_BLOCKALIGN, output) && accepted;
    return accepted;
}

bool AcmConverter::Flush(ByteBuffer& output) {
    const bool accepted = Step(ACM_STREAMCONVERTF_END, output);
    // Step has left the offered length here; a refusal with no input lost nothing and still counts
    // as success.
    const bool hadInput = header_.cbSrcLength != 0;
    Reset();
    return accepted || !hadInput;
}

void AcmConverter::Reset() {
    pending_.clear();
    // The next Step then passes the start flag, which makes the codec drop its own state too.
    atStart_ = true;
}

}  // namespace vesk
