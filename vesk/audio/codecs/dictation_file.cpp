#include <algorithm>
#include <optional>
#include <tuple>
#include <vector>

#include "vesk/audio/audio_file_readers.h"
#include "vesk/audio/sound_conversion.h"
#include "vesk/audio/wav_file.h"
#include "vesk/core/data_folders.h"
#include "vesk/core/file.h"
#include "vesk/core/file_stream.h"
#include "vesk/core/format.h"
#include "vesk/core/path.h"

namespace vesk {
namespace {

constexpr uint16_t NewestVersion = 3;
constexpr int MostChannels = 32;
constexpr int TextCount = 11;
constexpr DWORD OpenRetryBudget = 3000;
constexpr size_t CopyChunkBytes = 1 << 16;

enum DctFlag : uint32_t { HeaderOnly = 1, Encrypted = 2, HasAttachments = 4 };

/// Where a channel's embedded file lies in the dictation file.
struct EmbeddedFile {
    uint64_t start;
    uint64_t size;
};

struct DctLayout {
    bool encrypted = false;
    std::vector<EmbeddedFile> channels;
};

/// Reads the header and finds the channels; a message for the user when the file cannot be read.
class DctReader {
public:
    DctReader(BufferedFile& file, TaskContext& task) : file_(file), task_(task) {}

    std::optional<WideString> Read(DctLayout& layout) {
        const auto version = file_.ReadLittleEndian<uint16_t>();
        const auto length = file_.ReadLittleEndian<uint32_t>();
        const auto flags = file_.ReadLittleEndian<uint32_t>();
        if (!version || !length || !flags) return ShortFile;
        if (*version > NewestVersion) return L"Niet-ondersteunde versie DCT-bestandsformaat";
        if (*length != file_.Size()) return WrongLength;
        if (!Skip(8)) return ShortFile;
        if (*flags & HeaderOnly) return std::nullopt;
        // Before version 2 the flag meant nothing.
        layout.encrypted = (*flags & Encrypted) && *version >= 2;
        if ((layout.encrypted && !Skip(1)) || !Skip(4)) return ShortFile;
        for (int text = 0; text < TextCount; ++text) {
            if (!SkipCounted<uint8_t>()) return ShortFile;
        }
        if (!Skip(1)) return ShortFile;
        if (layout.encrypted) return std::nullopt;
        if (!SkipCounted<uint32_t>()) return ShortFile;
        if (*flags & HasAttachments) {
            const auto count = file_.ReadByte();
            if (!count) return ShortFile;
            for (int attachment = 0; attachment < *count; ++attachment) {
                if (!SkipCounted<uint8_t>() || !SkipCounted<uint32_t>()) return ShortFile;
            }
        }
        return ReadChannels(*version, layout);
    }

private:
    static constexpr wchar_t ShortFile[] = L"Bestand lezen mislukt";
    static constexpr wchar_t WrongLength[] = L"Ongeldige bestandslengte";

    bool Skip(uint64_t count) {
        Progress();
        return file_.Remaining() >= count && file_.Skip(static_cast<int64_t>(count));
    }

    template <class Count>
    bool SkipCounted() {
        const auto count = file_.ReadLittleEndian<Count>();
        return count && Skip(*count);
    }

    /// Reading fills the first half of the bar.
    void Progress() {
        if (file_.Size() > 0) task_.SetProgress(0.5 * static_cast<double>(file_.Tell()) / file_.Size());
    }

    std::optional<WideString> ReadChannels(uint16_t version, DctLayout& layout) {
        if (version == 0) {
            layout.channels.push_back({file_.Tell(), file_.Remaining()});
            return std::nullopt;
        }
        const auto count = file_.ReadByte();
        if (!count) return ShortFile;
        if (*count == 0) return L"Bestand bevat geen audiokanalen";
        if (*count > MostChannels) return L"Bestand bevat te veel audiokanalen";
        for (int channel = 0; channel < *count; ++channel) {
            const auto size = file_.ReadLittleEndian<uint32_t>();
            const uint64_t start = file_.Tell();
            if (!size || !Skip(*size)) return ShortFile;
            layout.channels.push_back({start, *size});
        }
        return std::nullopt;
    }

    BufferedFile& file_;
    TaskContext& task_;
};

bool CopyOut(BufferedFile& file, const EmbeddedFile& embedded, const WideString& target) {
    FileSink sink(target);
    ByteBuffer chunk(CopyChunkBytes);
    if (!file.SeekTo(embedded.start)) return false;
    for (uint64_t left = embedded.size; left > 0;) {
        const size_t count = static_cast<size_t>(std::min<uint64_t>(left, chunk.size()));
        if (!file.ReadExact(chunk.data(), count) || !sink.Write(std::span(chunk).first(count))) return false;
        left -= count;
    }
    return sink.Close();
}

/// Several mono streams as the channels of one, with the position and length of the first.
class ChannelJoin final : public SoundStream {
public:
    ChannelJoin(std::vector<SoundStreamRef> channels, int sampleRate)
        : SoundStream(sampleRate, static_cast<int>(channels.size())),
          channels_(std::move(channels)),
          block_(MaxBlockFrames) {}

    StreamStatus Status() const override {
        for (const SoundStreamRef& channel : channels_) {
            if (!channel->IsGood()) return StreamStatus::BadInput;
        }
        return SoundStream::Status();
    }
    int32_t GetPosition() override { return channels_[0]->GetPosition(); }
    int32_t GetLength() override { return channels_[0]->GetLength(); }
    void Seek(int32_t frame) override {
        for (const SoundStreamRef& channel : channels_) channel->Seek(frame);
    }

    void Read(float* buffer, int frames) override {
        const size_t count = channels_.size();
        for (size_t channel = 0; channel < count; ++channel) {
            channels_[channel]->Read(block_.data(), frames);
            for (int frame = 0; frame < frames; ++frame)
                buffer[static_cast<size_t>(frame) * count + channel] = block_[static_cast<size_t>(frame)];
        }
    }

private:
    std::vector<SoundStreamRef> channels_;
    std::vector<float> block_;
};

SoundStreamRef OpenChannels(BufferedFile& file, const DctLayout& layout, TaskContext& task) {
    std::vector<SoundStreamRef> channels;
    for (size_t index = 0; index < layout.channels.size(); ++index) {
        if (task.IsCancelled()) break;
        const WideString temporary = MakeTempFileName(L".tmp");
        if (!CopyOut(file, layout.channels[index], temporary)) {
            std::ignore = DeleteFileRetrying(temporary);  // Temporary, and the stream reports the failure.
            return MakeStatusStream(StreamStatus::BadInput);
        }
        const SoundStreamRef channel = DeleteFileWithStream(temporary, OpenWavFile(temporary));
        if (!channel->IsGood()) return MakeStatusStream(StreamStatus::BadInput);
        channels.push_back(channel);
        task.SetProgress(0.5 + 0.5 * static_cast<double>(index + 1) / static_cast<double>(layout.channels.size()));
    }
    if (channels.empty()) return MakeStatusStream(StreamStatus::BadFormat);
    if (layout.channels.size() == 1) return channels[0];
    // After a cancel the channels not yet opened keep their place, silent.
    const SoundStreamRef& first = channels[0];
    const auto milliseconds = static_cast<int32_t>(int64_t{first->GetLength()} * 1000 / first->SampleRate() + 1);
    while (channels.size() < layout.channels.size())
        channels.push_back(MakeSilenceStream(milliseconds, first->SampleRate()));
    // Channels may differ in rate and in channels of their own: each becomes one channel at the highest rate.
    int rate = 0;
    for (const SoundStreamRef& channel : channels) rate = std::max(rate, channel->SampleRate());
    for (SoundStreamRef& channel : channels) ConvertSoundFormat(channel, rate, 1);
    return std::make_shared<ChannelJoin>(std::move(channels), rate);
}

}  // namespace

SoundStreamRef OpenDctFile(const WideString& path, TaskContext& task) {
    task.SetStatusText(L"DCT-bestand Laden", 0);
    task.SetStatusText({}, 1);
    if (!FileExists(path)) return MakeStatusStream(StreamStatus::CannotRead);
    task.SetStatusText(Format(L"DCT-bestand Laden: %s", GetFileNamePart(path)), 0);
    BufferedFile file(path, OpenRetryBudget);
    if (!file.IsOpen()) {
        task.ReportError(L"Bestand kon niet worden geopend");
        return MakeStatusStream(StreamStatus::BadFormat);
    }
    DctLayout layout;
    if (const std::optional<WideString> error = DctReader(file, task).Read(layout)) {
        task.ReportError(*error);
        return MakeStatusStream(StreamStatus::BadFormat);
    }
    if (layout.encrypted) return MakeStatusStream(StreamStatus::Encrypted);
    if (layout.channels.empty()) return MakeStatusStream(StreamStatus::BadFormat);
    return OpenChannels(file, layout, task);
}

}  // namespace vesk
