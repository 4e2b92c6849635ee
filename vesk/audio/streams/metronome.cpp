#include "vesk/audio/metronome.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "vesk/audio/sound_conversion.h"

namespace vesk {
namespace {

constexpr double SlowestTempo = 10;
constexpr double FastestTempo = 280;

struct Metre {
    int beats;
    int secondAccent;  // Counted from 0, so 0 for none.
};

constexpr std::array<Metre, MetronomeSettings::MetreChoiceCount> Metres = {
    {{2, 0}, {3, 0}, {4, 0}, {5, 0}, {5, 2}, {5, 3}, {6, 0}, {7, 0}, {7, 3}, {7, 4}, {8, 0}}};

/// Converts between beats and frames, in real numbers so that a long piece does not drift. Beat 0 is frame 0.
class BeatClock {
public:
    BeatClock(const std::vector<TempoMapEntry>& map, int sampleRate) {
        const auto framesPerBeat = [sampleRate](const TempoMapEntry& entry) {
            return 60.0 * sampleRate / std::clamp(entry.beatsPerMinute, SlowestTempo, FastestTempo);
        };
        spans_.push_back({0, 0, framesPerBeat({})});
        for (const TempoMapEntry& entry : map) {
            const double beat = std::max(entry.beat, spans_.back().beat);
            const Span span{beat, FrameOf(beat), framesPerBeat(entry)};
            if (beat == spans_.back().beat) spans_.pop_back();
            spans_.push_back(span);
        }
        // The tempo before a map's first entry is no entry's, and does not shorten the clicks.
        if (!map.empty() && map.front().beat > 0) firstTimed_ = 1;
    }

    double FrameOf(double beat) const {
        const Span& span = SpanAt(beat, &Span::beat);
        return span.frame + (beat - span.beat) * span.framesPerBeat;
    }

    double BeatAt(double frame) const {
        const Span& span = SpanAt(frame, &Span::frame);
        return span.beat + (frame - span.frame) / span.framesPerBeat;
    }

    /// At the fastest tempo of the entries in effect from beat 0 on.
    int32_t ShortestBeat() const {
        const auto timed = std::ranges::subrange(spans_.begin() + firstTimed_, spans_.end());
        return static_cast<int32_t>(std::ranges::min(timed, {}, &Span::framesPerBeat).framesPerBeat);
    }

private:
    struct Span {
        double beat;
        double frame;
        double framesPerBeat;
    };

    const Span& SpanAt(double value, double Span::*key) const {
        return *std::prev(std::ranges::upper_bound(spans_.begin() + 1, spans_.end(), value, {}, key));
    }

    std::vector<Span> spans_;
    std::ptrdiff_t firstTimed_ = 0;
};

class MetronomeStream : public SoundSource {
public:
    MetronomeStream(const MetronomeSettings& settings, const SoundStreamRef& accent, const SoundStreamRef& beat,
                    const SoundStreamRef& subdivision)
        : SoundSource(settings.sampleRate, settings.channels, UnknownScale, settings.length),
          clock_(settings.tempoMap, SampleRate()),
          accents_(settings.accents),
          clicksPerBeat_(std::clamp(settings.subdivisions, 0, MostSubdivisions) + 1) {
        SoundStreamRef clicks[] = {accent, beat, subdivision};
        for (SoundStreamRef& click : clicks) ConvertSoundFormat(click, SampleRate(), Channels());
        const int32_t length = ClickLength(clicks[0], clicks[1]);
        accent_ = LoadClick(clicks[0], length);
        beat_ = LoadClick(clicks[1], length);
        subdivision_ = LoadClick(clicks[2], length);
    }

    void Seek(int32_t frame) override { SoundSource::Seek(std::min(frame, GetLength())); }

private:
    static constexpr int MostSubdivisions = 63;

    /// Every click is cut to the shorter of the accent and beat recordings, and never outlasts the shortest beat.
    int32_t ClickLength(const SoundStreamRef& accent, const SoundStreamRef& beat) const {
        int32_t length = clock_.ShortestBeat();
        for (const SoundStreamRef& click : {accent, beat}) {
            if (click->IsGood()) length = std::min(length, std::max(click->GetLength(), 0));
        }
        return length;
    }

    std::vector<float> LoadClick(const SoundStreamRef& click, int32_t length) const {
        if (!click->IsGood()) return {};
        std::vector<float> samples(SampleCount(std::min(std::max(click->GetLength(), 0), length)));
        click->Seek(0);
        click->ReadAll(samples);
        return samples;
    }

    int64_t StartOf(int64_t click) const {
        return std::llround(clock_.FrameOf(static_cast<double>(click) / clicksPerBeat_));
    }

    const std::vector<float>& SoundOf(int64_t click) const {
        if (click % clicksPerBeat_ != 0) return subdivision_;
        // Without beats in a bar a beat keeps the click before it: the subdivision's, or the accent that opens the
        // stream.
        if (accents_.empty()) return clicksPerBeat_ > 1 && click != 0 ? subdivision_ : accent_;
        const auto beat = static_cast<size_t>(click / clicksPerBeat_);
        return accents_[beat % accents_.size()] ? accent_ : beat_;
    }

    void Render(float* buffer, int32_t position, int frames) override {
        const int64_t end = std::min(position + frames, GetLength());
        for (auto click = static_cast<int64_t>(clock_.BeatAt(position) * clicksPerBeat_); StartOf(click) < end;
             ++click) {
            const std::vector<float>& sound = SoundOf(click);
            const int64_t start = StartOf(click);
            const int64_t first = std::max<int64_t>(start, position);
            const int64_t last = std::min({start + std::ssize(sound) / Channels(), StartOf(click + 1), end});
            if (first >= last) continue;
            std::copy_n(&sound[SampleCount(static_cast<int>(first - start))],
                        SampleCount(static_cast<int>(last - first)),
                        buffer + SampleCount(static_cast<int>(first - position)));
        }
    }

    BeatClock clock_;
    std::vector<bool> accents_;
    int clicksPerBeat_;
    std::vector<float> accent_;
    std::vector<float> beat_;
    std::vector<float> subdivision_;
};

std::vector<bool> AccentsOf(Metre metre) {
    std::vector<bool> accents;
    for (int beat = 0; beat < metre.beats; ++beat) accents.push_back(beat == 0 || beat == metre.secondAccent);
    return accents;
}

}  // namespace

std::vector<TempoMapEntry> MakeTempoMap(const MidiSequence& sequence) {
    std::vector<TempoMapEntry> map;
    const int division = sequence.GetDivision();
    for (const MidiTempoEntry& entry : sequence.TempoMap()) {
        // A change inside a beat counts from the start of that beat.
        const TempoMapEntry beat{static_cast<double>(entry.time / division),
                                 60'000'000.0 / static_cast<uint32_t>(entry.microsecondsPerQuarter)};
        map.insert(std::ranges::upper_bound(map, beat.beat, {}, &TempoMapEntry::beat), beat);
    }
    return map;
}

MetronomeSettings::MetronomeSettings(int32_t frames, int beatsPerBar, std::vector<TempoMapEntry> map)
    : tempoMap(std::move(map)), length(frames), accents(AccentsOf({beatsPerBar, 0})) {}

void MetronomeSettings::SetMetreChoice(int choice) {
    accents = AccentsOf(choice >= 0 && choice < MetreChoiceCount ? Metres[choice] : Metre{4, 0});
}

SoundStreamRef CreateMetronomeStream(const MetronomeSettings& settings, const SoundStreamRef& accentClick,
                                     const SoundStreamRef& beatClick, const SoundStreamRef& subdivisionClick) {
    const uint64_t bytes = sizeof(MetronomeStream) + settings.tempoMap.size() * sizeof(TempoMapEntry);
    return MakeOrSilence(
        bytes, [&] { return std::make_shared<MetronomeStream>(settings, accentClick, beatClick, subdivisionClick); });
}

}  // namespace vesk
