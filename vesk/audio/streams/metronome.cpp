/*
 * Produces a click track as a sound stream: silence, with a click copied in wherever a beat or a
 * subdivision of one begins. The constructor turns the tempo map into entries with whole frame
 * positions and loads the clicks into buffers of one common length, so that reading needs only
 * arithmetic and copying. Read walks from click to click, moving the tempo entry, beat and
 * subdivision on together, while Seek works out the same state directly from a frame. MakeTempoMap
 * delivers its entries sorted by beat, as the stream's searches need them.
 */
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

// The tempo is limited before the division, so 0 cannot reach it. The fraction of a frame is
// dropped: 120 beats per minute at 44,100 Hz last 0.5 seconds, or 22,050 frames.
int64_t FramesPerBeat(double beatsPerMinute, int sampleRate) {
    // At least one frame, so that the clicks move on even at a rate of a few hertz.
    return std::max<int64_t>(
        static_cast<int64_t>(60 / std::clamp(beatsPerMinute, SlowestTempo, FastestTempo) * sampleRate), 1);
}

/// Places the clicks on whole frames: every tempo entry starts on a whole beat and keeps a whole number of frames
/// per beat, and beat 0 is frame 0.
class MetronomeStream : public SoundStream {
public:
    MetronomeStream(const MetronomeSettings& settings, const SoundStreamRef& accent, const SoundStreamRef& beat,
                    const SoundStreamRef& subdivision)
        : SoundStream(settings.sampleRate, settings.channels),
          beatsPerBar_(static_cast<int>(settings.accents.size())),
          subdivisions_(std::clamp(settings.subdivisions, 0, MostSubdivisions)),
          length_(settings.length),
          accents_(settings.accents) {
        // An empty map becomes 120 beats per minute from far before beat 0, because EntryAt and
        // every use of entry_ rely on at least one entry.
        LayOutEntries(settings.tempoMap.empty() ? std::vector<TempoMapEntry>{{-32'768, 120}} : settings.tempoMap);
        SoundStreamRef clicks[] = {accent, beat, subdivision};
        // Conversion comes first, since ClickLength compares the recordings in frames of the
        // output. clickLength_ must then be set before LoadClick, which sizes its buffers by it.
        for (SoundStreamRef& click : clicks) ConvertSoundFormat(click, SampleRate(), Channels());
        clickLength_ = ClickLength(settings.tempoMap, clicks[0], clicks[1]);
        accentClick_ = LoadClick(clicks[0]);
        beatClick_ = LoadClick(clicks[1]);
        subdivisionClick_ = LoadClick(clicks[2]);
        current_ = &accentClick_;
    }

    void Read(float* buffer, int frames) override;
    int32_t GetPosition() override { return static_cast<int32_t>(position_); }
    int32_t GetLength() override { return length_; }
    void Seek(int32_t frame) override;

private:
    // More would leave next to no frames between two clicks, and take as many steps for every beat.
    static constexpr int MostSubdivisions = 63;

    struct Entry {
        int64_t startFrame = 0;
        int64_t startBeat = 0;
        int64_t framesPerBeat = 0;
    };

    // The map must be sorted by beat. At 48,000 Hz, entries at beats -2, 0 and 8 with 60, 120 and
    // 60 beats per minute start at frames -96,000, 0 and 192,000: the last lies 8 beats of 24,000
    // frames after beat 0, the first 2 beats of its own 48,000 before it.
    void LayOutEntries(const std::vector<TempoMapEntry>& map) {
        for (const TempoMapEntry& entry : map) {
            entries_.push_back(
                {0, static_cast<int64_t>(entry.beat), FramesPerBeat(entry.beatsPerMinute, SampleRate())});
        }
        // Forward from the first entry on or after beat 0, at 120 bpm before it when it is the first; backward from
        // there, each entry at its own tempo.
        const auto first = std::ranges::find_if(entries_, [](const Entry& entry) { return entry.startBeat >= 0; });
        int64_t beat = 0;
        int64_t framesPerBeat = first == entries_.begin() ? SampleRate() / 2 : std::prev(first)->framesPerBeat;
        int64_t frame = 0;
        for (auto entry = first; entry != entries_.end(); ++entry) {
            entry->startFrame = (entry->startBeat - beat) * framesPerBeat + frame;
            beat = entry->startBeat;
            framesPerBeat = entry->framesPerBeat;
            frame = entry->startFrame;
        }
        beat = 0;
        frame = 0;
        for (auto entry = first; entry != entries_.begin();) {
            --entry;
            entry->startFrame = (entry->startBeat - beat) * entry->framesPerBeat + frame;
            beat = entry->startBeat;
            frame = entry->startFrame;
        }
    }

    /// No click outlasts one beat at the fastest tempo from the start on, nor the accent or beat recording.
    int32_t ClickLength(const std::vector<TempoMapEntry>& map, const SoundStreamRef& accent,
                        const SoundStreamRef& beat) const {
        double fastest = 120;
        if (!map.empty()) {
            // Looks for the entry in force at beat 0, so that a faster tempo before the start does
            // not shorten the clicks. With 200 beats per minute from beat -4, 100 from 0 and 150
            // from 8, the limit is one beat at 150: 19,200 frames at 48,000 Hz.
            const auto later = std::ranges::upper_bound(map, 0.0, {}, &TempoMapEntry::beat);
            const auto atStart = later == map.begin() ? later : std::prev(later);
            fastest = std::ranges::max(std::ranges::subrange(atStart, map.end()), {}, &TempoMapEntry::beatsPerMinute)
                          .beatsPerMinute;
        }
        int64_t length = FramesPerBeat(fastest, SampleRate());
        // A click that is not good stands for no recording: it adds silence and cuts nothing.
        for (const SoundStreamRef& click : {accent, beat}) {
            if (click->IsGood()) length = std::min<int64_t>(length, std::max(click->GetLength(), 0));
        }
        return static_cast<int32_t>(std::min<int64_t>(length, MaxClickFrames));
    }

    // The buffer has clickLength_ frames whatever the recording holds, and the part not filled
    // stays silent. Read can therefore apply one limit to whichever click is current.
    std::vector<float> LoadClick(const SoundStreamRef& click) const {
        std::vector<float> samples(SampleCount(clickLength_));
        if (!click->IsGood()) return samples;
        const int frames = std::min(std::max(click->GetLength(), 0), clickLength_);
        click->Seek(0);
        click->ReadAll(std::span(samples).first(SampleCount(frames)));
        return samples;
    }

    /// The last entry starting on or before `frame`, or the first.
    size_t EntryAt(int64_t frame) const {
        // Of several entries with the same start frame this finds the last, so a later change on
        // the same beat wins.
        const auto later = std::ranges::upper_bound(entries_, frame, {}, &Entry::startFrame);
        return later == entries_.begin() ? 0 : static_cast<size_t>(later - entries_.begin() - 1);
    }

    int64_t SubdivisionFrames() const { return entries_[entry_].framesPerBeat / (subdivisions_ + 1); }

    int64_t NextClickStart() const {
        const Entry& entry = entries_[entry_];
        // The last subdivision runs up to the next beat instead of lasting SubdivisionFrames(), so
        // the rounding does not add up from beat to beat. In the leftover frames of a beat Seek
        // can set subdivision_ beyond subdivisions_, and the comparison takes that as the last one
        // too.
        if (subdivisions_ == 0 || subdivision_ + 1 > subdivisions_) {
            return (beat_ - entry.startBeat + 1) * entry.framesPerBeat + entry.startFrame;
        }
        return (beat_ - entry.startBeat) * entry.framesPerBeat + SubdivisionFrames() * (subdivision_ + 1) +
               entry.startFrame;
    }

    void ChooseClick() {
        if (subdivisions_ != 0 && subdivision_ != 0) {
            current_ = &subdivisionClick_;
        } else if (beatsPerBar_ != 0) {
            // Keeps the index from 0 up for beats before the start: in a bar of 4, beat -1 gives
            // -1, then 3, the last beat of the bar.
            const int64_t place = ((beat_ % beatsPerBar_) + beatsPerBar_) % beatsPerBar_;
            current_ = accents_[static_cast<size_t>(place)] ? &accentClick_ : &beatClick_;
        }
    }

    static constexpr int64_t MaxClickFrames = 1 << 24;

    int64_t position_ = 0;
    int64_t beat_ = 0;
    int64_t subdivision_ = 0;
    int beatsPerBar_;
    int subdivisions_;
    int32_t length_;
    std::vector<Entry> entries_;
    size_t entry_ = 0;
    std::vector<float> accentClick_;
    std::vector<float> beatClick_;
    std::vector<float> subdivisionClick_;
    int32_t clickLength_ = 0;
    std::vector<bool> accents_;
    // Points into this object's own vectors, so a memberwise copy of the stream would play from
    // the original's.
    const std::vector<float>* current_ = nullptr;
};

void MetronomeStream::Read(float* buffer, int frames) {
    FillSilence(buffer, frames);
    // At the end of the stream nothing remains and position_ stays where it is; the rest of the
    // buffer keeps the silence laid down above.
    int64_t remaining = std::clamp<int64_t>(int64_t{length_} - position_, 0, std::max(frames, 0));
    int64_t next = NextClickStart();
    while (remaining > 0) {
        if (position_ >= next) {
            // The entry must be up to date before NextClickStart, which combines it with the new
            // beat and subdivision.
            entry_ = EntryAt(position_);
            if (++subdivision_ > subdivisions_) {
                subdivision_ = 0;
                ++beat_;
            }
            next = NextClickStart();
            ChooseClick();
            continue;
        }
        // How far the current click has played. With 22,050 frames per beat and 3 subdivisions,
        // each takes 5,512 frames and 2 are left over. The last subdivision is entered at 16,536
        // but its click is timed back from the next beat, at 16,538, so the offset starts at -2
        // and two silent frames go first.
        const int64_t offset = position_ - (next - SubdivisionFrames());
        // Stopping at the next click also cuts off a click that is longer than its subdivision.
        int64_t count = std::min(remaining, next - position_);
        if (offset < 0) {
            count = std::min(count, -offset);
        } else if (offset < clickLength_) {
            count = std::min<int64_t>(count, clickLength_ - offset);
            std::copy_n(current_->data() + SampleCount(static_cast<int>(offset)), SampleCount(static_cast<int>(count)),
                        buffer);
        }
        buffer += SampleCount(static_cast<int>(count));
        position_ += count;
        remaining -= count;
    }
}

void MetronomeStream::Seek(int32_t frame) {
    position_ = std::min(frame, length_);
    entry_ = EntryAt(position_);
    const Entry& entry = entries_[entry_];
    if (entry.framesPerBeat == 0) return;
    // With 120 beats per minute at 44,100 Hz and 3 subdivisions, frame 50,000 falls in beat 2,
    // which starts at 44,100. The 5,900 frames since then, divided by 5,512, give subdivision 1,
    // and Read resumes its click 388 frames in.
    beat_ = entry.startBeat + (position_ - entry.startFrame) / entry.framesPerBeat;
    subdivision_ = 0;
    const int64_t w = SubdivisionFrames();
    // A beat with fewer frames than it has parts gives a width of 0, which must not be divided by.
    if (subdivisions_ != 0 && w != 0) {
        const auto later = std::ranges::upper_bound(entries_, beat_, {}, &Entry::startBeat);
        const Entry& owner = later == entries_.begin() ? entries_.front() : *std::prev(later);
        subdivision_ = (position_ - ((beat_ - owner.startBeat) * owner.framesPerBeat + owner.startFrame)) / w;
    }
    ChooseClick();
}

std::vector<bool> AccentsOf(Metre metre) {
    std::vector<bool> accents;
    // A secondAccent of 0 coincides with the first beat and so adds nothing; {5, 3} accents places
    // 0 and 3.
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
        // Inserting after equal beats keeps the sequence's order among them, which decides the one
        // EntryAt finds.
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
