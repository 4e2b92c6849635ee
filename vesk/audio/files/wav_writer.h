#pragma once

#include "vesk/audio/sound_file.h"
#include "vesk/audio/wav_file.h"
#include "vesk/audio/wave_format.h"

namespace vesk {

/// A WAV file being written. Until it is completed its header says that the size is not known yet.
class WavFileSink {
public:
    /// Others may read and write the file while it is written.
    WavFileSink(const WideString& path, const WaveFormat& format, UnknownWavSize unknown = UnknownWavSize::WholeForm);
    WavFileSink(SoundFile file, const WaveFormat& format, UnknownWavSize unknown = UnknownWavSize::WholeForm);

    bool IsOpen() const { return file_.IsOpen(); }
    /// Also fails when the file would outgrow what its header can state.
    [[nodiscard]] bool Append(ByteSpan data);
    [[nodiscard]] bool CutTo(uint64_t dataSize);
    /// States the real size and closes the file.
    [[nodiscard]] bool Complete();

private:
    uint32_t DataStart() const;
    [[nodiscard]] bool WriteWavHeader(uint32_t dataSize);
    [[nodiscard]] bool WriteWavHeader(uint32_t riffSize, uint32_t dataSize);

    SoundFile file_;
    ByteBuffer format_;
    uint64_t dataSize_ = 0;
};

}  // namespace vesk
