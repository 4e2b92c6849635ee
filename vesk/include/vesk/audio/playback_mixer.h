#pragma once

#include <memory>
#include <vector>

#include "vesk/audio/sound_stream.h"

namespace vesk {

struct MixerState;

/// Sums voices, each a stream known by an id, into one stream.
///
/// An output hears later changes to the voices, and keeps the voices alive. Change them only while no output is being
/// read: with the player stopped or paused.
class PlaybackMixer {
public:
    explicit PlaybackMixer(int sampleRate = DefaultSampleRate, int channels = 2);

    /// Gives the voice this stream, at the stream's own position. A new voice has no routes yet.
    void SetVoiceStream(const SoundStreamRef& stream, int id);
    /// Like SetVoiceStream, and routes left to left and right to right; a mono stream goes to both.
    void SetStereoVoice(const SoundStreamRef& stream, int id);
    /// The new stream goes on from where the old one stood.
    void ReplaceVoiceStream(int id, const SoundStreamRef& stream);
    void AddRoute(int id, int sourceChannel, int outputChannel);
    void RemoveVoice(int id);
    void RemoveAllVoices();
    bool HasVoice(int id) const;
    bool HasVoices() const;

    /// Makes the mix end with the first voice that ends instead of the last, so that a metronome can be endless.
    void SetEndsWithFirstVoice(bool enabled);
    /// How far the voices have been read, which is ahead of what is heard. Seek a voice here before it joins a running
    /// mix: voices keep their distance when the mix seeks.
    int32_t GetPosition() const;

    SoundStreamRef GetOutput() const;

private:
    std::shared_ptr<MixerState> state_;
};

}  // namespace vesk
