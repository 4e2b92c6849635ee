#include "vesk/video/channel_layout_filter.h"

#include <bit>
#include <vector>

namespace vesk {
namespace {

constexpr uint64_t Layouts[] = {4,    3,    11,  259,  7,   15,   263,  271,  1539, 51,   1543, 1551, 55,        63,
                                1799, 1731, 311, 1807, 319, 1739, 1591, 1735, 1599, 1743, 255,  1847, 0x60000000};

class ChannelLayoutFilter final : public SoundFilter {
public:
    ChannelLayoutFilter(const SoundStreamRef& input, int channels, std::unique_ptr<ChannelRemixer> remixer)
        : SoundFilter(input, input->SampleRate(), channels, UnknownScale),
          remixer_(std::move(remixer)),
          block_(NewInputBlock()) {}

    // Without a remixer nothing is written; a block the remixer refuses ends the read, the rest of the
    // caller's buffer left as it was.
    void Read(float* buffer, int frames) override {
        if (!IsGood() || !remixer_) return;
        while (frames > 0) {
            const int count = std::min(frames, MaxBlockFrames);
            Input().Read(block_.data(), count);
            if (Input().Channels() == 0 || !remixer_->Remix(block_.data(), count, buffer)) return;
            buffer += SampleCount(count);
            frames -= count;
        }
    }

private:
    std::unique_ptr<ChannelRemixer> remixer_;
    std::vector<float> block_;
};

}  // namespace

uint64_t ChannelLayoutOfIndex(int index) {
    return index >= 0 && index < static_cast<int>(std::size(Layouts)) ? Layouts[index] : 0;
}

int ChannelLayoutIndexOf(uint64_t mask, int flag) {
    if (flag != 0) {
        return -1;
    }
    for (size_t i = 0; i < std::size(Layouts); ++i) {
        if (Layouts[i] == mask) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int ChannelCountOfLayout(uint64_t mask) {
    return std::popcount(mask);
}

int DefaultChannelLayoutIndex(int channels) {
    // The codec library's defaults: mono, stereo, 3.0, 4.0, 5.0 and 5.1 with back speakers, 6.1, 7.1.
    constexpr uint64_t Defaults[] = {4, 3, 7, 263, 55, 63, 1807, 1599};
    if (channels < 1 || channels > static_cast<int>(std::size(Defaults))) return -1;
    return ChannelLayoutIndexOf(Defaults[channels - 1]);
}

SoundStreamRef MakeChannelLayoutFilter(const SoundStreamRef& source, int fromIndex, int toIndex,
                                       const ChannelRemixerFactory& remixers) {
    if (!source->IsGood()) {
        return source;
    }
    const uint64_t from = ChannelLayoutOfIndex(fromIndex), to = ChannelLayoutOfIndex(toIndex);
    // Without a known target layout the channels stay as they are.
    const int channels = to != 0 ? ChannelCountOfLayout(to) : source->Channels();
    std::unique_ptr<ChannelRemixer> remixer;
    if (from != 0 && to != 0 && remixers && ChannelCountOfLayout(from) == source->Channels()) {
        remixer = remixers(from, to, source->SampleRate());
    }
    const uint64_t blockBytes = uint64_t(MaxBlockFrames) * uint64_t(source->Channels()) * sizeof(float);
    return MakeOrSilence(blockBytes,
                         [&] { return std::make_shared<ChannelLayoutFilter>(source, channels, std::move(remixer)); });
}

}  // namespace vesk
