#include "vesk/audio/sequence_stream.h"

#include <algorithm>

#include "vesk/audio/sound_conversion.h"

namespace vesk {
namespace {

constexpr int SequenceRate = 11'025;

int32_t LengthOf(const SequenceEntry& entry) {
    return entry.stream->IsGood() ? entry.stream->GetLength()
                                  : MillisecondsToSamples(entry.gapMilliseconds, SequenceRate);
}

bool IsGrowing(const SequenceEntry& entry) {
    return entry.stream->IsGood() && entry.stream->IsLengthUnknown();
}

class SequenceStream : public SoundSource {
public:
    SequenceStream(std::vector<SequenceEntry> entries, float scale)
        : SoundSource(SequenceRate, 1, scale, 0), entries_(std::move(entries)) {}

    int32_t GetLength() override {
        int64_t length = 0;
        for (const SequenceEntry& entry : entries_) length += LengthOf(entry);
        return ClampFrames(length);
    }

    bool IsLengthUnknown() override { return std::ranges::any_of(entries_, IsGrowing); }

    void Wait(int milliseconds) override {
        const auto growing = std::ranges::find_if(entries_, IsGrowing);
        if (growing != entries_.end()) growing->stream->Wait(milliseconds);
    }

private:
    void Render(float* buffer, int32_t position, int frames) override {
        int64_t start = 0;
        for (const SequenceEntry& entry : entries_) {
            const int64_t end = start + LengthOf(entry);
            const int64_t first = std::max<int64_t>(start, position);
            const int64_t count = std::min(end, int64_t{position} + frames) - first;
            if (count > 0 && entry.stream->IsGood()) {
                if (entry.stream->GetPosition() != first - start) entry.stream->Seek(ClampFrames(first - start));
                entry.stream->Read(buffer + (first - position), static_cast<int>(count));
            }
            start = end;
        }
    }

    std::vector<SequenceEntry> entries_;
};

}  // namespace

void AppendToSequence(SequenceList& list, const SoundStreamRef& stream) {
    list.push_back({stream, 0});
}

SoundStreamRef MakeSequenceStream(SequenceList entries) {
    float scale = FullScale;
    for (SequenceEntry& entry : entries) {
        ConvertSoundFormat(entry.stream, SequenceRate, 1);
        if (entry.stream->IsGood()) scale = std::max(scale, entry.stream->Scale());
    }
    return MakeOrSilence(entries.size() * sizeof(SequenceEntry),
                         [&] { return std::make_shared<SequenceStream>(std::move(entries), scale); });
}

}  // namespace vesk
