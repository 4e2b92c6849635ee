/*
 * Adds up any number of voices, each a stream with its own routes from its channels to those of
 * the mix. The mixer and the outputs it hands out share one state, so a change to the voices shows
 * in outputs that already exist, and an output can outlive the mixer. The voices carry the playing
 * positions themselves; the position and length of the mix are worked out from them on request.
 * Streams are converted to the rate of the mix when they are set, so that frames of different
 * voices can be compared and added.
 */
#include "vesk/audio/playback_mixer.h"

#include <algorithm>
#include <list>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

#include "vesk/audio/sound_conversion.h"

namespace vesk {

struct MixerVoice {
    int id;
    SoundStreamRef stream;
    // As a set it holds a route once, however often it is added, so no channel is summed twice by
    // mistake.
    std::set<std::pair<int, int>> routes;  // From a channel of the stream to a channel of the mix.
};

struct MixerState {
    // PlaybackMixer's constructor fills these two by position, so swapping them would still
    // compile but exchange rate and channels.
    int sampleRate;
    int channels;
    bool endsWithFirstVoice = false;
    std::list<MixerVoice> voices;  // The newest first.
    // Held by the owner's operations, which may come from more than one thread; an output reads the voices without
    // it, so they change only while no output is being read.
    mutable std::recursive_mutex lock;

    MixerVoice* Find(int id) {
        const auto voice = std::ranges::find(voices, id, &MixerVoice::id);
        return voice == voices.end() ? nullptr : &*voice;
    }

    /// A voice that is not there yet comes first.
    MixerVoice& FindOrAdd(int id) {
        if (MixerVoice* voice = Find(id)) return *voice;
        return voices.emplace_front(MixerVoice{id, SoundStreamRef(), {}});
    }

    int32_t Position() const {
        // An empty optional compares less than any value, so the first voice sets the result
        // whatever its position; 0 stands only for a mix without voices.
        std::optional<int32_t> furthest;
        for (const MixerVoice& voice : voices)
            furthest = std::max(furthest, std::optional(voice.stream->GetPosition()));
        return furthest.value_or(0);
    }
};

namespace {

/// A channel of a voice goes to at most this many channels of the mix; further routes are ignored.
constexpr size_t MaxRoutesPerChannel = 256;

/// Room for the largest read of a voice of any channel count, so that reading never allocates.
constexpr uint64_t VoiceBlockSamples = uint64_t{MaxBlockFrames} * MaxChannels;

class MixStream : public SoundStream {
public:
    explicit MixStream(std::shared_ptr<MixerState> mix)
        : SoundStream(mix->sampleRate, mix->channels), mix_(std::move(mix)), block_(VoiceBlockSamples) {}

    void Read(float* buffer, int frames) override {
        FillSilence(buffer, frames);
        // A voice that has failed is not read, so its position stands still while the others move
        // on.
        for (const MixerVoice& voice : mix_->voices) {
            if (voice.stream->IsGood()) MixVoice(voice, buffer, frames);
        }
    }

    int32_t GetPosition() override { return mix_->Position(); }
    int32_t GetLength() override { return mix_->endsWithFirstVoice ? FirstEnd() : LastEnd(); }

    void Seek(int32_t frame) override {
        // Taken once before the loop, since moving a voice can change the position of the mix. All
        // voices shift by the same distance and keep their offsets: from 1,000 and 400, seeking to
        // 1,500 leads to 1,500 and 900, unless a voice ends earlier.
        const int64_t distance = int64_t{frame} - GetPosition();
        for (const MixerVoice& voice : mix_->voices) {
            SoundStream& stream = *voice.stream;
            stream.Seek(std::min(ClampFrames(stream.GetPosition() + distance), stream.GetLength()));
        }
    }

    bool Control(StreamControl kind, int32_t& value) override {
        // Stops at the first voice that refuses, so the voices after it do not get the request. A
        // value changed by one voice is what the next one sees, and a mix without voices accepts
        // everything.
        return std::ranges::all_of(mix_->voices,
                                   [&](const MixerVoice& voice) { return voice.stream->Control(kind, value); });
    }

    bool IsLengthUnknown() override {
        return std::ranges::any_of(mix_->voices,
                                   [](const MixerVoice& voice) { return voice.stream->IsLengthUnknown(); });
    }

    void Wait(int milliseconds) override {
        // The voices wait one after another, so the whole call can take several times
        // `milliseconds`.
        for (const MixerVoice& voice : mix_->voices) {
            if (voice.stream->IsLengthUnknown()) voice.stream->Wait(milliseconds);
        }
    }

private:
    void MixVoice(const MixerVoice& voice, float* buffer, int frames) {
        SoundStream& stream = *voice.stream;
        // `frames` must not exceed MaxBlockFrames, for which block_ has room. The stream is read
        // even if it has no routes, so that it keeps pace with the mix.
        stream.Read(block_.data(), frames);
        // The other voices play on, but an export must not pass for complete.
        if (!stream.IsGood()) SetStatus(stream.Status());
        for (const auto& [from, to] : voice.routes) {
            // Checked at each read instead of in AddRoute, because a voice can later get a stream
            // with fewer channels while its routes stay.
            if (from >= stream.Channels() || to >= Channels()) continue;
            for (int frame = 0; frame < frames; ++frame) {
                // The two indices differ in stride, one by the channels of the mix and one by
                // those of the voice. The sums are not limited here.
                buffer[SampleCount(frame) + to] += block_[stream.SampleCount(frame) + from];
            }
        }
    }

    // With the mix at 1,000 and voices that have 300 and 500 frames left, the end is 1,300. If no
    // voice counts, the -1 puts the end one frame before the position.
    int32_t FirstEnd() {
        std::optional<int64_t> fewestLeft;
        for (const MixerVoice& voice : mix_->voices) {
            int32_t unused = 0;
            if (!voice.stream->IsGood() || voice.stream->Control(StreamControl::IsIgnoredForEnd, unused)) continue;
            fewestLeft = std::min(fewestLeft.value_or(INT64_MAX), voice.stream->FramesLeft());
        }
        return ClampFrames(GetPosition() + fewestLeft.value_or(-1));
    }

    /// The longest voice's position, plus the most frames that any voice has left.
    int32_t LastEnd() {
        std::optional<std::pair<int32_t, int32_t>> longest;  // Its length and position.
        int64_t mostLeft = INT64_MIN;
        for (const MixerVoice& voice : mix_->voices) {
            SoundStream& stream = *voice.stream;
            // Tested before the status, so an endless voice makes the mix endless even after it
            // has failed.
            if (stream.GetLength() == EndlessLength) return EndlessLength;
            if (!stream.IsGood()) continue;
            // Pairs compare by length first, then by position. If the longest voice stands at 200
            // with 800 frames left and a shorter one has 900 left, the mix ends at 1,100.
            longest = std::max(longest, std::optional(std::pair(stream.GetLength(), stream.GetPosition())));
            mostLeft = std::max(mostLeft, stream.FramesLeft());
        }
        return longest ? ClampFrames(longest->second + mostLeft) : 0;
    }

    std::shared_ptr<MixerState> mix_;
    std::vector<float> block_;
};

}  // namespace

PlaybackMixer::PlaybackMixer(int sampleRate, int channels)
    : state_(std::make_shared<MixerState>(sampleRate, channels)) {}

// Routes of an existing voice are kept; a new voice has none and stays silent until it gets some.
void PlaybackMixer::SetVoiceStream(const SoundStreamRef& stream, int id) {
    const std::scoped_lock locked(state_->lock);
    // The right side is evaluated first, so if the conversion throws, no voice without a stream is
    // left in the list.
    state_->FindOrAdd(id).stream = RateConverter(state_->sampleRate).Apply(stream);
}

void PlaybackMixer::SetStereoVoice(const SoundStreamRef& stream, int id) {
    const std::scoped_lock locked(state_->lock);
    SetVoiceStream(stream, id);
    // Replaces earlier routes. A mono stream goes to both sides; of a stream with more than two
    // channels only the first two are heard.
    state_->FindOrAdd(id).routes = {{0, 0}, {stream->Channels() == 1 ? 0 : 1, 1}};
}

void PlaybackMixer::ReplaceVoiceStream(int id, const SoundStreamRef& stream) {
    const std::scoped_lock locked(state_->lock);
    MixerVoice* voice = state_->Find(id);
    if (!voice) return;
    // Read before the old stream goes. Both streams run at the rate of the mix, so the same frame
    // number means the same moment.
    const int32_t position = voice->stream->GetPosition();
    SetVoiceStream(stream, id);
    voice->stream->Seek(position);
}

void PlaybackMixer::AddRoute(int id, int sourceChannel, int outputChannel) {
    const std::scoped_lock locked(state_->lock);
    MixerVoice* voice = state_->Find(id);
    // Negative channels would index before the start of the buffers, and MixVoice tests only the
    // upper bounds.
    if (!voice || sourceChannel < 0 || outputChannel < 0) return;
    auto& routes = voice->routes;
    const auto row = std::ranges::count_if(routes, [&](const auto& route) { return route.first == sourceChannel; });
    if (static_cast<size_t>(row) < MaxRoutesPerChannel) routes.emplace(sourceChannel, outputChannel);
}

void PlaybackMixer::RemoveVoice(int id) {
    const std::scoped_lock locked(state_->lock);
    if (const auto voice = std::ranges::find(state_->voices, id, &MixerVoice::id); voice != state_->voices.end()) {
        state_->voices.erase(voice);
    }
}

void PlaybackMixer::RemoveAllVoices() {
    const std::scoped_lock locked(state_->lock);
    state_->voices.clear();
}

bool PlaybackMixer::HasVoice(int id) const {
    const std::scoped_lock locked(state_->lock);
    return state_->Find(id) != nullptr;
}

bool PlaybackMixer::HasVoices() const {
    const std::scoped_lock locked(state_->lock);
    return !state_->voices.empty();
}

void PlaybackMixer::SetEndsWithFirstVoice(bool enabled) {
    const std::scoped_lock locked(state_->lock);
    state_->endsWithFirstVoice = enabled;
}

int32_t PlaybackMixer::GetPosition() const {
    const std::scoped_lock locked(state_->lock);
    return state_->Position();
}

SoundStreamRef PlaybackMixer::GetOutput() const {
    const std::scoped_lock locked(state_->lock);
    // Outputs share the voices and not just their list: reading one output moves the others on as
    // well.
    return MakeOrSilence(VoiceBlockSamples * sizeof(float), [this] { return std::make_shared<MixStream>(state_); });
}

}  // namespace vesk
