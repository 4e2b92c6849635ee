/*
 * Plays, edits and records lists of segments, each of which names a stretch of a cache entry and a
 * gain. Opening a list lays its segments end to end on one timeline, and a read finds the segment
 * at its position and opens it when it is not the current one. A segment whose entry cannot be
 * opened plays as silence, so the rest keeps its place. Recording runs the other way: a new cache
 * entry is filled first, and only when that succeeds does it replace the segments of the list.
 */
#include "vesk/audio/clip_list.h"

#include <algorithm>
#include <numeric>

#include "vesk/audio/gain.h"
#include "vesk/audio/sound_conversion.h"

namespace vesk {
namespace {

ClipSegment SilenceOf(int64_t frames) {
    return {SoundCacheRef(), ClampFrames(frames)};
}

/// A good stream of zeros, as long as asked.
class ZeroStream final : public SoundSource {
public:
    ZeroStream(int sampleRate, int channels, int32_t length) : SoundSource(sampleRate, channels, 0.0F, length) {}

private:
    void Render(float* /*buffer*/, int32_t /*position*/, int /*frames*/) override {}
};

/// The stretch of the entry that the segment plays: the part before and after it are not heard.
class SegmentWindow final : public SoundFilter {
public:
    SegmentWindow(const SoundStreamRef& source, const ClipSegment& segment)
        : SoundFilter(source), offset_(segment.offset), length_(segment.length) {
        // The window's frame 0 is the source's frame `offset_`, so the source has to stand there
        // before the first read.
        Input().Seek(offset_);
    }

    StreamStatus Status() const override { return Input().Status(); }
    int32_t GetPosition() override { return ClampFrames(int64_t{Input().GetPosition()} - offset_); }
    int32_t GetLength() override { return length_; }
    void Seek(int32_t frame) override { Input().Seek(ClampFrames(int64_t{frame} + offset_)); }

    void Read(float* buffer, int frames) override {
        const int32_t position = GetPosition();
        // The frames still left in the segment: with a length of 100, a position of 80 and 50
        // frames asked, 20 come from the source and 30 are silence.
        const int heard = static_cast<int>(std::clamp<int64_t>(int64_t{length_} - position, 0, frames));
        Input().Read(buffer, heard);
        FillSilence(buffer + SampleCount(heard), frames - heard);
        // The source has moved on by the heard frames only. The seek adds the silent ones, so in
        // the example above the position becomes 130 and not 100.
        if (heard < frames) Seek(ClampFrames(int64_t{position} + frames));
    }

private:
    int32_t offset_;
    int32_t length_;
};

// The window comes first because offset and length count the entry's own frames; after the
// conversion they would cut at the wrong places when the rates differ.
SoundStreamRef OpenSegment(const ClipSegment& segment, int sampleRate, int channels) {
    SoundStreamRef source;
    if (segment.entry.IsEntry()) source = OpenCachedAudFile(SoundCacheFilePath(segment.entry.Id(), L".aud"));
    if (!source->IsGood()) return std::make_shared<ZeroStream>(sampleRate, channels, std::max(segment.length, 0));
    SoundStreamRef stream = std::make_shared<SegmentWindow>(source, segment);
    if (segment.gain != 1.0F) stream = MakeGainStream(stream, segment.gain);
    ConvertSoundFormat(stream, sampleRate, channels);
    return stream;
}

bool HasPlayableFormat(const ClipList& list) {
    return list.sampleRate > 0 && list.channels > 0 && list.channels <= MaxChannels;
}

// Holds one open segment at a time and moves over the list by a 64-bit position, which may lie
// before the start or past the end.
class ClipListStream final : public SoundStream {
public:
    explicit ClipListStream(const ClipList& list)
        : SoundStream(HasPlayableFormat(list) ? list.sampleRate : DefaultSampleRate,
                      HasPlayableFormat(list) ? list.channels : 1),
          list_(list),
          starts_{0} {
        if (list_.segments.empty()) SetStatus(StreamStatus::Nothing);
        if (!HasPlayableFormat(list_)) SetStatus(StreamStatus::BadFormat);
        // Each segment lasts as long as it does after conversion to the list's format.
        for (const ClipSegment& segment : list_.segments) {
            // Opened only to ask for its length, then dropped. Lengths of 100 and 50 make the
            // starts 0, 100 and 150.
            starts_.push_back(starts_.back() + OpenSegment(segment, SampleRate(), Channels())->GetLength());
        }
    }

    int32_t GetPosition() override { return ClampFrames(position_); }
    int32_t GetLength() override { return ClampFrames(starts_.back()); }
    void Seek(int32_t frame) override { position_ = frame; }

    void Read(float* buffer, int frames) override {
        for (int done = 0; done < frames;) {
            // Finds the first start beyond the position, which is the end of the segment being
            // played. With starts 0, 100 and 150, position 100 finds 150 and so segment 1. Empty
            // segments share their start with the next one and are stepped over.
            const auto next = std::upper_bound(starts_.begin(), starts_.end(), position_);
            const bool inside = position_ >= 0 && next != starts_.end();
            // Silence before the list runs up to frame 0, and silence after it has no end. The end
            // lies beyond the position in each case, so the loop always moves on.
            const int64_t end = inside ? *next : position_ < 0 ? 0 : INT64_MAX;
            const int count = static_cast<int>(std::min<int64_t>(frames - done, end - position_));
            float* target = buffer + SampleCount(done);
            if (inside) {
                ReadSegment(static_cast<size_t>(next - starts_.begin() - 1), target, count);
            } else {
                FillSilence(target, count);
            }
            done += count;
            position_ += count;
        }
    }

private:
    void ReadSegment(size_t index, float* target, int count) {
        const int64_t offset = position_ - starts_[index];
        // Reads that follow each other go on without a seek; only a changed segment or a jump
        // within it needs one.
        if (index != current_) {
            current_ = index;
            segment_ = OpenSegment(list_.segments[index], SampleRate(), Channels());
            segment_->Seek(ClampFrames(offset));
        } else if (segment_->GetPosition() != offset) {
            segment_->Seek(ClampFrames(offset));
        }
        segment_->Read(target, count);
    }

    ClipList list_;
    std::vector<int64_t> starts_;  // Of each segment, in frames of the list, and the end.
    int64_t position_ = 0;
    // Matches no index, so the first read opens its segment.
    size_t current_ = SIZE_MAX;
    SoundStreamRef segment_;
};

/// Records into a writer of the cache, and hands the entry to its list at the end.
class ClipCacheWriter final : public SoundWriter {
public:
    explicit ClipCacheWriter(ClipList& target)
        : SoundWriter(DefaultSampleRate, 2),
          target_(target),
          entry_(SoundCacheRef::Adopt(AllocateSoundCacheId())),
          inner_(NewSoundCacheWriter(Channels(), SampleRate(), entry_)) {
        if (inner_->HasFailed()) Fail();
    }

    ~ClipCacheWriter() override {
        // The list changes only once the entry is complete; after a failure it keeps its old
        // segments.
        if (!inner_->HasFailed() && inner_->Finish()) {
            SetClipListSegment(target_, {entry_, FramesWritten()}, SampleRate(), Channels());
        }
    }

private:
    bool Store(std::span<const float> samples) override {
        inner_->Write(samples.data(), static_cast<int>(samples.size() / static_cast<size_t>(Channels())));
        return !inner_->HasFailed();
    }

    bool CutTo(int32_t frames) override {
        inner_->Truncate(frames);
        return inner_->FramesWritten() == frames;
    }

    ClipList& target_;
    // Declared before `inner_`, which is built from it.
    SoundCacheRef entry_;
    SoundWriterRef inner_;
};

}  // namespace

int64_t ClipList::Length() const {
    // Summed in 64 bits, since many segments together can exceed what one 32-bit length holds.
    return std::accumulate(segments.begin(), segments.end(), int64_t{0},
                           [](int64_t sum, const ClipSegment& segment) { return sum + segment.length; });
}

void SetClipListSegment(ClipList& list, const ClipSegment& segment, int sampleRate, int channels) {
    list.segments = {segment};
    list.sampleRate = sampleRate;
    list.channels = channels;
}

// Walks the segments with the position counted from the start of the current one. With lengths 100
// and 50, position 120 becomes 20 in the second segment, which is split into 20 and 30 frames
// around the copies.
void InsertClipList(ClipList& target, int64_t position, const ClipList& source) {
    std::vector<ClipSegment>& segments = target.segments;
    // Copied first, so that a list can be inserted into itself.
    const std::vector<ClipSegment> copies = source.segments;
    for (auto segment = segments.begin(); segment != segments.end(); ++segment) {
        if (position < 1) {
            if (copies.empty()) return;
            segment = segments.insert(segment, copies.begin(), copies.end()) + std::ssize(copies);
            // At position -30 the copies come first, then 30 frames of silence, then the old
            // segments.
            if (position < 0) segments.insert(segment, SilenceOf(-position));
            return;
        }
        if (position < segment->length) {
            // Taken before the segment is shortened, as it needs the full length. Both halves play
            // the same entry.
            ClipSegment rest = *segment;
            rest.offset = ClampFrames(int64_t{rest.offset} + position);
            rest.length = ClampFrames(rest.length - position);
            segment->length = static_cast<int32_t>(position);
            segment = segments.insert(segment + 1, copies.begin(), copies.end()) + std::ssize(copies);
            segments.insert(segment, std::move(rest));
            return;
        }
        position -= segment->length;
    }
    // A position past the end is reached through silence: 200 in a list of 150 frames adds 50.
    if (position > 0) segments.push_back(SilenceOf(position));
    segments.insert(segments.end(), copies.begin(), copies.end());
}

SoundStreamRef OpenClipListStream(const ClipList& list) {
    const uint64_t bytes = sizeof(ClipListStream) + list.segments.size() * (sizeof(ClipSegment) + sizeof(int64_t));
    return MakeOrSilence(bytes, [&] { return SoundStreamRef(std::make_shared<ClipListStream>(list)); });
}

TaskResult RecordStreamIntoClipList(TaskContext& task, ClipList& list, const SoundStreamRef& input) {
    const SoundCacheRef entry = SoundCacheRef::Adopt(AllocateSoundCacheId());
    if (!entry.IsEntry()) return TaskResult::Failed;
    int32_t frames = 0;
    // The recording holds a reference of its own, so that this one keeps the fresh entry alive.
    const TaskResult result = RecordStreamIntoCache(task, input, entry, frames);
    if (result == TaskResult::Done) SetClipListSegment(list, {entry, frames}, input->SampleRate(), input->Channels());
    return result;
}

// The writer fills the list in its destructor, so the list must outlive it.
SoundWriterRef NewClipCacheWriter(ClipList& target) {
    return std::make_shared<ClipCacheWriter>(target);
}

}  // namespace vesk
